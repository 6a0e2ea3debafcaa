#include "brimvale/mdb/table_definition.h"

#include <optional>

#include "brimvale/mdb/seen_numbers.h"
#include "brimvale/mdb/text.h"

namespace brimvale::mdb {
namespace {

constexpr std::uint8_t definitionPageType = 0x02;
constexpr std::size_t continuationHeader = 8;  // type, a byte, 2 bytes, the next page
// Access allows 255 columns; a row's column count is one byte in Jet 3.
constexpr std::size_t mostColumns = 256;
// Access allows 32 indexes; some share one real index, and none has more than one.
constexpr std::uint32_t mostRealIndexes = 256;
// A definition of 255 columns with the longest names and 32 indexes takes some 60 KB: 16
// pages of Jet 4. A chain of more pages is none that Access wrote.
constexpr std::size_t mostDefinitionPages = 64;
constexpr std::uint8_t calculatedFlags = 0xC0;  // in a column's extra flags

std::unexpected<std::string> untrusted(std::uint32_t page, const std::string& why) {
  return std::unexpected("the table definition on page " + std::to_string(page) + " " + why);
}

// The bytes that a column of fixed length takes in a row, by its type; 0 where the type does
// not say (Yes/No, which lives in the null mask, and binary).
std::size_t fixedWidth(std::uint8_t type) {
  switch (type) {
    case column_type::byte:
      return 1;
    case column_type::integer:
      return 2;
    case column_type::longInteger:
    case column_type::single:
    case 0x12:  // the key of a complex column
      return 4;
    case column_type::money:
    case column_type::doublePrecision:
    case column_type::dateTime:
    case column_type::largeNumber:
      return 8;
    case column_type::guid:
      return 16;
    case column_type::extendedDateTime:
      return 42;
    case column_type::numeric:
      return 17;
    default:
      return 0;
  }
}

// Columns whose own description cannot be right: a width that is not its type's, two columns
// on the same bit of the null mask, on the same slot of the table of variable columns, or on
// the same bytes of a row. A type that this reader does not know is no fault of the table:
// only reading such a column fails.
std::optional<std::string> inconsistentColumn(const TableDefinition& table,
                                              std::size_t mostColumns) {
  const std::vector<Column>& columns = table.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& a = columns[i];
    const std::string which = "column " + std::to_string(i + 1) + " (" + a.name + ")";
    // A row has a bit for each column there ever was, and a slot for each variable one.
    if (a.number >= mostColumns) return which + " has a number beyond the table's columns";
    if (!a.fixed && a.varIndex >= table.varColumns) {
      return which + " has a place beyond the table's variable columns";
    }
    // A calculated value is stored in a wrapper wider than its type.
    const std::size_t width = a.calculated ? 0 : fixedWidth(a.type);
    if (a.fixed && width != 0 && a.length != width) {
      return which + " is " + std::to_string(a.length) + " bytes wide, not " +
             std::to_string(width);
    }
    for (std::size_t j = 0; j < i; ++j) {
      const Column& b = columns[j];
      if (a.number == b.number) return which + " has the same number as another";
      if (!a.fixed && !b.fixed && a.varIndex == b.varIndex) {
        return which + " has the same place as another";
      }
      const bool takeRoom = a.fixed && b.fixed && a.type != column_type::boolean &&
                            b.type != column_type::boolean && a.length != 0 && b.length != 0;
      if (takeRoom && a.fixedOffset < b.fixedOffset + b.length &&
          b.fixedOffset < a.fixedOffset + a.length) {
        return which + " lies on the bytes of another";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<TableDefinition, std::string> readTableDefinition(PageStream& pages,
                                                                std::uint32_t page,
                                                                const CodePageText& codePage) {
  const Format& format = pages.pages().format();
  if (page == 0) return std::unexpected(std::string("a table definition is said to be on page 0"));
  // The definition's pages joined: the first whole, each further one after its header.
  std::vector<std::uint8_t> bytes;
  SeenNumbers chain;
  for (std::uint32_t next = page; next != 0;) {
    if (chain.see(next)) {
      return untrusted(page, "goes round in a circle at page " + std::to_string(next));
    }
    if (chain.size() > mostDefinitionPages) {
      return untrusted(page, "goes on for more pages than any table's definition takes");
    }
    const auto data = pages.page(next);
    if (!data && next == page) return std::unexpected("the table definition on " + data.error());
    if (!data) return untrusted(page, "is cut short: " + data.error());
    if ((*data)[0] != definitionPageType) {
      return untrusted(
          page, "goes on at page " + std::to_string(next) + ", which is no table definition page");
    }
    const Bytes part = bytes.empty() ? *data : data->subspan(continuationHeader);
    bytes.insert(bytes.end(), part.begin(), part.end());
    next = le32(*data, 4);
  }
  const Bytes definition(bytes);

  TableDefinition table;
  table.page = page;
  table.rowCount = le32(definition, format.tableRowCount);
  table.type = definition[format.tableType];
  table.varColumns = le16(definition, format.tableVarColumns);
  const std::size_t columnCount = le16(definition, format.tableColumns);
  const std::uint32_t realIndexes = le32(definition, format.tableRealIndexes);
  table.usageMap = RowPointer::fromWord(le32(definition, format.tableUsageMap));
  if (columnCount > mostColumns) {
    return untrusted(page, "gives " + std::to_string(columnCount) + " columns");
  }
  // A row's number on its page is one byte, so no page holds more than 256 rows.
  const std::uint64_t mostRows = std::uint64_t{pages.pages().count()} * 256;
  if (table.rowCount > mostRows) {
    return untrusted(
        page, "gives " + std::to_string(table.rowCount) + " rows, more than the file can hold");
  }
  if (realIndexes > mostRealIndexes || realIndexes > definition.size() / format.realIndexEntry) {
    return untrusted(page, "gives " + std::to_string(realIndexes) + " indexes");
  }

  std::size_t at = format.tableRealIndexStart + std::size_t{realIndexes} * format.realIndexEntry;
  std::size_t nameAt = at + columnCount * format.columnEntry;
  if (!fits(definition, at, columnCount * format.columnEntry)) {
    return untrusted(page, "is cut short in its columns");
  }
  table.columns.resize(columnCount);
  for (Column& column : table.columns) {
    const Bytes entry = definition.subspan(at, format.columnEntry);
    at += format.columnEntry;
    column.type = entry[0];
    column.number = le16(entry, format.columnNumber);
    column.varIndex = le16(entry, format.columnVarIndex);
    column.fixed = (entry[format.columnFlags] & 0x01) != 0;
    column.fixedOffset = le16(entry, format.columnFixedOffset);
    column.length = le16(entry, format.columnLength);
    column.precision = entry[format.columnPrecision];
    column.scale = entry[format.columnScale];
    column.calculated = !format.jet3 && (entry[format.columnExtraFlags] & calculatedFlags) != 0;

    if (!fits(definition, nameAt, format.columnNameLength)) {
      return untrusted(page, "is cut short in its column names");
    }
    const std::size_t nameLength =
        format.columnNameLength == 1 ? definition[nameAt] : le16(definition, nameAt);
    nameAt += format.columnNameLength;
    if (!fits(definition, nameAt, nameLength)) {
      return untrusted(page, "is cut short in its column names");
    }
    const Bytes name = definition.subspan(nameAt, nameLength);
    nameAt += nameLength;
    if (format.jet3) {
      codePage.toUtf8(name, column.name);
    } else {
      unicodeTextToUtf8(name, column.name);
    }
  }
  const std::size_t mostColumnsEver = le16(definition, format.tableMaxColumns);
  if (const auto why = inconsistentColumn(table, mostColumnsEver)) {
    return untrusted(page, "is wrong: " + *why);
  }
  return table;
}

}  // namespace brimvale::mdb
