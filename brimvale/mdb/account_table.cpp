// The Accounts table read by our own reader: opening the file, finding the table in the
// catalog (following a link to another Access file), and the table behind the conversion's
// interface, whose record count is checked against the table's own.
#include <optional>

#include "brimvale/core/field_index.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/mdb_reader.h"
#include "brimvale/mdb/table_cursor.h"
#include "brimvale/mdb/table_definition.h"

namespace brimvale {
namespace {

using namespace mdb;

constexpr std::string_view openFailed = "failed to open database file.\n\n";
// Catalog flags of the objects that Access keeps for itself.
constexpr std::uint32_t systemObjectFlags = 0x80000002;
// A link that leads to another link is followed this many times at most.
constexpr int mostLinks = 8;

std::string damaged(const std::string& what) {
  return what + ": the database is damaged; repair it with Access's Compact and Repair";
}

std::unexpected<Error> openFailure(const std::string& reason) {
  return std::unexpected(Error{std::string(openFailed) + reason});
}

class MdbAccountTable final : public AccountTable {
 public:
  MdbAccountTable(std::unique_ptr<Database> database, TableDefinition table)
      : database_(std::move(database)),
        table_(std::move(table)),
        cursor_(database_->pages(), table_),
        texts_(database_->pages(), database_->codePage()) {
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
      index_.insert_or_assign(table_.columns[i].name, i);  // a later duplicate wins
    }
  }

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto found = index_.find(name);
    if (found == index_.end()) return std::nullopt;
    return found->second;
  }

  void fieldText(std::size_t position, std::string& text) override {
    if (!onRecord_) {
      text.clear();
      return;
    }
    const Column& column = table_.columns[position];
    // Text, the most common kind of field, the short way.
    if (column.type == column_type::text) {
      const FieldBytes field = cursor_.row().field(column);
      if (field.state == FieldBytes::State::value) return texts_.storedText(field.bytes, text);
      if (field.state == FieldBytes::State::null) return text.clear();
    }
    if (auto read = texts_.text(column, cursor_.row(), text); !read && !damage_) {
      // The record goes out without this value; the next step reports it, so the run fails.
      damage_ = Error{damaged("the value of " + column.name + " in record " +
                              std::to_string(cursor_.delivered()) + " cannot be read (" +
                              read.error() + ")")};
    }
  }

  Result<bool> isEOF() override {
    if (!started_) {
      started_ = true;
      if (auto first = advance(); !first) return std::unexpected(first.error());
    }
    if (onRecord_) return false;
    // The walk has ended: it must have met exactly the records that the table counts.
    const std::size_t read = cursor_.delivered();
    const std::size_t expected = table_.rowCount;
    if (read < expected) {
      return fail(damaged("only " + std::to_string(read) + " of " + std::to_string(expected) +
                          " records could be read"));
    }
    if (read > expected) {
      return fail(damaged(std::to_string(read) + " records were found where the table holds " +
                          std::to_string(expected)));
    }
    // An empty table owns no data page. One that names it means another table's definition
    // stands in the place of its own, and its records are somewhere else.
    if (read == 0) {
      const auto owned = cursor_.firstOwnedPage();
      if (!owned) return fail(damaged(owned.error()));
      if (*owned) {
        return fail(damaged("the table's definition lists no records, but page " +
                            std::to_string(**owned) + " holds some of them"));
      }
    }
    return true;
  }

  Result<void> moveNext() override {
    if (damage_) return std::unexpected(*damage_);
    return advance();
  }

 private:
  Result<void> advance() {
    const auto more = cursor_.next();
    if (!more) return fail(damaged(more.error()));
    onRecord_ = *more;
    return {};
  }

  std::unique_ptr<Database> database_;
  TableDefinition table_;
  FieldIndex<std::size_t> index_;
  TableCursor cursor_;
  FieldText texts_;
  bool started_ = false;
  bool onRecord_ = false;
  std::optional<Error> damage_;
};

std::unexpected<Error> tableFailure(std::string_view name, const std::string& reason) {
  return std::unexpected(wrapError("failed to open " + std::string(name) + " table", reason));
}

// The file name at the end of a path written with either kind of separator.
std::string_view fileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Result<std::unique_ptr<Database>> openDatabase(const std::string& path, const MdbHost& host) {
  auto database = Database::open(path, host.openFile);
  if (!database) return openFailure(database.error());
  return std::move(*database);
}

Result<std::unique_ptr<AccountTable>> openTable(std::unique_ptr<Database> database,
                                                const std::string& databasePath,
                                                std::string_view name, const MdbHost* host,
                                                int links);

// The back end of a linked table: the file as the link names it, or, where that cannot be
// opened, the file of that name beside the front end.
Result<std::unique_ptr<AccountTable>> followLink(const CatalogEntry& link,
                                                 const std::string& databasePath,
                                                 std::string_view name, const MdbHost* host,
                                                 int links) {
  std::string target = link.database;
  if (target.empty()) {
    const std::size_t at = link.connect.find("DATABASE=");
    if (at != std::string::npos) target = link.connect.substr(at + 9);
  }
  const std::string foreign = link.foreignName.empty() ? link.name : link.foreignName;
  const std::string described = std::string(name) + " is linked to the table " + foreign + " of " +
                                (target.empty() ? "another file" : target);
  if (host == nullptr || target.empty()) {
    return tableFailure(name, described + ", which cannot be opened");
  }
  if (links >= mostLinks) return tableFailure(name, described + ", one link too many");

  auto database = Database::open(target, host->openFile);
  std::string opened = target;
  if (!database) {
    const std::string beside =
        joinPath(directoryOf(databasePath, host->pathStyle), fileNameOf(target), host->pathStyle);
    auto besideDatabase = Database::open(beside, host->openFile);
    if (!besideDatabase) {
      return tableFailure(name, described + ", which cannot be opened (" + database.error() +
                                    "), nor can " + beside + " (" + besideDatabase.error() + ")");
    }
    database = std::move(besideDatabase);
    opened = beside;
  }
  auto table = openTable(std::move(*database), opened, foreign, host, links + 1);
  if (!table) {
    return tableFailure(name, described + ", read from " + opened + ": " + table.error().message);
  }
  return table;
}

Result<std::unique_ptr<AccountTable>> openTable(std::unique_ptr<Database> database,
                                                const std::string& databasePath,
                                                std::string_view name, const MdbHost* host,
                                                int links) {
  const auto catalog = database->catalog();
  if (!catalog) {
    return openFailure("The database is damaged: its list of tables cannot be read (" +
                       catalog.error() + "). Repair it with Access's Compact and Repair.");
  }
  const CatalogEntry* found = nullptr;
  for (const CatalogEntry& entry : *catalog) {
    if (!sameObjectName(entry.name, name)) continue;
    if (found == nullptr || entry.type == object_type::table) found = &entry;
  }
  if (found == nullptr)
    return tableFailure(name, "the database has no table named " + std::string(name));
  switch (found->type) {
    case object_type::query:
      return tableFailure(name, found->name + " is a saved query, not a table");
    case object_type::odbcLink:
      return tableFailure(name, found->name + " is a link to an ODBC data source" +
                                    (found->connect.empty() ? "" : " (" + found->connect + ")") +
                                    ", not a table of an Access file");
    case object_type::link:
      if (const std::string_view kind = linkedSourceKind(found->connect); !kind.empty()) {
        return tableFailure(name, found->name + " is a link to " + std::string(kind) + " data" +
                                      (found->database.empty() ? "" : " in " + found->database) +
                                      ", not a table of an Access file");
      }
      return followLink(*found, databasePath, name, host, links);
    default:
      break;
  }
  PageStream stream(database->pages(), 1);
  auto table = readTableDefinition(stream, found->definitionPage, database->codePage());
  if (!table) return tableFailure(name, damaged(table.error()));
  // A table of the user's own has a user table's definition; a system table's in its place
  // means the catalog and the pages no longer agree.
  if ((found->flags & systemObjectFlags) == 0 && table->type != TableDefinition::userTable) {
    return tableFailure(name,
                        damaged("the definition on page " + std::to_string(found->definitionPage) +
                                " is not that of a table of the user's"));
  }
  return std::make_unique<MdbAccountTable>(std::move(database), std::move(*table));
}

}  // namespace

Result<std::unique_ptr<AccountTable>> openMdbTable(const std::string& databasePath,
                                                   std::string_view tableName,
                                                   const MdbHost& host) {
  auto database = openDatabase(databasePath, host);
  if (!database) return std::unexpected(database.error());
  return openTable(std::move(*database), databasePath, tableName, &host, 0);
}

Result<std::unique_ptr<AccountTable>> openMdbAccounts(const std::string& databasePath,
                                                      const MdbHost& host) {
  return openMdbTable(databasePath, "Accounts", host);
}

Result<std::unique_ptr<AccountTable>> openMdbTable(std::unique_ptr<DatabaseFile> file,
                                                   std::string_view tableName) {
  auto database = Database::open(std::move(file));
  if (!database) return openFailure(database.error());
  return openTable(std::move(*database), std::string(), tableName, nullptr, 0);
}

Result<std::vector<std::string>> mdbTableNames(const std::string& databasePath,
                                               const MdbHost& host) {
  auto database = openDatabase(databasePath, host);
  if (!database) return std::unexpected(database.error());
  const auto catalog = (*database)->catalog();
  if (!catalog) return fail(catalog.error());
  std::vector<std::string> names;
  for (const CatalogEntry& entry : *catalog) {
    if (entry.type == object_type::table) names.push_back(entry.name);
  }
  return names;
}

}  // namespace brimvale
