// A table's usage map: which pages the table owns, as a bitmap held in a row (type 0, from a
// first page on) or in pages of their own that the row lists (type 1). Walked in ascending
// page order, each page once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/pages.h"

namespace brimvale::mdb {

class UsageMap {
 public:
  // Reads the map's row; fails with a reason when the map cannot be read.
  static std::expected<UsageMap, std::string> read(Pages& pages, RowPointer where);

  // The first page of the map after `after` (0 before the first), nullopt after the last.
  // Fails with a reason when a bitmap page cannot be read or names a page beyond the file.
  std::expected<std::optional<std::uint32_t>, std::string> next(std::uint32_t after);

 private:
  UsageMap(Pages& pages, std::vector<std::uint8_t> row);

  Pages& pages_;
  std::vector<std::uint8_t> row_;
  PageStream bitmapPages_;
  std::uint32_t bitmapIndex_ = UINT32_MAX;  // the type 1 bitmap page held in bitmap_
  Bytes bitmap_;
};

}  // namespace brimvale::mdb
