// The bytes of a Long Text (Memo) value, wherever Access stored them.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "brimvale/mdb/mdb_library.h"
#include "brimvale/mdb/mdb_page.h"

namespace brimvale {

class MdbLongValueReader {
 public:
  explicit MdbLongValueReader(MdbHandle& database);

  // `field` is the value as it stands in the row: a 12-byte header, then the data when it is
  // stored inline (or nothing at all for an empty value). Replaces `out`; fails with a plain reason
  // when the value's pages do not hold what the header says.
  std::expected<void, std::string> read(std::span<const std::uint8_t> field,
                                        std::vector<std::uint8_t>& out);

 private:
  std::span<const std::uint8_t> pageAt(std::uint32_t number);
  std::span<const std::uint8_t> pieceAt(std::uint32_t pageRow);

  MdbHandle& database_;
  MdbPageReader pageReader_;
  // The pages read last: the values of neighbouring records mostly share a few pages, which
  // Access fills side by side.
  static constexpr std::size_t cachedPages = 8;
  std::vector<std::uint8_t> pages_;
  std::uint32_t numbers_[cachedPages] = {};  // 0 (the file header) marks a free slot
  std::size_t nextSlot_ = 0;
};

}  // namespace brimvale
