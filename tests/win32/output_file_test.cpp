// The Windows output file on the real (wine) file system: a new file, an export replaced only
// when the new one is complete, sharing with other programs, and the texts of failures.
#include <gtest/gtest.h>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/output_file.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wine_detection.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Another program's handle on a file.
class OtherHandle {
 public:
  OtherHandle(const std::filesystem::path& path, DWORD access, DWORD share, DWORD creation)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;
  ~OtherHandle() {
    if (opened()) CloseHandle(handle_);
  }
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string openFailure(const std::string& path, DWORD code) {
  return "open " + path + ": " + fileErrorText(code);
}

// The file a run is writing aside, beside brimvale.csv.
std::filesystem::path asideIn(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().wstring().starts_with(L".brimvale.csv.")) return entry.path();
  }
  return {};
}

TEST(Win32File, CreatesAFileWithOrdinaryAttributes) {
  ScratchDir dir;
  const std::string path = dir.text("brimvale.csv");
  {
    auto file = win32::createOutputFile(path);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->write("\xEF\xBB\xBF"
                             "a,b\n"),
              7u);
    ASSERT_TRUE((*file)->commit());
  }
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            "\xEF\xBB\xBF"
            "a,b\n");
  const DWORD attributes = GetFileAttributesW((dir.path() / "brimvale.csv").c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

TEST(Win32File, ReplacesAnExistingFileOnlyWhenCommitted) {
  ScratchDir dir;
  const std::string earlier(10000, 'x');
  writeBytes(dir.path() / "brimvale.csv", earlier);
  {
    auto file = win32::createOutputFile(dir.text("brimvale.csv"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE((*file)->write("new"));
    EXPECT_TRUE(readBytes(dir.path() / "brimvale.csv") == earlier) << "not cut when opened";
    EXPECT_EQ(readBytes(asideIn(dir.path())), "new");
    ASSERT_TRUE((*file)->commit());
  }
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "new");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
  {
    auto dropped = win32::createOutputFile(dir.text("brimvale.csv"));
    ASSERT_TRUE(dropped) << dropped.error();
    ASSERT_TRUE((*dropped)->write("never committed"));
  }
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "new");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

// As an export rewritten in place would have stayed hidden.
TEST(Win32File, AHiddenExportStaysHidden) {
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "earlier");
  ASSERT_TRUE(SetFileAttributesW((dir.path() / "brimvale.csv").c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    auto file = win32::createOutputFile(dir.text("brimvale.csv"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE((*file)->write("new"));
    ASSERT_TRUE((*file)->commit());
  }
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "new");
  const DWORD attributes = GetFileAttributesW((dir.path() / "brimvale.csv").c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

TEST(Win32File, TakesAPathOutsideAscii) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / u8"K\u00e4se \u65e5\u672c");
  const std::string path = dir.text(u8"K\u00e4se \u65e5\u672c/brimvale.csv");
  auto file = win32::createOutputFile(path);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE((*file)->commit());
  EXPECT_EQ(namesIn(dir.path() / u8"K\u00e4se \u65e5\u672c"),
            std::vector<std::string>{"brimvale.csv"});
}

// The export is not held while the run writes aside: others may even have it to themselves.
TEST(Win32File, LeavesTheExportToOthersMeanwhile) {
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "earlier");
  auto file = win32::createOutputFile(dir.text("brimvale.csv"));
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE((*file)->write("ours"));
  {
    OtherHandle exclusive(dir.path() / "brimvale.csv", GENERIC_READ | GENERIC_WRITE, 0,
                          OPEN_EXISTING);
    EXPECT_TRUE(exclusive.opened());
  }
  ASSERT_TRUE((*file)->commit());
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "ours");
}

// Another program opened the export, without letting it be deleted, after the run had begun:
// the new export cannot take its place, and the earlier one stays whole.
TEST(Win32File, AnExportHeldAtTheEndIsNotReplaced) {
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "earlier");
  const std::string path = dir.text("brimvale.csv");
  auto file = win32::createOutputFile(path);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE((*file)->write(std::string(10000, 'n')));
  {
    OtherHandle reader(dir.path() / "brimvale.csv", GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_TRUE(reader.opened());
    const auto committed = (*file)->commit();
    ASSERT_FALSE(committed);
    EXPECT_TRUE(committed.error() == "write " + path + ": " + fileErrorText(ERROR_ACCESS_DENIED) ||
                committed.error() ==
                    "write " + path + ": " + fileErrorText(ERROR_SHARING_VIOLATION))
        << committed.error();
  }
  file->reset();
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "earlier");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

TEST(Win32File, DirectoryOfThatName) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "brimvale.csv");
  const std::string path = dir.text("brimvale.csv");
  const auto file = win32::createOutputFile(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + path + ": is a directory");
}

TEST(Win32File, HeldWithoutSharing) {
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "old content");
  const std::string path = dir.text("brimvale.csv");
  {
    OtherHandle holder(dir.path() / "brimvale.csv", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(holder.opened());
    const auto file = win32::createOutputFile(path);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), openFailure(path, ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "old content");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

TEST(Win32File, ReadOnlyFile) {
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "old content");
  ASSERT_TRUE(SetFileAttributesW((dir.path() / "brimvale.csv").c_str(), FILE_ATTRIBUTE_READONLY));
  if (OtherHandle(dir.path() / "brimvale.csv", GENERIC_WRITE, 0, OPEN_EXISTING).opened()) {
    // Wine keeps the attribute as the file's mode bits, which root may ignore.
    GTEST_SKIP() << "this user may write read-only files (root under wine)";
  }
  const std::string path = dir.text("brimvale.csv");
  const auto file = win32::createOutputFile(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), openFailure(path, ERROR_ACCESS_DENIED));
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "old content");
}

TEST(Win32File, MissingDirectory) {
  ScratchDir dir;
  const std::string path = dir.text("missing/brimvale.csv");
  const auto file = win32::createOutputFile(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), openFailure(path, ERROR_PATH_NOT_FOUND));
}

TEST(Win32File, ZeroInsideThePathOpensNothing) {
  ScratchDir dir;
  const std::string path = dir.text("brimvale.csv") + std::string("\0.txt", 5);
  const auto file = win32::createOutputFile(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), openFailure(path, ERROR_INVALID_NAME));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// Another program locks the bytes that the next write to the file written aside would cover.
TEST(Win32File, WriteFailureNamesThePath) {
  ScratchDir dir;
  {
    OtherHandle writer(dir.path() / "probe", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       CREATE_NEW);
    OtherHandle locker(dir.path() / "probe", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       OPEN_EXISTING);
    ASSERT_TRUE(LockFile(locker.get(), 0, 0, 4096, 0));
    DWORD written = 0;
    if (WriteFile(writer.get(), "x", 1, &written, nullptr)) {
      GTEST_SKIP() << "byte-range locks do not stop writes here (wine); see "
                      "Win32NamedFile.WriteToAFullDisk";
    }
  }
  const std::string path = dir.text("brimvale.csv");
  auto file = win32::createOutputFile(path);
  ASSERT_TRUE(file) << file.error();
  OtherHandle locker(asideIn(dir.path()), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_TRUE(locker.opened());
  ASSERT_TRUE(LockFile(locker.get(), 0, 0, 4096, 0));
  const auto written = (*file)->write("header");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "write " + path + ": " + fileErrorText(ERROR_LOCK_VIOLATION));
  UnlockFile(locker.get(), 0, 0, 4096, 0);
}

// Wine shows the host's /dev/full as a character device on drive Z:; every write to it finds
// the disk full. Windows has no such device.
// A device that the user names holds no export to keep: it is written straight through, nothing
// is written aside of it, and it stays what it is.
TEST(Win32NamedFile, WriteToAFullDisk) {
  if (!runningUnderWine()) GTEST_SKIP() << "needs wine's view of /dev/full";
  const std::string path = R"(Z:\dev\full)";
  auto file = win32::createNamedOutputFile(path);
  ASSERT_TRUE(file) << file.error();
  const auto written = (*file)->write("header");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "write " + path + ": " + fileErrorText(ERROR_DISK_FULL));
  EXPECT_TRUE((*file)->commit());
  file->reset();
  const std::filesystem::directory_iterator devices(R"(Z:\dev)");
  EXPECT_TRUE(std::none_of(begin(devices), end(devices), [](const auto& entry) {
    return entry.path().filename().wstring().starts_with(L".full.");
  }));
  const UniqueHandle device(CreateFileW(LR"(Z:\dev\full)", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(device.valid());
  EXPECT_EQ(GetFileType(device.get()), static_cast<DWORD>(FILE_TYPE_CHAR));
  // Beside a database the same device is refused, never written aside of and renamed over.
  const auto beside = win32::createOutputFile(path);
  ASSERT_FALSE(beside);
  EXPECT_EQ(beside.error(), "open " + path + ": is a device, not a file");
}

MessageSource answering(std::map<unsigned long, std::string> byLanguage) {
  return [byLanguage](unsigned long,
                      unsigned long language) -> std::expected<std::string, unsigned long> {
    if (const auto found = byLanguage.find(language); found != byLanguage.end()) {
      return found->second;
    }
    return std::unexpected(static_cast<unsigned long>(ERROR_RESOURCE_LANG_NOT_FOUND));
  };
}

// A pipe server of this test's, named for this process and `what`.
std::wstring pipeName(const wchar_t* what) {
  return L"\\\\.\\pipe\\access2csv-" + std::wstring(what) + L"-" +
         std::to_wstring(GetCurrentProcessId());
}

// Beside the database brimvale.csv must be a file: a device or a named pipe there is refused
// with what it is.
TEST(Win32File, BesideTheDatabaseADeviceOrANamedPipeIsRefused) {
  const std::wstring name = pipeName(L"beside");
  const UniqueHandle server(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.valid());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {{"NUL", "is a device, not a file"}, {fromWide(name), "is a named pipe, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = win32::createOutputFile(c.path);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "open " + c.path + ": " + c.reason);
  }
}

// A device or a named pipe that the user names (-o) takes the output as it is; the pipe is
// opened for writing only, as a server that only reads allows.
TEST(Win32NamedFile, ADeviceOrANamedPipeIsWrittenTo) {
  {
    auto file = win32::createNamedOutputFile("NUL");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->write("discarded"), 9u);
    EXPECT_TRUE((*file)->commit());
  }
  // The server waits for its client from before the open, so that a client that writes and
  // closes at once is still taken; what it wrote stays in the pipe until read.
  const std::wstring name = pipeName(L"inbound");
  const UniqueHandle server(
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.valid());
  const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED waiting{};
  waiting.hEvent = event.get();
  ASSERT_FALSE(ConnectNamedPipe(server.get(), &waiting));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  {
    auto file = win32::createNamedOutputFile(fromWide(name));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->write("through"), 7u);
    EXPECT_TRUE((*file)->commit());
  }
  DWORD got = 0;
  ASSERT_TRUE(GetOverlappedResult(server.get(), &waiting, &got, TRUE));
  // Everything the client wrote, then the end of the pipe.
  std::string received;
  char buffer[4096];
  for (;;) {
    OVERLAPPED reading{};
    reading.hEvent = event.get();
    ResetEvent(event.get());
    if (!ReadFile(server.get(), buffer, sizeof buffer, nullptr, &reading) &&
        GetLastError() != ERROR_IO_PENDING) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
      break;
    }
    if (!GetOverlappedResult(server.get(), &reading, &got, TRUE)) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
      break;
    }
    if (got == 0) break;
    received.append(buffer, got);
  }
  EXPECT_EQ(received, "through");
}

// A pipe whose one instance another client holds: the open waits a while for it, then says why.
TEST(Win32NamedFile, ANamedPipeThatStaysBusyEndsTheOpen) {
  const std::wstring name = pipeName(L"busy");
  const UniqueHandle server(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.valid());
  const UniqueHandle other(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(other.valid());
  const auto file = win32::createNamedOutputFile(fromWide(name));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + fromWide(name) +
                              ": no instance of the named pipe became free within " +
                              std::to_string(win32::namedPipeWaitMilliseconds / 1000) + " seconds");
}

TEST(FileErrorText, PrefersUsEnglishThenTheDefaultLanguage) {
  EXPECT_EQ(fileErrorText(5, answering({{0x0409, "Access is denied."}, {0, "Zugriff verweigert"}})),
            "Access is denied.");
  EXPECT_EQ(fileErrorText(5, answering({{0, "Zugriff verweigert"}})), "Zugriff verweigert");
  EXPECT_EQ(fileErrorText(5, answering({})), "winapi error #5");
}

TEST(FileErrorText, SystemTextHasNoLineEnd) {
  const std::string text = fileErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  EXPECT_NE(text, "winapi error #5");
  // A code with the customer bit has no system text anywhere.
  EXPECT_EQ(fileErrorText(0x20001234), "winapi error #536875572");
}

}  // namespace
