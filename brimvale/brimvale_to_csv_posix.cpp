// The conversion over this host's reader (libmdb) and files.
//
// libmdb can crash, loop or print its complaints to the standard streams on a damaged file, so
// the conversion runs in a child process with those streams silenced: the caller (the window
// or the command line) waits for it as before and learns what happened as one error.
#include <fcntl.h>
#include <unistd.h>

#include "contained_run_posix.h"
#include "conversion.h"
#include "mdb_account_table.h"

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

Result<std::size_t> BrimvaleToCSV(const std::string& databasePath) {
  return runContained(
      [&] {
        silenceStandardStreams();
        return convertAccounts(databasePath, ConversionPlatform{.openAccounts = openMdbAccounts});
      },
      {.watchedFile = outputPathFor(databasePath)});
}

}  // namespace brimvale
