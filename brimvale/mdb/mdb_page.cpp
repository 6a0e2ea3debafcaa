#include "brimvale/mdb/mdb_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brimvale {
namespace {

std::uint64_t sizeOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

// libmdb reads through the stdio stream of its MdbFile and asks for the file's size and
// position before every page: four system calls a page, where one does. The pages of a
// database with a key (db_key) are RC4-encoded; those are left to libmdb, which decodes them.
MdbPageReader::MdbPageReader(MdbHandle& database)
    : database_(database),
      fd_(fileno(database.f->stream)),
      fileSize_(sizeOf(fd_)),
      encoded_(database.f->db_key != 0) {}

bool MdbPageReader::read(std::uint32_t number, unsigned char* to) {
  const auto size = static_cast<std::size_t>(database_.fmt->pg_size);
  if (encoded_) {
    if (to == database_.pg_buf) {
      return mdb_read_pg(&database_, number) == database_.fmt->pg_size;
    }
    if (mdb_read_alt_pg(&database_, number) != database_.fmt->pg_size) return false;
    std::memcpy(to, database_.alt_pg_buf, size);
    return true;
  }
  const std::uint64_t offset = std::uint64_t{number} * size;
  if (offset >= fileSize_) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, to + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::memset(to + done, 0, size - done);
  return true;
}

}  // namespace brimvale
