#include "brimvale/mdb/row.h"

namespace brimvale::mdb {
namespace {

std::unexpected<std::string> misshapen(const std::string& why) {
  return std::unexpected("a row " + why);
}

}  // namespace

std::expected<void, std::string> Row::crack(Bytes bytes, const TableDefinition& table,
                                            const Format& format) {
  Row& row = *this;
  row.varCount_ = 0;
  row.bytes_ = bytes;
  row.jet3_ = format.jet3;
  const std::size_t size = bytes.size();
  const std::size_t countSize = format.rowColumnCount;
  if (size < countSize) return misshapen("is shorter than its column count");
  row.columnCount_ = countSize == 1 ? bytes[0] : le16(bytes, 0);
  row.fixedStart_ = countSize;
  const std::size_t maskSize = (row.columnCount_ + 7) / 8;
  if (size < countSize + maskSize) return misshapen("is shorter than its null mask");
  row.nullMask_ = bytes.subspan(size - maskSize);
  row.dataEnd_ = size - maskSize;
  if (table.varColumns == 0) return {};

  if (!format.jet3) {
    // ... data, table entries varCount to 0, varCount, null mask.
    if (row.dataEnd_ < countSize + 2) return misshapen("has no room for its variable columns");
    row.varCount_ = le16(bytes, row.dataEnd_ - 2);
    const std::size_t tableSize = 2 * (row.varCount_ + 1);
    if (row.dataEnd_ - 2 < countSize + tableSize) {
      return misshapen("is shorter than its table of " + std::to_string(row.varCount_) +
                       " variable columns");
    }
    row.varTable_ = row.dataEnd_ - 4;
    row.dataEnd_ = row.dataEnd_ - 2 - tableSize;
    return {};
  }

  // Jet 3: ... data, entries varCount to 0 (one byte each), jump table, varCount, null mask.
  // Each jump table entry names the first column whose offset is another 256 higher; there
  // are as many entries as the row's length calls for, the last perhaps unused.
  if (row.dataEnd_ < countSize + 1) return misshapen("has no room for its variable columns");
  row.varCount_ = bytes[row.dataEnd_ - 1];
  std::size_t jumpCount = (size - 1) / 256;
  if (row.dataEnd_ - 1 < countSize + jumpCount + row.varCount_ + 1) {
    return misshapen("is shorter than its table of " + std::to_string(row.varCount_) +
                     " variable columns");
  }
  const std::size_t jumpTable = row.dataEnd_ - 2;  // entry 0, the others below it
  const std::size_t entry0 = row.dataEnd_ - 1 - jumpCount - 1;
  if ((entry0 - row.varCount_) / 256 < jumpCount) --jumpCount;
  std::size_t jumpsUsed = 0;
  for (std::size_t i = 0; i <= row.varCount_; ++i) {
    while (jumpsUsed < jumpCount && i == bytes[jumpTable - jumpsUsed]) ++jumpsUsed;
    row.jet3Offsets_[i] = static_cast<std::uint16_t>(bytes[entry0 - i] + 256 * jumpsUsed);
  }
  row.dataEnd_ = entry0 - row.varCount_;
  return {};
}

}  // namespace brimvale::mdb
