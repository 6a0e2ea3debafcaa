// A table's definition (its TDEF pages): the number of rows, the columns with their types and
// places in a row, and where its usage map is.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/pages.h"

namespace brimvale::mdb {

// Column types as stored.
namespace column_type {
inline constexpr std::uint8_t boolean = 0x01;
inline constexpr std::uint8_t byte = 0x02;
inline constexpr std::uint8_t integer = 0x03;
inline constexpr std::uint8_t longInteger = 0x04;
inline constexpr std::uint8_t money = 0x05;
inline constexpr std::uint8_t single = 0x06;
inline constexpr std::uint8_t doublePrecision = 0x07;
inline constexpr std::uint8_t dateTime = 0x08;
inline constexpr std::uint8_t binary = 0x09;
inline constexpr std::uint8_t text = 0x0A;
inline constexpr std::uint8_t ole = 0x0B;
inline constexpr std::uint8_t memo = 0x0C;
inline constexpr std::uint8_t guid = 0x0F;
inline constexpr std::uint8_t numeric = 0x10;
inline constexpr std::uint8_t complexKey = 0x12;  // attachments and multi-valued fields
inline constexpr std::uint8_t largeNumber = 0x13;
inline constexpr std::uint8_t extendedDateTime = 0x14;

// The types that this reader reads, the ones Access writes up to the extended date and time
// of Access 2019; a column of another type is read by no conversion.
constexpr bool known(std::uint8_t type) {
  return (type >= boolean && type <= memo) || (type >= guid && type <= extendedDateTime);
}
}  // namespace column_type

struct Column {
  std::string name;  // UTF-8
  std::uint8_t type = 0;
  std::uint16_t number = 0;  // its bit in a row's null mask
  std::uint16_t varIndex = 0;
  std::uint16_t fixedOffset = 0;
  std::uint16_t length = 0;
  bool fixed = false;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  // Access 2010 and later: the value is computed by Access and stored in a wrapper; its type
  // (`type` is not) is the ResultType in the column's properties, 0 while not known.
  bool calculated = false;
  std::uint8_t resultType = 0;
};

struct TableDefinition {
  static constexpr std::uint8_t userTable = 0x4E;
  static constexpr std::uint8_t systemTable = 0x53;

  std::uint32_t page = 0;  // its first TDEF page, which a table's data pages name
  std::uint8_t type = 0;   // a user or a system table
  std::uint32_t rowCount = 0;
  std::uint16_t varColumns = 0;  // slots in a row's table of variable-length columns
  RowPointer usageMap;
  std::vector<Column> columns;
};

class CodePageText;

// Reads the definition that starts at `page`. Jet 3 names are in the file's code page
// (`codePage`). Fails with a plain reason when the definition cannot be trusted. Reads no
// more pages than a definition of the most columns and indexes that Access allows takes.
std::expected<TableDefinition, std::string> readTableDefinition(PageStream& pages,
                                                                std::uint32_t page,
                                                                const CodePageText& codePage);

}  // namespace brimvale::mdb
