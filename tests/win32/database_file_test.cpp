// The Windows database file on the real (wine) file system: names outside ASCII and beyond
// MAX_PATH, sharing with a program that has the database open, and what is refused, with why.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "brimvale/win32/database_file.h"
#include "brimvale/win32/error_text.h"
#include "brimvale/win32/long_path.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wine_detection.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// 10,000 bytes that differ from offset to offset.
std::string pattern() {
  std::string bytes(10000, '\0');
  // The i / 256 term keeps pages apart: i * 7 alone repeats every 256 bytes, so a read from the
  // wrong page would look right. With it, offset 0 holds 0, offset 256 holds 1 and offset 4096
  // holds 16.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  return bytes;
}

std::expected<std::string, std::string> readAt(DatabaseFile& file, std::uint64_t offset,
                                               std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // The vector's size is what tells read() how much to fetch. The error passes through as it is,
  // so one EXPECT_EQ can compare either the bytes or the message.
  if (auto read = file.read(offset, bytes); !read) return std::unexpected(read.error());
  return std::string(bytes.begin(), bytes.end());
}

// Another program's handle on a file.
UniqueHandle otherHandle(const std::wstring& path, DWORD access, DWORD share) {
  // OPEN_EXISTING never creates the file, so a wrong path gives an invalid handle, not an empty
  // database. `share` is what this handle allows later opens to do; 0 shuts them all out.
  return UniqueHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring wide(const std::filesystem::path& path) {
  // make_preferred changes the path in place, hence the copy. The backslashes matter for
  // LongFolder: Windows does not turn "/" into a separator in a name that starts with \\?\.
  return std::filesystem::path(path).make_preferred().wstring();
}

TEST(Win32DatabaseFile, ReadsAFileOutsideAsciiAtAnyOffset) {
  const ScratchDir dir;
  const std::filesystem::path folder = dir.path() / u8"K\u00e4se \u65e5\u672c";
  std::filesystem::create_directory(folder);
  writeBytes(folder / u8"Datenbank \u00fc.mdb", pattern());

  auto file = win32::openDatabaseFile(dir.text(u8"K\u00e4se \u65e5\u672c/Datenbank \u00fc.mdb"));
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ((*file)->size(), 10000u);
  EXPECT_EQ(readAt(**file, 4096, 4096), pattern().substr(4096, 4096));
  EXPECT_EQ(readAt(**file, 0, 10), pattern().substr(0, 10));
  // The last ten bytes, 9990 to 9999, end exactly at the size and are still readable. From 9995
  // the same count would need five bytes more, and the whole read fails; there is no short result.
  EXPECT_EQ(readAt(**file, 9990, 10), pattern().substr(9990));
  EXPECT_EQ(readAt(**file, 9995, 10),
            std::unexpected(std::string("read beyond the end of the file")));
  EXPECT_EQ(readAt(**file, 20000, 1),
            std::unexpected(std::string("read beyond the end of the file")));
}

// Relative names stay relative: the process's current folder resolves them.
TEST(Win32DatabaseFile, ReadsARelativePath) {
  const ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  writeBytes(dir.path() / "data" / "a.mdb", "relative");
  EXPECT_EQ(win32::fileApiPath("data\\a.mdb"), L"data\\a.mdb");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto file = win32::openDatabaseFile("data\\a.mdb");
  // Restored before the first ASSERT, which returns from the test on failure: later tests would
  // inherit the folder, and Windows does not remove a directory that is a process's current one.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(readAt(**file, 0, 8), "relative");
}

// Two folders of 150 letters each with a file in them, made and removed through the verbatim
// form, where the plain API cannot reach on Windows.
class LongFolder {
 public:
  // The verbatim form takes only full paths, so the folder is made absolute first.
  explicit LongFolder(const ScratchDir& dir) : folder_(std::filesystem::absolute(dir.path())) {
    std::wstring verbatim = LR"(\\?\)" + wide(folder_);
    for (const wchar_t letter : {L'a', L'b'}) {
      // One level per round, since CreateDirectoryW makes only the last folder of a path. Each
      // name stays below the limit of 255 for one component, while both together, at 300 letters,
      // exceed MAX_PATH (260).
      verbatim += L"\\" + std::wstring(150, letter);
      folder_ /= std::wstring(150, letter);
      // EXPECT, as an ASSERT cannot be used in a constructor; a failed step is reported and the
      // rest still runs.
      EXPECT_TRUE(CreateDirectoryW(verbatim.c_str(), nullptr)) << GetLastError();
      made_.push_back(verbatim);
    }
    made_.push_back(verbatim + L"\\data \u00e4.mdb");
    // Share mode 0 shuts out other opens, so this handle must be closed before a test reads the
    // file; it is, when the constructor ends.
    const UniqueHandle file(CreateFileW(made_.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.valid()) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.get(), "long", 4, &written, nullptr));
  }
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;
  ~LongFolder() {
    // Innermost first, because RemoveDirectoryW takes only empty folders. The tests declare the
    // ScratchDir, then this, then the opened file, so destruction closes the file first and leaves
    // the scratch directory for last.
    DeleteFileW(made_.back().c_str());
    RemoveDirectoryW(made_[1].c_str());
    RemoveDirectoryW(made_[0].c_str());
  }

  // The folder that holds "data ä.mdb".
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::wstring> made_;  // the two folders, then the file
};

TEST(Win32DatabaseFile, ReadsAFileWhoseFullNameIsLongerThanMaxPath) {
  const ScratchDir dir;
  const LongFolder folder(dir);
  const std::string path = utf8(folder.path() / u8"data \u00e4.mdb");
  // size() counts UTF-8 bytes, and "ä" takes two, but the two folder names alone pass 260 in
  // characters as well.
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  auto file = win32::openDatabaseFile(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(readAt(**file, 0, 4), "long");
}

TEST(Win32DatabaseFile, ReadsARelativePathThatIsLongInFull) {
  const ScratchDir dir;
  const LongFolder folder(dir);
  const std::string relative = utf8(std::filesystem::path(std::wstring(150, L'a')) /
                                    std::wstring(150, L'b') / u8"data \u00e4.mdb");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Checked while the scratch directory is current, since the expected full name is built from it.
  // The relative name is itself 150 + 1 + 150 + 1 + 10 = 312 characters long.
  EXPECT_EQ(win32::fileApiPath(relative), LR"(\\?\)" + wide(folder.path() / u8"data \u00e4.mdb"));
  auto file = win32::openDatabaseFile(relative);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(readAt(**file, 0, 4), "long");
}

// Access keeps the database open for reading and writing, letting others do the same.
TEST(Win32DatabaseFile, ReadsADatabaseThatAnotherProgramHasOpenForWriting) {
  const ScratchDir dir;
  writeBytes(dir.path() / "shop.mdb", pattern());
  // Sharing is checked both ways: our open must allow the writing that the other handle already
  // has, and may ask only for what that handle shares. The second mode shares reading alone, so an
  // open that asked for write access would fail there.
  for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{FILE_SHARE_READ}}) {
    SCOPED_TRACE(share);
    const UniqueHandle access =
        otherHandle(wide(dir.path() / "shop.mdb"), GENERIC_READ | GENERIC_WRITE, share);
    ASSERT_TRUE(access.valid());
    auto file = win32::openDatabaseFile(dir.text("shop.mdb"));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(readAt(**file, 100, 50), pattern().substr(100, 50));
  }
}

// While we read, another program may still open the database to write, rename or delete it.
TEST(Win32DatabaseFile, LetsOthersWriteRenameAndDeleteMeanwhile) {
  const ScratchDir dir;
  writeBytes(dir.path() / "shop.mdb", pattern());
  auto file = win32::openDatabaseFile(dir.text("shop.mdb"));
  ASSERT_TRUE(file) << file.error();
  {
    // This open succeeds only if the handle we hold shares reading and writing.
    const UniqueHandle writer =
        otherHandle(wide(dir.path() / "shop.mdb"), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_TRUE(writer.valid()) << GetLastError();
  }
  // Renaming and deleting need our handle to share deletion too. The read that follows shows that
  // the handle stays with the file, not with its name.
  EXPECT_TRUE(
      MoveFileW(wide(dir.path() / "shop.mdb").c_str(), wide(dir.path() / "renamed.mdb").c_str()))
      << GetLastError();
  EXPECT_EQ(readAt(**file, 0, 10), pattern().substr(0, 10));
  EXPECT_TRUE(DeleteFileW(wide(dir.path() / "renamed.mdb").c_str())) << GetLastError();
}

TEST(Win32DatabaseFile, FileThatShrankSinceItWasOpened) {
  const ScratchDir dir;
  writeBytes(dir.path() / "shop.mdb", pattern());
  auto file = win32::openDatabaseFile(dir.text("shop.mdb"));
  ASSERT_TRUE(file) << file.error();
  {
    const UniqueHandle writer = otherHandle(wide(dir.path() / "shop.mdb"), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.valid());
    LARGE_INTEGER half{};
    half.QuadPart = 5000;
    // SetEndOfFile cuts the file at the handle's current position, so the pointer is moved to 5000
    // first.
    ASSERT_TRUE(SetFilePointerEx(writer.get(), half, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(writer.get()));
  }
  EXPECT_EQ((*file)->size(), 10000u);
  // Bytes 4990 to 5009 lie within the remembered size of 10000 but run past the new end at 5000,
  // so comparing with size() cannot catch this; the read itself must notice that it came up short.
  EXPECT_EQ(readAt(**file, 4990, 20),
            std::unexpected(std::string("read beyond the end of the file")));
}

// What cannot be read, with the reason the user sees.
struct Refused {
  std::string path;
  // The default lets a case give a path alone, as in Refused{path}.
  UniqueHandle held = UniqueHandle();  // what another program holds open meanwhile
};

// Both parts are functions because the cases are built when the tests are registered, before a
// scratch directory exists: `make` prepares the file in the running test's directory, and `reason`
// fetches the system's text only then.
struct Refusal {
  const char* name;
  std::function<Refused(const ScratchDir&)> make;
  std::function<std::string()> reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class Win32DatabaseFileRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(Win32DatabaseFileRefuses, WithItsReason) {
  const ScratchDir dir;
  // Kept in a variable for the whole test, as `held` must stay open during the attempt. It is
  // declared after `dir`, so it is released before the directory is removed.
  const Refused made = GetParam().make(dir);
  const auto file = win32::openDatabaseFile(made.path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), GetParam().reason());
}

INSTANTIATE_TEST_SUITE_P(
    All, Win32DatabaseFileRefuses,
    ::testing::Values(
        Refusal{"MissingFile",
                [](const ScratchDir& dir) { return Refused{dir.text("missing.mdb")}; },
                [] { return fileErrorText(ERROR_FILE_NOT_FOUND); }},
        Refusal{"MissingFolder",
                [](const ScratchDir& dir) { return Refused{dir.text("missing/shop.mdb")}; },
                [] { return fileErrorText(ERROR_PATH_NOT_FOUND); }},
        Refusal{"Folder",
                [](const ScratchDir& dir) {
                  std::filesystem::create_directory(dir.path() / "folder.mdb");
                  return Refused{dir.text("folder.mdb")};
                },
                [] { return std::string("It is a folder, not a file."); }},
        // Access opened it for itself alone.
        Refusal{"LockedFile",
                [](const ScratchDir& dir) {
                  writeBytes(dir.path() / "shop.mdb", "locked");
                  return Refused{
                      dir.text("shop.mdb"),
                      otherHandle(wide(dir.path() / "shop.mdb"), GENERIC_READ | GENERIC_WRITE, 0)};
                },
                [] { return fileErrorText(ERROR_SHARING_VIOLATION); }},
        Refusal{"Device", [](const ScratchDir&) { return Refused{"NUL"}; },
                [] { return std::string("It is a device, not a file."); }},
        Refusal{"NamedPipe",
                [](const ScratchDir&) {
                  // The process id keeps test programs that run side by side from claiming the
                  // same pipe name.
                  const std::wstring name =
                      L"\\\\.\\pipe\\access2csv-test-" + std::to_wstring(GetCurrentProcessId());
                  // The pipe exists only while its server handle is open, so that handle travels
                  // in `held`. Nobody has to wait for a client: one can connect as soon as the
                  // pipe is created.
                  return Refused{fromWide(name),
                                 UniqueHandle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                                               PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                                               4096, 0, nullptr))};
                },
                [] { return std::string("It is a named pipe, not a file."); }},
        Refusal{"ZeroInTheName",
                [](const ScratchDir& dir) {
                  // No shop.mdb is created here: if the name were cut at the zero, the error would
                  // be that of a missing file, not of an invalid name.
                  return Refused{dir.text("shop.mdb") + std::string(1, '\0')};
                },
                [] { return fileErrorText(ERROR_INVALID_NAME); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A path that leads to a named pipe, as a stored link to \\server\pipe\... may, is refused; and
// while it is opened to be looked at, the pipe's server may learn who connects but never act as
// them: its impersonation of the client is at the identification level only.
TEST(Win32DatabaseFile, LetsAPipesServerIdentifyButNotImpersonateTheUser) {
  const std::wstring name =
      L"\\\\.\\pipe\\access2csv-sqos-" + std::to_wstring(GetCurrentProcessId());
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  bool impersonated = false;
  // The client looks and closes at once: where it has gone before the server impersonates it,
  // it connects again.
  for (int attempt = 0; attempt < 20 && !impersonated; ++attempt) {
    // A new pipe for each attempt. It allows a single instance, so the previous round's handle has
    // to be closed first, which leaving the loop body does.
    const UniqueHandle server(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(server.valid());
    std::expected<std::unique_ptr<DatabaseFile>, std::string> opened;
    // On its own thread, because ConnectNamedPipe blocks until a client comes. `opened` belongs to
    // that thread until the join.
    std::thread client([&] { opened = win32::openDatabaseFile(fromWide(name)); });
    // A client that connects between the pipe's creation and this call makes ConnectNamedPipe
    // return FALSE with ERROR_PIPE_CONNECTED, which is still a good connection.
    const bool connected =
        ConnectNamedPipe(server.get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    if (connected && ImpersonateNamedPipeClient(server.get())) {
      impersonated = true;
      HANDLE token = nullptr;
      // TRUE opens the token with the process's own rights; with the client's, at identification
      // level, the call would fail and `level` would keep its initial value.
      if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof level, &size);
        CloseHandle(token);
      }
      // Until this call the thread acts under the client's token, so it comes before anything else
      // the test does.
      RevertToSelf();
    }
    // Joined ahead of the ASSERT: returning with the thread still joinable would end the whole
    // program through std::terminate.
    client.join();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "It is a named pipe, not a file.");
  }
  // Tells a client that was never caught in 20 attempts from one that was caught at the wrong
  // level.
  ASSERT_TRUE(impersonated);
  // Skipped only here, so that under wine too the refusal has been checked on each attempt.
  if (runningUnderWine()) {
    GTEST_SKIP() << "wine lets a pipe's server impersonate every client fully (level " << level
                 << "), whatever the client asks; the flags are checked as the file compiles";
  }
  EXPECT_EQ(level, SecurityIdentification);
}

}  // namespace
