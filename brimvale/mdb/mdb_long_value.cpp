#include "brimvale/mdb/mdb_long_value.h"

#include <algorithm>
#include <cstring>

namespace brimvale {
namespace {

// The header: a 32-bit length whose two top bits say where the data is, then the page and row
// (row in the low byte) of the first piece stored elsewhere, then 4 unused bytes.
constexpr std::size_t headerSize = MDB_MEMO_OVERHEAD;
constexpr std::uint32_t inlineFlag = 0x80000000;
constexpr std::uint32_t onePieceFlag = 0x40000000;
constexpr std::uint32_t lengthMask = 0x3FFFFFFF;

// A data page: its type byte, then (at the format's row_count_offset) the number of rows and
// one 16-bit start offset per row. Rows fill the page from its end, so a row ends where the
// one before it starts; the top bits of an offset are flags.
constexpr std::uint8_t dataPageType = 0x01;
constexpr unsigned rowOffsetMask = 0x1FFF;

std::uint32_t le32(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

unsigned le16(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8);
}

}  // namespace

MdbLongValueReader::MdbLongValueReader(MdbHandle& database)
    : database_(database), pageReader_(database) {}

std::span<const std::uint8_t> MdbLongValueReader::pageAt(std::uint32_t number) {
  const auto size = static_cast<std::size_t>(database_.fmt->pg_size);
  for (std::size_t slot = 0; slot < cachedPages; ++slot) {
    if (numbers_[slot] == number) return std::span(pages_).subspan(slot * size, size);
  }
  const std::size_t slot = nextSlot_;
  numbers_[slot] = 0;
  if (pages_.empty()) pages_.resize(cachedPages * size);
  if (!pageReader_.read(number, pages_.data() + slot * size)) return {};
  numbers_[slot] = number;
  nextSlot_ = (slot + 1) % cachedPages;
  return std::span(pages_).subspan(slot * size, size);
}

std::span<const std::uint8_t> MdbLongValueReader::pieceAt(std::uint32_t pageRow) {
  const std::uint32_t number = pageRow >> 8;
  const unsigned row = pageRow & 0xFF;
  if (number == 0) return {};
  const auto page = pageAt(number);
  if (page.empty()) return {};
  const std::size_t count = database_.fmt->row_count_offset;
  if (page[0] != dataPageType || row >= le16(&page[count])) return {};
  const std::size_t start = le16(&page[count + 2 + 2 * row]) & rowOffsetMask;
  const std::size_t end = row == 0 ? page.size() : le16(&page[count + 2 * row]) & rowOffsetMask;
  if (start > end || end > page.size()) return {};
  return page.subspan(start, end - start);
}

std::expected<void, std::string> MdbLongValueReader::read(std::span<const std::uint8_t> field,
                                                          std::vector<std::uint8_t>& out) {
  out.clear();
  if (field.empty()) return {};  // a zero-length value stored without a header, as libmdb reads it
  if (field.size() < headerSize) return std::unexpected("its header is cut short");
  const std::uint32_t word = le32(field.data());
  const std::uint32_t length = word & lengthMask;
  // Bounds what a damaged header can make this reader collect.
  if (length > pageReader_.fileSize()) {
    return std::unexpected("its stored length is larger than the file");
  }

  if (word & inlineFlag) {
    const auto data = field.subspan(headerSize);
    if (data.size() < length) return std::unexpected("it is shorter than its stored length");
    out.assign(data.begin(), data.begin() + length);
    return {};
  }
  std::uint32_t pageRow = le32(field.data() + 4);
  if (word & onePieceFlag) {
    const auto piece = pieceAt(pageRow);
    if (piece.size() < length) return std::unexpected("its page is missing or cut short");
    out.assign(piece.begin(), piece.begin() + length);
    return {};
  }
  if (word & ~lengthMask) return std::unexpected("its header is not valid");
  // A chain of pieces, each starting with the page and row of the next (zero after the last).
  // Every piece adds data, and the length is bounded by the file, so a looping chain ends.
  while (out.size() < length) {
    if (pageRow == 0) return std::unexpected("its chain of pages ends early");
    const auto piece = pieceAt(pageRow);
    if (piece.size() <= 4) return std::unexpected("a page of its chain is missing or empty");
    const std::size_t take = std::min<std::size_t>(piece.size() - 4, length - out.size());
    out.insert(out.end(), piece.begin() + 4, piece.begin() + 4 + take);
    pageRow = le32(piece.data());
  }
  return {};
}

}  // namespace brimvale
