// A small Access 97 (Jet 3) database written byte by byte in Jet's own layout, for the tests of
// Access 97 text: no fixture of that format can be generated otherwise. The file holds the
// header page, the catalog (MSysObjects) with itself and one table, and that table with its
// rows on one data page. Every text (names and values) is given as the bytes it is stored as,
// in the code page that the header names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/mdb/rc4.h"

namespace testing_support {

struct Jet3Column {
  std::string name;
  std::uint8_t type = 0x0A;    // Text; or a fixed-length type
  std::uint16_t length = 255;  // Text: the most bytes; a fixed type: its width
};

struct Jet3Table {
  std::string name;
  std::vector<Jet3Column> columns;
  // Per row, per column: the stored bytes, or nullopt for NULL.
  std::vector<std::vector<std::optional<std::string>>> rows;
};

namespace jet3 {

inline constexpr std::size_t pageSize = 2048;
inline constexpr std::uint8_t textType = 0x0A;
inline constexpr std::uint8_t integerType = 0x03;
inline constexpr std::uint8_t longType = 0x04;
inline constexpr std::uint8_t oleType = 0x0B;

// Text, and the types whose values are long values (here always NULL), have variable length.
inline bool variable(std::uint8_t type) {
  return type == textType || type == oleType;
}

inline void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

inline std::string le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  put32(bytes, 0, value);
  return bytes;
}

inline std::string le16(std::uint16_t value) {
  std::string bytes(2, '\0');
  put16(bytes, 0, value);
  return bytes;
}

// One row: its column count, the fixed columns, the variable ones, their offsets from the end
// of data down to the first, the number of variable columns, and the null mask (a set bit: a
// value). Rows longer than 255 bytes would need a jump table, which these never do.
inline std::string row(const std::vector<Jet3Column>& columns,
                       const std::vector<std::optional<std::string>>& values) {
  std::string fixed;
  std::string variable;
  std::vector<std::size_t> starts;
  std::string mask((columns.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& value = values.at(i);
    if (value) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    if (jet3::variable(columns[i].type)) {
      starts.push_back(variable.size());
      if (value) variable += *value;
    } else {
      if (value && value->size() != columns[i].length) {
        throw std::invalid_argument("a fixed value of the wrong width");
      }
      fixed += value ? *value : std::string(columns[i].length, '\0');
    }
  }
  const std::size_t dataStart = 1 + fixed.size();
  std::string bytes(1, static_cast<char>(columns.size()));
  bytes += fixed + variable;
  bytes += static_cast<char>(dataStart + variable.size());  // the end of the data
  for (std::size_t i = starts.size(); i-- > 0;) {
    bytes += static_cast<char>(dataStart + starts[i]);
  }
  bytes += static_cast<char>(starts.size());
  bytes += mask;
  if (bytes.size() > 255) throw std::invalid_argument("a row too long for this writer");
  return bytes;
}

// A data page of `owner` (a table's definition page, or 0) holding `rows`, the first at the end.
inline std::string dataPage(std::uint32_t owner, const std::vector<std::string>& rows) {
  std::string page(pageSize, '\0');
  page[0] = 0x01;
  page[1] = 0x01;
  put32(page, 4, owner);
  put16(page, 8, static_cast<std::uint32_t>(rows.size()));
  std::size_t end = pageSize;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    end -= rows[i].size();
    page.replace(end, rows[i].size(), rows[i]);
    put16(page, 10 + 2 * i, static_cast<std::uint32_t>(end));
  }
  put16(page, 2, static_cast<std::uint32_t>(end - (10 + 2 * rows.size())));
  return page;
}

// A usage map kept in its row: the first page it covers, then a bit per page.
inline std::string inlineMap(std::vector<std::uint32_t> pages) {
  std::string bytes(1 + 4 + 64, '\0');
  for (const std::uint32_t page : pages) {
    bytes[5 + page / 8] = static_cast<char>(bytes[5 + page / 8] | (1 << (page % 8)));
  }
  return bytes;
}

// A table definition on one page: the header, the columns, then their names.
inline std::string definitionPage(std::uint8_t tableType, std::uint32_t rowCount,
                                  const std::vector<Jet3Column>& columns, std::uint32_t usageMap,
                                  std::uint32_t freeMap, std::uint16_t codePage) {
  std::string page(pageSize, '\0');
  page[0] = 0x02;
  page[1] = 0x01;
  page[2] = 'V';
  page[3] = 'C';
  put32(page, 0x0C, rowCount);
  page[0x14] = static_cast<char>(tableType);
  std::uint16_t variable = 0;
  for (const Jet3Column& column : columns) variable += jet3::variable(column.type) ? 1 : 0;
  put16(page, 0x15, static_cast<std::uint32_t>(columns.size()));
  put16(page, 0x17, variable);
  put16(page, 0x19, static_cast<std::uint32_t>(columns.size()));
  put32(page, 0x23, usageMap);
  put32(page, 0x27, freeMap);
  std::size_t at = 0x2B;  // no indexes: the columns follow at once
  std::uint16_t varIndex = 0;
  std::uint16_t fixedOffset = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Jet3Column& column = columns[i];
    const bool varying = jet3::variable(column.type);
    page[at] = static_cast<char>(column.type);
    put16(page, at + 1, static_cast<std::uint32_t>(i));
    put16(page, at + 3, varying ? varIndex : 0);
    put16(page, at + 5, static_cast<std::uint32_t>(i));
    put16(page, at + 7, 0x409);                                   // General sort order
    put16(page, at + 9, column.type == textType ? codePage : 0);  // a text column's code page
    page[at + 13] = static_cast<char>(varying ? 0x02 : 0x03);     // may be NULL; fixed
    put16(page, at + 14, varying ? 0 : fixedOffset);
    put16(page, at + 16, column.length);
    if (varying) {
      ++varIndex;
    } else {
      fixedOffset = static_cast<std::uint16_t>(fixedOffset + column.length);
    }
    at += 18;
  }
  for (const Jet3Column& column : columns) {
    page[at++] = static_cast<char>(column.name.size());
    page.replace(at, column.name.size(), column.name);
    at += column.name.size();
  }
  put32(page, 0x08, static_cast<std::uint32_t>(at - 8));
  return page;
}

// The LCID of a code page's own language, which Access 97 keeps as the database's sort order.
inline std::uint16_t sortOrderOf(std::uint16_t codePage) {
  switch (codePage) {
    case 932:
      return 1041;
    case 936:
      return 2052;
    case 949:
      return 1042;
    case 950:
      return 1028;
    default:
      return 1033;
  }
}

}  // namespace jet3

// The whole file: page 0 the header, 1 an empty data page, 2 the catalog's definition, 3 the
// usage maps, 4 the catalog's rows, 5 the table's definition, 6 its rows.
inline std::string jet3Database(std::uint16_t codePage, const Jet3Table& table) {
  using namespace jet3;
  constexpr std::uint32_t catalog = 2;
  constexpr std::uint32_t maps = 3;
  constexpr std::uint32_t catalogRows = 4;
  constexpr std::uint32_t definition = 5;
  constexpr std::uint32_t tableRows = 6;

  std::string header(pageSize, '\0');
  header.replace(0, 20, std::string("\0\1\0\0Standard Jet DB\0", 20));
  header[0x14] = 0;  // Jet 3
  put16(header, 0x3A, sortOrderOf(codePage));
  put16(header, 0x3C, codePage);
  constexpr std::array<std::uint8_t, 4> headerKey = {0xC7, 0xDA, 0x39, 0x6B};
  brimvale::mdb::rc4Apply(headerKey,
                          std::span(reinterpret_cast<std::uint8_t*>(header.data()) + 0x18, 126));

  const std::vector<Jet3Column> catalogColumns = {
      {"Id", longType, 4},    {"ParentId", longType, 4}, {"Type", integerType, 2},
      {"Flags", longType, 4}, {"Name", textType, 255},   {"LvProp", oleType, 0},
  };
  const auto catalogRow = [&](std::uint32_t id, std::uint16_t type, std::uint32_t flags,
                              const std::string& name) {
    return row(catalogColumns,
               {le32(id), le32(0x0F000001), le16(type), le32(flags), name, std::nullopt});
  };
  const std::vector<std::string> catalogEntries = {
      catalogRow(catalog, 1, 0x80000002, "MSysObjects"),
      catalogRow(definition, 1, 0, table.name),
  };
  std::vector<std::string> records;
  for (const auto& values : table.rows) records.push_back(row(table.columns, values));

  const auto pointer = [](std::uint32_t page, std::uint32_t row) { return page << 8 | row; };
  std::string file = header;
  file += dataPage(1, {});
  file += definitionPage(0x53, static_cast<std::uint32_t>(catalogEntries.size()), catalogColumns,
                         pointer(maps, 0), pointer(maps, 1), codePage);
  file +=
      dataPage(0, {inlineMap({catalogRows}), inlineMap({}), inlineMap({tableRows}), inlineMap({})});
  file += dataPage(catalog, catalogEntries);
  file += definitionPage(0x4E, static_cast<std::uint32_t>(records.size()), table.columns,
                         pointer(maps, 2), pointer(maps, 3), codePage);
  file += dataPage(definition, records);
  return file;
}

}  // namespace testing_support
