#include "cli/cli_run.h"

#include <ostream>

#include "brimvale/host/export_accounts.h"
#include "cli/command_line.h"
#include "cli/messages.h"

namespace cli {
namespace {

// One database into its target; true when it was converted.
bool convertOne(const std::string& database, const CommandLine& line, std::ostream& out,
                std::ostream& err) {
  const auto exported =
      brimvale::exportAccounts(database, line.output, line.reader, brimvale::ReadOptions{});
  if (!exported) {
    err << failureLines(database, exported.error(), line.reader) << std::flush;
    return false;
  }
  if (exported->columnsFound == 0) err << noColumnsWarning(database) << std::flush;
  if (!line.quiet) {
    const bool csvOnStandardOutput =
        line.output.kind == brimvale::OutputTarget::Kind::standardOutput;
    (csvOnStandardOutput ? err : out)
        << exportedText(exported->records, exported->outputPath) << std::flush;
  }
  return true;
}

}  // namespace

int runCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto line = parseCommandLine(args);
  if (!line) {
    err << usageErrorText(line.error());
    return exitUsage;
  }
  switch (line->request) {
    case Request::help:
      out << helpText();
      return exitSuccess;
    case Request::version:
      out << versionText();
      return exitSuccess;
    case Request::convert:
      break;
  }

  std::size_t converted = 0;
  for (const std::string& database : line->databases) {
    if (convertOne(database, *line, out, err)) ++converted;
  }
  const std::size_t total = line->databases.size();
  if (total > 1 && converted < total) {
    err << summaryText(converted, total);
  } else if (total > 1 && !line->quiet) {
    out << summaryText(converted, total);
  }
  return converted == total ? exitSuccess : exitFailure;
}

}  // namespace cli
