#include "brimvale/mdb/data_page.h"

namespace brimvale::mdb {
namespace {

constexpr std::uint16_t deletedFlag = 0x8000;
constexpr std::uint16_t pointerFlag = 0x4000;
constexpr std::uint16_t offsetMask = 0x1FFF;

}  // namespace

bool DataPage::isLongValuePage() const {
  return isDataPage() && page_[4] == 'L' && page_[5] == 'V' && page_[6] == 'A' && page_[7] == 'L';
}

std::expected<std::uint16_t, std::string> DataPage::rowCount() const {
  const std::uint16_t count = le16(page_, format_.dataRowCount);
  if (!fits(page_, format_.dataRowCount + 2, std::size_t{count} * 2)) {
    return std::unexpected("its table of " + std::to_string(count) + " rows does not fit it");
  }
  return count;
}

std::expected<RowSlot, std::string> DataPage::row(std::uint16_t row) const {
  const std::size_t table = format_.dataRowCount + 2;
  const std::uint16_t entry = le16(page_, table + 2 * std::size_t{row});
  // A row ends where the one before it in the table starts.
  const std::size_t start = entry & offsetMask;
  const std::size_t end =
      row == 0 ? page_.size() : le16(page_, table + 2 * (std::size_t{row} - 1)) & offsetMask;
  const std::size_t tableEnd = table + 2 * std::size_t{le16(page_, format_.dataRowCount)};
  const bool deleted = (entry & deletedFlag) != 0;
  if (start < tableEnd || start > end || end > page_.size()) {
    // A deleted row is never read, whatever its place says.
    if (deleted) return RowSlot{.deleted = true};
    return std::unexpected("its row " + std::to_string(row) + " lies outside the page");
  }
  return RowSlot{.bytes = page_.subspan(start, end - start),
                 .deleted = deleted,
                 .pointer = (entry & pointerFlag) != 0};
}

}  // namespace brimvale::mdb
