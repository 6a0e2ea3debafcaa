// access2csv-cli on POSIX systems.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/password_prompt.h"

int main(int argc, char** argv) {
  // Leaves out the program name. The bytes are passed on unconverted.
  const std::vector<std::string> args(argv + 1, argv + argc);
  cli::Surroundings surroundings{.askPassword = cli::askPassword};
  // An empty variable counts as unset, so the terminal can still be asked.
  if (const char* password = std::getenv("ACCESS2CSV_PASSWORD"); password && *password) {
    surroundings.passwordVariable = password;
  }
  return cli::runCli(args, std::cout, std::cerr, surroundings);
}
