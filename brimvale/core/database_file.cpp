/*
 * Serves reads by copying from borrowed memory, which must outlive the object.
 */
#include "brimvale/core/database_file.h"

#include <algorithm>

namespace brimvale {

std::expected<void, std::string> MemoryDatabaseFile::read(std::uint64_t offset,
                                                          std::span<std::uint8_t> bytes) {
  // Subtracting after the first test cannot wrap, as adding could: of 10 bytes, 3 from offset 8
  // fail, since 3 > 2.
  if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) {
    return std::unexpected("read beyond the end of the file");
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
  return {};
}

}  // namespace brimvale
