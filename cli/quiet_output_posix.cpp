#include "quiet_output_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace cli {
namespace {

// Points `fd` at /dev/null; gives a copy of what it was, or -1 when it was left alone.
int silence(int fd) {
  const int saved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return -1;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0 || ::dup2(null, fd) < 0) {
    if (null >= 0) ::close(null);
    ::close(saved);
    return -1;
  }
  ::close(null);
  return saved;
}

void restore(int fd, int saved) {
  if (saved < 0) return;
  ::dup2(saved, fd);
  ::close(saved);
}

}  // namespace

QuietOutput::QuietOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  savedOut_ = silence(STDOUT_FILENO);
  savedErr_ = silence(STDERR_FILENO);
}

QuietOutput::~QuietOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  restore(STDERR_FILENO, savedErr_);
  restore(STDOUT_FILENO, savedOut_);
}

}  // namespace cli
