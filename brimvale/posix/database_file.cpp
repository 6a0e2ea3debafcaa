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

class PosixDatabaseFile final : public DatabaseFile {
 public:
  // Owns `fd` from here on.
  explicit PosixDatabaseFile(int fd) : fd_(fd) {}

  // Only a regular file is read: anything else fails with why.
  std::expected<void, std::string> checkRegularFile() {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::unexpected(std::string(std::strerror(errno)));
    if (S_ISDIR(status.st_mode)) return std::unexpected(std::string(std::strerror(EISDIR)));
    if (!S_ISREG(status.st_mode)) return std::unexpected(notAFile(status.st_mode));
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
  // Without O_NONBLOCK, opening a named pipe waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto file = std::make_unique<PosixDatabaseFile>(fd);
  if (auto checked = file->checkRegularFile(); !checked) return std::unexpected(checked.error());
  return file;
}

}  // namespace brimvale::posix
