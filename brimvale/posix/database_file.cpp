#include "brimvale/posix/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "brimvale/posix/unique_fd.h"

namespace brimvale::posix {
namespace {

std::string notAFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "It is a named pipe, not a file.";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a file.";
  if (S_ISSOCK(mode)) return "It is a socket, not a file.";
  return "It is not a regular file.";
}

// Only a regular file is read: anything else fails with why.
std::expected<void, std::string> checkRegularFile(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return std::unexpected(std::string(std::strerror(EISDIR)));
  if (!S_ISREG(status.st_mode)) return std::unexpected(notAFile(status.st_mode));
  return {};
}

class PosixDatabaseFile final : public DatabaseFile {
 public:
  // Owns `fd` from here on.
  explicit PosixDatabaseFile(int fd) : fd_(fd) {}

  // What was opened is looked at again: it may no longer be what the path named when it was
  // looked at.
  std::expected<void, std::string> checkOpened() {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::unexpected(std::string(std::strerror(errno)));
    if (auto regular = checkRegularFile(status); !regular) return regular;
    size_ = static_cast<std::uint64_t>(status.st_size);
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK);
    return {};
  }

  std::uint64_t size() const override { return size_; }

  std::expected<void, std::string> read(std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pread(fd_.get(), bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
      // The file shrank since it was opened.
      if (n == 0) return std::unexpected("read beyond the end of the file");
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<DatabaseFile>, std::string> openDatabaseFile(
    const std::string& path) {
  // A zero byte would end the name early and open another file.
  if (path.find('\0') != std::string::npos)
    return std::unexpected(std::string(std::strerror(EINVAL)));
  // Looked at before it is opened: opening a device can do something (rewind a tape, dial a
  // modem), and opening a named pipe waits for a writer.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (auto regular = checkRegularFile(named); !regular) return std::unexpected(regular.error());
  // Opened so that a device or a pipe put in its place meanwhile neither blocks nor becomes
  // the terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto file = std::make_unique<PosixDatabaseFile>(fd);
  if (auto checked = file->checkOpened(); !checked) return std::unexpected(checked.error());
  return file;
}

}  // namespace brimvale::posix
