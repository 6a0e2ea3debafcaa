// One row taken apart: where each column's bytes are, and which columns are null. A row
// holds its column count, the fixed-length columns, the variable-length ones, a table of
// where those start, and the null mask at its end.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/table_definition.h"

namespace brimvale::mdb {

struct FieldBytes {
  enum class State : std::uint8_t { value, null, outsideRow };
  State state = State::null;
  Bytes bytes;
};

class Row {
 public:
  Row() = default;

  // Takes `bytes` apart in place of the row held before; fails with a reason when its own
  // structure does not fit it.
  std::expected<void, std::string> crack(Bytes bytes, const TableDefinition& table,
                                         const Format& format);

  // A Yes/No column's value, its bit in the null mask; and whether any other column holds a
  // value. False for a column added after the row was written.
  bool present(const Column& column) const {
    return column.number < columnCount_ &&
           ((nullMask_[column.number / 8] >> (column.number % 8)) & 1) != 0;
  }

  // The column's bytes; null, or outside the row when the row is damaged.
  FieldBytes field(const Column& column) const {
    if (!present(column)) return {};
    std::size_t start;
    std::size_t end;
    if (column.fixed) {
      start = fixedStart_ + column.fixedOffset;
      end = start + column.length;
    } else {
      if (column.varIndex >= varCount_) return {};
      if (jet3_) {
        start = jet3Offsets_[column.varIndex];
        end = jet3Offsets_[column.varIndex + 1u];
      } else {
        start = le16(bytes_, varTable_ - 2 * std::size_t{column.varIndex});
        end = le16(bytes_, varTable_ - 2 * std::size_t{column.varIndex} - 2);
      }
      if (start < fixedStart_) return {.state = FieldBytes::State::outsideRow};
    }
    if (start > end || end > dataEnd_) return {.state = FieldBytes::State::outsideRow};
    return {.state = FieldBytes::State::value, .bytes = bytes_.subspan(start, end - start)};
  }

 private:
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
