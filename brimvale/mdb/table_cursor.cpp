#include "brimvale/mdb/table_cursor.h"

#include <algorithm>

#include "brimvale/core/word_loads.h"
#include "brimvale/mdb/data_page.h"

namespace brimvale::mdb {
namespace {

// A record that moved more than once is reached through at most this many pointers.
constexpr int mostPointerHops = 8;

std::string onPage(std::uint32_t page, const std::string& why) {
  return "page " + std::to_string(page) + ": " + why;
}

std::string rowOf(RowPointer where) {
  return "row " + std::to_string(where.row) + " of page " + std::to_string(where.page);
}

// A 64-bit fingerprint of a page's bytes, eight at a time in four lanes whose multiplications
// overlap (pages are a multiple of 32 bytes; a rest of eight-byte words goes to the first
// lane). Each lane folds its own shift back in, which also keeps the compiler from packing
// the lanes into vector registers, where a 64-bit multiplication takes several steps. Two
// pages with the same fingerprint are compared byte for byte, so it only needs to tell most
// pages apart.
std::uint64_t fingerprint(Bytes page) {
  constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDu;
  const auto mix = [](std::uint64_t h, std::uint64_t word, unsigned shift) {
    h = (h ^ word) * multiplier;
    return h ^ (h >> shift);
  };
  std::uint64_t a = 0x9E3779B97F4A7C15u;
  std::uint64_t b = 0xC2B2AE3D27D4EB4Fu;
  std::uint64_t c = 0x165667B19E3779F9u;
  std::uint64_t d = 0x27D4EB2F165667C5u;
  const std::uint8_t* const bytes = page.data();
  std::size_t at = 0;
  for (; at + 32 <= page.size(); at += 32) {
    a = mix(a, load64(bytes + at), 32);
    b = mix(b, load64(bytes + at + 8), 31);
    c = mix(c, load64(bytes + at + 16), 30);
    d = mix(d, load64(bytes + at + 24), 29);
  }
  for (; at + 8 <= page.size(); at += 8) a = mix(a, load64(bytes + at), 32);
  return mix(mix(mix(a, b, 32), c, 32), d, 32);
}

}  // namespace

TableCursor::TableCursor(Pages& pages, const TableDefinition& table)
    : pages_(pages), table_(table), walk_(pages), moved_(pages, 1) {
  // A map that cannot be read leaves the walk to find the table's pages by looking at each.
  if (auto map = UsageMap::read(pages, table.usageMap)) {
    map_.emplace(std::move(*map));
  } else {
    mapLost_ = map.error();
  }
}

std::expected<std::optional<std::uint32_t>, std::string> TableCursor::nextPage() {
  if (map_) {
    const auto next = map_->next(page_);
    if (next) return *next;
    // Damaged from here on: the rest of the file is looked at instead.
    mapLost_ = next.error();
    map_.reset();
  }
  if (page_ + 1 >= pages_.count()) return std::nullopt;
  return page_ + 1;
}

std::expected<bool, std::string> TableCursor::enter(Bytes page) {
  const DataPage data(page, pages_.format());
  // The walk without a map meets every page of the file and keeps the table's own; a map
  // may list a page that is no data page (any more), but never another table's.
  if (!data.isDataPage() || data.isLongValuePage() || data.owner() != table_.page) {
    if (map_ && data.isDataPage() && !data.isLongValuePage()) {
      return std::unexpected(onPage(page_,
                                    "the table's usage map lists it, but it holds rows "
                                    "of the table defined on page " +
                                        std::to_string(data.owner())));
    }
    if (map_ && !listedNoDataPage_) listedNoDataPage_ = page_;
    return false;
  }
  const auto rows = data.rowCount();
  if (!rows) return std::unexpected(onPage(page_, rows.error()));
  for (std::uint16_t row = 0; row < *rows; ++row) {
    if (auto slot = data.row(row); !slot) return std::unexpected(onPage(page_, slot.error()));
  }
  if (auto room = data.checkFreeSpace(); !room) {
    return std::unexpected(onPage(page_, room.error()));
  }
  // A page copied over another of the table: the same bytes twice, the other's rows lost.
  if (data.hasLiveRow()) {
    if (const auto earlier = contents_.see(fingerprint(page), page_)) {
      const auto before = moved_.page(*earlier);
      if (!before) return std::unexpected(before.error());
      if (std::equal(before->begin(), before->end(), page.begin(), page.end())) {
        return std::unexpected(onPage(
            page_, "it repeats page " + std::to_string(*earlier) + " byte for byte, rows and all"));
      }
    }
  }
  rowsOnPage_ = *rows;
  return true;
}

std::expected<Bytes, std::string> TableCursor::follow(Bytes pointer) {
  for (int hop = 0; hop < mostPointerHops; ++hop) {
    if (pointer.size() < 4) return std::unexpected("a pointer to a moved record is cut short");
    const RowPointer where = RowPointer::fromWord(le32(pointer, 0));
    const auto found = rowAt(moved_, where);
    if (!found) return std::unexpected("a moved record is lost: " + found.error());
    if (found->page.owner() != table_.page || found->page.isLongValuePage()) {
      return std::unexpected("a moved record points to page " + std::to_string(where.page) +
                             ", which is not one of the table's");
    }
    // Where a record moved to is marked so that the walk passes it over; and only one
    // pointer leads there.
    if (!found->slot.deleted) {
      return std::unexpected("a moved record's " + rowOf(where) + " is read in its own place too");
    }
    if (movedTo_.see(std::uint64_t{where.page} << 8 | where.row)) {
      return std::unexpected("two pointers lead to " + rowOf(where));
    }
    if (!found->slot.pointer) return found->slot.bytes;
    pointer = found->slot.bytes;  // moved again
  }
  return std::unexpected("a moved record is reached through too many pointers");
}

std::expected<void, std::string> TableCursor::finish() {
  // Without its map, the walk looked at every page there is: but where the rows found are not
  // the rows counted, the map may have been lost with pages of the table (a file cut short),
  // or have failed part-way after pages that it would have listed.
  if (mapLost_ && delivered_ != table_.rowCount) return std::unexpected(*mapLost_);
  // Fewer rows than counted, and a page that the map lists is none of the table's: the rows
  // that it held are lost.
  if (delivered_ < table_.rowCount && listedNoDataPage_) {
    return std::unexpected(
        onPage(*listedNoDataPage_, "the table's usage map lists it, but it is no data page"));
  }
  // Only a walk over the pages that the map lists can miss a page of the table, and only where
  // the rows found are not the rows counted (or none) is it worth a look at every page.
  if (!map_ || (delivered_ == table_.rowCount && delivered_ != 0)) return {};
  PageStream scan(pages_);
  auto listed = map_->next(0);
  for (std::uint32_t number = 1; number < pages_.count(); ++number) {
    if (!listed) return std::unexpected(listed.error());
    if (*listed && **listed == number) {
      listed = map_->next(number);
      continue;
    }
    const auto bytes = scan.page(number);
    if (!bytes) return std::unexpected(bytes.error());
    const DataPage data(*bytes, pages_.format());
    if (data.isDataPage() && !data.isLongValuePage() && data.owner() == table_.page &&
        data.rowCount() && data.hasLiveRow()) {
      return std::unexpected(onPage(number,
                                    "it holds rows of the table, but the table's usage map "
                                    "leaves it out"));
    }
  }
  return {};
}

std::expected<bool, std::string> TableCursor::next() {
  if (finished_) return false;
  for (;;) {
    if (nextRow_ >= rowsOnPage_) {
      const auto page = nextPage();
      if (!page) return std::unexpected(page.error());
      if (!*page) {
        if (auto whole = finish(); !whole) return std::unexpected(whole.error());
        finished_ = true;
        return false;
      }
      page_ = **page;
      const auto bytes = walk_.page(page_);
      if (!bytes) return std::unexpected(bytes.error());
      rowsOnPage_ = nextRow_ = 0;
      const auto entered = enter(*bytes);
      if (!entered) return std::unexpected(entered.error());
      pageBytes_ = *bytes;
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
