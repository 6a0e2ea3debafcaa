// The Accounts table read by our own reader: opening the file, finding the table in the
// catalog (following a link to another Access file), and the table behind the conversion's
// interface.
#include <optional>

#include "brimvale/core/field_index.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/link_target.h"
#include "brimvale/mdb/mdb_reader.h"
#include "brimvale/mdb/table_cursor.h"
#include "brimvale/mdb/table_definition.h"

namespace brimvale {
namespace {

using namespace mdb;

// Catalog flags of the objects that Access keeps for itself.
constexpr std::uint32_t systemObjectFlags = 0x80000002;
// A link that leads to another link is followed this many times at most.
constexpr int mostLinks = 8;

Error damaged(const std::string& what) {
  return Error{what + ": the database is damaged; repair it with Access's Compact and Repair",
               Failure::damaged};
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

  std::vector<std::string> fieldNames() const override {
    std::vector<std::string> names;
    names.reserve(table_.columns.size());
    for (const Column& column : table_.columns) names.push_back(column.name);
    return names;
  }

  void fieldText(std::size_t position, std::string& text) override {
    text.clear();
    appendFieldText(position, text);
  }

  void appendFieldText(std::size_t position, std::string& out) override {
    if (!onRecord_) return;
    const Column& column = table_.columns[position];
    // Text, the most common kind of field, the short way.
    if (column.type == column_type::text && !column.calculated) {
      const FieldBytes field = cursor_.row().field(column);
      if (field.state == FieldBytes::State::value) return texts_.appendStoredText(field.bytes, out);
      if (field.state == FieldBytes::State::null) return;
    }
    appendOtherText(column, out);
  }

  Result<bool> isEOF() override {
    if (!started_) {
      started_ = true;
      if (auto first = advance(); !first) return std::unexpected(first.error());
    }
    // The walk has checked itself whole before it says that it has ended.
    return !onRecord_;
  }

  Result<void> moveNext() override {
    if (failure_) return std::unexpected(*failure_);
    return advance();
  }

  std::optional<std::size_t> countHint() const override { return table_.rowCount; }

 private:
  // Every field but a text's value, on a way of its own, so that the text's short way keeps
  // the little that it needs.
  [[gnu::noinline]] void appendOtherText(const Column& column, std::string& out) {
    if (auto read = texts_.appendText(column, cursor_.row(), out); !read && !failure_) {
      noteFailure(column, read.error());
    }
  }

  // The record goes out without the value; the next step reports it, so the run fails.
  [[gnu::cold]] void noteFailure(const Column& column, const Error& reason) {
    if (reason.kind == Failure::unsupported) {
      failure_ = Error{"the column " + reason.message, Failure::unsupported};
    } else {
      failure_ =
          damaged("the value of " + column.name + " in record " +
                  std::to_string(cursor_.delivered()) + " cannot be read (" + reason.message + ")");
    }
  }

  Result<void> advance() {
    const auto more = cursor_.next();
    if (!more) return std::unexpected(damaged(more.error()));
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
  std::optional<Error> failure_;
};

std::unexpected<Error> tableFailure(std::string_view name, const Error& reason) {
  return std::unexpected(wrapError("failed to open " + std::string(name) + " table", reason));
}

std::unexpected<Error> tableFailure(std::string_view name, const std::string& reason,
                                    Failure kind) {
  return tableFailure(name, Error{reason, kind});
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
  std::string stored = link.database;
  if (stored.empty()) stored = connectionValue(link.connect, "DATABASE").value_or("");
  // The back end's password as the link keeps it, or else the one the user gave.
  std::optional<std::string> password = connectionValue(link.connect, "PWD");
  if (!password && host != nullptr) password = host->password;
  const std::string foreign = link.foreignName.empty() ? link.name : link.foreignName;
  // A zero character would end the message where it is shown: U+FFFD stands for it.
  std::string shown;
  for (const char c : stored) shown += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  const std::string described = std::string(name) + " is linked to the table " + foreign + " of " +
                                (stored.empty() ? "another file" : shown);
  if (host == nullptr || stored.empty()) {
    return tableFailure(name, described + ", which cannot be opened", Failure::fileAccess);
  }
  if (links >= mostLinks) {
    return tableFailure(name, described + ", one link too many", Failure::other);
  }
  const auto target = linkTarget(stored, databasePath, host->pathStyle);
  if (!target) {
    return tableFailure(name, described + ", which cannot be opened (" + target.error() + ")",
                        Failure::fileAccess);
  }

  auto database = Database::open(target->named, host->openFile, password, host->codePage);
  std::string opened = target->named;
  if (!database) {
    auto beside = Database::open(target->beside, host->openFile, password, host->codePage);
    if (!beside) {
      // The more telling kind: a file that is there but cannot be read says more than one that
      // is not there.
      const Failure kind = database.error().kind != Failure::fileAccess ? database.error().kind
                                                                        : beside.error().kind;
      return tableFailure(name,
                          described + ", which cannot be opened (" + database.error().message +
                              "), nor can " + target->beside + " (" + beside.error().message + ")",
                          kind);
    }
    database = std::move(beside);
    opened = target->beside;
  }
  auto table = openTable(std::move(*database), opened, foreign, host, links + 1);
  if (!table) {
    const Error& reason = table.error();
    return tableFailure(
        name, Error{described + ", read from " + opened + ": " + reason.message, reason.kind});
  }
  return std::move(*table);
}

// The table `name` of `database`, following a link. A list of tables that cannot be read leaves
// the whole file unreadable: that reason stands alone, as a file's that cannot be opened does.
Result<std::unique_ptr<AccountTable>> openTable(std::unique_ptr<Database> database,
                                                const std::string& databasePath,
                                                std::string_view name, const MdbHost* host,
                                                int links) {
  const auto found = database->findObject(name);
  if (!found) {
    return fail("The database is damaged: its list of tables cannot be read (" + found.error() +
                    "). Repair it with Access's Compact and Repair.",
                Failure::damaged);
  }
  if (!*found) {
    return tableFailure(name, "the database has no table named " + std::string(name),
                        Failure::noTable);
  }
  const CatalogEntry& entry = **found;
  switch (entry.type) {
    case object_type::query:
      return tableFailure(name, entry.name + " is a saved query, not a table", Failure::noTable);
    case object_type::odbcLink:
      return tableFailure(
          name,
          entry.name + " is a link to an ODBC data source" +
              (entry.connect.empty() ? "" : " (" + shownConnection(entry.connect) + ")") +
              ", not a table of an Access file",
          Failure::noTable);
    case object_type::link:
      if (const std::string_view kind = linkedSourceKind(entry.connect); !kind.empty()) {
        return tableFailure(name,
                            entry.name + " is a link to " + std::string(kind) + " data" +
                                (entry.database.empty() ? "" : " in " + entry.database) +
                                ", not a table of an Access file",
                            Failure::noTable);
      }
      return followLink(entry, databasePath, name, host, links);
    default:
      break;
  }
  auto table = database->tableDefinition(entry);
  if (!table) return tableFailure(name, damaged(table.error()));
  // A table of the user's own has a user table's definition; a system table's in its place
  // means the catalog and the pages no longer agree.
  if ((entry.flags & systemObjectFlags) == 0 && table->type != TableDefinition::userTable) {
    return tableFailure(name,
                        damaged("the definition on page " + std::to_string(entry.definitionPage) +
                                " is not that of a table of the user's"));
  }
  return std::make_unique<MdbAccountTable>(std::move(database), std::move(*table));
}

}  // namespace

Result<std::unique_ptr<AccountTable>> openMdbAccounts(const std::string& databasePath,
                                                      const MdbHost& host) {
  return openMdbTable(databasePath, "Accounts", host);
}

Result<std::unique_ptr<AccountTable>> openMdbTable(const std::string& databasePath,
                                                   std::string_view tableName,
                                                   const MdbHost& host) {
  auto database = Database::open(databasePath, host.openFile, host.password, host.codePage);
  if (!database) return std::unexpected(database.error());
  return openTable(std::move(*database), databasePath, tableName, &host, 0);
}

Result<std::unique_ptr<AccountTable>> openMdbTable(std::unique_ptr<DatabaseFile> file,
                                                   std::string_view tableName) {
  auto database = Database::open(std::move(file));
  if (!database) return std::unexpected(database.error());
  return openTable(std::move(*database), std::string(), tableName, nullptr, 0);
}

Result<std::vector<std::string>> mdbTableNames(const std::string& databasePath,
                                               const MdbHost& host) {
  auto database = Database::open(databasePath, host.openFile, host.password, host.codePage);
  if (!database) return std::unexpected(database.error());
  std::vector<std::string> names;
  const auto walked = (*database)->forEachObject([&](const CatalogEntry& entry) {
    if (entry.type == object_type::table) names.push_back(entry.name);
  });
  if (!walked) return fail(walked.error(), Failure::damaged);
  return names;
}

}  // namespace brimvale
