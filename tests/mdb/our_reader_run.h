// A whole run through our own reader into brimvale.csv beside the database: what BrimvaleToCSV
// does on POSIX systems, and what it does on Windows once no ADO provider opens the file. And
// the host that our reader is opened with in the tests that open it directly.
#pragma once

#include <filesystem>
#include <optional>

#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/mdb_reader.h"
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include "brimvale/win32/database_file.h"
#else
#include "brimvale/posix/database_file.h"
#endif

namespace testing_support {

inline brimvale::Result<brimvale::Exported> convertWithOurReader(
    const std::filesystem::path& database) {
  return brimvale::exportAccounts(utf8(database), {}, brimvale::Reader::file);
}

// Our reader on the system's own files, as the program opens them; `codePage` in place of the
// one that an Access 97 file's header names.
inline brimvale::MdbHost systemFilesHost(std::optional<unsigned> codePage = std::nullopt) {
#ifdef _WIN32
  return brimvale::MdbHost{.openFile = brimvale::win32::openDatabaseFile, .codePage = codePage};
#else
  return brimvale::MdbHost{.openFile = brimvale::posix::openDatabaseFile, .codePage = codePage};
#endif
}

}  // namespace testing_support
