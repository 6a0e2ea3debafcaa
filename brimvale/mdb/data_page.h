// Data pages: the table that owns them, and their rows. Rows fill a page from its end; each
// row's entry in the page's row table holds its start and two flags.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"

namespace brimvale::mdb {

inline constexpr std::uint8_t dataPageType = 0x01;

struct RowSlot {
  Bytes bytes;
  // Deleted, or a copy that is reached only through the pointer left at the row's old place.
  bool deleted = false;
  // The row holds only a pointer to where the record now is.
  bool pointer = false;
};

class DataPage {
 public:
  DataPage(Bytes page, const Format& format) : page_(page), format_(format) {}

  bool isDataPage() const { return page_[0] == dataPageType; }
  std::uint32_t owner() const { return le32(page_, 4); }
  // Long value pages say "LVAL" where a data page names its table.
  bool isLongValuePage() const;

  // Rows in the row table, or a reason when the table does not fit the page.
  std::expected<std::uint16_t, std::string> rowCount() const;

  // Row `row` (below rowCount()), or a reason when it lies outside the page.
  std::expected<RowSlot, std::string> row(std::uint16_t row) const;

 private:
  Bytes page_;
  const Format& format_;
};

}  // namespace brimvale::mdb
