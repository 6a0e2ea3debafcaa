// Our own reader of Access database files (Jet 3, Jet 4 and the Access 2007 and later formats),
// in-process and in portable C++: the Accounts table behind the conversion's table interface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/account_table.h"
#include "brimvale/core/database_file.h"
#include "brimvale/core/error.h"
#include "brimvale/core/output_path.h"

namespace brimvale {

// How the reader reaches files: the database, and the file that a linked table points to.
struct MdbHost {
  DatabaseFileOpener openFile;
  // The rules for finding a linked file beside the database.
  PathStyle pathStyle = hostPathStyle;
  // The password (UTF-8) for a database that has one, the database or a linked file; a
  // database without one takes any. Never shown, stored or logged.
  std::optional<std::string> password;
  // The code page of an Access 97 file's text (the database's, and a linked file's), in place
  // of the one that its header names.
  std::optional<unsigned> codePage;
};

// openDB, opening Accounts and building the field index. Fails with why the file cannot be read
// at all (the system's text for a file it cannot open, "This file is not an Access database.",
// a password, a damaged list of tables), or with "failed to open Accounts table: " and why;
// either of its kind, which the front ends' words for it go by.
Result<std::unique_ptr<AccountTable>> openMdbAccounts(const std::string& databasePath,
                                                      const MdbHost& host);

// The same over any table of the database, by name (a name is found without regard to case).
Result<std::unique_ptr<AccountTable>> openMdbTable(const std::string& databasePath,
                                                   std::string_view tableName, const MdbHost& host);

// The same over a file that is already open (for fuzzing); a linked table is not followed.
Result<std::unique_ptr<AccountTable>> openMdbTable(std::unique_ptr<DatabaseFile> file,
                                                   std::string_view tableName);

// The names of the database's own tables, system tables included (for tests).
Result<std::vector<std::string>> mdbTableNames(const std::string& databasePath,
                                               const MdbHost& host);

}  // namespace brimvale
