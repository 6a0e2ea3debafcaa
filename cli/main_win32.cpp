// access2csv-cli on Windows: the arguments arrive as UTF-16, and ADO needs COM.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"
#include "cli/cli_run.h"
#include "cli/console_win32.h"

int wmain(int argc, wchar_t** argv) {
  const cli::Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(brimvale::fromWide(argv[i]));
  }
  return cli::runCli(
      args,
      [](const std::string& path, const brimvale::OutputTarget& target,
         brimvale::Reader reader,
         const brimvale::ReadOptions& options) -> brimvale::Result<brimvale::Exported> {
        const brimvale::ComApartment com;
        // Our own reader alone needs no COM.
        if (!com.ok() && reader != brimvale::Reader::file) {
          return brimvale::fail("failed to initialise COM");
        }
        return brimvale::exportAccounts(path, target, reader, options);
      },
      std::cout, std::cerr);
}
