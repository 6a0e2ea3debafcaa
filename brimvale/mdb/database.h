// An open database file: its header, its pages and its text encoding, and the catalog of the
// objects it holds (MSysObjects, whose definition is always on page 2).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/pages.h"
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
};

class Database {
 public:
  // Reads the header; fails with a plain reason (the system's text for a file that cannot be
  // opened, or what kind of file this is not).
  static std::expected<std::unique_ptr<Database>, std::string> open(
      const std::string& path, const DatabaseFileOpener& openFile);
  // For tests and fuzzing: a file that is already open.
  static std::expected<std::unique_ptr<Database>, std::string> open(
      std::unique_ptr<DatabaseFile> file);

  Pages& pages() { return pages_; }
  const Format& format() const { return pages_.format(); }
  const CodePageText& codePage() const { return codePage_; }

  // The catalog's tables, links and queries. Fails with a plain reason.
  std::expected<std::vector<CatalogEntry>, std::string> catalog();

 private:
  Database(std::unique_ptr<DatabaseFile> file, const DatabaseHeader& header);

  std::unique_ptr<DatabaseFile> file_;
  Pages pages_;
  CodePageText codePage_;
};

// The kind of source a link's connection text names, the text before its first semicolon
// ("Excel 12.0 Xml", "Text", "ODBC"); empty for a link to a table of another Access file.
std::string_view linkedSourceKind(std::string_view connect);

// Whether two object names are the same name to Access, which compares them without regard
// to case.
bool sameObjectName(std::string_view a, std::string_view b);

}  // namespace brimvale::mdb
