// Database files on the real file system: a regular file is read, by any name that leads to
// it; anything else is refused with its reason, and a named pipe or a device is refused before
// it is opened at all (opening a device can do something; opening a pipe wakes its writer).
#include "brimvale/posix/database_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brimvale/posix/unique_fd.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using testing_support::ScratchDir;

namespace {

namespace fs = std::filesystem;

std::string readAll(DatabaseFile& file) {
  std::vector<std::uint8_t> bytes(file.size());
  if (!file.read(0, bytes)) return "(read failed)";
  return std::string(bytes.begin(), bytes.end());
}

TEST(PosixDatabaseFile, ReadsARegularFileByItsNameOrALinkToIt) {
  const ScratchDir dir;
  testing_support::writeBytes(dir.path() / "shop.mdb", "the database");
  fs::create_symlink(dir.path() / "shop.mdb", dir.path() / "link.mdb");
  for (const char* name : {"shop.mdb", "link.mdb"}) {
    auto file = posix::openDatabaseFile(dir.text(name));
    ASSERT_TRUE(file) << name << ": " << file.error();
    EXPECT_EQ(readAll(**file), "the database") << name;
  }
}

struct Refusal {
  const char* name;
  std::function<std::string(const ScratchDir&)> make;  // the path to open
  std::string reason;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class PosixDatabaseFileRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(PosixDatabaseFileRefuses, WithItsReason) {
  const ScratchDir dir;
  const auto file = posix::openDatabaseFile(GetParam().make(dir));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    All, PosixDatabaseFileRefuses,
    ::testing::Values(
        Refusal{"MissingFile", [](const ScratchDir& dir) { return dir.text("missing.mdb"); },
                "No such file or directory"},
        Refusal{"Folder",
                [](const ScratchDir& dir) {
                  fs::create_directory(dir.path() / "folder.mdb");
                  return dir.text("folder.mdb");
                },
                "Is a directory"},
        Refusal{"NamedPipe",
                [](const ScratchDir& dir) {
                  ::mkfifo(dir.text("pipe.mdb").c_str(), 0600);
                  return dir.text("pipe.mdb");
                },
                "It is a named pipe, not a file."},
        Refusal{"Device", [](const ScratchDir&) { return std::string("/dev/zero"); },
                "It is a device, not a file."},
        Refusal{"LinkToADevice",
                [](const ScratchDir& dir) {
                  fs::create_symlink("/dev/zero", dir.path() / "zero.mdb");
                  return dir.text("zero.mdb");
                },
                "It is a device, not a file."},
        Refusal{"Socket",
                [](const ScratchDir& dir) {
                  // Bound and closed: the socket stays in the folder.
                  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  const std::string path = dir.text("socket.mdb");
                  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                  ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
                  return path;
                },
                "It is a socket, not a file."},
        Refusal{"ZeroInTheName",
                [](const ScratchDir& dir) {
                  testing_support::writeBytes(dir.path() / "shop.mdb", "the database");
                  return dir.text("shop.mdb") + std::string(1, '\0') + ".txt";
                },
                "Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pipe is never opened: the system reports no open of it while it is refused.
TEST(PosixDatabaseFile, RefusesANamedPipeWithoutOpeningIt) {
  const ScratchDir dir;
  const std::string pipe = dir.text("pipe.mdb");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_GE(watch.get(), 0);
  ASSERT_GE(::inotify_add_watch(watch.get(), pipe.c_str(), IN_OPEN), 0);

  ASSERT_FALSE(posix::openDatabaseFile(pipe));
  alignas(inotify_event) char events[4096];
  EXPECT_LT(::read(watch.get(), events, sizeof events), 0) << "the pipe was opened";

  // The watch does see an open.
  const UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
  EXPECT_GT(::read(watch.get(), events, sizeof events), 0);
}

}  // namespace
