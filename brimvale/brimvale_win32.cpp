// The run on Windows: the Accounts table through ADO, the output through the Windows file API.
#include "brimvale/ado/account_table.h"
#include "brimvale/brimvale.h"
#include "brimvale/win32/output_file.h"

namespace brimvale {

Result<Exported> BrimvaleToCSV(const std::string& databasePath) {
  const ConversionPlatform platform{
      .openAccounts = [](const std::string& path) { return openAdoAccountTable(path); },
      .createFile = win32::createOutputFile,
  };
  return convertAccounts(databasePath, platform);
}

}  // namespace brimvale
