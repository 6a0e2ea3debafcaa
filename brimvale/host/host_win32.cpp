// The run's parts on Windows: the Accounts table through the reader chosen, the output through
// the Windows file API.
#include "brimvale/host/accounts_win32.h"
#include "brimvale/host/host_parts.h"
#include "brimvale/win32/output_file.h"
#include "brimvale/win32/owners.h"

namespace brimvale {

ConversionPlatform hostPlatform(Reader reader, const ReadOptions& options) {
  return ConversionPlatform{
      .openAccounts =
          [reader, &options](const std::string& path) {
            return openWindowsAccounts(path, reader, {}, options);
          },
      .createFile = win32::createOutputFile,
  };
}

std::expected<std::shared_ptr<void>, std::string> hostThreadSetUp(Reader reader) {
  // ADO's objects live in the apartment of the thread that makes them; a thread that already has
  // one (the window's) just counts one more user. Our own reader alone needs no COM.
  auto com = std::make_shared<ComApartment>();
  if (!com->ok() && reader != Reader::file) return std::unexpected("failed to initialise COM");
  return com;
}

std::string hostEngineOffer() {
  return engineOffer(providerRegistered(providers[0]));
}

std::expected<std::unique_ptr<OutputFile>, std::string> hostNamedOutputFile(
    const std::string& path) {
  return win32::createNamedOutputFile(path);
}

std::expected<std::unique_ptr<OutputFile>, std::string> hostStandardOutput() {
  return win32::standardOutput();
}

}  // namespace brimvale
