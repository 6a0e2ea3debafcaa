// Real databases changed in one known way, for the tests: the header's own fields, an encoded
// copy, and a catalog entry's type. Every change is made with the file format's own rules.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/data_page.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/rc4.h"
#include "brimvale/mdb/row.h"
#include "brimvale/mdb/table_definition.h"

namespace testing_support {

inline std::span<std::uint8_t> writable(std::string& bytes) {
  return std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

inline bool isJet3(const std::string& database) {
  return database[0x14] == 0;
}

inline std::size_t pageSizeOf(const std::string& database) {
  return isJet3(database) ? 2048 : 4096;
}

// The header's obscured part (from 0x18 on) with its fixed RC4 key; applying it twice undoes it.
inline void toggleHeader(std::string& database) {
  constexpr std::array<std::uint8_t, 4> key = {0xC7, 0xDA, 0x39, 0x6B};
  brimvale::mdb::rc4Apply(key, writable(database).subspan(0x18, isJet3(database) ? 126 : 128));
}

// Sets a header field (in the header's plain form).
inline void setHeaderBytes(std::string& database, std::size_t at, std::string_view bytes) {
  toggleHeader(database);
  database.replace(at, bytes.size(), bytes);
  toggleHeader(database);
}

inline std::string le32Bytes(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// An encoded database, as Jet writes one: the key in the header, and every page but the first
// RC4-encoded with the key XOR its number.
inline std::string encoded(std::string database, std::uint32_t key) {
  setHeaderBytes(database, 0x3E, le32Bytes(key));
  const std::size_t pageSize = pageSizeOf(database);
  for (std::size_t page = 1; (page + 1) * pageSize <= database.size(); ++page) {
    const std::string pageKey = le32Bytes(key ^ static_cast<std::uint32_t>(page));
    brimvale::mdb::rc4Apply(std::span(reinterpret_cast<const std::uint8_t*>(pageKey.data()), 4),
                            writable(database).subspan(page * pageSize, pageSize));
  }
  return database;
}

// A Jet 4 database password, masked as Jet masks it with the creation date.
inline std::string withJet4Password(std::string database, std::u16string_view password) {
  toggleHeader(database);
  double created = 0;
  std::memcpy(&created, database.data() + 0x72, 8);
  const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
  const std::string mask = le32Bytes(word);
  for (std::size_t i = 0; i < 40; ++i) {
    const std::size_t unit = i / 2;
    const char16_t c = unit < password.size() ? password[unit] : 0;
    const auto byte = static_cast<char>(i % 2 == 0 ? c & 0xFF : c >> 8);
    database[0x42 + i] = static_cast<char>(byte ^ mask[i % 4]);
  }
  toggleHeader(database);
  return database;
}

// A Jet 3 database password: up to 20 bytes in the file's code page, behind the header's own
// obscuring only.
inline std::string withJet3Password(std::string database, std::string_view password) {
  toggleHeader(database);
  for (std::size_t i = 0; i < 20; ++i) {
    database[0x42 + i] = i < password.size() ? password[i] : '\0';
  }
  toggleHeader(database);
  return database;
}

// The file offset of a fixed-length column's bytes in the catalog row of `name`, or 0.
inline std::size_t catalogFieldOffset(const std::string& database, std::string_view name,
                                      std::string_view column) {
  using namespace brimvale::mdb;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(database.data()), database.size());
  auto opened = Database::open(std::make_unique<brimvale::MemoryDatabaseFile>(bytes));
  if (!opened) return 0;
  Database& db = **opened;
  PageStream stream(db.pages(), 1);
  const auto table = readTableDefinition(stream, 2, db.codePage());
  if (!table) return 0;
  const Column* nameColumn = nullptr;
  const Column* wanted = nullptr;
  for (const Column& c : table->columns) {
    if (c.name == "Name") nameColumn = &c;
    if (c.name == column) wanted = &c;
  }
  if (nameColumn == nullptr || wanted == nullptr || !wanted->fixed) return 0;
  FieldText texts(db.pages(), db.codePage());
  const std::size_t pageSize = db.format().pageSize;
  for (std::uint32_t page = 1; page < db.pages().count(); ++page) {
    const Bytes data = bytes.subspan(page * pageSize, pageSize);
    const DataPage dataPage(data, db.format());
    if (!dataPage.isDataPage() || dataPage.owner() != 2) continue;
    const auto rows = dataPage.rowCount();
    for (std::uint16_t r = 0; rows && r < *rows; ++r) {
      const auto slot = dataPage.row(r);
      if (!slot || slot->deleted || slot->pointer) continue;
      Row row;
      if (!row.crack(slot->bytes, *table, db.format())) continue;
      std::string text;
      if (!texts.text(*nameColumn, row, text) || text != name) continue;
      const FieldBytes field = row.field(*wanted);
      if (field.state != FieldBytes::State::value) return 0;
      return static_cast<std::size_t>(field.bytes.data() - bytes.data());
    }
  }
  return 0;
}

// The file offset of the type byte of `column` in the definition of `table` (whose columns
// must lie on its first page), or 0.
inline std::size_t columnTypeOffset(const std::string& database, std::string_view table,
                                    std::string_view column) {
  using namespace brimvale::mdb;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(database.data()), database.size());
  auto opened = Database::open(std::make_unique<brimvale::MemoryDatabaseFile>(bytes));
  if (!opened) return 0;
  const auto found = (*opened)->findObject(table);
  if (!found || !*found) return 0;
  const Format& format = (*opened)->format();
  const std::size_t page = (*found)->definitionPage * format.pageSize;
  const Bytes definition = bytes.subspan(page, format.pageSize);
  const std::size_t columns = le16(definition, format.tableColumns);
  const std::size_t entries = format.tableRealIndexStart +
                              le32(definition, format.tableRealIndexes) * format.realIndexEntry;
  std::size_t nameAt = entries + columns * format.columnEntry;
  for (std::size_t i = 0; i < columns && nameAt + 2 <= definition.size(); ++i) {
    const std::size_t length =
        format.columnNameLength == 1 ? definition[nameAt] : le16(definition, nameAt);
    nameAt += format.columnNameLength;
    std::string name;
    if (format.jet3) {
      (*opened)->codePage().toUtf8(definition.subspan(nameAt, length), name);
    } else {
      unicodeTextToUtf8(definition.subspan(nameAt, length), name);
    }
    if (name == column) return page + entries + i * format.columnEntry;
    nameAt += length;
  }
  return 0;
}

}  // namespace testing_support
