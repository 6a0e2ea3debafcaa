// The output file on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "brimvale/posix/output_file.h"
#include "brimvale/posix/unique_fd.h"

namespace brimvale::posix {
namespace {

std::string systemText(int error) {
  return std::strerror(error);
}

class PosixFile final : public OutputFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  // Partial writes are retried, so that a full disk is reported by its own error text.
  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected("write " + path_ + ": " + systemText(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace

std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput() {
  // A descriptor of its own, so that closing the output leaves the process's stream open.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("open standard output: " + systemText(errno));
  return std::make_unique<PosixFile>(fd, "standard output");
}

std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    return std::unexpected("open " + path + ": " +
                           (error == EISDIR ? std::string("is a directory") : systemText(error)));
  }
  return std::make_unique<PosixFile>(fd, path);
}

}  // namespace brimvale::posix
