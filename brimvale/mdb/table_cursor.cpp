#include "brimvale/mdb/table_cursor.h"

#include <array>

#include "brimvale/mdb/data_page.h"

namespace brimvale::mdb {
namespace {

// A record that moved more than once is reached through at most this many pointers.
constexpr int mostPointerHops = 8;

std::string onPage(std::uint32_t page, const std::string& why) {
  return "page " + std::to_string(page) + ": " + why;
}

}  // namespace

TableCursor::TableCursor(Pages& pages, const TableDefinition& table)
    : pages_(pages), table_(table), walk_(pages), moved_(pages, 1) {
  // A map that cannot be read leaves the walk to find the table's pages by looking at each.
  if (auto map = UsageMap::read(pages, table.usageMap)) map_.emplace(std::move(*map));
}

std::expected<std::optional<std::uint32_t>, std::string> TableCursor::nextPage() {
  if (map_) {
    const auto next = map_->next(page_);
    if (next) return *next;
    map_.reset();  // damaged from here on: the rest of the file is looked at instead
  }
  if (page_ + 1 >= pages_.count()) return std::nullopt;
  return page_ + 1;
}

std::expected<Bytes, std::string> TableCursor::follow(Bytes pointer) {
  std::array<RowPointer, mostPointerHops> seen{};
  for (int hop = 0; hop < mostPointerHops; ++hop) {
    if (pointer.size() < 4) return std::unexpected("a pointer to a moved record is cut short");
    const RowPointer where = RowPointer::fromWord(le32(pointer, 0));
    for (int i = 0; i < hop; ++i) {
      if (seen[static_cast<std::size_t>(i)] == where) {
        return std::unexpected("pointers to a moved record go round in a circle");
      }
    }
    seen[static_cast<std::size_t>(hop)] = where;
    const auto page = moved_.page(where.page);
    if (!page) return std::unexpected("a moved record is lost: " + page.error());
    const DataPage data(*page, pages_.format());
    if (!data.isDataPage() || data.owner() != table_.page) {
      return std::unexpected("a moved record points to page " + std::to_string(where.page) +
                             ", which is not one of the table's");
    }
    const auto rows = data.rowCount();
    if (!rows) return std::unexpected(onPage(where.page, rows.error()));
    if (where.row >= *rows) {
      return std::unexpected("a moved record points to row " + std::to_string(where.row) +
                             " of page " + std::to_string(where.page) + ", which has " +
                             std::to_string(*rows) + " rows");
    }
    const auto slot = data.row(where.row);
    if (!slot) return std::unexpected(onPage(where.page, slot.error()));
    if (!slot->pointer) return slot->bytes;
    pointer = slot->bytes;  // moved again
  }
  return std::unexpected("a moved record is reached through too many pointers");
}

std::expected<std::optional<std::uint32_t>, std::string> TableCursor::firstOwnedPage() {
  PageStream scan(pages_);
  for (std::uint32_t number = 1; number < pages_.count(); ++number) {
    const auto bytes = scan.page(number);
    if (!bytes) return std::unexpected(bytes.error());
    const DataPage data(*bytes, pages_.format());
    if (data.isDataPage() && !data.isLongValuePage() && data.owner() == table_.page) {
      return number;
    }
  }
  return std::nullopt;
}

std::expected<bool, std::string> TableCursor::next() {
  for (;;) {
    if (nextRow_ >= rowsOnPage_) {
      const auto page = nextPage();
      if (!page) return std::unexpected(page.error());
      if (!*page) return false;
      page_ = **page;
      const auto bytes = walk_.page(page_);
      if (!bytes) return std::unexpected(bytes.error());
      const DataPage data(*bytes, pages_.format());
      // The walk without a map meets every page of the file and keeps the table's own; a map
      // may list a page that is no data page (any more), but never another table's.
      if (!data.isDataPage() || data.isLongValuePage() || data.owner() != table_.page) {
        if (map_ && data.isDataPage() && !data.isLongValuePage()) {
          return std::unexpected(onPage(page_,
                                        "the table's usage map lists it, but it holds rows "
                                        "of the table defined on page " +
                                            std::to_string(data.owner())));
        }
        rowsOnPage_ = nextRow_ = 0;
        continue;
      }
      const auto rows = data.rowCount();
      if (!rows) return std::unexpected(onPage(page_, rows.error()));
      pageBytes_ = *bytes;
      rowsOnPage_ = *rows;
      nextRow_ = 0;
      continue;
    }
    const std::uint16_t number = nextRow_++;
    const auto slot = DataPage(pageBytes_, pages_.format()).row(number);
    if (!slot) return std::unexpected(onPage(page_, slot.error()));
    if (slot->deleted) continue;
    Bytes record = slot->bytes;
    if (slot->pointer) {
      const auto moved = follow(record);
      if (!moved) return std::unexpected(onPage(page_, moved.error()));
      record = *moved;
    }
    if (auto cracked = row_.crack(record, table_, pages_.format()); !cracked) {
      return std::unexpected(
          onPage(page_, "row " + std::to_string(number) + ": " + cracked.error()));
    }
    ++delivered_;
    return true;
  }
}

}  // namespace brimvale::mdb
