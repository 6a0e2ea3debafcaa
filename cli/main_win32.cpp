// access2csv-cli on Windows: the arguments arrive as UTF-16, and the console shows UTF-8.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "brimvale/win32/wide.h"
#include "cli/cli_run.h"
#include "cli/console_win32.h"

int wmain(int argc, wchar_t** argv) {
  const cli::Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(brimvale::fromWide(argv[i]));
  }
  return cli::runCli(args, std::cout, std::cerr);
}
