// access2csv-cli on Windows: the arguments arrive as UTF-16, and the console shows UTF-8.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "brimvale/win32/wide.h"
#include "cli/cli_run.h"
#include "cli/console_win32.h"
#include "cli/password_prompt.h"

int wmain(int argc, wchar_t** argv) {
  const cli::Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(brimvale::fromWide(argv[i]));
  }
  cli::Surroundings surroundings{.askPassword = cli::askPassword};
  // The wide environment, so that a password outside the system's code page arrives whole.
  if (const wchar_t* password = _wgetenv(L"ACCESS2CSV_PASSWORD"); password && *password) {
    surroundings.passwordVariable = brimvale::fromWide(password);
  }
  return cli::runCli(args, std::cout, std::cerr, surroundings);
}
