// The one place where a path becomes the name that the file API is given: the path as it is
// below MAX_PATH, the \\?\ form of its full name from there on; and the names that the output
// file hands the file API in a folder of 250 characters, where the plain API stops on Windows.
#include "brimvale/win32/long_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "brimvale/core/output_file.h"
#include "brimvale/win32/output_file.h"
#include "brimvale/win32/wide.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

struct ApiPathCase {
  const char* name;
  std::string path;
  std::wstring expected;
};

void PrintTo(const ApiPathCase& c, std::ostream* out) {
  *out << c.name;
}

class FileApiPath : public ::testing::TestWithParam<ApiPathCase> {};

TEST_P(FileApiPath, UsesTheVerbatimFormOnlyForALongName) {
  EXPECT_EQ(win32::fileApiPath(GetParam().path), GetParam().expected);
  EXPECT_EQ(win32::fileApiPath(toWide(GetParam().path)), GetParam().expected);
}

const std::string longSegment(200, 'x');
const std::wstring longSegmentWide(200, L'x');
// C:\ and a folder: 250 characters in all.
const std::string folder250 = "C:\\Shop " + std::string(242, 'x');
const std::wstring folder250Wide = toWide(folder250);

INSTANTIATE_TEST_SUITE_P(
    All, FileApiPath,
    ::testing::Values(
        ApiPathCase{"Short", R"(C:\Shop\data.mdb)", LR"(C:\Shop\data.mdb)"},
        ApiPathCase{"ShortWithSlashesAndDots", "C:/Shop/../data.mdb", L"C:/Shop/../data.mdb"},
        ApiPathCase{"ShortShare", R"(\\server\share\data.mdb)", LR"(\\server\share\data.mdb)"},
        ApiPathCase{"LongDrive", R"(C:\)" + longSegment + R"(\)" + longSegment + R"(\data.mdb)",
                    LR"(\\?\C:\)" + longSegmentWide + LR"(\)" + longSegmentWide + LR"(\data.mdb)"},
        ApiPathCase{"LongCleaned", "C:/" + longSegment + "/./a/../" + longSegment + "/data.mdb",
                    LR"(\\?\C:\)" + longSegmentWide + LR"(\)" + longSegmentWide + LR"(\data.mdb)"},
        ApiPathCase{"LongShare",
                    R"(\\server\share\)" + longSegment + R"(\)" + longSegment + R"(\data.mdb)",
                    LR"(\\?\UNC\server\share\)" + longSegmentWide + LR"(\)" + longSegmentWide +
                        LR"(\data.mdb)"},
        ApiPathCase{"AlreadyVerbatim", R"(\\?\C:\Shop\data.mdb)", LR"(\\?\C:\Shop\data.mdb)"},
        ApiPathCase{"Device", R"(\\.\C:\Shop\data.mdb)", LR"(\\.\C:\Shop\data.mdb)"},
        // The limit: a full name of 259 units fits with its terminator, one of 260 does not.
        ApiPathCase{"JustBelowTheLimit", "C:\\" + std::string(256, 'a'),
                    L"C:\\" + std::wstring(256, L'a')},
        ApiPathCase{"AtTheLimit", "C:\\" + std::string(257, 'a'),
                    L"\\\\?\\C:\\" + std::wstring(257, L'a')},
        // In a folder of 250 characters, the database, brimvale.csv and the file written aside.
        ApiPathCase{"DatabaseInAFolderOf250", folder250 + "\\Brimvale.mdb",
                    L"\\\\?\\" + folder250Wide + L"\\Brimvale.mdb"},
        ApiPathCase{"OutputInAFolderOf250", folder250 + "\\brimvale.csv",
                    L"\\\\?\\" + folder250Wide + L"\\brimvale.csv"},
        ApiPathCase{"AsideInAFolderOf250",
                    folder250 + "\\" + asideFileName("brimvale.csv", 0x0123456789ABCDEF),
                    L"\\\\?\\" + folder250Wide + L"\\.brimvale.csv.0123456789abcdef.tmp"},
        // Non-ASCII letters count as the UTF-16 units they are.
        ApiPathCase{"LongWithLettersOutsideAscii",
                    "C:\\L\xC3\xA4"
                    "den " +
                        std::string(250, 'x') + "\\Brimvale.mdb",
                    L"\\\\?\\C:\\L\u00e4den " + std::wstring(250, L'x') + L"\\Brimvale.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative path resolves against the current folder, and stays relative while it is short.
TEST(FileApiPath, ResolvesARelativeLongNameAgainstTheCurrentFolder) {
  const ScratchDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::wstring shortName = win32::fileApiPath(std::string("Brimvale.mdb"));
  const std::wstring longName = win32::fileApiPath(std::string(300, 'x'));
  std::filesystem::current_path(previous);
  EXPECT_EQ(shortName, L"Brimvale.mdb");
  const std::wstring full = std::filesystem::absolute(dir.path()).make_preferred().wstring();
  EXPECT_EQ(longName, L"\\\\?\\" + full + L"\\" + std::wstring(300, L'x'));
}

// A folder whose full name has 250 characters, made through the \\?\ form.
class FolderOf250 {
 public:
  explicit FolderOf250(const ScratchDir& dir) {
    const std::wstring base = std::filesystem::absolute(dir.path()).make_preferred().wstring();
    path_ = base + L"\\Shop " + std::wstring(250 - base.size() - 6, L'x');
    EXPECT_EQ(path_.size(), 250u);
    EXPECT_TRUE(CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr)) << GetLastError();
  }
  FolderOf250(const FolderOf250&) = delete;
  FolderOf250& operator=(const FolderOf250&) = delete;
  ~FolderOf250() {
    WIN32_FIND_DATAW found{};
    const std::wstring verbatim = L"\\\\?\\" + path_;
    const HANDLE search = FindFirstFileW((verbatim + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") DeleteFileW((verbatim + L"\\" + name).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(verbatim.c_str());
  }

  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// What the folder holds, read through the \\?\ form.
std::vector<std::wstring> namesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::wstring& file) {
  const HANDLE handle = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "<cannot be opened>";
  std::string bytes(4096, '\0');
  DWORD read = 0;
  ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(handle);
  bytes.resize(read);
  return bytes;
}

// brimvale.csv in a folder of 250 characters replaces the earlier one there, through a file
// written aside whose name is longer still, and leaves nothing else behind.
TEST(OutputFileInAFolderOf250, ReplacesTheEarlierExportAndLeavesNothingElse) {
  const ScratchDir dir;
  const FolderOf250 folder(dir);
  const std::wstring target = folder.path() + L"\\brimvale.csv";
  {
    auto earlier = win32::createOutputFile(fromWide(target));
    ASSERT_TRUE(earlier) << earlier.error();
    ASSERT_TRUE((*earlier)->write("earlier"));
    ASSERT_TRUE((*earlier)->commit());
  }
  auto file = win32::createOutputFile(fromWide(target));
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE((*file)->write("new export"));
  // Written aside until the commit: the earlier export and the file beside it.
  EXPECT_EQ(contentOf(target), "earlier");
  EXPECT_EQ(namesIn(folder.path()).size(), 2u);
  ASSERT_TRUE((*file)->commit());
  file->reset();
  EXPECT_EQ(contentOf(target), "new export");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::wstring>{L"brimvale.csv"});
}

// A run that ends without its commit deletes what it wrote aside, by its long name.
TEST(OutputFileInAFolderOf250, DroppedWithoutACommitLeavesNothing) {
  const ScratchDir dir;
  const FolderOf250 folder(dir);
  {
    auto file = win32::createOutputFile(fromWide(folder.path() + L"\\brimvale.csv"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE((*file)->write("partial"));
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

}  // namespace
