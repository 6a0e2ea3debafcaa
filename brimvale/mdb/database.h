// An open database file: its header, its pages and its text encoding, and the catalog of the
// objects it holds (MSysObjects, whose definition is always on page 2).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/core/error.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/pages.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/mdb/text.h"

namespace brimvale::mdb {

// Kinds of objects in the catalog, as its Type column gives them.
namespace object_type {
inline constexpr int table = 1;
inline constexpr int odbcLink = 4;
inline constexpr int query = 5;
inline constexpr int link = 6;
}  // namespace object_type

struct CatalogEntry {
  std::string name;
  int type = 0;
  std::uint32_t definitionPage = 0;  // a table's first TDEF page
  std::uint32_t flags = 0;
  std::string database;     // a link: the file it points to
  std::string foreignName;  // a link: the table's name there
  std::string connect;      // a link: the connection text, which names the kind of source
  // The stored LvProp field (a long value's header, or the value itself), where it was asked
  // for: the object's properties.
  std::vector<std::uint8_t> properties;
};

class Database {
 public:
  // Reads the header, with the password (UTF-8) for a database that has one. An Access 97
  // database's text is read in the code page that its header names, or in `textCodePage`
  // where that is given (a Unicode database's text ignores it). Fails with the system's text
  // for a file that cannot be opened (kind fileAccess), with what kind of file this is not,
  // with a password needed or wrong, or with a code page that this reader cannot read.
  static Result<std::unique_ptr<Database>> open(const std::string& path,
                                                const DatabaseFileOpener& openFile,
                                                const std::optional<std::string>& password = {},
                                                std::optional<unsigned> textCodePage = {});
  // For tests and fuzzing: a file that is already open.
  static Result<std::unique_ptr<Database>> open(std::unique_ptr<DatabaseFile> file,
                                                const std::optional<std::string>& password = {},
                                                std::optional<unsigned> textCodePage = {});

  Pages& pages() { return pages_; }
  const Format& format() const { return pages_.format(); }
  const CodePageText& codePage() const { return codePage_; }

  // Each table, link and query of the catalog in table order; the whole catalog is walked
  // before this returns, and fails with a plain reason where its pages are damaged. Holds no
  // more than one object at a time.
  std::expected<void, std::string> forEachObject(
      const std::function<void(const CatalogEntry&)>& visit);

  // The object that Access opens by this name (found without regard to case): a table before
  // a link or a query of the same name, with its properties; nullopt where there is none.
  std::expected<std::optional<CatalogEntry>, std::string> findObject(std::string_view name);

  // Every table, link and query (for tests and tools).
  std::expected<std::vector<CatalogEntry>, std::string> catalog();

  // The definition of a table of the catalog, with its calculated columns' result types from
  // its properties where findObject gave them. Fails with a plain reason when the definition
  // cannot be trusted.
  std::expected<TableDefinition, std::string> tableDefinition(const CatalogEntry& table);

 private:
  Database(std::unique_ptr<DatabaseFile> file, const DatabaseHeader& header, CodePageText codePage);

  // The walk behind forEachObject and findObject: the properties of the objects named
  // `propertiesOf` are read too.
  std::expected<void, std::string> walkCatalog(std::optional<std::string_view> propertiesOf,
                                               const std::function<void(CatalogEntry&&)>& visit);

  std::unique_ptr<DatabaseFile> file_;
  Pages pages_;
  CodePageText codePage_;
};

// The kind of source a link's connection text names, the text before its first semicolon
// ("Excel 12.0 Xml", "Text", "ODBC"); empty for a link to a table of another Access file
// (nothing there, or "MS Access").
std::string_view linkedSourceKind(std::string_view connect);

// The value of `key` in a link's connection text ("MS Access;PWD=x;DATABASE=C:\b.mdb"): the
// parts between semicolons, keys compared without regard to case; nullopt when it has none.
std::optional<std::string> connectionValue(std::string_view connect, std::string_view key);

// The connection text as a message may show it: every part as stored except the value of a
// password (PWD=, PASSWORD=), which is left out.
std::string shownConnection(std::string_view connect);

// Whether two object names are the same name to Access, which compares them without regard
// to case.
bool sameObjectName(std::string_view a, std::string_view b);

}  // namespace brimvale::mdb
