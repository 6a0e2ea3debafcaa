/*
 * Loops over write until the system has taken every byte, restarting after interruptions and
 * wording failures through strerror.
 */
#include "brimvale/posix/descriptor_writes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brimvale::posix {

std::string systemText(int error) {
  return std::strerror(error);
}

std::expected<std::size_t, std::string> writeAll(int fd, std::string_view bytes,
                                                 const std::string& shownPath) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected("write " + shownPath + ": " + systemText(errno));
    // Zero sets no errno to report, so the caller gets a short count instead.
    if (n == 0) break;
    // If 4 of 10 bytes went, the next write sends 6 from offset 4.
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace brimvale::posix
