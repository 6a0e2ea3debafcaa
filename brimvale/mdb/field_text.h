// A stored field as text: the value that ADO gives for the column's Access type, written by
// the same rule as every other value.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "brimvale/core/error.h"
#include "brimvale/core/variant.h"
#include "brimvale/mdb/long_value.h"
#include "brimvale/mdb/pages.h"
#include "brimvale/mdb/row.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/mdb/text.h"

namespace brimvale::mdb {

// The Variant of a value of fixed length of `type` that needs only its own bytes (numbers,
// money, dates, decimals at `scale`); nullopt for other types. Fails when there are fewer
// bytes than the type needs.
std::expected<std::optional<Variant>, std::string> fixedVariant(std::uint8_t type,
                                                                std::uint8_t scale, Bytes stored);
inline std::expected<std::optional<Variant>, std::string> fixedVariant(const Column& column,
                                                                       Bytes stored) {
  return fixedVariant(column.type, column.scale, stored);
}

inline constexpr std::string_view outsideRow = "a value lies outside its row";

// "{6B29FC40-CA47-1067-B31D-00DD010662DA}", appended to `out`: three little-endian groups, then
// eight bytes.
void guidText(Bytes stored, std::string& out);

class FieldText {
 public:
  FieldText(Pages& pages, const CodePageText& codePage);

  // Replaces `out` with the field's text (empty for NULL); a calculated column's value in its
  // result type. Fails where the field or a long value it leads to is damaged (kind damaged),
  // or where the column's type is none that this reader reads (kind unsupported, naming the
  // column and the type); `out` is empty then.
  Result<void> text(const Column& column, const Row& row, std::string& out);
  // The same, appended to `out`; on a failure `out` is as it was.
  Result<void> appendText(const Column& column, const Row& row, std::string& out);

  // Stored text (a Text value, or a Long Text one once read) as UTF-8, appended to `out`.
  void appendStoredText(Bytes stored, std::string& out) const;

 private:
  // appendText, which may leave part of a text behind when it fails.
  Result<void> valueText(const Column& column, const Row& row, std::string& out);
  // A value of `type` from its stored bytes (a long value's header for Long Text).
  Result<void> typedText(std::uint8_t type, std::uint8_t scale, Bytes stored, std::string& out);
  Result<void> calculatedText(const Column& column, Bytes stored, std::string& out);

  bool jet3_;
  const CodePageText& codePage_;
  LongValues longValues_;
};

}  // namespace brimvale::mdb
