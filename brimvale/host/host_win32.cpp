// The run's parts on Windows: the Accounts table through the reader chosen, the output through
// the Windows file API.
#include "brimvale/host/accounts_win32.h"
#include "brimvale/host/host_parts.h"
#include "brimvale/win32/output_file.h"

namespace brimvale {

ConversionPlatform hostPlatform(Reader reader) {
  return ConversionPlatform{
      .openAccounts =
          [reader](const std::string& path) { return openWindowsAccounts(path, reader); },
      .createFile = win32::createOutputFile,
  };
}

std::expected<std::unique_ptr<OutputFile>, std::string> hostStandardOutput() {
  return win32::standardOutput();
}

}  // namespace brimvale
