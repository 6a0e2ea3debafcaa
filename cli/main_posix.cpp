// access2csv-cli on POSIX systems. The conversion runs the reader in a child process here, so a
// crash inside libmdb on a damaged file reaches the user as one error, not as a dead program.
#include <iostream>
#include <string>
#include <vector>

#include "brimvale/brimvale.h"
#include "cli/cli_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::runCli(args, brimvale::exportAccounts, std::cout, std::cerr);
}
