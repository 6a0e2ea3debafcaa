// access2csv-cli on POSIX systems. The conversion runs in a child process: libmdb can crash or
// loop on a damaged file, and the user is then told so in one line instead of seeing the
// program die.
#include <iostream>
#include <string>
#include <vector>

#include "brimvale/contained_run_posix.h"
#include "brimvale/conversion.h"
#include "cli_run.h"
#include "quiet_output_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::runCli(
      args,
      [](const std::string& path) {
        const cli::QuietOutput quiet;
        return brimvale::runContained([&] { return brimvale::BrimvaleToCSV(path); },
                                      {.watchedFile = brimvale::outputPathFor(path)});
      },
      std::cout, std::cerr);
}
