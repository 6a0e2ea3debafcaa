// The bytes of a Long Text (Memo) value, wherever Access stored them.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "mdb_library.h"

namespace brimvale {

// `field` is the value as it stands in the row: a 12-byte header, then the data when it is
// stored inline. `limit` bounds the length a header may claim (the file's size). Replaces
// `out`; fails with a plain reason when the value's pages do not hold what the header says.
std::expected<void, std::string> readLongValue(MdbHandle& database,
                                               std::span<const std::uint8_t> field,
                                               std::uint64_t limit, std::vector<std::uint8_t>& out);

}  // namespace brimvale
