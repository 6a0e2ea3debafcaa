// The run on Windows: the Accounts table through ADO, the output through the Windows file API.
// COM must already be initialised on the calling thread.
#include "ado_table.h"
#include "conversion.h"

namespace brimvale {

Result<std::size_t> BrimvaleToCSV(const std::string& databasePath) {
  ConversionPlatform platform;
  platform.openAccounts = [](const std::string& path) { return openAdoAccountTable(path); };
  return convertAccounts(databasePath, platform);
}

}  // namespace brimvale
