#include "mdb_rows.h"

namespace brimvale {
namespace {

// Flags in the top bits of a row's entry in its page's offset table.
constexpr int deletedRow = 0x4000;
constexpr int offsetMask = 0x1FFF;

}  // namespace

MdbRowCursor::MdbRowCursor(MdbTableDef& table)
    : table_(table), database_(*table.entry->mdb), fields_(table.num_cols) {
  row_.reserve(static_cast<std::size_t>(database_.fmt->pg_size));
}

bool MdbRowCursor::loadNextPage() {
  // mdb_read_next_dpg follows the table's usage map and leaves the page in pg_buf; the row
  // count sits at a fixed offset of every data page.
  if (mdb_read_next_dpg(&table_) == 0) return false;
  rowsOnPage_ =
      static_cast<unsigned>(mdb_get_int16(database_.pg_buf, database_.fmt->row_count_offset));
  nextRow_ = 0;
  pageLoaded_ = true;
  return true;
}

bool MdbRowCursor::next() {
  for (;;) {
    if (!pageLoaded_ || nextRow_ >= rowsOnPage_) {
      if (!loadNextPage()) return false;
      continue;
    }
    const int row = static_cast<int>(nextRow_++);
    int start = 0;
    std::size_t size = 0;
    if (mdb_find_row(&database_, row, &start, &size) != 0 || size == 0) continue;
    if (start & deletedRow) continue;
    start &= offsetMask;
    const int columns = mdb_crack_row(&table_, start, size, fields_.data());
    if (columns < 0) continue;
    const unsigned char* page = database_.pg_buf;
    row_.assign(page + start, page + start + size);
    rowStart_ = start;
    rowColumns_ = static_cast<unsigned>(columns);
    ++rowsRead_;
    return true;
  }
}

RawField MdbRowCursor::field(std::size_t column) const {
  const MdbField& cracked = fields_[column];
  const auto* definition = static_cast<const MdbColumn*>(g_ptr_array_index(table_.columns, column));
  // A column added after the row was written is not in it; libmdb would read its null bit
  // from beyond the row's own null mask.
  if (static_cast<unsigned>(definition->col_num) >= rowColumns_ || cracked.is_null) {
    return RawField{.isNull = true};
  }
  const std::size_t offset = static_cast<std::size_t>(cracked.start - rowStart_);
  const std::size_t size = static_cast<std::size_t>(cracked.siz < 0 ? 0 : cracked.siz);
  if (cracked.start < rowStart_ || offset + size > row_.size()) return RawField{.isNull = true};
  return RawField{.isNull = false, .bytes = std::span(row_).subspan(offset, size)};
}

}  // namespace brimvale
