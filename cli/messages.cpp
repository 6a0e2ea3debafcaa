#include "cli/messages.h"

#include "brimvale/core/import_layout.h"
#include "brimvale/host/export_accounts.h"
#include "brimvale/host/failure_text.h"

namespace cli {

namespace {

std::string readerHelp() {
  if (!brimvale::readerAvailable(brimvale::Reader::ado)) {
    return "      --reader=HOW   file, access2csv's own reader of Access files (the default;\n"
           "                     auto is the same)\n";
  }
  return "      --reader=HOW   auto (the default): through the Access Database Engine where\n"
         "                     one is installed and opens the file, else with access2csv's\n"
         "                     own reader; ado: through the engine only; file: with the\n"
         "                     own reader only\n";
}

}  // namespace

std::string helpText() {
  return "Usage: access2csv-cli [OPTION]... DATABASE...\n"
         "\n"
         "Converts the Accounts table of a Microsoft Access database (.mdb or .accdb) into\n"
         "brimvale.csv, in the folder that holds the database, for Quorlen's account import.\n"
         "An existing brimvale.csv there is replaced.\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE  write the CSV to FILE instead (one DATABASE only);\n"
         "                     -o - writes it to standard output\n"
         "  -q, --quiet        print only warnings and errors\n" +
         readerHelp() +
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "  --                 take every further argument as a DATABASE, even one that\n"
         "                     starts with '-'\n"
         "\n"
         "Several databases are converted one after the other, each into the brimvale.csv\n"
         "beside it, and a summary follows. Two databases in one folder would write the same\n"
         "file: convert them one at a time with -o.\n"
         "\n"
         "Exit status: 0 when every database was converted, 1 when a conversion failed (the\n"
         "reason is printed), 2 when the command line is wrong.\n";
}

std::string versionText() {
  return std::string(programName) + " " ACCESS2CSV_VERSION "\n";
}

std::string usageErrorText(std::string_view problem) {
  std::string text(programName);
  text += ": ";
  text += problem;
  text += "\nUsage: access2csv-cli [OPTION]... DATABASE... (try --help for more)\n";
  return text;
}

std::string databaseLines(std::string_view database, std::string_view message) {
  std::string prefix(programName);
  prefix += ": ";
  prefix += database;
  prefix += ": ";
  std::string text;
  while (!message.empty()) {
    const std::size_t end = message.find('\n');
    std::string_view line = message.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      text += prefix;
      text += line;
      text += '\n';
    }
    message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
  }
  // A message without any text still names its database.
  if (text.empty()) text = std::string(programName) + ": " + std::string(database) + "\n";
  return text;
}

std::string failureLines(std::string_view database, const brimvale::Error& failure,
                         brimvale::Reader reader) {
  return databaseLines(database, brimvale::shownFailureText(failure, reader));
}

std::string noColumnsWarning(std::string_view database) {
  std::string message =
      "warning: no column of the Accounts table has a name that the conversion reads (";
  message += brimvale::layoutFields[0];
  message += ", ";
  message += brimvale::layoutFields[1];
  message += ", ... with upper and lower case as there): every cell is empty";
  return databaseLines(database, message);
}

std::string exportedText(std::size_t records, std::string_view outputPath) {
  std::string text = "Exported " + std::to_string(records) + " accounts to ";
  text += outputPath;
  text += '\n';
  return text;
}

std::string summaryText(std::size_t converted, std::size_t total) {
  if (converted == total) return "Converted all " + std::to_string(total) + " databases\n";
  std::string text(programName);
  text += ": " + std::to_string(total - converted) + " of " + std::to_string(total) +
          " databases failed; " + std::to_string(converted) + " converted\n";
  return text;
}

}  // namespace cli
