/*
 * Opens a database and answers questions about the objects in its catalog. Both forms of
 * Database::open end in the one that reads the header, settles the code page and builds the
 * object. Every catalog query then runs through walkCatalog, which turns rows into entries and
 * hands them to a callback. Only findObject asks that walk for properties, and tableDefinition
 * needs them to give calculated columns their result types, so an entry from catalog or
 * forEachObject yields a definition without those. The free functions split a link's connection
 * text and compare object names.
 */
#include "brimvale/mdb/database.h"

#include <algorithm>
#include <optional>

#include "brimvale/mdb/column_properties.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/long_value.h"
#include "brimvale/mdb/table_cursor.h"
#include "brimvale/mdb/table_definition.h"

namespace brimvale::mdb {
namespace {

constexpr std::uint32_t catalogPage = 2;

// The catalog's columns that this reader uses; each may be missing.
struct CatalogColumns {
  const Column* id = nullptr;
  const Column* name = nullptr;
  const Column* type = nullptr;
  const Column* flags = nullptr;
  const Column* database = nullptr;
  const Column* foreignName = nullptr;
  const Column* connect = nullptr;
  const Column* properties = nullptr;
};

// The pointers lead into table.columns, so the definition must outlive the result and stay
// unchanged. Column names are matched exactly, case included.
CatalogColumns catalogColumns(const TableDefinition& table) {
  CatalogColumns columns;
  for (const Column& column : table.columns) {
    if (column.name == "Id") columns.id = &column;
    if (column.name == "Name") columns.name = &column;
    if (column.name == "Type") columns.type = &column;
    if (column.name == "Flags") columns.flags = &column;
    if (column.name == "Database") columns.database = &column;
    if (column.name == "ForeignName") columns.foreignName = &column;
    if (column.name == "Connect") columns.connect = &column;
    if (column.name == "LvProp") columns.properties = &column;
  }
  return columns;
}

// The value of a whole-number column, or 0 for NULL or another type.
std::expected<std::int64_t, std::string> integerOf(const Column* column, const Row& row) {
  // A missing column reads as 0, so a catalog without Flags still works; walkCatalog checks for Id
  // and Type itself before it relies on them.
  if (column == nullptr) return 0;
  const FieldBytes field = row.field(*column);
  if (field.state == FieldBytes::State::outsideRow) return std::unexpected(std::string(outsideRow));
  if (field.state == FieldBytes::State::null) return 0;
  const auto value = fixedVariant(*column, field.bytes);
  if (!value) return std::unexpected(value.error());
  if (!*value) return 0;
  const std::uint64_t bits = (*value)->bits;
  // Each case narrows the 64-bit word to the width of its type, which restores the sign: an i2
  // stored as FF FF comes back as -1, while a ui1 of FF is 255.
  switch ((*value)->vt) {
    case vt::ui1:
      return static_cast<std::uint8_t>(bits);
    case vt::i2:
      return static_cast<std::int16_t>(bits);
    case vt::i4:
      return static_cast<std::int32_t>(bits);
    case vt::i8:
      return static_cast<std::int64_t>(bits);
    default:
      return 0;
  }
}

// Simple case folding for the letters that have a capital: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic.
char32_t folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // 0xD7 is the multiplication sign, which lies among the capitals but has no small form.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  // This must come before the pair rule below: the small form of 0x178 lies back in Latin-1, and
  // the pair rule would turn it into 0x179, another letter.
  if (c == 0x178) return 0xFF;
  // Capitals and small letters alternate here, so folding adds one to a capital. The excluded code
  // points have no partner next to them and stay as they are.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Capitals are even in most of the block but odd in these two stretches: 0x100 folds to 0x101,
    // while 0x139 folds to 0x13A and 0x148 is already small.
    const bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddLower) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  // 0x3A2 is unassigned; adding 32 would make it equal to final sigma, 0x3C2.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;  // Greek capitals with tonos
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// The next code point of valid UTF-8 (names are made by this reader, so they are valid).
char32_t decodeOne(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The lead byte gives the length, so `at` must be below text.size() and on the first byte of a
  // character. For C3 A9 the length is 2, the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text is shortened, so no byte past the end is read and
  // `at` stops at text.size() at most.
  if (at + length > text.size()) length = text.size() - at;
  char32_t c = length == 1   ? lead
               : length == 2 ? lead & 0x1F
               : length == 3 ? lead & 0x0F
                             : lead & 0x07;
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  at += length;
  return c;
}

}  // namespace

namespace {

// Strips spaces only, not tabs, and returns a view into the same text. Once a first non-space is
// found, the search for the last one cannot fail.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool sameAscii(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Calls visit(key, value) for each "KEY=value" part after the first (the kind).
template <typename Visit>
void forEachConnectionPart(std::string_view connect, Visit visit) {
  std::size_t at = connect.find(';');
  while (at != std::string_view::npos) {
    // In "MS Access;PWD=x;DATABASE=C:\b.mdb", `at` starts at 9 and `end` is 15, so the part is the
    // 5 characters "PWD=x". The next turn starts from 15, and the last part runs to the end of the
    // text.
    const std::size_t end = connect.find(';', at + 1);
    const std::string_view part = connect.substr(
        at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    // The split is at the first equals sign, so a value may contain more of them. A part without
    // one, such as the empty part in ";;", is not visited.
    const std::size_t equals = part.find('=');
    if (equals != std::string_view::npos)
      visit(trimmed(part.substr(0, equals)), part.substr(equals + 1));
    at = end;
  }
}

bool isPasswordKey(std::string_view key) {
  return sameAscii(key, "PWD") || sameAscii(key, "PASSWORD");
}

}  // namespace

// The result is a view into `connect`, which must outlive it. Without a semicolon, find returns
// npos and the whole text is the kind.
std::string_view linkedSourceKind(std::string_view connect) {
  const std::string_view kind = trimmed(connect.substr(0, connect.find(';')));
  // Access writes "MS Access" before the password of a back end that has one.
  return sameAscii(kind, "MS Access") ? std::string_view() : kind;
}

std::optional<std::string> connectionValue(std::string_view connect, std::string_view key) {
  std::optional<std::string> found;
  forEachConnectionPart(connect, [&](std::string_view k, std::string_view value) {
    // The first part with the key wins. Its value is kept with its spaces, and "PWD=" gives an
    // empty string, not nullopt.
    if (!found && sameAscii(k, key)) found = std::string(value);
  });
  return found;
}

std::string shownConnection(std::string_view connect) {
  std::string shown(connect.substr(0, connect.find(';')));
  forEachConnectionPart(connect, [&](std::string_view key, std::string_view value) {
    shown += ';';
    shown += key;
    shown += '=';
    // A password's key stays visible with nothing after it: ";PWD=x" is shown as ";PWD=".
    if (!isPasswordKey(key)) shown += value;
  });
  return shown;
}

bool sameObjectName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (folded(decodeOne(a, i)) != folded(decodeOne(b, j))) return false;
  }
  // Both names must be used up, or "Order" would match "Orders".
  return i == a.size() && j == b.size();
}

Database::Database(std::unique_ptr<DatabaseFile> file, const DatabaseHeader& header,
                   CodePageText codePage)
    : file_(std::move(file)), pages_(*file_, header), codePage_(std::move(codePage)) {}

Result<std::unique_ptr<Database>> Database::open(std::unique_ptr<DatabaseFile> file,
                                                 const std::optional<std::string>& password,
                                                 std::optional<unsigned> textCodePage) {
  const auto header = readDatabaseHeader(*file, password);
  if (!header) return std::unexpected(header.error());
  // Text from Access 2000 on is Unicode: only Access 97 text is in a code page.
  const bool given = textCodePage && header->format.jet3;
  CodePageText codePage(given ? *textCodePage : header->codePage);
  if (header->format.jet3 && !codePage.known()) {
    return fail(given ? "The code page given for the database's text, " +
                            std::to_string(*textCodePage) + ", is none that this program can read."
                      : "The database's text is in code page " + std::to_string(header->codePage) +
                            ", which this program cannot read.",
                Failure::unsupported);
  }
  // The constructor is private, so std::make_unique could not call it. The file is handed over
  // only now, after the header has been read from it.
  return std::unique_ptr<Database>(new Database(std::move(file), *header, std::move(codePage)));
}

Result<std::unique_ptr<Database>> Database::open(const std::string& path,
                                                 const DatabaseFileOpener& openFile,
                                                 const std::optional<std::string>& password,
                                                 std::optional<unsigned> textCodePage) {
  auto file = openFile(path);
  // Whatever the opener's reason, its text is passed on with the kind fileAccess, which sets it
  // apart from failures in the contents.
  if (!file) return fail(file.error(), Failure::fileAccess);
  return open(std::move(*file), password, textCodePage);
}

std::expected<void, std::string> Database::walkCatalog(
    std::optional<std::string_view> propertiesOf,
    const std::function<void(CatalogEntry&&)>& visit) {
  PageStream stream(pages_, 1);
  const auto table = readTableDefinition(stream, catalogPage, codePage_);
  if (!table) return std::unexpected(table.error());
  const CatalogColumns columns = catalogColumns(*table);
  // Without this check integerOf would give type 0 for every row, and the catalog would look empty
  // instead of unreadable.
  if (columns.name == nullptr || columns.type == nullptr || columns.id == nullptr) {
    return std::unexpected("the catalog has no columns Id, Name and Type");
  }
  FieldText texts(pages_, codePage_);
  TableCursor cursor(pages_, *table);
  for (;;) {
    const auto more = cursor.next();
    // A failure ends the walk after earlier rows have already reached `visit`, so callers must not
    // take what they gathered for the whole catalog.
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const Row& row = cursor.row();
    CatalogEntry entry;
    const auto type = integerOf(columns.type, row);
    const auto id = integerOf(columns.id, row);
    const auto flags = integerOf(columns.flags, row);
    if (!type || !id || !flags) {
      return std::unexpected(!type ? type.error() : !id ? id.error() : flags.error());
    }
    // Forms, reports, macros and modules have types with the top bit set; the high bits of
    // the id are flags, and a table's definition page is its low 24 bits.
    entry.type = static_cast<int>(*type);
    // An id of 0x80000005 arrives as a negative number; the cast brings back its 32 bits and the
    // mask leaves page 5.
    entry.definitionPage = static_cast<std::uint32_t>(*id) & 0x00FFFFFF;
    entry.flags = static_cast<std::uint32_t>(*flags);
    // Other kinds are skipped before their texts are read, which saves the work and keeps a
    // damaged name there from stopping the walk.
    if (entry.type != object_type::table && entry.type != object_type::odbcLink &&
        entry.type != object_type::query && entry.type != object_type::link) {
      continue;
    }
    for (const auto& [column, text] :
         {std::pair{columns.name, &entry.name}, std::pair{columns.database, &entry.database},
          std::pair{columns.foreignName, &entry.foreignName},
          std::pair{columns.connect, &entry.connect}}) {
      if (column == nullptr) continue;
      if (auto read = texts.text(*column, row, *text); !read) {
        return std::unexpected(read.error().message);
      }
    }
    // The name must have been read by now, as the loop above does. The bytes are copied as stored;
    // tableDefinition resolves them through LongValues.
    if (propertiesOf && columns.properties != nullptr &&
        sameObjectName(entry.name, *propertiesOf)) {
      const FieldBytes field = row.field(*columns.properties);
      entry.properties.assign(field.bytes.begin(), field.bytes.end());
    }
    visit(std::move(entry));
  }
  return {};
}

std::expected<void, std::string> Database::forEachObject(
    const std::function<void(const CatalogEntry&)>& visit) {
  return walkCatalog(std::nullopt, [&](CatalogEntry&& entry) { visit(entry); });
}

std::expected<std::optional<CatalogEntry>, std::string> Database::findObject(
    std::string_view name) {
  std::optional<CatalogEntry> found;
  // The walk hands over every object, so the name is compared again here. It also runs to the end
  // after a match, because a table may still follow a query of that name.
  auto walked = walkCatalog(name, [&](CatalogEntry&& entry) {
    if (!sameObjectName(entry.name, name)) return;
    // The first match stays unless a later one is a table: a query, then a link, then a table
    // gives the table.
    if (!found || entry.type == object_type::table) found = std::move(entry);
  });
  if (!walked) return std::unexpected(walked.error());
  return found;
}

std::expected<std::vector<CatalogEntry>, std::string> Database::catalog() {
  std::vector<CatalogEntry> entries;
  auto walked = forEachObject([&](const CatalogEntry& entry) { entries.push_back(entry); });
  if (!walked) return std::unexpected(walked.error());
  return entries;
}

std::expected<TableDefinition, std::string> Database::tableDefinition(const CatalogEntry& entry) {
  PageStream stream(pages_, 1);
  auto table = readTableDefinition(stream, entry.definitionPage, codePage_);
  if (!table) return table;
  // Result types matter only to calculated columns, so other tables are spared the reading of
  // their properties.
  const bool calculated = std::any_of(table->columns.begin(), table->columns.end(),
                                      [](const Column& column) { return column.calculated; });
  if (calculated && !entry.properties.empty()) {
    // Properties that cannot be read leave the result types unknown: only reading a
    // calculated column fails then.
    LongValues values(pages_);
    if (const auto properties = values.read(entry.properties)) {
      (void)readResultTypes(*properties, format().jet3, codePage_, *table);
    }
  }
  return table;
}

}  // namespace brimvale::mdb
