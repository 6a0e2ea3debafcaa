// access2csv on Linux: the Qt window. There is no COM here; our reader opens and closes the
// database within each conversion, so nothing is set up before the loop or torn down after it.
#include <QApplication>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "main/qt/main_window.h"
#include "main/qt/startup_path.h"

namespace {

constexpr std::string_view helpText =
    "Usage: access2csv [DATABASE]\n"
    "\n"
    "Opens the window that converts the Accounts table of a Microsoft Access database\n"
    "(.mdb or .accdb) into brimvale.csv beside it, for Quorlen's account import.\n"
    "A DATABASE given is shown in the path box; nothing is converted until\n"
    "\"Convert to CSV\" is pressed.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             take the next argument as the DATABASE, even one that starts\n"
    "                 with '-'\n"
    "\n"
    "access2csv-cli converts from the command line, without a window.\n";

// What the command line asks of the window: to answer at once (with the texts for standard
// output and standard error, and an exit status), or to start with these arguments (the
// database, as the desktop entry hands it over).
struct Start {
  std::vector<std::string> databaseArgs;
  std::optional<int> exitStatus;
  std::string out;
  std::string err;
};

Start readCommandLine(std::span<const std::string> args) {
  Start start;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      start.databaseArgs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help and version answer at once, whatever else the line holds, as access2csv-cli's do.
      return {.exitStatus = 0, .out = std::string(helpText)};
    } else if (arg == "--version") {
      return {.exitStatus = 0, .out = "access2csv " ACCESS2CSV_VERSION "\n"};
    } else {
      // A mistake, not a file name: a file manager hands over full paths.
      return {.exitStatus = 2,
              .err = "access2csv: unknown option: " + arg +
                     "\nUsage: access2csv [DATABASE] (try --help for more)\n"};
    }
  }
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Help and version are answered before Qt starts, so that they need no display.
  const Start start = readCommandLine(args);
  if (start.exitStatus) {
    std::fputs(start.out.c_str(), stdout);
    std::fputs(start.err.c_str(), stderr);
    return *start.exitStatus;
  }

  // The only argument is a database to show in the path box; Qt sees the program's name only,
  // so that no file name is taken for one of its own options.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  access2csv::QtMainWindow window(brimvale::BrimvaleToCSV);
  if (const auto database = access2csv::startupDatabasePath(start.databaseArgs)) {
    window.setPathText(*database);
  }
  access2csv::showCentred(window.window());
  QApplication::exec();
  return 0;
}
