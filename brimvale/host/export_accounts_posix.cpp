// The conversion on POSIX systems: our own Access file reader, in-process, and POSIX files.
#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/mdb_reader.h"
#include "brimvale/posix/database_file.h"
#include "brimvale/posix/output_file.h"

namespace brimvale {

Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target,
                                Reader reader) {
  // Automatic is our reader here: there is no other.
  if (!readerAvailable(reader)) return fail("ADO is there only on Windows");
  ConversionPlatform platform{
      .openAccounts =
          [](const std::string& path) {
            return openMdbAccounts(path, MdbHost{.openFile = posix::openDatabaseFile});
          },
      .createFile = posix::createOutputFile,
  };
  if (target.kind == OutputTarget::Kind::file) {
    platform.outputPath = [&](std::string_view) { return target.path; };
  } else if (target.kind == OutputTarget::Kind::standardOutput) {
    platform.outputPath = [](std::string_view) { return std::string("standard output"); };
    platform.createFile = [](const std::string&) { return posix::standardOutput(); };
  }
  return convertAccounts(databasePath, platform);
}

}  // namespace brimvale
