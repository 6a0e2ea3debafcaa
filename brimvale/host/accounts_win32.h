// The Accounts table on Windows, through the reader chosen: ADO over the installed Access
// providers, our own reader, or ADO first and our own reader where neither provider opens the
// file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/ado/connection.h"
#include "brimvale/ado/object.h"
#include "brimvale/core/account_table.h"
#include "brimvale/core/database_file.h"
#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/database_file.h"

namespace brimvale {

// What the readers use of the system; tests put fakes in their place.
struct WindowsReaders {
  ObjectFactory createObject = createComInstance;
  DatabaseFileOpener openFile = win32::openDatabaseFile;
};

// openDB, opening Accounts and building the field index through `reader`. Automatic takes our
// own reader only where openDB finds that neither provider opens the file, and then fails as
// our reader does, with its reason and kind (shownFailureText words it for the user).
// `options` (the password for a database that has one, the code page of an Access 97 file's
// text) are for our own reader; the password goes to ADO's providers too.
Result<std::unique_ptr<AccountTable>> openWindowsAccounts(const std::string& databasePath,
                                                          Reader reader,
                                                          const WindowsReaders& system = {},
                                                          const ReadOptions& options = {});

// Where to get the Access Database Engine, and, unless a provider of this build's bitness is
// `registered`, a blank line and bitnessText().
std::string engineOffer(bool registered);

// "This is the 64-bit access2csv; a 32-bit Access Database Engine can only be used by the
// 32-bit build.", or the same for the 32-bit build.
std::string_view bitnessText();

}  // namespace brimvale
