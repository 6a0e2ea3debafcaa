// The rows of one table in storage order, with each field's stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "brimvale/mdb/mdb_library.h"
#include "brimvale/mdb/mdb_page.h"
#include "brimvale/mdb/mdb_value.h"

namespace brimvale {

class MdbRowCursor {
 public:
  // Starts before the first row; the table must have its columns read and be rewound.
  explicit MdbRowCursor(MdbTableDef& table);

  // Makes the next live row current; false when the table's data pages are used up. Rows that
  // libmdb cannot take apart are passed over: rowsRead() tells how many were delivered.
  bool next();

  // The current row's field of the column at this position of the table's column list. The
  // bytes stay valid until next(). Fails when libmdb placed them outside the row.
  std::expected<RawField, std::string> field(std::size_t column) const;

  std::size_t rowsRead() const { return rowsRead_; }

 private:
  bool loadNextPage();
  std::uint32_t nextPageInMap(std::uint32_t after);

  MdbTableDef& table_;
  MdbHandle& database_;
  MdbPageReader pages_;
  std::vector<MdbField> fields_;
  std::vector<std::uint8_t> row_;  // a copy of the current row, out of libmdb's page buffer
  int rowStart_ = 0;               // where that row began in the page
  unsigned rowColumns_ = 0;        // how many columns the row itself holds
  std::uint32_t page_ = 0;         // the data page in libmdb's page buffer; 0 before the first
  // The usage map's bitmap page in use, for maps that keep their bitmaps on pages of their own.
  std::vector<std::uint8_t> bitmapPage_;
  std::uint32_t bitmapIndex_ = ~std::uint32_t{0};
  unsigned rowsOnPage_ = 0;
  unsigned nextRow_ = 0;
  bool pageLoaded_ = false;
  std::size_t rowsRead_ = 0;
};

}  // namespace brimvale
