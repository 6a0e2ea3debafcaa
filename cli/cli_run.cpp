#include "cli/cli_run.h"

#include <ostream>
#include <string_view>

namespace cli {
namespace {

constexpr std::string_view program = "access2csv-cli";

constexpr std::string_view helpText =
    "Usage: access2csv-cli DATABASE\n"
    "\n"
    "Converts the Accounts table of a Microsoft Access database (.mdb or .accdb) into\n"
    "brimvale.csv, in the folder that holds the database, for Quorlen's account import.\n"
    "An existing brimvale.csv there is replaced.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         take the next argument as DATABASE even if it starts with '-'\n"
    "\n"
    "Exit status: 0 when every account was exported, 1 when the conversion failed\n"
    "(the reason is printed), 2 when the command line is wrong.\n";

int usageError(std::ostream& err, std::string_view problem) {
  err << program << ": " << problem << "\nUsage: " << program
      << " DATABASE (try --help for more)\n";
  return exitUsage;
}

}  // namespace

int runCli(std::span<const std::string> args, const Converter& convert, std::ostream& out,
           std::ostream& err) {
  std::string_view database;
  bool haveDatabase = false;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--help") {
      out << helpText;
      return exitSuccess;
    }
    if (!optionsEnded && arg == "--version") {
      out << program << ' ' << ACCESS2CSV_VERSION << '\n';
      return exitSuccess;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      return usageError(err, "unknown option: " + arg);
    }
    if (haveDatabase) return usageError(err, "only one DATABASE can be converted at a time");
    database = arg;
    haveDatabase = true;
  }
  if (!haveDatabase) return usageError(err, "missing DATABASE");
  if (database.empty()) return usageError(err, "DATABASE is empty");

  const std::string path(database);
  const auto exported = convert(path);
  if (!exported) {
    err << exported.error().message << '\n';
    return exitFailure;
  }
  out << "Exported " << exported->records << " accounts to " << exported->outputPath << '\n';
  return exitSuccess;
}

}  // namespace cli
