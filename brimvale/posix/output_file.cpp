// The output file on POSIX systems.
//
// What the path names is looked at without following a link (lstat), and every descriptor that
// is opened is looked at again (fstat) and must be the very file that was judged: a name that
// another program changes in between never gets the output, it makes the open start again.
#include "brimvale/posix/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "brimvale/posix/descriptor_writes.h"
#include "brimvale/posix/replacing_file.h"
#include "brimvale/posix/unique_fd.h"

namespace brimvale::posix {
namespace {

// What is at the output path when it is no regular file.
enum class NonFiles { refused, writtenTo };

class StraightFile final : public OutputFile {
 public:
  StraightFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    return writeAll(fd_.get(), bytes, path_);
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

using Opened = std::expected<std::unique_ptr<OutputFile>, std::string>;

// The name at the path was changed by another program while it was being opened.
struct Changed {};

// One try at opening: the output file, why it cannot be, or a change that calls for another try.
using Attempt = std::expected<Opened, Changed>;

std::unexpected<std::string> refusal(const std::string& path, const std::string& reason) {
  return std::unexpected("open " + path + ": " + reason);
}

std::unexpected<std::string> openFailure(const std::string& path, int error) {
  return refusal(path, error == EISDIR ? std::string("is a directory") : systemText(error));
}

std::string notAFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "is a named pipe, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is a device, not a file";
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the output replaces or writes to, once a link has been judged.
struct Destination {
  std::string path;  // the link's target when it is followed, else the output path
  struct stat status {};
  bool throughLink = false;
};

// Where a link leads, when the output follows it: the link belongs to the user running this (or
// to the system, like /dev/stdout) and what it leads to belongs to the user. Otherwise nothing,
// and the link itself is replaced.
std::optional<Destination> followedLink(const std::string& path, const struct stat& link) {
  const uid_t user = ::geteuid();
  if (link.st_uid != user && link.st_uid != 0) return std::nullopt;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0 || target.st_uid != user) return std::nullopt;
  if (!S_ISREG(target.st_mode)) return Destination{path, target, true};
  // A file is replaced in its own folder, under its own name.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return Destination{real.get(), target, true};
}

struct Place {
  std::string directory;
  std::string name;
};

std::optional<Place> placeOf(const std::string& path) {
  const auto slash = path.rfind('/');
  Place place =
      slash == std::string::npos
          ? Place{".", path}
          : Place{slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
  if (place.name.empty() || place.name == "." || place.name == "..") return std::nullopt;
  return place;
}

// In a folder with the sticky bit (/tmp, a shared drop folder) only the owner of a name, of the
// folder, or root may replace it: found before the conversion rather than at its commit.
bool mayReplaceIn(const Place& place, uid_t owner) {
  const uid_t user = ::geteuid();
  if (user == 0 || owner == user) return true;
  struct stat folder {};
  if (::stat(place.directory.c_str(), &folder) != 0) return true;  // the creation says why
  return (folder.st_mode & S_ISVTX) == 0 || folder.st_uid == user;
}

Opened replaceAt(const std::string& shown, const std::string& target,
                 const std::optional<ReplacedFile>& replaced, std::optional<uid_t> owner) {
  const auto place = placeOf(target);
  // A path that ends in a folder names no file to write aside of; the open says what it is.
  if (!place) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return openFailure(shown, errno);
    return std::make_unique<StraightFile>(fd, shown);
  }
  if (owner && !mayReplaceIn(*place, *owner)) return openFailure(shown, EPERM);
  return createReplacingFile(shown, place->directory, place->name, replaced);
}

// A regular file, replaced once the export is complete. It is opened first for reading and
// writing, without cutting it, so that it is refused where an open in place would be.
Attempt replaceFile(const std::string& shown, const Destination& destination) {
  const int probe =
      ::open(destination.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) {
    // A link, or nothing, where the file was.
    if (errno == ELOOP || errno == ENOENT) return std::unexpected(Changed{});
    return Opened(openFailure(shown, errno));
  }
  const UniqueFd tested(probe);
  struct stat opened {};
  if (::fstat(probe, &opened) != 0) return Opened(openFailure(shown, errno));
  if (!S_ISREG(opened.st_mode) || !sameFile(opened, destination.status)) {
    return std::unexpected(Changed{});
  }
  const ReplacedFile replaced{
      .mode = opened.st_mode, .owner = opened.st_uid, .group = opened.st_gid};
  return replaceAt(shown, destination.path, replaced, opened.st_uid);
}

// A named pipe or a device that the user named: opened for writing only, without waiting, so
// that a pipe with no reader is never read by this process itself and never blocks the run for
// good; a pipe is given a few seconds to find its reader (started just after this program).
Attempt writeThrough(const std::string& shown, const Destination& destination) {
  const int follow = destination.throughLink ? 0 : O_NOFOLLOW;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(namedPipeReaderWaitSeconds);
  int fd = -1;
  for (;;) {
    fd = ::open(destination.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow);
    if (fd >= 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ELOOP || error == ENOENT) return std::unexpected(Changed{});
    if (error != ENXIO || !S_ISFIFO(destination.status.st_mode)) {
      return Opened(openFailure(shown, error));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return Opened(refusal(shown, "no program opened the named pipe for reading within " +
                                       std::to_string(namedPipeReaderWaitSeconds) + " seconds"));
    }
    const timespec pause{.tv_sec = 0, .tv_nsec = 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
  auto file = std::make_unique<StraightFile>(fd, shown);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return Opened(openFailure(shown, errno));
  if (!sameFile(opened, destination.status) ||
      (opened.st_mode & S_IFMT) != (destination.status.st_mode & S_IFMT)) {
    return std::unexpected(Changed{});
  }
  // From here on a write waits for the reader, as writes to a pipe do.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Opened(openFailure(shown, errno));
  }
  return Opened(std::move(file));
}

Attempt createOnce(const std::string& path, NonFiles nonFiles) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno != ENOENT) return Opened(openFailure(path, errno));
    return replaceAt(path, path, std::nullopt, std::nullopt);  // nothing there yet
  }
  Destination destination{path, named, false};
  if (S_ISLNK(named.st_mode)) {
    const auto followed = followedLink(path, named);
    // Not followed: the link goes, and what it leads to stays as it was.
    if (!followed) return replaceAt(path, path, std::nullopt, named.st_uid);
    destination = *followed;
  }
  const mode_t mode = destination.status.st_mode;
  if (S_ISDIR(mode)) return Opened(openFailure(path, EISDIR));
  if (S_ISREG(mode)) return replaceFile(path, destination);
  if (nonFiles == NonFiles::refused || S_ISSOCK(mode)) return Opened(refusal(path, notAFile(mode)));
  return writeThrough(path, destination);
}

Opened create(const std::string& path, NonFiles nonFiles) {
  // A zero byte would end the name early and open another file.
  if (path.find('\0') != std::string::npos) return openFailure(path, EINVAL);
  constexpr int attempts = 3;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (auto opened = createOnce(path, nonFiles)) return std::move(*opened);
  }
  return refusal(path, "another program keeps changing it");
}

}  // namespace

std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput() {
  // A descriptor of its own, so that closing the output leaves the process's stream open.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("open standard output: " + systemText(errno));
  return std::make_unique<StraightFile>(fd, "standard output");
}

std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path) {
  return create(path, NonFiles::refused);
}

std::expected<std::unique_ptr<OutputFile>, std::string> createNamedOutputFile(
    const std::string& path) {
  return create(path, NonFiles::writtenTo);
}

}  // namespace brimvale::posix
