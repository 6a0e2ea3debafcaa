/*
 * Walks a table's pages by searching bitmaps for the next set bit. The map's row is checked and
 * copied once, and each later step takes the page number last returned and searches on from the
 * one after it. The only state kept between steps is the bitmap page last loaded, so a step may
 * start from any page number.
 */
#include "brimvale/mdb/usage_map.h"

#include "brimvale/mdb/data_page.h"
#include "brimvale/mdb/seen_numbers.h"

namespace brimvale::mdb {
namespace {

constexpr std::uint8_t inlineMap = 0;
constexpr std::uint8_t pageMap = 1;
constexpr std::uint8_t bitmapPageType = 0x05;
constexpr std::size_t bitmapPageHeader = 4;

// The first set bit at or after `from`, or nullopt.
std::optional<std::uint32_t> firstSetBit(Bytes bitmap, std::uint64_t from) {
  const std::uint64_t bits = std::uint64_t{bitmap.size()} * 8;
  for (std::uint64_t i = from; i < bits; ++i) {
    const std::uint8_t byte = bitmap[static_cast<std::size_t>(i / 8)];
    if (byte == 0) {
      // Moves to the byte's last bit, and the loop's increment then enters the next byte: from bit
      // 10, i becomes 15, then 16.
      i |= 7;  // a whole empty byte
      continue;
    }
    if (byte & (1u << (i % 8))) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

}  // namespace

std::expected<UsageMap, std::string> UsageMap::read(Pages& pages, RowPointer where) {
  PageStream stream(pages, 1);
  const auto found = rowAt(stream, where);
  if (!found) return std::unexpected("its usage map is lost: " + found.error());
  const Bytes row = found->slot.bytes;
  // An inline map needs its type byte and a 4-byte first page. A type 1 row may be the type byte
  // alone, which lists no bitmap pages and so gives an empty map.
  if (row.empty() || (row[0] != inlineMap && row[0] != pageMap) ||
      (row[0] == inlineMap && row.size() < 5)) {
    return std::unexpected("its usage map on page " + std::to_string(where.page) +
                           " is of no known kind");
  }
  // Each bitmap page covers its own range of pages: one listed twice would list pages of the
  // wrong range.
  if (row[0] == pageMap) {
    SeenNumbers bitmaps;
    for (std::size_t at = 1; at + 4 <= row.size(); at += 4) {
      const std::uint32_t bitmap = le32(row, at);
      // Zero marks a range without a bitmap page, so it may repeat.
      if (bitmap != 0 && bitmaps.see(bitmap)) {
        return std::unexpected("its usage map lists its bitmap page " + std::to_string(bitmap) +
                               " twice");
      }
    }
  }
  // The row is copied because the stream it was read through ends with this call.
  return UsageMap(pages, std::vector<std::uint8_t>(row.begin(), row.end()));
}

UsageMap::UsageMap(Pages& pages, std::vector<std::uint8_t> row)
    : pages_(pages), row_(std::move(row)), bitmapPages_(pages, 1) {}

std::expected<std::optional<std::uint32_t>, std::string> UsageMap::next(std::uint32_t after) {
  const Bytes row(row_);
  std::optional<std::uint64_t> found;
  if (row[0] == inlineMap) {
    const std::uint32_t first = le32(row, 1);
    // With first 100 and after 103 the search starts at bit 4, page 104. An `after` below the
    // first page starts it at bit 0, where the subtraction would wrap.
    const std::uint64_t from = after >= first ? std::uint64_t{after} - first + 1 : 0;
    if (const auto bit = firstSetBit(row.subspan(5), from)) found = std::uint64_t{first} + *bit;
  } else {
    // A list of bitmap pages, each covering the pages that its bitmap has bits for.
    const std::uint64_t perBitmap = std::uint64_t{pages_.format().pageSize - bitmapPageHeader} * 8;
    const std::uint64_t start = std::uint64_t{after} + 1;
    const std::size_t entries = (row.size() - 1) / 4;
    // With 4096-byte pages a bitmap covers 4092 * 8 = 32736 pages, so after 40000 the search
    // starts in entry 1 at bit 7265.
    for (auto index = static_cast<std::size_t>(start / perBitmap); index < entries && !found;
         ++index) {
      const std::uint32_t bitmapPage = le32(row, 1 + 4 * index);
      if (bitmapPage == 0) continue;
      // Steps within one range reuse the bitmap already loaded. The index is set only once the
      // page has passed its type check.
      if (index != bitmapIndex_) {
        const auto page = bitmapPages_.page(bitmapPage);
        if (!page) return std::unexpected("its usage map is lost: " + page.error());
        if ((*page)[0] != bitmapPageType) {
          return std::unexpected("its usage map is lost: page " + std::to_string(bitmapPage) +
                                 " is no page of a usage map");
        }
        bitmap_ = page->subspan(bitmapPageHeader);
        bitmapIndex_ = static_cast<std::uint32_t>(index);
      }
      // Only the first entry searched starts partway; later ones start at bit 0.
      const std::uint64_t from = index == start / perBitmap ? start % perBitmap : 0;
      if (const auto bit = firstSetBit(bitmap_, from)) {
        found = index * perBitmap + *bit;
      }
    }
  }
  // Checked before narrowing, since an inline map's first page plus a bit can exceed 32 bits.
  if (found && *found >= pages_.count()) {
    return std::unexpected("its usage map names page " + std::to_string(*found) +
                           ", beyond the end of the file");
  }
  if (!found) return std::nullopt;
  return static_cast<std::uint32_t>(*found);
}

}  // namespace brimvale::mdb
