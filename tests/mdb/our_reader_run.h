// A whole run through our own reader into brimvale.csv beside the database: what BrimvaleToCSV
// does on POSIX systems, and what it does on Windows once no ADO provider opens the file.
#pragma once

#include <filesystem>

#include "brimvale/host/export_accounts.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

inline brimvale::Result<brimvale::Exported> convertWithOurReader(
    const std::filesystem::path& database) {
  return brimvale::exportAccounts(utf8(database), {}, brimvale::Reader::file);
}

}  // namespace testing_support
