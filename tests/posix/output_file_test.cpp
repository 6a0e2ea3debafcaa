// The POSIX output file on the real file system: what the file that replaces an export keeps of
// it, links and pipes, and the rights that refuse a file, each with the text an open in place
// gives.
#include "brimvale/posix/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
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

// Who owns a link and what it leads to: the user running the conversion, or another user.
enum class Owner { runner, another, nothing };

struct LinkCase {
  const char* name;
  Owner link;
  Owner target;  // nothing: the link leads nowhere
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class LinksBesideTheDatabase : public ::testing::TestWithParam<LinkCase> {};

// A link is followed only when it and its file are the runner's own; any other is replaced
// itself, and the file it names stays as it was.
TEST_P(LinksBesideTheDatabase, AreFollowedOnlyWhenTheLinkAndItsFileAreTheRunners) {
  const LinkCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  if ((c.link == Owner::another || c.target == Owner::another) && !root) {
    GTEST_SKIP() << "needs root to give a file to another user";
  }
  const ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "shared");
  const auto target = dir.path() / "shared" / "accounts.csv";
  const auto link = dir.path() / "brimvale.csv";
  if (c.target != Owner::nothing) {
    writeBytes(target, "earlier");
    if (c.target == Owner::another) {
      ASSERT_EQ(::chown(target.c_str(), nobody, nobody), 0);
    }
  }
  std::filesystem::create_symlink("shared/accounts.csv", link);
  if (c.link == Owner::another) {
    ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0);
  }

  exportTo(link, "new");

  EXPECT_EQ(std::filesystem::is_symlink(link), c.followed);
  EXPECT_EQ(readBytes(link), "new");
  if (c.followed) {
    EXPECT_EQ(readBytes(target), "new");
  } else if (c.target == Owner::nothing) {
    EXPECT_FALSE(std::filesystem::exists(target));
  } else {
    EXPECT_EQ(readBytes(target), "earlier");
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"brimvale.csv", "shared"}));
  EXPECT_EQ(namesIn(dir.path() / "shared"), c.target == Owner::nothing
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{"accounts.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksBesideTheDatabase,
    ::testing::Values(
        LinkCase{"TheRunnersLinkToTheRunnersFile", Owner::runner, Owner::runner, true},
        LinkCase{"TheRunnersLinkToAnothersFile", Owner::runner, Owner::another, false},
        LinkCase{"AnothersLinkToTheRunnersFile", Owner::another, Owner::runner, false},
        LinkCase{"AnothersLinkToAnothersFile", Owner::another, Owner::another, false},
        LinkCase{"TheRunnersLinkToNothing", Owner::runner, Owner::nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket bound at a path, as a program that listens there has it.
class BoundSocket {
 public:
  explicit BoundSocket(const std::filesystem::path& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_.get() >= 0 &&
             ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  bool bound() const { return bound_; }

 private:
  UniqueFd fd_;
  bool bound_ = false;
};

mode_t typeOf(const std::filesystem::path& path) {
  return statusOf(path).st_mode & S_IFMT;
}

// Beside the database, brimvale.csv must be a file: a named pipe, a device or a socket there is
// refused with what it is, and stays as it was.
TEST(PosixOutputFile, BesideTheDatabaseAPipeADeviceOrASocketIsRefused) {
  const ScratchDir dir;
  const auto pipe = dir.path() / "pipe" / "brimvale.csv";
  std::filesystem::create_directory(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto socket = dir.path() / "socket" / "brimvale.csv";
  std::filesystem::create_directory(socket.parent_path());
  const BoundSocket listening(socket);
  ASSERT_TRUE(listening.bound());
  const struct {
    std::filesystem::path path;
    mode_t type;
    std::string reason;
  } cases[] = {
      {pipe, S_IFIFO, "is a named pipe, not a file"},
      {socket, S_IFSOCK, "is a socket, not a file"},
      {"/dev/null", S_IFCHR, "is a device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = posix::createOutputFile(c.path.string());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "open " + c.path.string() + ": " + c.reason);
    EXPECT_EQ(typeOf(c.path), c.type);
    if (c.path.parent_path() != "/dev") {
      EXPECT_EQ(namesIn(c.path.parent_path()), std::vector<std::string>{"brimvale.csv"});
    }
  }
}

// Root's own link to a device is followed, as the runner's would be, and leads to a refusal.
TEST(PosixOutputFile, BesideTheDatabaseALinkToADeviceIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root owns /dev/null and may be followed to it";
  const ScratchDir dir;
  const auto link = dir.path() / "brimvale.csv";
  std::filesystem::create_symlink("/dev/null", link);
  const auto file = posix::createOutputFile(link.string());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + link.string() + ": is a device, not a file");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

// A pipe or a device that the user names (-o) has no earlier export to keep and must stay what
// it is: the output goes through it.
TEST(PosixNamedOutputFile, APipeWithAReaderIsWrittenStraightThrough) {
  const ScratchDir dir;
  const auto pipe = dir.path() / "out.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(reader.get(), 0);
  {
    auto file = posix::createNamedOutputFile(pipe.string());
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ((*file)->write("through"), 7u);
    ASSERT_TRUE((*file)->commit());
  }
  char got[16] = {};
  EXPECT_EQ(::read(reader.get(), got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  // Written, and closed: the reader sees the end.
  EXPECT_EQ(::read(reader.get(), got, sizeof got), 0);
  EXPECT_EQ(typeOf(pipe), S_IFIFO);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

// A reader that opens the pipe a moment after the conversion (`access2csv-cli -o pipe & gzip <
// pipe`) gets the whole output; writes wait for it as it reads.
TEST(PosixNamedOutputFile, APipesReaderMayComeAMomentLater) {
  const ScratchDir dir;
  const auto pipe = dir.path() / "out.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string output(1 << 20, 'p');  // more than the pipe holds
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const UniqueFd in(::open(pipe.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[65536];
    for (ssize_t got; (got = ::read(in.get(), buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  {
    auto file = posix::createNamedOutputFile(pipe.string());
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->write(output), output.size());
  }
  reader.join();
  EXPECT_EQ(received.size(), output.size());
  EXPECT_TRUE(received == output);
}

// A pipe that nobody reads: the open gives up after its wait and says why, rather than keep the
// run waiting for ever (or read the pipe itself until it fills). Nothing of this process is left
// at the pipe: a writer that opens it without waiting still finds no reader.
TEST(PosixNamedOutputFile, APipeThatNobodyReadsEndsTheOpen) {
  const ScratchDir dir;
  const auto pipe = dir.path() / "out.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto file = posix::createNamedOutputFile(pipe.string());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + pipe.string() +
                              ": no program opened the named pipe for reading within " +
                              std::to_string(posix::namedPipeReaderWaitSeconds) + " seconds");
  EXPECT_EQ(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_EQ(typeOf(pipe), S_IFIFO);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(PosixNamedOutputFile, ADeviceIsWrittenAndASocketRefused) {
  {
    auto file = posix::createNamedOutputFile("/dev/null");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->write("discarded"), 9u);
    EXPECT_TRUE((*file)->commit());
  }
  EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);

  const ScratchDir dir;
  const auto socket = dir.path() / "out.csv";
  const BoundSocket listening(socket);
  ASSERT_TRUE(listening.bound());
  const auto file = posix::createNamedOutputFile(socket.string());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "open " + socket.string() + ": is a socket, not a file");
  EXPECT_EQ(typeOf(socket), S_IFSOCK);
}

// A file that the user names is replaced as brimvale.csv is.
TEST(PosixNamedOutputFile, AFileIsReplacedOnlyWhenCommitted) {
  const ScratchDir dir;
  const auto path = dir.path() / "out.csv";
  writeBytes(path, "earlier");
  {
    auto file = posix::createNamedOutputFile(path.string());
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ((*file)->write("new"), 3u);
    EXPECT_EQ(readBytes(path), "earlier");
    ASSERT_TRUE((*file)->commit());
  }
  EXPECT_EQ(readBytes(path), "new");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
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

// The attack that links are judged for: in a shared folder (sticky, as /tmp is) another user
// plants brimvale.csv as a link to a file of the victim's. The victim's run neither follows it
// nor can replace it, and says so before it converts anything; the victim's file stays as it was.
TEST(PosixOutputFile, AnotherUsersLinkInASharedFolderIsNeitherFollowedNorReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  constexpr uid_t victim = 4242;
  const ScratchDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const auto home = scratch.path() / "home";
  const auto shared = scratch.path() / "shared";
  std::filesystem::create_directory(home);
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chown(home.c_str(), victim, victim), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const auto precious = home / "precious.csv";
  writeBytes(precious, "the victim's own");
  ASSERT_EQ(::chown(precious.c_str(), victim, victim), 0);
  const auto planted = shared / "brimvale.csv";
  std::filesystem::create_symlink(precious, planted);
  ASSERT_EQ(::lchown(planted.c_str(), nobody, nobody), 0);

  EXPECT_EQ(createdAs(victim, planted.string()),
            "open " + planted.string() + ": Operation not permitted");
  EXPECT_EQ(readBytes(precious), "the victim's own");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(namesIn(shared), std::vector<std::string>{"brimvale.csv"});
  EXPECT_EQ(namesIn(home), std::vector<std::string>{"precious.csv"});
}

}  // namespace
