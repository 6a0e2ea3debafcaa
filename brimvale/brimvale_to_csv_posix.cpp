// The conversion over this host's reader (libmdb) and files.
#include "conversion.h"
#include "mdb_account_table.h"

namespace brimvale {

Result<std::size_t> BrimvaleToCSV(const std::string& databasePath) {
  return convertAccounts(databasePath, ConversionPlatform{.openAccounts = openMdbAccounts});
}

}  // namespace brimvale
