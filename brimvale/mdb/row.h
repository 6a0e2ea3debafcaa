// One row taken apart: where each column's bytes are, and which columns are null. A row
// holds its column count, the fixed-length columns, the variable-length ones, a table of
// where those start, and the null mask at its end.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/table_definition.h"

namespace brimvale::mdb {

struct FieldBytes {
  bool null = true;
  Bytes bytes;
};

class Row {
 public:
  Row() = default;

  // Takes `bytes` apart; fails with a reason when its own structure does not fit it.
  static std::expected<Row, std::string> crack(Bytes bytes, const TableDefinition& table,
                                               const Format& format);

  // A Yes/No column's value: its bit in the null mask. False for a column added after the
  // row was written.
  bool flag(const Column& column) const;

  // The column's bytes, or null. Fails with a reason when they lie outside the row.
  std::expected<FieldBytes, std::string> field(const Column& column) const;

 private:
  bool present(const Column& column) const;
  // Where variable-length column `index` starts and ends.
  std::expected<std::pair<std::size_t, std::size_t>, std::string> varBounds(
      std::size_t index) const;

  Bytes bytes_;
  Bytes nullMask_;
  std::size_t columnCount_ = 0;
  std::size_t fixedStart_ = 0;
  std::size_t varCount_ = 0;
  std::size_t dataEnd_ = 0;  // where the row's own tables begin
  // Jet 4: the table of offsets, two bytes each, entry 0 nearest the end of the row.
  std::size_t varTable_ = 0;  // where entry 0 is
  // Jet 3: the offsets, worked out with the jump table when the row is taken apart.
  bool jet3_ = false;
  std::array<std::uint16_t, 257> jet3Offsets_{};
};

}  // namespace brimvale::mdb
