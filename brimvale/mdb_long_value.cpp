#include "mdb_long_value.h"

#include <algorithm>

namespace brimvale {
namespace {

// The header: a 32-bit length whose two top bits say where the data is, then the page and row
// (row in the low byte) of the first piece stored elsewhere, then 4 unused bytes.
constexpr std::size_t headerSize = MDB_MEMO_OVERHEAD;
constexpr std::uint32_t inlineFlag = 0x80000000;
constexpr std::uint32_t onePieceFlag = 0x40000000;
constexpr std::uint32_t lengthMask = 0x3FFFFFFF;

std::uint32_t le32(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A row of a long-value page; the bytes live in libmdb's second page buffer until the next
// page is read.
std::span<const std::uint8_t> pieceAt(MdbHandle& database, std::uint32_t pageRow) {
  void* page = nullptr;
  int start = 0;
  std::size_t size = 0;
  if (mdb_find_pg_row(&database, static_cast<int>(pageRow), &page, &start, &size) != 0) return {};
  return {static_cast<const std::uint8_t*>(page) + start, size};
}

}  // namespace

std::expected<void, std::string> readLongValue(MdbHandle& database,
                                               std::span<const std::uint8_t> field,
                                               std::uint64_t limit,
                                               std::vector<std::uint8_t>& out) {
  out.clear();
  if (field.size() < headerSize) return std::unexpected("its header is cut short");
  const std::uint32_t word = le32(field.data());
  const std::uint32_t length = word & lengthMask;
  if (length > limit) return std::unexpected("its stored length is larger than the file");

  if (word & inlineFlag) {
    const auto data = field.subspan(headerSize);
    if (data.size() < length) return std::unexpected("it is shorter than its stored length");
    out.assign(data.begin(), data.begin() + length);
    return {};
  }
  std::uint32_t pageRow = le32(field.data() + 4);
  if (word & onePieceFlag) {
    const auto piece = pieceAt(database, pageRow);
    if (piece.size() < length) return std::unexpected("its page is missing or cut short");
    out.assign(piece.begin(), piece.begin() + length);
    return {};
  }
  if (word & ~lengthMask) return std::unexpected("its header is not valid");
  // A chain of pieces, each starting with the page and row of the next (zero after the last).
  // Every piece adds data, and the length is bounded by the file, so a looping chain ends.
  while (out.size() < length) {
    if (pageRow == 0) return std::unexpected("its chain of pages ends early");
    const auto piece = pieceAt(database, pageRow);
    if (piece.size() <= 4) return std::unexpected("a page of its chain is missing or empty");
    const std::size_t take = std::min<std::size_t>(piece.size() - 4, length - out.size());
    out.insert(out.end(), piece.begin() + 4, piece.begin() + 4 + take);
    pageRow = le32(piece.data());
  }
  return {};
}

}  // namespace brimvale
