// access2csv-cli on POSIX systems.
#include <iostream>
#include <string>
#include <vector>

#include "brimvale/conversion.h"
#include "cli_run.h"
#include "quiet_output_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::runCli(
      args,
      [](const std::string& path) {
        const cli::QuietOutput quiet;
        return brimvale::BrimvaleToCSV(path);
      },
      std::cout, std::cerr);
}
