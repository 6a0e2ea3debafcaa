/*
 * Carries one run from its arguments to its exit status. The command line and the password source
 * are settled first, and an error in either ends the run with exitUsage before a database is
 * opened. The databases are then converted in the order given, each leaving one Outcome, and a
 * failure does not stop the ones after it. The summary, the exit status and the report are all
 * drawn from that list of outcomes. One RunPassword is shared by all conversions, so a password
 * typed for one database is tried on the next.
 */
#include "cli/cli_run.h"

#include <ostream>
#include <vector>

#include "brimvale/core/layout_columns.h"
#include "brimvale/host/export_accounts.h"
#include "brimvale/host/failure_text.h"
#include "cli/batch_report.h"
#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/password_file.h"
#include "cli/report_file.h"
#include "cli/shared_outputs.h"

namespace cli {
namespace {

using brimvale::Failure;

// The password of the run: the one given, or the one that the terminal is asked for, once,
// when the first database needs one.
class RunPassword {
 public:
  // A password that was given counts as asked, so the terminal is never consulted over it. asked_
  // is declared after password_ and so is set after it; it reads the member, because the parameter
  // has been moved from by then. The surroundings are held by reference and must outlive this
  // object.
  RunPassword(std::optional<std::string> given, const Surroundings& surroundings)
      : password_(std::move(given)), surroundings_(surroundings), asked_(password_.has_value()) {}

  const std::optional<std::string>& known() const { return password_; }

  // Asks the terminal for the password that `database` needs; false when it was asked already
  // or cannot be asked, or nothing was typed.
  bool ask(std::string_view database) {
    if (asked_ || !surroundings_.askPassword) return false;
    // Set before the prompt, so that a person who types nothing is not asked again for the next
    // database.
    asked_ = true;
    password_ = surroundings_.askPassword(passwordPrompt(database));
    return password_.has_value();
  }

 private:
  std::optional<std::string> password_;
  const Surroundings& surroundings_;
  bool asked_;
};

// One database into its target, with what the user is told about it.
Outcome convertOne(const std::string& database, const CommandLine& line, RunPassword& password,
                   std::ostream& out, std::ostream& err) {
  // The status starts as failed, with 0 records and no output, so the early return below only has
  // to fill in the message.
  Outcome outcome{.database = database};
  brimvale::ReadOptions options{
      .password = password.known(), .codePage = line.codePage, .requireEveryColumn = line.strict};
  auto exported = brimvale::exportAccounts(database, line.output, line.reader, options);
  // At most one retry, and only when a prompt has just brought a password. If one was known
  // already, ask() returns false and the first failure stands.
  if (!exported && exported.error().kind == Failure::passwordNeeded && password.ask(database)) {
    options.password = password.known();
    exported = brimvale::exportAccounts(database, line.output, line.reader, options);
  }
  if (!exported) {
    outcome.message = oneLine(brimvale::shownFailureText(exported.error(), line.reader));
    // The hint is for a run that has no password at all; a password that was known but did not
    // help gets the failure text alone.
    if (exported.error().kind == Failure::passwordNeeded && !password.known()) {
      outcome.message += passwordHint();
    }
    err << databaseLine(database, outcome.message) << std::flush;
    return outcome;
  }
  outcome.records = exported->records;
  outcome.output = exported->outputPath;
  outcome.status = Outcome::Status::converted;
  if (!exported->missingColumns.empty()) {
    outcome.status = Outcome::Status::warning;
    outcome.message = brimvale::missingColumnsWarning(exported->missingColumns);
    err << warningLine(database, outcome.message) << std::flush;
  }
  if (!line.quiet) {
    const bool csvOnStandardOutput =
        line.output.kind == brimvale::OutputTarget::Kind::standardOutput;
    (csvOnStandardOutput ? err : out)
        << exportedText(exported->records, exported->outputPath) << std::flush;
  }
  return outcome;
}

// The password given before the run: the file's, else the environment's.
std::expected<std::optional<std::string>, std::string> givenPassword(
    const CommandLine& line, const Surroundings& surroundings) {
  // A password file that was named decides alone: if it cannot be read the run fails, rather than
  // falling back to the environment variable.
  if (line.passwordFile) {
    auto password = passwordFromFile(*line.passwordFile);
    if (!password) return std::unexpected(password.error());
    return std::optional<std::string>(std::move(*password));
  }
  return surroundings.passwordVariable;
}

}  // namespace

int runCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Surroundings& surroundings) {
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
  auto given = givenPassword(*line, surroundings);
  if (!given) {
    err << usageErrorText(given.error());
    return exitUsage;
  }
  RunPassword password(std::move(*given), surroundings);

  // Databases that would overwrite each other's brimvale.csv fail each on its own; the others
  // are converted.
  const auto shared = line->output.kind == brimvale::OutputTarget::Kind::besideDatabase
                          ? sharedOutputs(line->databases)
                          : std::vector<std::optional<std::string>>(line->databases.size());
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < line->databases.size(); ++i) {
    const std::string& database = line->databases[i];
    // shared runs parallel to the databases: entry i holds the reason why database i must not be
    // converted, or nothing. For -o every entry is empty.
    if (shared[i]) {
      err << databaseLine(database, *shared[i]) << std::flush;
      outcomes.push_back(Outcome{.database = database, .message = *shared[i]});
      continue;
    }
    outcomes.push_back(convertOne(database, *line, password, out, err));
  }

  std::size_t converted = 0;
  for (const Outcome& outcome : outcomes) {
    // A warning counts as converted. With one converted, one warning and one failed, converted is
    // 2 of 3, the summary reports 1 failure and the status is exitFailure.
    if (outcome.status != Outcome::Status::failed) ++converted;
  }
  const std::size_t total = outcomes.size();
  // A summary with failures goes to err even under --quiet. The good one may go to out, since -o
  // is refused for several databases and no CSV can be on standard output here.
  if (total > 1 && converted < total) {
    err << summaryText(converted, total);
  } else if (total > 1 && !line->quiet) {
    out << summaryText(converted, total);
  }
  int status = converted == total ? exitSuccess : exitFailure;
  if (line->report) {
    // Written after failed conversions too, since it has to list them. If writing fails, a run
    // that converted everything still ends with exitFailure.
    if (auto written = writeReportFile(*line->report, reportText(outcomes)); !written) {
      err << programLine("failed to write the report: " + written.error());
      status = exitFailure;
    }
  }
  return status;
}

}  // namespace cli
