// The conversion over this host's reader (libmdb) and files.
//
// libmdb can crash, loop or print its complaints to the standard streams on a damaged file, so
// the conversion runs in a child process with those streams silenced: the caller (the window
// or the command line) waits for it as before and learns what happened as one error.
#include <fcntl.h>
#include <unistd.h>

#include "brimvale/brimvale.h"
#include "brimvale/mdb/mdb_account_table.h"
#include "brimvale/posix/contained_run.h"
#include "brimvale/posix/output_file.h"

namespace brimvale {
namespace {

void silenceStandardStreams() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

}  // namespace

Result<Exported> BrimvaleToCSV(const std::string& databasePath) {
  const std::string outputPath = outputPathFor(databasePath);
  const auto records = runContained(
      [&]() -> Result<std::size_t> {
        silenceStandardStreams();
        const auto exported = convertAccounts(
            databasePath,
            ConversionPlatform{.openAccounts = openMdbAccounts,
                               .createFile = posix::createOutputFile,
                               .outputPath = [&](std::string_view) { return outputPath; }});
        if (!exported) return std::unexpected(exported.error());
        return exported->records;
      },
      {.watchedFile = outputPath});
  if (!records) return std::unexpected(records.error());
  return Exported{.records = *records, .outputPath = outputPath};
}

}  // namespace brimvale
