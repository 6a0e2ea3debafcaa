// A front end whose linked table is pointed elsewhere: the link's row in the catalog written
// anew with another file and another table name, the way Access rewrites a row that grows or
// shrinks (the old row marked deleted, the new one added to the page). Jet 4 and later only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/data_page.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/row.h"

namespace testing_support {

namespace relinking {

inline void put16(std::string& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += {c, '\0'};
  return out;
}

// A Jet 4 row rebuilt with new values for some of its variable columns (by their slot): the
// column count and fixed columns as they were, the variable data, its table of offsets (the
// last entry first), the count of variable columns and the null mask.
inline std::string rebuiltRow(brimvale::mdb::Bytes row,
                              const std::vector<std::optional<std::string>>& newValues) {
  using brimvale::mdb::le16;
  const std::size_t columns = le16(row, 0);
  const std::size_t maskSize = (columns + 7) / 8;
  const std::size_t countAt = row.size() - maskSize - 2;
  const std::size_t varCount = le16(row, countAt);
  const auto offset = [&](std::size_t entry) { return le16(row, countAt - 2 - 2 * entry); };
  std::string out(reinterpret_cast<const char*>(row.data()), offset(0));
  std::vector<std::size_t> starts;
  for (std::size_t slot = 0; slot < varCount; ++slot) {
    starts.push_back(out.size());
    if (slot < newValues.size() && newValues[slot]) {
      out += *newValues[slot];
    } else {
      out.append(reinterpret_cast<const char*>(row.data()) + offset(slot),
                 offset(slot + 1) - offset(slot));
    }
  }
  starts.push_back(out.size());
  for (std::size_t entry = varCount + 1; entry-- > 0;) {
    out += {static_cast<char>(starts[entry]), static_cast<char>(starts[entry] >> 8)};
  }
  out += {static_cast<char>(varCount), static_cast<char>(varCount >> 8)};
  out.append(reinterpret_cast<const char*>(row.data()) + row.size() - maskSize, maskSize);
  return out;
}

}  // namespace relinking

// `front` with its link `linkName` pointed at the table `foreignName` of `database` (stored as
// given, so a relative path stays relative), and with the connection text `connect` when one is
// given; empty when the row is not found or the new row does not fit its page.
inline std::string relinkedFrontEnd(std::string front, std::string_view linkName,
                                    std::string_view database, std::string_view foreignName,
                                    std::optional<std::string_view> connect = std::nullopt) {
  using namespace brimvale::mdb;
  using namespace relinking;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(front.data()), front.size());
  auto opened = Database::open(std::make_unique<brimvale::MemoryDatabaseFile>(bytes));
  if (!opened || (*opened)->format().jet3) return {};
  Database& db = **opened;
  PageStream stream(db.pages(), 1);
  const auto catalog = readTableDefinition(stream, 2, db.codePage());
  if (!catalog) return {};
  const Column* name = nullptr;
  std::vector<std::optional<std::string>> newValues;
  std::vector<std::uint16_t> filled;  // the columns given a value, by their bit in the null mask
  for (const Column& column : catalog->columns) {
    if (column.name == "Name") name = &column;
    std::optional<std::string> value;
    // Long Text, inline: its length with the inline flag, eight bytes, the text.
    const auto longText = [](std::string_view ascii) {
      const std::string text = utf16(ascii);
      std::string inlined = std::string(12, '\0') + text;
      const std::uint32_t word = static_cast<std::uint32_t>(text.size()) | 0x80000000u;
      for (int i = 0; i < 4; ++i) inlined[i] = static_cast<char>(word >> (8 * i));
      return inlined;
    };
    if (column.name == "Database") value = longText(database);
    if (column.name == "Connect" && connect) value = longText(*connect);
    if (column.name == "ForeignName") value = utf16(foreignName);
    if (value && !column.fixed) {
      if (newValues.size() <= column.varIndex) newValues.resize(column.varIndex + 1);
      newValues[column.varIndex] = value;
      filled.push_back(column.number);
    }
  }
  if (name == nullptr) return {};
  FieldText texts(db.pages(), db.codePage());
  const Format& format = db.format();
  const std::size_t pageSize = format.pageSize;
  for (std::uint32_t page = 1; page < db.pages().count(); ++page) {
    const Bytes content = bytes.subspan(page * pageSize, pageSize);
    const DataPage data(content, format);
    if (!data.isDataPage() || data.owner() != 2) continue;
    const std::uint16_t rows = data.rowCount().value_or(0);
    for (std::uint16_t r = 0; r < rows; ++r) {
      const auto slot = data.row(r);
      if (!slot || slot->deleted || slot->pointer) continue;
      Row row;
      std::string text;
      if (!row.crack(slot->bytes, *catalog, format) || !texts.text(*name, row, text) ||
          text != linkName) {
        continue;
      }
      std::string rebuilt = rebuiltRow(slot->bytes, newValues);
      // A value where the row held none: its bit in the null mask says it is there.
      const std::size_t maskAt = rebuilt.size() - (le16(slot->bytes, 0) + 7u) / 8;
      for (const std::uint16_t number : filled)
        rebuilt[maskAt + number / 8] =
            static_cast<char>(rebuilt[maskAt + number / 8] | (1 << (number % 8)));
      // The new row goes below the lowest one, its entry after the last; the old one is
      // marked deleted.
      const std::size_t table = format.dataRowCount + 2;
      std::size_t lowest = pageSize;
      for (std::size_t i = 0; i < rows; ++i)
        lowest = std::min<std::size_t>(lowest, le16(content, table + 2 * i) & 0x1FFF);
      const std::size_t tableEnd = table + 2 * (std::size_t{rows} + 1);
      if (lowest < tableEnd + rebuilt.size()) return {};
      const std::size_t start = lowest - rebuilt.size();
      const std::size_t base = page * pageSize;
      front.replace(base + start, rebuilt.size(), rebuilt);
      put16(front, base + table + 2 * r, le16(content, table + 2 * r) | 0xC000);
      put16(front, base + table + 2 * std::size_t{rows}, start);
      put16(front, base + format.dataRowCount, rows + 1u);
      put16(front, base + 2, start - tableEnd);
      return front;
    }
  }
  return {};
}

}  // namespace testing_support
