/*
 * Finds rows through the table of two-byte entries that follows the row count, taking a row's end
 * from its neighbour's start. rowCount() has to succeed first: the other methods that read entries
 * rely on the table fitting the page and do not check it again. rowAt() runs the whole sequence
 * for a pointer: load the page, check its type, check the count, then fetch the row. The bytes
 * handed out are views into the page.
 */
#include "brimvale/mdb/data_page.h"

#include <algorithm>

namespace brimvale::mdb {
namespace {

// The flags share an entry with the 13-bit start: 0x4F80 is a pointer row that starts at 0x0F80,
// or 3968.
constexpr std::uint16_t deletedFlag = 0x8000;
constexpr std::uint16_t pointerFlag = 0x4000;
constexpr std::uint16_t offsetMask = 0x1FFF;
constexpr std::size_t freeSpaceOffset = 2;

}  // namespace

bool DataPage::isLongValuePage() const {
  return isDataPage() && page_[4] == 'L' && page_[5] == 'V' && page_[6] == 'A' && page_[7] == 'L';
}

std::expected<std::uint16_t, std::string> DataPage::rowCount() const {
  const std::uint16_t count = le16(page_, format_->dataRowCount);
  if (!fits(page_, format_->dataRowCount + 2, std::size_t{count} * 2)) {
    return std::unexpected("its table of " + std::to_string(count) + " rows does not fit it");
  }
  return count;
}

std::expected<RowSlot, std::string> DataPage::row(std::uint16_t row) const {
  const std::uint16_t start = entry(row);
  // A row ends where the one before it in the table starts.
  const std::size_t begin = start & offsetMask;
  // On a page of 4096 bytes with starts 4000 and 3900, row 0 is bytes 4000 to 4095 and row 1 is
  // 3900 to 3999. The flags are masked off the neighbour too, since a deleted row still marks a
  // boundary.
  const std::size_t end = row == 0 ? page_.size() : entry(row - 1u) & offsetMask;
  const std::size_t tableEnd =
      format_->dataRowCount + 2 + 2 * std::size_t{le16(page_, format_->dataRowCount)};
  const bool deleted = (start & deletedFlag) != 0;
  // Equal `begin` and `end` pass, as an empty row.
  if (begin < tableEnd || begin > end || end > page_.size()) {
    // A deleted row is never read, whatever its place says.
    if (deleted) return RowSlot{.deleted = true};
    return std::unexpected("its row " + std::to_string(row) + " lies outside the page");
  }
  return RowSlot{.bytes = page_.subspan(begin, end - begin),
                 .deleted = deleted,
                 .pointer = (start & pointerFlag) != 0};
}

bool DataPage::hasLiveRow() const {
  const std::uint16_t count = le16(page_, format_->dataRowCount);
  for (std::size_t row = 0; row < count; ++row) {
    // A row with just the pointer flag counts as live, since a walk follows it.
    if ((entry(row) & deletedFlag) == 0) return true;
  }
  return false;
}

std::expected<void, std::string> DataPage::checkFreeSpace() const {
  const std::uint16_t count = le16(page_, format_->dataRowCount);
  const std::size_t tableEnd = format_->dataRowCount + 2 + 2 * std::size_t{count};
  // Starting from the page's size makes an empty page's room everything after the table. Taking
  // the minimum avoids relying on the order of the entries.
  std::size_t lowest = page_.size();
  for (std::size_t row = 0; row < count; ++row) {
    lowest = std::min<std::size_t>(lowest, entry(row) & offsetMask);
  }
  const std::size_t stated = le16(page_, freeSpaceOffset);
  // The first test guards the unsigned subtraction, which would wrap. With the table ending at 20
  // and the lowest row at 3900, the header must say 3880.
  if (lowest < tableEnd || stated != lowest - tableEnd) {
    return std::unexpected(
        "its header gives " + std::to_string(stated) + " bytes of free space, but its rows leave " +
        (lowest < tableEnd ? std::string("none") : std::to_string(lowest - tableEnd)));
  }
  return {};
}

std::expected<PointedRow, std::string> rowAt(PageStream& pages, RowPointer where) {
  const auto bytes = pages.page(where.page);
  if (!bytes) return std::unexpected(bytes.error());
  const DataPage page(*bytes, pages.pages().format());
  // Named only on the way to a failure: every long value and moved record comes here.
  const auto which = [&] { return "page " + std::to_string(where.page); };
  if (!page.isDataPage()) return std::unexpected(which() + " is no data page");
  const auto rows = page.rowCount();
  // A row table that does not fit the page is reported as a missing row too.
  if (!rows || where.row >= *rows) {
    return std::unexpected("there is no row " + std::to_string(where.row) + " of " + which());
  }
  auto slot = page.row(where.row);
  if (!slot) {
    return std::unexpected("row " + std::to_string(where.row) + " of " + which() +
                           " lies outside the page");
  }
  // A slot flagged deleted is returned, not refused, because a moved record's copy carries that
  // flag; callers decide what it means for them.
  return PointedRow{.page = page, .slot = *slot};
}

}  // namespace brimvale::mdb
