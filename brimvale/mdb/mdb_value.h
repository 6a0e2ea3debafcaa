// A stored field value as the Variant that ADO gives for its Access type.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "brimvale/core/variant.h"
#include "brimvale/mdb/mdb_library.h"
#include "brimvale/mdb/mdb_long_value.h"
#include "brimvale/mdb/mdb_text.h"

namespace brimvale {

// A field of the current row: its null bit and its stored bytes.
struct RawField {
  bool isNull = true;
  std::span<const std::uint8_t> bytes;
};

// Large Number, which libmdb 1.0.0 has no name for.
inline constexpr int mdbLargeNumber = 0x13;

// Numbers, money, dates and decimals, which need no more than their own bytes. `scale` counts
// a decimal's fraction digits. Fails when there are fewer bytes than the type needs.
std::expected<Variant, std::string> numericVariant(int columnType,
                                                   std::span<const std::uint8_t> stored,
                                                   unsigned scale);

// "{6B29FC40-CA47-1067-B31D-00DD010662DA}": three little-endian groups, then eight bytes.
void guidText(std::span<const std::uint8_t, 16> stored, std::u16string& out);

class MdbValueDecoder {
 public:
  explicit MdbValueDecoder(MdbHandle& database);

  // A Variant's text borrows from this decoder and lasts until the next call. Fails with a
  // plain reason when the value is damaged.
  std::expected<Variant, std::string> decode(const MdbColumn& column, const RawField& field);

 private:
  std::expected<Variant, std::string> textVariantOf(std::span<const std::uint8_t> stored);

  bool codePageText_;
  CodePageText codePage_;
  MdbLongValueReader longValues_;
  std::u16string text_;
  std::vector<std::uint8_t> longValue_;
};

}  // namespace brimvale
