// Data pages: the table that owns them, and their rows. Rows fill a page from its end; each
// row's entry in the page's row table holds its start and two flags.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/pages.h"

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
  DataPage(Bytes page, const Format& format) : page_(page), format_(&format) {}

  bool isDataPage() const { return page_[0] == dataPageType; }
  std::uint32_t owner() const { return le32(page_, 4); }
  // Long value pages say "LVAL" where a data page names its table.
  bool isLongValuePage() const;

  // Rows in the row table, or a reason when the table does not fit the page.
  std::expected<std::uint16_t, std::string> rowCount() const;

  // Row `row` (below rowCount()), or a reason when it lies outside the page.
  std::expected<RowSlot, std::string> row(std::uint16_t row) const;

  // Whether any row of the table (below rowCount()) is neither deleted nor a copy that a pointer
  // leads to: a row that a walk over the page delivers or follows.
  bool hasLiveRow() const;

  // Fails with a reason when the free space that the header gives is not the room between the
  // row table and the rows, which is what Access keeps there (deleted rows take their room
  // until the page is rewritten). Needs rowCount().
  std::expected<void, std::string> checkFreeSpace() const;

 private:
  std::uint16_t entry(std::size_t row) const {
    return le16(page_, format_->dataRowCount + 2 + 2 * row);
  }

  Bytes page_;
  const Format* format_;
};

// The row at `where` on a data page, the one step behind every row pointer of the file (a
// usage map's, a long value's, a moved record's). Fails with the page's own reason, or with
// "page P is no data page", "there is no row R of page P" or "row R of page P lies outside
// the page".
struct PointedRow {
  DataPage page;
  RowSlot slot;
};
std::expected<PointedRow, std::string> rowAt(PageStream& pages, RowPointer where);

}  // namespace brimvale::mdb
