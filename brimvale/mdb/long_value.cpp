#include "brimvale/mdb/long_value.h"

#include <algorithm>
#include <bitset>

#include "brimvale/mdb/data_page.h"
#include "brimvale/mdb/seen_numbers.h"

namespace brimvale::mdb {
namespace {

constexpr std::size_t headerSize = 12;
constexpr std::uint32_t inlineFlag = 0x80000000;
constexpr std::uint32_t onePieceFlag = 0x40000000;
constexpr std::uint32_t lengthMask = 0x3FFFFFFF;

}  // namespace

LongValues::LongValues(Pages& pages) : pages_(pages), stream_(pages) {}

std::expected<Bytes, std::string> LongValues::piece(RowPointer where) {
  const auto found = rowAt(stream_, where);
  if (!found) return std::unexpected("a long value is lost: " + found.error());
  if (!found->page.isLongValuePage()) {
    return std::unexpected("a long value is lost: page " + std::to_string(where.page) +
                           " holds no long values");
  }
  return found->slot.bytes;
}

std::expected<Bytes, std::string> LongValues::read(Bytes field) {
  if (field.empty()) return field;
  if (field.size() < headerSize) return std::unexpected("a long value's header is cut short");
  const std::uint32_t word = le32(field, 0);
  const std::uint32_t length = word & lengthMask;
  // No value is longer than the file that holds it; this bounds what a damaged header can
  // make the reader collect.
  if (length > std::uint64_t{pages_.count()} * pages_.format().pageSize) {
    return std::unexpected("a long value's length is larger than the file");
  }
  if (word & inlineFlag) {
    if (field.size() - headerSize < length) {
      return std::unexpected("a long value is shorter than its header says");
    }
    return field.subspan(headerSize, length);
  }
  RowPointer where = RowPointer::fromWord(le32(field, 4));
  if (word & onePieceFlag) {
    const auto one = piece(where);
    if (!one) return std::unexpected(one.error());
    if (one->size() < length) {
      return std::unexpected("a long value is shorter than its header says");
    }
    return one->first(length);
  }
  // A chain: each piece starts with where the next one is (nothing after the last). Access
  // fills a page with a piece before it goes on to the next page, so a chain never comes back
  // to a page that it has left, nor to a row it has read: each page is read once.
  value_.clear();
  SeenNumbers pagesMet;
  std::bitset<256> rowsOfThisPage;
  std::uint32_t page = 0;
  while (value_.size() < length) {
    if (where.page == 0) return std::unexpected("a long value's chain of pages ends early");
    if (where.page != page) {
      if (pagesMet.see(where.page)) {
        return std::unexpected("a long value's chain of pages goes round in a circle");
      }
      page = where.page;
      rowsOfThisPage.reset();
    }
    if (rowsOfThisPage.test(where.row)) {
      return std::unexpected("a long value's chain of pages goes round in a circle");
    }
    rowsOfThisPage.set(where.row);
    const auto next = piece(where);
    if (!next) return std::unexpected(next.error());
    if (next->size() <= 4) return std::unexpected("a piece of a long value is empty");
    const std::size_t take = std::min(next->size() - 4, length - value_.size());
    value_.insert(value_.end(), next->begin() + 4,
                  next->begin() + 4 + static_cast<std::ptrdiff_t>(take));
    where = RowPointer::fromWord(le32(*next, 0));
  }
  return Bytes(value_);
}

}  // namespace brimvale::mdb
