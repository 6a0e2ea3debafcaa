/*
 * Composes the texts of the program as strings and writes none of them; the caller chooses the
 * stream. Failure and warning lines start with the program's name, while results such as the
 * export line do not. Text that may span several lines passes through oneLine() in databaseLine()
 * and programLine(), and warningLine() gets the same by building on databaseLine().
 */
#include "cli/messages.h"

#include "brimvale/host/export_accounts.h"

namespace cli {

namespace {

// Asks readerAvailable(), as the parser does, so the help does not offer a reader that the parser
// would refuse.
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
  // The adjacent literals merge into one on each side of readerHelp(); its std::string is what
  // makes the two + signs join text. The columns are aligned by hand with spaces.
  return "Usage: access2csv-cli [OPTION]... DATABASE...\n"
         "\n"
         "Converts the Accounts table of a Microsoft Access database (.mdb or .accdb) into\n"
         "brimvale.csv, in the folder that holds the database, for Quorlen's account import.\n"
         "An existing brimvale.csv there is replaced.\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE  write the CSV to FILE instead (one DATABASE only);\n"
         "                     -o - writes it to standard output, byte-order mark and all\n"
         "  -q, --quiet        print only warnings and errors\n" +
         readerHelp() +
         "      --report FILE  when all are done, write FILE: a CSV with one line per\n"
         "                     DATABASE (database,status,records,output,message), status\n"
         "                     converted, warning or failed\n"
         "      --strict       a warning (columns that the table lacks) fails the database\n"
         "                     and leaves its earlier brimvale.csv as it was\n"
         "      --password-file FILE\n"
         "                     the password of the databases that need one: the first\n"
         "                     line of FILE\n"
         "      --code-page N  read the text of an Access 97 database in code page N (such\n"
         "                     as 1252 or 936) instead of the one that the file names\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "  --                 take every further argument as a DATABASE, even one that\n"
         "                     starts with '-'\n"
         "\n"
         "Short options may be combined: -qo - is -q -o -.\n"
         "\n"
         "Several databases are converted one after the other, each into the brimvale.csv\n"
         "beside it, and a summary follows. Databases in one folder would write the same\n"
         "file: none of them is converted; convert them one at a time with -o.\n"
         "\n"
         "A database that needs a password takes it from --password-file, else from the\n"
         "ACCESS2CSV_PASSWORD environment variable, else from the terminal, which asks once\n"
         "(without showing it) and tries it on every database that needs one. A password\n"
         "is never taken from the command line itself, where others could see it.\n"
         "\n"
         "Exit status: 0 when every database was converted, 1 when a conversion failed (the\n"
         "reason is printed), 2 when the command line is wrong. A warning fails nothing\n"
         "unless --strict is given.\n";
}

std::string versionText() {
  // ACCESS2CSV_VERSION must expand to a string literal, because it is joined to its neighbours
  // without an operator.
  return std::string(programName) + " " ACCESS2CSV_VERSION "\n";
}

// The problem goes in as given, without oneLine(), and the usage line always follows on a line of
// its own.
std::string usageErrorText(std::string_view problem) {
  std::string text(programName);
  text += ": ";
  text += problem;
  text += "\nUsage: access2csv-cli [OPTION]... DATABASE... (try --help for more)\n";
  return text;
}

// Takes one line per pass from the front of the view. "No access.\r\n\r\nTry again." becomes "No
// access. Try again.": each CR before a line feed goes, and the empty middle line adds neither
// text nor a space.
std::string oneLine(std::string_view message) {
  std::string text;
  while (!message.empty()) {
    const std::size_t end = message.find('\n');
    std::string_view line = message.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      // The space goes in front of each kept line but the first, so blank lines at the start or
      // end leave no stray space.
      if (!text.empty()) text += ' ';
      text += line;
    }
    // Drops the line with its line feed. The last line may have none; then everything left is
    // removed, which ends the loop and keeps npos + 1 from wrapping to 0.
    message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
  }
  return text;
}

std::string databaseLine(std::string_view database, std::string_view message) {
  std::string text(programName);
  text += ": ";
  text += database;
  // Joined before the test, so that a message of nothing but line breaks counts as empty and
  // leaves no dangling colon.
  const std::string joined = oneLine(message);
  // A message without any text still names its database.
  if (!joined.empty()) {
    text += ": ";
    text += joined;
  }
  text += '\n';
  return text;
}

// The word goes in front of the message, not the line, so the program and database still come
// first.
std::string warningLine(std::string_view database, std::string_view warning) {
  return databaseLine(database, "warning: " + std::string(warning));
}

// Starts with a space because convertOne() appends it directly to the failure text.
std::string_view passwordHint() {
  return " Give the password in a file with --password-file FILE or in the ACCESS2CSV_PASSWORD "
         "environment variable, or run access2csv-cli from a terminal, which asks for it.";
}

// Ends without a line break, so that the answer is typed on the same line.
std::string passwordPrompt(std::string_view database) {
  return "Password for " + std::string(database) + ": ";
}

std::string exportedText(std::size_t records, std::string_view outputPath) {
  std::string text = "Exported " + std::to_string(records) + " accounts to ";
  text += outputPath;
  text += '\n';
  return text;
}

std::string programLine(std::string_view problem) {
  std::string text(programName);
  text += ": ";
  text += oneLine(problem);
  text += '\n';
  return text;
}

// converted must not exceed total, or the unsigned subtraction would wrap. With 3 and 5 it says
// that 2 of 5 databases failed and 3 were converted; only that form carries the program's name.
std::string summaryText(std::size_t converted, std::size_t total) {
  if (converted == total) return "Converted all " + std::to_string(total) + " databases\n";
  std::string text(programName);
  text += ": " + std::to_string(total - converted) + " of " + std::to_string(total) +
          " databases failed; " + std::to_string(converted) + " converted\n";
  return text;
}

}  // namespace cli
