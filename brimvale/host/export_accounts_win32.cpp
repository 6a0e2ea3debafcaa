// The run on Windows: the Accounts table through the reader chosen, the output through the
// Windows file API.
#include "brimvale/host/accounts_win32.h"
#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/output_file.h"

namespace brimvale {

Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target,
                                Reader reader) {
  ConversionPlatform platform{
      .openAccounts =
          [reader](const std::string& path) { return openWindowsAccounts(path, reader); },
      .createFile = win32::createOutputFile,
  };
  if (target.kind == OutputTarget::Kind::file) {
    platform.outputPath = [&](std::string_view) { return target.path; };
  } else if (target.kind == OutputTarget::Kind::standardOutput) {
    platform.outputPath = [](std::string_view) { return std::string("standard output"); };
    platform.createFile = [](const std::string&) { return win32::standardOutput(); };
  }
  return convertAccounts(databasePath, platform);
}

}  // namespace brimvale
