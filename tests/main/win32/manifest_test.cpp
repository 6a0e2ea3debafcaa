// The manifests that access2csv.exe and access2csv-cli.exe carry, read from the built programs
// the way the system reads them: both run as the invoker (never virtualised as a legacy
// program) and are long-path aware; the window asks for the common controls 6.0.0.0, and neither
// for DPI awareness.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brimvale/win32/wide.h"

namespace {

// A program's path as Windows names it; wine reaches the build tree through drive Z:.
std::wstring windowsPath(std::string path) {
  if (path.starts_with('/')) path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return brimvale::toWide(path);
}

// The program's image, loaded for its resources only.
class ResourceModule {
 public:
  explicit ResourceModule(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// An activation context made from the program's manifest, released once.
class ActivationContext {
 public:
  explicit ActivationContext(const std::wstring& program) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    context_ = CreateActCtxW(&request);
  }
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;
  ~ActivationContext() {
    if (valid()) ReleaseActCtx(context_);
  }
  bool valid() const { return context_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return context_; }

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
};

std::string manifestText(const std::wstring& path) {
  const ResourceModule program(path);
  if (!program.get()) return {};
  // Resource 1 of type RT_MANIFEST: the one that the system reads when the program starts.
  const HRSRC found = FindResourceW(program.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(program.get(), found);
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(program.get(), found)) : std::string();
}

// The text between the first "<element" and its end tag (or its own "/>").
std::string element(const std::string& text, std::string_view name) {
  const std::size_t start = text.find("<" + std::string(name));
  if (start == std::string::npos) return {};
  std::size_t end = text.find("</" + std::string(name) + ">", start);
  if (end == std::string::npos) end = text.find("/>", start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

void expectRunsAsInvoker(const std::string& text) {
  const std::string trust = element(text, "trustInfo");
  EXPECT_NE(trust.find(R"(xmlns="urn:schemas-microsoft-com:asm.v3")"), std::string::npos) << text;
  const std::string level = element(trust, "requestedExecutionLevel");
  EXPECT_NE(level.find(R"(level="asInvoker")"), std::string::npos) << text;
  EXPECT_NE(level.find(R"(uiAccess="false")"), std::string::npos) << text;
  EXPECT_EQ(text.find("dpiAware"), std::string::npos) << text;
  EXPECT_EQ(text.find("dpiAwareness"), std::string::npos) << text;
}

constexpr std::string_view settings2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// Long paths are the one application setting, in the namespace that the system reads it from.
void expectLongPathAwareOnly(const std::string& text) {
  const std::string application = element(text, "application");
  EXPECT_NE(application.find(R"(xmlns="urn:schemas-microsoft-com:asm.v3")"), std::string::npos)
      << text;
  const std::string settings = element(application, "windowsSettings");
  const std::string longPaths = element(settings, "longPathAware");
  EXPECT_NE(longPaths.find("xmlns=\"" + std::string(settings2016) + "\">true"), std::string::npos)
      << text;
  // Nothing else in windowsSettings: its only child element is longPathAware.
  std::size_t children = 0;
  for (std::size_t at = settings.find('<', 1); at != std::string::npos;
       at = settings.find('<', at + 1)) {
    if (settings[at + 1] != '/') ++children;
  }
  EXPECT_EQ(children, 1u) << settings;
}

// A setting of the 2016 namespace as the system reads it from the program's manifest.
std::wstring systemSetting(const HANDLE context, const wchar_t* name) {
  const std::wstring space = brimvale::toWide(settings2016);
  wchar_t value[64] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, space.c_str(), name, value, std::size(value), &written)) {
    return L"error " + std::to_wstring(GetLastError());
  }
  return value;
}

// The run level as the system reads it from the program's manifest.
void expectSystemRunLevelAsInvoker(const ActivationContext& context) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  SIZE_T needed = 0;
  ASSERT_TRUE(QueryActCtxW(0, context.get(), nullptr, RunlevelInformationInActivationContext,
                           &runLevel, sizeof runLevel, &needed))
      << GetLastError();
  EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(runLevel.UiAccess, 0u);
}

TEST(ProgramManifest, AsksToRunAsTheInvokerIsLongPathAwareKeepsCommonControlsSixAndNoDpiEntry) {
  const std::string text = manifestText(windowsPath(ACCESS2CSV_EXE_PATH));
  ASSERT_FALSE(text.empty()) << "no manifest resource 1 in " << ACCESS2CSV_EXE_PATH;
  expectRunsAsInvoker(text);
  expectLongPathAwareOnly(text);
  const std::string dependency = element(text, "dependency");
  EXPECT_NE(dependency.find(R"(name="Microsoft.Windows.Common-Controls")"), std::string::npos)
      << text;
  EXPECT_NE(dependency.find(R"(version="6.0.0.0")"), std::string::npos) << text;
}

// The command line writes beside the database too, so it must not be virtualised either.
TEST(CommandLineManifest, AsksToRunAsTheInvokerIsLongPathAwareAndTheSystemReadsItSo) {
  const std::string text = manifestText(windowsPath(ACCESS2CSV_CLI_EXE_PATH));
  ASSERT_FALSE(text.empty()) << "no manifest resource 1 in " << ACCESS2CSV_CLI_EXE_PATH;
  expectRunsAsInvoker(text);
  expectLongPathAwareOnly(text);
  const ActivationContext context(windowsPath(ACCESS2CSV_CLI_EXE_PATH));
  ASSERT_TRUE(context.valid()) << "CreateActCtx: error " << GetLastError();
  expectSystemRunLevelAsInvoker(context);
  EXPECT_EQ(systemSetting(context.get(), L"longPathAware"), L"true");
}

// The system's own reading of it: a valid activation context at the invoker's level, long-path
// aware, whose second assembly is the common controls 6.0 that it depends on.
TEST(ProgramManifest, TheSystemReadsItAsInvokerWithCommonControlsSix) {
  const ActivationContext context(windowsPath(ACCESS2CSV_EXE_PATH));
  ASSERT_TRUE(context.valid()) << "CreateActCtx: error " << GetLastError();
  expectSystemRunLevelAsInvoker(context);
  EXPECT_EQ(systemSetting(context.get(), L"longPathAware"), L"true");

  SIZE_T needed = 0;
  DWORD index = 2;  // 1 is the program's own assembly
  QueryActCtxW(0, context.get(), &index, AssemblyDetailedInformationInActivationContext, nullptr, 0,
               &needed);
  ASSERT_GT(needed, 0u) << GetLastError();
  std::vector<char> buffer(needed);
  auto* assembly =
      reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
  ASSERT_TRUE(QueryActCtxW(0, context.get(), &index, AssemblyDetailedInformationInActivationContext,
                           assembly, needed, &needed))
      << GetLastError();
  const std::string identity = brimvale::fromWide(assembly->lpAssemblyEncodedAssemblyIdentity);
  EXPECT_NE(identity.find("Microsoft.Windows.Common-Controls"), std::string::npos) << identity;
  // The system's own 6.0 release stands in for the 6.0.0.0 asked for.
  EXPECT_NE(identity.find(R"(version="6.0.)"), std::string::npos) << identity;
}

}  // namespace
