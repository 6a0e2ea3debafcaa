#include "brimvale/mdb/mdb_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "brimvale/posix/unique_fd.h"

namespace brimvale {
namespace {

constexpr std::string_view openFailed = "failed to open database file.\n\n";
constexpr std::string_view notAnAccessFile =
    "This file is not an Access database, or it is encrypted.";
constexpr std::string_view unreadableFile =
    "The database cannot be read: the file is damaged or encrypted.";

std::unexpected<Error> openFailure(std::string_view reason) {
  std::string text(openFailed);
  text += reason;
  return std::unexpected(Error{std::move(text)});
}

// Every Jet and ACE file starts with this: a format version word, then the engine's name.
bool hasAccessSignature(const std::array<unsigned char, 20>& head) {
  constexpr std::string_view jet("\0\1\0\0Standard Jet DB\0", 20);
  constexpr std::string_view ace("\0\1\0\0Standard ACE DB\0", 20);
  const std::string_view seen(reinterpret_cast<const char*>(head.data()), head.size());
  return seen == jet || seen == ace;
}

// libmdb prints its own complaints and, for an empty file, even opens it; so the file's
// access and signature are checked here first, for a reason that names the real problem.
std::expected<void, std::string> checkAccessFile(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(std::strerror(EISDIR));

  std::array<unsigned char, 20> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(file.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < head.size() || !hasAccessSignature(head)) {
    return std::unexpected(std::string(notAnAccessFile));
  }
  return {};
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Result<MdbDatabase> openMdbDatabase(const std::string& path) {
  if (auto checked = checkAccessFile(path); !checked) return openFailure(checked.error());
  MdbDatabase database(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!database) return openFailure(notAnAccessFile);
  // The catalogue is the table of every object in the file; without it nothing can be found.
  const GPtrArray* catalogue = mdb_read_catalog(database.get(), MDB_TABLE);
  if (catalogue == nullptr || catalogue->len == 0) return openFailure(unreadableFile);
  return database;
}

Result<MdbTable> openMdbTable(MdbHandle& database, std::string_view name) {
  const GPtrArray* catalogue = database.catalog;
  for (guint i = 0; catalogue != nullptr && i < catalogue->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalogue, i));
    if (entry->object_type != MDB_TABLE || !sameIgnoringAsciiCase(entry->object_name, name)) {
      continue;
    }
    MdbTable table(mdb_read_table(entry));
    if (!table || mdb_read_columns(table.get()) == nullptr) {
      return fail("its definition cannot be read: the database is damaged");
    }
    mdb_rewind_table(table.get());
    return table;
  }
  return fail("the database has no table named " + std::string(name));
}

}  // namespace brimvale
