// The run's parts on POSIX systems: our own Access file reader, in-process, and POSIX files.
#include "brimvale/host/host_parts.h"
#include "brimvale/mdb/mdb_reader.h"
#include "brimvale/posix/database_file.h"
#include "brimvale/posix/output_file.h"

namespace brimvale {

// Our reader is the only one here: exportAccounts has refused any other.
ConversionPlatform hostPlatform(Reader, const ReadOptions& options) {
  return ConversionPlatform{
      .openAccounts =
          [&options](const std::string& path) {
            return openMdbAccounts(path, MdbHost{.openFile = posix::openDatabaseFile,
                                                 .password = options.password,
                                                 .codePage = options.codePage});
          },
      .createFile = posix::createOutputFile,
  };
}

std::expected<std::shared_ptr<void>, std::string> hostThreadSetUp(Reader) {
  return nullptr;
}

std::string hostEngineOffer() {
  return "access2csv on Windows can read it through the Microsoft Access Database Engine.";
}

std::expected<std::unique_ptr<OutputFile>, std::string> hostNamedOutputFile(
    const std::string& path) {
  return posix::createNamedOutputFile(path);
}

std::expected<std::unique_ptr<OutputFile>, std::string> hostStandardOutput() {
  return posix::standardOutput();
}

}  // namespace brimvale
