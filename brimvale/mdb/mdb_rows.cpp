#include "brimvale/mdb/mdb_rows.h"

namespace brimvale {
namespace {

// Flags in the top bits of a row's entry in its page's offset table.
constexpr int deletedRow = 0x4000;
constexpr int offsetMask = 0x1FFF;

// A table's usage map, as libmdb keeps it (table->usage_map): a type byte, then for type 0 the
// first page's number and a bitmap of the pages from there on; for type 1 the numbers of
// bitmap pages, each a 4-byte header and a bitmap of (page size - 4) * 8 pages in turn.
constexpr std::uint8_t inlineMap = 0;
constexpr std::uint8_t pageMap = 1;
constexpr std::size_t bitmapPageHeader = 4;

std::uint32_t le32(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The first set bit at or after `from`, or `bits` when none is.
std::uint32_t firstSetBit(const std::uint8_t* bitmap, std::uint32_t bits, std::uint32_t from) {
  for (std::uint32_t i = from; i < bits; ++i) {
    if (bitmap[i / 8] == 0) {
      i |= 7;  // a whole empty byte
      continue;
    }
    if (bitmap[i / 8] & (1u << (i % 8))) return i;
  }
  return bits;
}

}  // namespace

MdbRowCursor::MdbRowCursor(MdbTableDef& table)
    : table_(table), database_(*table.entry->mdb), pages_(database_), fields_(table.num_cols) {
  row_.reserve(static_cast<std::size_t>(database_.fmt->pg_size));
}

// The next page after `after` that the usage map gives to the table, or 0 after the last.
// libmdb's own walk reads a type-1 map's bitmap page again for every data page.
std::uint32_t MdbRowCursor::nextPageInMap(std::uint32_t after) {
  const std::uint8_t* map = table_.usage_map;
  const std::size_t mapSize = table_.map_sz;
  if (map == nullptr || mapSize < 5) return 0;
  if (map[0] == inlineMap) {
    const std::uint32_t first = le32(map + 1);
    const auto bits = static_cast<std::uint32_t>((mapSize - 5) * 8);
    const std::uint32_t from = after >= first ? after - first + 1 : 0;
    const std::uint32_t bit = firstSetBit(map + 5, bits, from);
    return bit < bits ? first + bit : 0;
  }
  // A map of a type this reader does not know: every page is a candidate, as in libmdb's own
  // fallback; loadNextPage keeps the table's data pages and stops at the end of the file.
  if (map[0] != pageMap) return after + 1;
  const auto pageSize = static_cast<std::size_t>(database_.fmt->pg_size);
  const auto bits = static_cast<std::uint32_t>((pageSize - bitmapPageHeader) * 8);
  const auto entries = static_cast<std::uint32_t>((mapSize - 1) / 4);
  std::uint32_t from = (after + 1) % bits;
  for (std::uint32_t index = (after + 1) / bits; index < entries; ++index, from = 0) {
    const std::uint32_t bitmapPage = le32(map + 1 + 4 * index);
    if (bitmapPage == 0) continue;
    if (index != bitmapIndex_) {
      bitmapIndex_ = ~std::uint32_t{0};
      bitmapPage_.resize(pageSize);
      if (!pages_.read(bitmapPage, bitmapPage_.data())) return 0;
      bitmapIndex_ = index;
    }
    const std::uint32_t bit = firstSetBit(bitmapPage_.data() + bitmapPageHeader, bits, from);
    if (bit < bits) return index * bits + bit;
  }
  return 0;
}

bool MdbRowCursor::loadNextPage() {
  // A page the map gives is taken only when it is a data page of this table, as libmdb does.
  const auto owner = static_cast<long>(table_.entry->table_pg);
  while ((page_ = nextPageInMap(page_)) != 0) {
    // Into libmdb's page buffer, where mdb_find_row and mdb_crack_row look for the rows.
    if (!pages_.read(page_, database_.pg_buf)) return false;
    const unsigned char* data = database_.pg_buf;
    if (data[0] == MDB_PAGE_DATA && mdb_get_int32(database_.pg_buf, 4) == owner) {
      rowsOnPage_ =
          static_cast<unsigned>(mdb_get_int16(database_.pg_buf, database_.fmt->row_count_offset));
      nextRow_ = 0;
      pageLoaded_ = true;
      return true;
    }
  }
  return false;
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
    // Read as libmdb reads the flags: a row that an update moved to another page is met at
    // its new place, and the place it left is passed over.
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

std::expected<RawField, std::string> MdbRowCursor::field(std::size_t column) const {
  const MdbField& cracked = fields_[column];
  const auto* definition = static_cast<const MdbColumn*>(g_ptr_array_index(table_.columns, column));
  // A column added after the row was written is not in it; libmdb would read its null bit
  // from beyond the row's own null mask.
  if (static_cast<unsigned>(definition->col_num) >= rowColumns_ || cracked.is_null) {
    return RawField{.isNull = true};
  }
  const std::size_t offset = static_cast<std::size_t>(cracked.start - rowStart_);
  const std::size_t size = static_cast<std::size_t>(cracked.siz < 0 ? 0 : cracked.siz);
  if (cracked.start < rowStart_ || offset + size > row_.size()) {
    return std::unexpected("its bytes lie outside its record");
  }
  return RawField{.isNull = false, .bytes = std::span(row_).subspan(offset, size)};
}

}  // namespace brimvale
