// The Accounts table read with libmdb, for hosts without ADO.
#pragma once

#include <memory>
#include <string>

#include "brimvale/core/account_table.h"

namespace brimvale {

// openDB, opening Accounts and building the field index: the AccountTableOpener of this host.
Result<std::unique_ptr<AccountTable>> openMdbAccounts(const std::string& databasePath);

// The same over any table of the database, by name (for tests on databases saved by Access).
Result<std::unique_ptr<AccountTable>> openMdbTableByName(const std::string& databasePath,
                                                         std::string_view tableName);

}  // namespace brimvale
