// The output file on POSIX systems.
#include "brimvale/posix/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "brimvale/posix/descriptor_writes.h"
#include "brimvale/posix/replacing_file.h"
#include "brimvale/posix/unique_fd.h"

namespace brimvale::posix {
namespace {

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

std::unexpected<std::string> openFailure(const std::string& path, int error) {
  return std::unexpected("open " + path + ": " +
                         (error == EISDIR ? std::string("is a directory") : systemText(error)));
}

std::expected<std::unique_ptr<OutputFile>, std::string> openInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return openFailure(path, errno);
  return std::make_unique<StraightFile>(fd, path);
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

std::expected<std::unique_ptr<OutputFile>, std::string> replaceAt(
    const std::string& path, const std::string& target,
    const std::optional<ReplacedFile>& replaced) {
  const auto place = placeOf(target);
  // A path that ends in a folder names no file to write aside of; the open says what it is.
  if (!place) return openInPlace(path);
  return createReplacingFile(path, place->directory, place->name, replaced);
}

}  // namespace

std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput() {
  // A descriptor of its own, so that closing the output leaves the process's stream open.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("open standard output: " + systemText(errno));
  return std::make_unique<StraightFile>(fd, "standard output");
}

std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) != 0) {
    const int error = errno;
    if (error != ENOENT) return openFailure(path, error);
    // Nothing there yet, or a link to nothing, which the new file then replaces.
    return replaceAt(path, path, std::nullopt);
  }
  if (S_ISDIR(existing.st_mode)) return openFailure(path, EISDIR);
  // A device or a pipe holds no earlier export to keep, and must never be renamed over.
  if (!S_ISREG(existing.st_mode)) return openInPlace(path);

  // The rights that an open in place would need, tested without cutting the file.
  {
    const int probe = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return openFailure(path, errno);
    const UniqueFd tested(probe);
  }

  const ReplacedFile replaced{
      .mode = existing.st_mode, .owner = existing.st_uid, .group = existing.st_gid};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return openFailure(path, errno);
    return replaceAt(path, real.get(), replaced);
  }
  return replaceAt(path, path, replaced);
}

}  // namespace brimvale::posix
