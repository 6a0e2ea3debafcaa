// Rows taken apart by hand-made examples of both layouts: where each column's bytes are, what is
// null, and rows whose own tables do not fit them.
#include "brimvale/mdb/row.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brimvale::mdb;

namespace {

// A table of one Long column and two Text columns, the last added after some rows were written.
TableDefinition table() {
  TableDefinition table;
  table.varColumns = 2;
  table.columns = {
      Column{.name = "Id",
             .type = column_type::longInteger,
             .number = 0,
             .fixedOffset = 0,
             .length = 4,
             .fixed = true},
      Column{.name = "Name", .type = column_type::text, .number = 1, .varIndex = 0},
      Column{.name = "Note", .type = column_type::text, .number = 2, .varIndex = 1},
  };
  return table;
}

std::string text(const FieldBytes& field) {
  return std::string(field.bytes.begin(), field.bytes.end());
}

// Jet 4: two-byte column count and offsets.
std::vector<std::uint8_t> jet4Row(std::string_view name, std::string_view note, bool withNote) {
  std::vector<std::uint8_t> row = {static_cast<std::uint8_t>(withNote ? 3 : 2), 0, 7, 0, 0, 0};
  const std::size_t nameStart = row.size();
  row.insert(row.end(), name.begin(), name.end());
  const std::size_t noteStart = row.size();
  if (withNote) row.insert(row.end(), note.begin(), note.end());
  const std::size_t end = row.size();
  const std::vector<std::size_t> entries =
      withNote ? std::vector{end, noteStart, nameStart} : std::vector{end, nameStart};
  for (const std::size_t entry : entries) {  // the last entry first
    row.push_back(static_cast<std::uint8_t>(entry));
    row.push_back(static_cast<std::uint8_t>(entry >> 8));
  }
  row.push_back(static_cast<std::uint8_t>(entries.size() - 1));
  row.push_back(0);
  row.push_back(withNote ? 0b111 : 0b011);  // every column present
  return row;
}

TEST(Row, Jet4FixedAndVariableColumns) {
  const TableDefinition definition = table();
  const Format format = *formatOf(1);
  const auto bytes = jet4Row("Pat", "a note", true);
  Row row;
  ASSERT_TRUE(row.crack(bytes, definition, format));
  EXPECT_EQ(row.field(definition.columns[0]).bytes.size(), 4u);
  EXPECT_EQ(row.field(definition.columns[0]).bytes[0], 7);
  EXPECT_EQ(text(row.field(definition.columns[1])), "Pat");
  EXPECT_EQ(text(row.field(definition.columns[2])), "a note");
}

TEST(Row, AColumnAddedAfterTheRowWasWrittenIsNull) {
  const TableDefinition definition = table();
  const auto bytes = jet4Row("Pat", "", false);
  Row row;
  ASSERT_TRUE(row.crack(bytes, definition, *formatOf(1)));
  EXPECT_EQ(text(row.field(definition.columns[1])), "Pat");
  EXPECT_EQ(row.field(definition.columns[2]).state, FieldBytes::State::null);
  EXPECT_FALSE(row.present(definition.columns[2]));
}

TEST(Row, ANullBitMakesAColumnNullWhateverItsBytes) {
  const TableDefinition definition = table();
  auto bytes = jet4Row("Pat", "a note", true);
  bytes.back() = 0b101;  // Name null
  Row row;
  ASSERT_TRUE(row.crack(bytes, definition, *formatOf(1)));
  EXPECT_EQ(row.field(definition.columns[1]).state, FieldBytes::State::null);
  EXPECT_EQ(text(row.field(definition.columns[2])), "a note");
}

TEST(Row, DamagedRowsAreNoticed) {
  const TableDefinition definition = table();
  const Format format = *formatOf(1);
  Row row;
  // Its own tables claim more than the row holds.
  const std::vector<std::uint8_t> tooShort = {3, 0, 0xFF};
  EXPECT_FALSE(row.crack(tooShort, definition, format));
  auto manyColumns = jet4Row("Pat", "a note", true);
  manyColumns[manyColumns.size() - 3] = 200;  // 200 variable columns
  EXPECT_FALSE(row.crack(manyColumns, definition, format));
  // An offset beyond the row's data.
  auto outside = jet4Row("Pat", "a note", true);
  outside[outside.size() - 9] = 0xF0;  // where Note ends: past the end of the data
  ASSERT_TRUE(row.crack(outside, definition, format));
  EXPECT_EQ(row.field(definition.columns[2]).state, FieldBytes::State::outsideRow);
}

// Jet 3: one-byte offsets; a row longer than 256 bytes has a jump table that counts, for each
// further 256, the first column whose offset reaches it.
TEST(Row, Jet3JumpTableAddsTheHighByteOfLongOffsets) {
  const TableDefinition definition = table();
  const std::string name(300, 'n');
  const std::string note = "a short note";
  std::vector<std::uint8_t> row = {3, 7, 0, 0, 0};
  row.insert(row.end(), name.begin(), name.end());
  row.insert(row.end(), note.begin(), note.end());
  const std::size_t end = row.size();  // 317
  // eod, the entries of Note and Name (the low bytes of 305 and 5), the jump table (Note is
  // the first column past 256), the count of variable columns, the null mask.
  row.push_back(static_cast<std::uint8_t>(end));
  row.push_back(static_cast<std::uint8_t>(5 + name.size()));
  row.push_back(5);
  row.push_back(1);
  row.push_back(2);
  row.push_back(0b111);
  Row cracked;
  ASSERT_TRUE(cracked.crack(row, definition, *formatOf(0)));
  EXPECT_EQ(text(cracked.field(definition.columns[1])), name);
  EXPECT_EQ(text(cracked.field(definition.columns[2])), note);
}

}  // namespace
