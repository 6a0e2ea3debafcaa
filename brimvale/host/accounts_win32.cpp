/*
 * Opens the accounts table by one of two routes, ADO or the file reader, and words the hints about
 * the database engine. openWindowsAccounts sends an explicit choice straight to its route, while
 * the automatic one goes through adoFirst, which may pass from ADO to the file reader. The object
 * factory and file opener come from the caller's WindowsReaders on both routes.
 */
#include "brimvale/host/accounts_win32.h"

#include "brimvale/ado/account_table.h"
#include "brimvale/core/output_path.h"
#include "brimvale/mdb/mdb_reader.h"

namespace brimvale {
namespace {

// Our reader with what the user told it.
MdbHost fileHost(const DatabaseFileOpener& openFile, const ReadOptions& options) {
  return MdbHost{.openFile = openFile,
                 .pathStyle = PathStyle::windows,
                 .password = options.password,
                 .codePage = options.codePage};
}

Result<std::unique_ptr<AccountTable>> readFile(const std::string& databasePath,
                                               const DatabaseFileOpener& openFile,
                                               const ReadOptions& options) {
  return openMdbAccounts(databasePath, fileHost(openFile, options));
}

Result<std::unique_ptr<AccountTable>> adoFirst(const std::string& databasePath,
                                               const WindowsReaders& system,
                                               const ReadOptions& options) {
  auto connection = openDB(databasePath, system.createObject, options.password);
  // Once a connection is open there is no way back to the file reader: a failure to open the table
  // over it is returned as it is.
  if (connection) return openAdoAccountTable(std::move(*connection), system.createObject);
  // Neither provider opened the file: our reader tries, and its own failure tells why.
  if (connection.error() == OpenDBFailure::noProviderOpened) {
    return readFile(databasePath, system.openFile, options);
  }
  // Other failures of openDB end the run with their own message, and the file reader is not tried.
  return fail(openDBMessage(connection.error()));
}

}  // namespace

Result<std::unique_ptr<AccountTable>> openWindowsAccounts(const std::string& databasePath,
                                                          Reader reader,
                                                          const WindowsReaders& system,
                                                          const ReadOptions& options) {
  switch (reader) {
    case Reader::ado:
      // Takes the path rather than a connection, and its failure is final. The code page in
      // options is not passed on.
      return openAdoAccountTable(databasePath, system.createObject, options.password);
    case Reader::file:
      return readFile(databasePath, system.openFile, options);
    case Reader::automatic:
      break;
  }
  return adoFirst(databasePath, system, options);
}

std::string engineOffer(bool registered) {
  std::string text = engineDownloadText();
  // An engine of the other bitness may be what is installed: this build cannot use it.
  if (!registered) {
    text += "\n\n";
    text += bitnessText();
  }
  return text;
}

std::string_view bitnessText() {
  // The pointer size is known at compile time, so each build contains only its own sentence, and
  // the returned view of a literal stays valid.
  if constexpr (sizeof(void*) == 8) {
    return "This is the 64-bit access2csv; a 32-bit Access Database Engine can only be used by "
           "the 32-bit build.";
  } else {
    return "This is the 32-bit access2csv; a 64-bit Access Database Engine can only be used by "
           "the 64-bit build.";
  }
}

}  // namespace brimvale
