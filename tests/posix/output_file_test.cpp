// The POSIX output file on the real file system: what the file that replaces an export keeps of
// it, links and pipes, and the rights that refuse a file, each with the text an open in place
// gives.
#include "brimvale/posix/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/posix/unique_fd.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

constexpr uid_t nobody = 65534;

struct stat statusOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Writes `bytes` through a new output file at `path` and commits it.
void exportTo(const std::filesystem::path& path, std::string_view bytes) {
  auto file = posix::createOutputFile(path.string());
  ASSERT_TRUE(file) << file.error();
  ASSERT_EQ((*file)->write(bytes), bytes.size());
  ASSERT_TRUE((*file)->commit());
}

class Umask {
 public:
  explicit Umask(mode_t mask) : earlier_(::umask(mask)) {}
  ~Umask() { ::umask(earlier_); }

 private:
  mode_t earlier_;
};

TEST(PosixOutputFile, ANewFileHasTheOrdinaryModeLessTheUmask) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const ScratchDir dir;
    const Umask mask(c.umask);
    exportTo(dir.path() / "brimvale.csv", "new");
    EXPECT_EQ(statusOf(dir.path() / "brimvale.csv").st_mode & 07777, c.mode);
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "new");
  }
}

// The umask would narrow them: what the file ends with comes from the file it replaced.
TEST(PosixOutputFile, AReplacedFilePassesOnItsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0604, 0666}) {
    SCOPED_TRACE(mode);
    const ScratchDir dir;
    writeBytes(dir.path() / "brimvale.csv", "earlier");
    ::chmod((dir.path() / "brimvale.csv").c_str(), mode);
    const Umask mask(077);
    exportTo(dir.path() / "brimvale.csv", "new");
    EXPECT_EQ(statusOf(dir.path() / "brimvale.csv").st_mode & 07777, mode);
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "new");
  }
}

// As an export rewritten in place would stay the user's, the one that replaces it is given back.
TEST(PosixOutputFile, AReplacedFilePassesOnItsOwnersWhereThisProcessMayGiveFilesAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", "earlier");
  ASSERT_EQ(::chown((dir.path() / "brimvale.csv").c_str(), nobody, nobody), 0);
  exportTo(dir.path() / "brimvale.csv", "new");
  const struct stat status = statusOf(dir.path() / "brimvale.csv");
  EXPECT_EQ(status.st_uid, nobody);
  EXPECT_EQ(status.st_gid, nobody);
}

TEST(PosixOutputFile, ALinkKeepsPointingAtTheFileItReplaces) {
  const ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "shared");
  writeBytes(dir.path() / "shared" / "accounts.csv", "earlier");
  std::filesystem::create_symlink("shared/accounts.csv", dir.path() / "brimvale.csv");
  exportTo(dir.path() / "brimvale.csv", "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "brimvale.csv"));
  EXPECT_EQ(readBytes(dir.path() / "shared" / "accounts.csv"), "new");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"brimvale.csv", "shared"}));
  EXPECT_EQ(namesIn(dir.path() / "shared"), std::vector<std::string>{"accounts.csv"});
}

// A pipe (like a device) has no earlier export to keep and must stay what it is.
TEST(PosixOutputFile, APipeIsWrittenStraightThrough) {
  const ScratchDir dir;
  const auto pipe = dir.path() / "brimvale.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(reader.get(), 0);
  {
    auto file = posix::createOutputFile(pipe.string());
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ((*file)->write("through"), 7u);
    ASSERT_TRUE((*file)->commit());
  }
  char got[16] = {};
  EXPECT_EQ(::read(reader.get(), got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  EXPECT_TRUE(S_ISFIFO(statusOf(pipe).st_mode));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

TEST(PosixOutputFile, AMissingFolderIsNamedByTheOutputPath) {
  const ScratchDir dir;
  const std::string path = (dir.path() / "missing" / "brimvale.csv").string();
  const auto file = posix::createOutputFile(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + path + ": No such file or directory");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

// Something else took the export's name meanwhile: the file written aside goes, the other stays.
TEST(PosixOutputFile, ACommitThatCannotReplaceLeavesNothingAside) {
  const ScratchDir dir;
  const std::string path = (dir.path() / "brimvale.csv").string();
  auto file = posix::createOutputFile(path);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE((*file)->write(std::string(10000, 'n')));
  std::filesystem::create_directories(dir.path() / "brimvale.csv" / "inside");
  const auto committed = (*file)->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), "write " + path + ": Is a directory");
  file->reset();
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "brimvale.csv" / "inside"));
}

// What createOutputFile says when run as `user`: its failure text, or "created". A process of
// its own, so that this one keeps its rights.
std::string createdAs(uid_t user, const std::string& path) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
  const UniqueFd readEnd(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    if (user != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
      ::_exit(3);
    }
    const auto file = posix::createOutputFile(path);
    const std::string said = file ? "created" : file.error();
    const bool written = ::write(ends[1], said.data(), said.size()) == ssize_t(said.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(ends[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return said;
}

struct Refusal {
  const char* name;
  bool needsAnotherUser;
  mode_t folderMode;
  std::optional<mode_t> fileMode;  // none: no file there yet
  bool fileIsTheRunners;           // else owned by root
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class RightsOfTheRunner : public ::testing::TestWithParam<Refusal> {};

// Refused with the text that opening the file in place for writing gives, and nothing changes.
TEST_P(RightsOfTheRunner, RefuseTheFileWithTheOpensText) {
  const Refusal& c = GetParam();
  const bool root = ::geteuid() == 0;
  if (c.needsAnotherUser && !root) GTEST_SKIP() << "needs root to make another user's file";
  const uid_t runner = root ? nobody : ::geteuid();
  const ScratchDir scratch;
  const auto dir = scratch.path() / "shop";
  std::filesystem::create_directory(dir);
  const auto target = dir / "brimvale.csv";
  if (c.fileMode) {
    writeBytes(target, "earlier");
    ASSERT_EQ(::chown(target.c_str(), c.fileIsTheRunners ? runner : 0, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(target.c_str(), *c.fileMode), 0);
  }
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
  const auto before = namesIn(dir);

  EXPECT_EQ(createdAs(runner, target.string()), "open " + target.string() + ": Permission denied");
  EXPECT_EQ(namesIn(dir), before);
  if (c.fileMode) {
    EXPECT_EQ(readBytes(target), "earlier");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsOfTheRunner,
    ::testing::Values(
        Refusal{"ReadOnlyFile", false, 0777, 0444, true},
        Refusal{"AnotherUsersFileInAWritableFolder", true, 0777, 0644, false},
        Refusal{"NewFileInAFolderNotWritable", false, 0555, std::nullopt, true},
        // Unlike a write in place, a replacement needs the folder: such a file is refused too.
        Refusal{"WritableFileInAFolderNotWritable", false, 0555, 0666, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
