#include "brimvale/host/accounts_win32.h"

#include "brimvale/ado/account_table.h"
#include "brimvale/core/output_path.h"
#include "brimvale/mdb/mdb_reader.h"

namespace brimvale {
namespace {

Result<std::unique_ptr<AccountTable>> readFile(const std::string& databasePath,
                                               const DatabaseFileOpener& openFile,
                                               std::optional<unsigned> codePage) {
  return openMdbAccounts(
      databasePath,
      MdbHost{.openFile = openFile, .pathStyle = PathStyle::windows, .codePage = codePage});
}

// Neither provider opened the file, so our reader tries. Its own failures after the open pass
// unchanged; a failure to read the file at all keeps openDB's message in front of its reason.
Result<std::unique_ptr<AccountTable>> readFileAfterAdo(const std::string& databasePath,
                                                       const WindowsReaders& system) {
  return openMdbAccounts(
      databasePath, MdbHost{.openFile = system.openFile, .pathStyle = PathStyle::windows},
      [&](const Error& reason) {
        std::string message = openDBMessage(OpenDBFailure::noProviderOpened);
        message += "\n\n";
        message += reason.message;
        // Only an engine could read what our reader cannot, and only one of this build's
        // bitness; a file that the system would not open is no engine's to read.
        if (reason.kind != Failure::fileAccess && !system.providerRegistered(providers[0])) {
          message += "\n\n";
          message += bitnessText();
        }
        return Error{std::move(message), reason.kind};
      });
}

Result<std::unique_ptr<AccountTable>> adoFirst(const std::string& databasePath,
                                               const WindowsReaders& system) {
  auto connection = openDB(databasePath, system.createObject);
  if (connection) return openAdoAccountTable(std::move(*connection), system.createObject);
  if (connection.error() == OpenDBFailure::noProviderOpened) {
    return readFileAfterAdo(databasePath, system);
  }
  return fail(openDBMessage(connection.error()));
}

}  // namespace

Result<std::unique_ptr<AccountTable>> openWindowsAccounts(const std::string& databasePath,
                                                          Reader reader,
                                                          const WindowsReaders& system,
                                                          std::optional<unsigned> codePage) {
  switch (reader) {
    case Reader::ado:
      return openAdoAccountTable(databasePath, system.createObject);
    case Reader::file:
      return readFile(databasePath, system.openFile, codePage);
    case Reader::automatic:
      break;
  }
  return adoFirst(databasePath, system);
}

std::string_view bitnessText() {
  if constexpr (sizeof(void*) == 8) {
    return "This is the 64-bit access2csv; a 32-bit Access Database Engine can only be used by "
           "the 32-bit build.";
  } else {
    return "This is the 32-bit access2csv; a 64-bit Access Database Engine can only be used by "
           "the 64-bit build.";
  }
}

}  // namespace brimvale
