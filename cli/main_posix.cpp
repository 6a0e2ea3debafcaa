// access2csv-cli on POSIX systems: our own reader, in-process, is the only one here.
#include <iostream>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "cli/cli_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::runCli(args, brimvale::exportAccounts, std::cout, std::cerr);
}
