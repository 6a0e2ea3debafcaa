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

// Neither provider opened the file, so our reader tries. Its own failures after the open pass
// unchanged; a failure to read the file at all keeps openDB's message in front of its reason.
Result<std::unique_ptr<AccountTable>> readFileAfterAdo(const std::string& databasePath,
                                                       const WindowsReaders& system,
                                                       const ReadOptions& options) {
  const MdbHost host = fileHost(system.openFile, options);
  return openMdbAccounts(databasePath, host, [&](const Error& reason) {
    std::string message = openDBMessage(OpenDBFailure::noProviderOpened);
    message += "\n\n";
    message += reason.message;
    // Only an engine could read what our reader cannot, and only one of this build's
    // bitness; a file that the system would not open is no engine's to read, nor is a
    // password that is missing or wrong an engine's to mend.
    const bool engineCouldRead = reason.kind != Failure::fileAccess &&
                                 reason.kind != Failure::passwordNeeded &&
                                 reason.kind != Failure::passwordWrong;
    if (engineCouldRead && !system.providerRegistered(providers[0])) {
      message += "\n\n";
      message += bitnessText();
    }
    return Error{std::move(message), reason.kind};
  });
}

Result<std::unique_ptr<AccountTable>> adoFirst(const std::string& databasePath,
                                               const WindowsReaders& system,
                                               const ReadOptions& options) {
  auto connection = openDB(databasePath, system.createObject, options.password);
  if (connection) return openAdoAccountTable(std::move(*connection), system.createObject);
  if (connection.error() == OpenDBFailure::noProviderOpened) {
    return readFileAfterAdo(databasePath, system, options);
  }
  return fail(openDBMessage(connection.error()));
}

}  // namespace

Result<std::unique_ptr<AccountTable>> openWindowsAccounts(const std::string& databasePath,
                                                          Reader reader,
                                                          const WindowsReaders& system,
                                                          const ReadOptions& options) {
  switch (reader) {
    case Reader::ado:
      return openAdoAccountTable(databasePath, system.createObject, options.password);
    case Reader::file:
      return readFile(databasePath, system.openFile, options);
    case Reader::automatic:
      break;
  }
  return adoFirst(databasePath, system, options);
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
