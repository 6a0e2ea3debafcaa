// access2csv-cli itself, run as a program on real files: what it prints, where, and its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "brimvale/host/failure_text.h"
#include "tests/cli/cli_process.h"
#include "tests/mdb/bad_inputs.h"
#include "tests/support/convertible_databases.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;
using namespace cli_testing;

namespace {

// A conversion writes brimvale.csv beside its database by default, so the tests copy fixtures from
// here into a scratch folder first. Running the program on this folder directly would leave output
// among the fixtures.
const std::filesystem::path dataDir = TEST_DATA_DIR;
// These databases may be absent; the test that uses them skips itself then, where a missing file
// under dataDir makes a test fail.
const std::filesystem::path realworldDir = REALWORLD_DIR;

class FixtureDatabase : public ::testing::TestWithParam<ConvertibleDatabase> {};

// The three channels are checked apart: the count and path on standard output, a possible warning
// on standard error, and the CSV byte for byte. A table that lacks some columns still converts
// with status 0.
TEST_P(FixtureDatabase, ConvertsToTheExpectedFileAndSaysWhere) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / GetParam().file, GetParam().file);
  // A fixture with a back end needs a second database in the same folder, stored under the name in
  // backEnd, which can differ from the name of the file it is copied from. It must be in place
  // before the program starts.
  if (GetParam().backEnd) dir.copy(dataDir / GetParam().backEndSource, GetParam().backEnd);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Exported " + std::to_string(GetParam().records) + " accounts to " +
                         (dir.path() / "brimvale.csv").string() + "\n");
  // When missingColumns is null, standard error must be wholly empty, so a stray diagnostic fails
  // the test even if the CSV is right.
  EXPECT_EQ(run.err, GetParam().missingColumns
                         ? prefixed(database, missingColumnsWarning(GetParam().missingColumns))
                         : "");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / (std::string(GetParam().file) + ".expected.csv")));
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so the dot before
// the extension has to go: "nwind.mdb" becomes "nwind_mdb". Two files that differ only in a dot
// against an underscore would get the same name, which GoogleTest rejects.
std::string testName(const char* file) {
  std::string name = file;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, FixtureDatabase, ::testing::ValuesIn(convertibleDatabases),
                         [](const auto& info) { return testNameOf(info.param); });

TEST(DatabasePath, InAFolderWithSemicolonAndSpaces) {
  const ScratchDir dir;
  // The program runs in the scratch folder while the database lies one level below it. The CSV
  // must land in the database's folder, not in the working directory, and the semicolon and spaces
  // must come through the path unchanged.
  const auto database = dir.copy(dataDir / "accounts.mdb", "shop; old data/accounts.mdb");
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Exported 13 accounts to " + (database.parent_path() / "brimvale.csv").string() + "\n");
  EXPECT_EQ(readBytes(database.parent_path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
}

TEST(DatabasePath, RelativeAndStartingWithADashAfterTheEndOfOptions) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.accdb", "-accounts.accdb");
  // Without "--" the leading dash would make the name a cluster of short options. As the database
  // is given without a folder, the message names a bare "brimvale.csv", with no "./" and no
  // absolute path.
  const CliRun run = runCli({"--", "-accounts.accdb"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Exported 13 accounts to brimvale.csv\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

class BadDatabase : public ::testing::TestWithParam<BadInput> {};

// Nothing but our one error text reaches the terminal about such files, on one line, worded as
// the window words it.
TEST_P(BadDatabase, PrintsOnlyTheErrorAndWritesNothing) {
  const ScratchDir dir;
  // The case builds its own bad file in the scratch folder and returns the path, which is then
  // used both as the argument and in the expected error prefix.
  const auto database = GetParam().make(dir);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The expectation is built from the same failure text function the program's wording comes from,
  // for the file reader, and joined() then folds its lines into one. A reworded message therefore
  // needs no change here, but the literals in cli_process.h, such as notAccessFailure, have to
  // follow it.
  const brimvale::Error failure{GetParam().message, GetParam().kind};
  EXPECT_EQ(run.err, prefixed(database,
                              joined(brimvale::shownFailureText(failure, brimvale::Reader::file))));
  // The check looks beside the database itself, because that is where a CSV would appear if make()
  // placed the file in a subfolder.
  EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "brimvale.csv"));
}

INSTANTIATE_TEST_SUITE_P(All, BadDatabase, ::testing::ValuesIn(badInputs(dataDir)),
                         [](const auto& info) { return info.param.name; });

TEST(OutputFile, ThatIsADirectory) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // The directory occupies the exact name the CSV would take, so the run has to fail when it
  // creates its output, before it can report any export.
  std::filesystem::create_directory(dir.path() / "brimvale.csv");
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            prefixed(database, "failed to create CSV file: open " +
                                   (dir.path() / "brimvale.csv").string() + ": is a directory"));
}

// /dev/full, named with -o (a device is written to only where the user names it).
TEST(OutputFile, OnAFullDisk) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // /dev/full opens normally and then refuses writes with "no space left", so the failure comes at
  // the first write, the CSV header, and not at creation as in the test above. The error names the
  // device as the path written.
  const CliRun run = runCli({"-o", "/dev/full", database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, prefixed(database,
                              "failed to write CSV header: write /dev/full: No space "
                              "left on device"));
}

// Usage errors convert nothing: the folder holds the same files afterwards. Each run has a.mdb
// and b.mdb (copies of the sample) beside it, and "here", a link to its own folder; "{dir}"
// stands for the folder's real path.
struct UsageCase {
  // Serves as the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // The arguments after the program's own name, which runCli puts in front. "{dir}" is replaced
  // before the run.
  std::vector<std::string> args;
  // 2 for a command line that is refused as a whole, 1 when databases were accepted but failed, 0
  // when the program only answers, as for --version.
  int status;
  // Compared in full after "{dir}" is replaced, as is err, so an empty string demands silence on
  // that stream.
  std::string out;
  std::string err;
};

// GoogleTest finds this overload by argument lookup and shows the case's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const UsageCase& usage, std::ostream* out) {
  *out << usage.name;
}

class CommandLine : public ::testing::TestWithParam<UsageCase> {};

// Directory iteration has no defined order, so the list is sorted to make two listings comparable.
// It covers one level and holds paths only: a file whose contents changed still compares equal.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(dir), {});
  std::sort(files.begin(), files.end());
  return files;
}

std::string withDir(std::string text, const std::filesystem::path& dir) {
  // canonical() resolves links, so "{dir}/a.mdb" is an absolute spelling that shares no text with
  // the relative "a.mdb". Cases built on it show that databases are compared as files and not as
  // strings. The folder must exist, or canonical() throws.
  const std::string real = std::filesystem::canonical(dir).string();
  // Each round replaces the first marker left, five characters long, and searches again from the
  // start, so a message with several markers is filled in completely. The loop ends because the
  // real path does not itself contain "{dir}".
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, real);
  }
  return text;
}

TEST_P(CommandLine, AnswersWithItsStatusAndTextAndConvertsNothing) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "a.mdb");
  dir.copy(dataDir / "accounts.mdb", "b.mdb");
  // Through this link here/b.mdb and b.mdb are the same file, and here/brimvale.csv and
  // brimvale.csv the same output.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "here");
  // A file with an empty first line, for the case of a password file without a password. Like the
  // link, it must exist before the listing below is taken, or it would count as a change.
  writeBytes(dir.path() / "empty.txt", "\n");
  // The later comparison also relies on runCli removing the two stream files it creates in this
  // folder; left behind, they would appear as new entries.
  const auto before = filesIn(dir.path());
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(withDir(arg, dir.path()));
  // The arguments stay relative where the case wrote them so, because the program is started with
  // this folder as its working directory.
  const CliRun run = runCli(args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, withDir(GetParam().out, dir.path()));
  EXPECT_EQ(run.err, withDir(GetParam().err, dir.path()));
  EXPECT_EQ(filesIn(dir.path()), before);
  // The listing cannot show an overwritten file. This catches a run that accepts a.mdb as its own
  // output or otherwise alters it, which would leave the names the same.
  EXPECT_EQ(readBytes(dir.path() / "a.mdb"), readBytes(dataDir / "accounts.mdb"));
}

// The form shared by refused command lines: the problem on one line, then the short usage line.
// For "missing DATABASE" the first line is "access2csv-cli: missing DATABASE". Both lines are
// expected on standard error.
std::string usageError(const std::string& problem) {
  return "access2csv-cli: " + problem +
         "\nUsage: access2csv-cli [OPTION]... DATABASE... (try --help for more)\n";
}

// EXPECTED_VERSION must be a string literal from the build, since it is joined to its neighbours
// at compile time.
const std::string version = "access2csv-cli " EXPECTED_VERSION "\n";

// The folder has no sub, so a case naming sub/c.mdb with status 2 shows that the command line is
// judged before databases are opened. For the same reason ./sub/../a.mdb must be recognised as
// a.mdb although sub cannot be looked up. Collisions have status 1 instead: both databases are
// named as they were typed, each line with its own output path. The code page cases stand just
// outside the range at 0 and 65536. --version wins wherever it stands, even after a database.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLine,
    ::testing::Values(
        UsageCase{"NoArgument", {}, 2, "", usageError("missing DATABASE")},
        UsageCase{"OnlyOptions", {"--quiet", "--"}, 2, "", usageError("missing DATABASE")},
        UsageCase{
            "UnknownOption", {"--loud", "a.mdb"}, 2, "", usageError("unknown option: --loud")},
        UsageCase{"EmptyDatabase", {""}, 2, "", usageError("DATABASE is empty")},
        UsageCase{
            "EmptyDatabaseAfterAGoodOne", {"a.mdb", ""}, 2, "", usageError("DATABASE is empty")},
        UsageCase{
            "OutputWithoutItsFile", {"a.mdb", "-o"}, 2, "", usageError("option -o needs a FILE")},
        UsageCase{"LongOutputWithoutItsFile",
                  {"a.mdb", "--output"},
                  2,
                  "",
                  usageError("option --output needs a FILE")},
        UsageCase{"EmptyOutputFile",
                  {"--output=", "a.mdb"},
                  2,
                  "",
                  usageError("the FILE of -o is empty")},
        UsageCase{"OutputTwice",
                  {"-o", "x.csv", "-o", "y.csv", "a.mdb"},
                  2,
                  "",
                  usageError("-o can be given only once")},
        UsageCase{"OutputWithTwoDatabases",
                  {"-o", "x.csv", "a.mdb", "sub/c.mdb"},
                  2,
                  "",
                  usageError("-o FILE takes one DATABASE; without -o each database's brimvale.csv "
                             "goes beside it")},
        UsageCase{"OutputIsTheDatabase",
                  {"-o", "a.mdb", "a.mdb"},
                  2,
                  "",
                  usageError("the output FILE a.mdb is the database itself")},
        UsageCase{"OutputIsTheDatabaseByAnotherPath",
                  {"--output", "./sub/../a.mdb", "{dir}/a.mdb"},
                  2,
                  "",
                  usageError("the output FILE ./sub/../a.mdb is the database itself")},
        // Databases that would write one brimvale.csv: each fails on its own line, and the
        // rest of the run goes on.
        UsageCase{"TwoDatabasesInOneFolder",
                  {"a.mdb", "b.mdb"},
                  1,
                  "",
                  "access2csv-cli: a.mdb: not converted: it and b.mdb would both write "
                  "brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: b.mdb: not converted: it and a.mdb would both write "
                  "brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: 2 of 2 databases failed; 0 converted\n"},
        UsageCase{"TwoDatabasesInOneFolderThroughALink",
                  {"a.mdb", "here/b.mdb"},
                  1,
                  "",
                  "access2csv-cli: a.mdb: not converted: it and here/b.mdb would both write "
                  "brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: here/b.mdb: not converted: it and a.mdb would both write "
                  "here/brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: 2 of 2 databases failed; 0 converted\n"},
        UsageCase{"OneDatabaseTwiceByTwoPaths",
                  {"-q", "a.mdb", "{dir}/a.mdb", "sub/c.mdb"},
                  1,
                  "",
                  "access2csv-cli: a.mdb: not converted: it and {dir}/a.mdb would both write "
                  "brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: {dir}/a.mdb: not converted: it and a.mdb would both write "
                  "{dir}/brimvale.csv; convert them one at a time with -o FILE\n"
                  "access2csv-cli: sub/c.mdb: The database file cannot be opened. No such file or "
                  "directory Check that the file is there and that you may read it, close any "
                  "program that has it open, and convert again.\n"
                  "access2csv-cli: 3 of 3 databases failed; 0 converted\n"},
        // Only Windows reads through ADO; here our own reader is the only one.
        UsageCase{"ReaderAdoIsForWindows",
                  {"--reader=ado", "a.mdb"},
                  2,
                  "",
                  usageError("--reader=ado reads through ADO, which only Windows has; here the "
                             "reader is auto or file")},
        UsageCase{"ReaderAdoAsTheNextArgument",
                  {"a.mdb", "--reader", "ado"},
                  2,
                  "",
                  usageError("--reader=ado reads through ADO, which only Windows has; here the "
                             "reader is auto or file")},
        UsageCase{"ReaderUnknown",
                  {"--reader=odbc", "a.mdb"},
                  2,
                  "",
                  usageError("unknown reader: odbc (auto or file)")},
        UsageCase{"ReaderWithoutItsValue",
                  {"a.mdb", "--reader"},
                  2,
                  "",
                  usageError("option --reader needs one of auto or file")},
        UsageCase{"ReaderEmpty",
                  {"--reader=", "a.mdb"},
                  2,
                  "",
                  usageError("option --reader needs one of auto or file")},
        UsageCase{"ReaderTwice",
                  {"--reader=file", "--reader", "auto", "a.mdb"},
                  2,
                  "",
                  usageError("--reader can be given only once")},
        // Short options together, and what a long one takes.
        UsageCase{"CombinedShortOptionsWithoutTheValue",
                  {"a.mdb", "-qo"},
                  2,
                  "",
                  usageError("option -o needs a FILE")},
        UsageCase{"CombinedShortOptionsWithAnUnknownOne",
                  {"-qx", "a.mdb"},
                  2,
                  "",
                  usageError("unknown option: -x")},
        UsageCase{"UnknownShortOption", {"-x", "a.mdb"}, 2, "", usageError("unknown option: -x")},
        UsageCase{"LongOptionWithoutAValueGivenOne",
                  {"--quiet=yes", "a.mdb"},
                  2,
                  "",
                  usageError("option --quiet takes no value")},
        // --report: a file of its own.
        UsageCase{"ReportWithoutItsFile",
                  {"a.mdb", "--report"},
                  2,
                  "",
                  usageError("option --report needs a FILE")},
        UsageCase{"ReportEmpty",
                  {"--report=", "a.mdb"},
                  2,
                  "",
                  usageError("the FILE of --report is empty")},
        UsageCase{"ReportTwice",
                  {"--report", "r.csv", "--report=s.csv", "a.mdb"},
                  2,
                  "",
                  usageError("--report can be given only once")},
        UsageCase{"ReportToStandardOutput",
                  {"--report", "-", "a.mdb"},
                  2,
                  "",
                  usageError("--report writes a FILE; standard output (-) is not one")},
        UsageCase{"ReportIsADatabase",
                  {"--report", "./b.mdb", "a.mdb", "sub/c.mdb", "b.mdb"},
                  2,
                  "",
                  usageError("the report FILE ./b.mdb is the database b.mdb")},
        UsageCase{"ReportIsTheOutput",
                  {"--report=x.csv", "-o", "x.csv", "a.mdb"},
                  2,
                  "",
                  usageError("the report FILE x.csv is where the CSV of a.mdb goes")},
        UsageCase{"ReportIsTheCsvBesideADatabase",
                  {"--report", "here/sub/brimvale.csv", "a.mdb", "sub/c.mdb"},
                  2,
                  "",
                  usageError("the report FILE here/sub/brimvale.csv is where the CSV of sub/c.mdb "
                             "goes")},
        // --code-page: a number.
        UsageCase{"CodePageNotANumber",
                  {"--code-page", "latin1", "a.mdb"},
                  2,
                  "",
                  usageError("--code-page takes the number of a Windows code page, such as 1252 "
                             "or 936, not latin1")},
        UsageCase{"CodePageTooLarge",
                  {"--code-page=65536", "a.mdb"},
                  2,
                  "",
                  usageError("--code-page takes the number of a Windows code page, such as 1252 "
                             "or 936, not 65536")},
        UsageCase{"CodePageZero",
                  {"--code-page=0", "a.mdb"},
                  2,
                  "",
                  usageError("--code-page takes the number of a Windows code page, such as 1252 "
                             "or 936, not 0")},
        UsageCase{"CodePageWithoutItsNumber",
                  {"a.mdb", "--code-page"},
                  2,
                  "",
                  usageError("option --code-page needs an N")},
        UsageCase{"CodePageTwice",
                  {"--code-page=1252", "--code-page", "936", "a.mdb"},
                  2,
                  "",
                  usageError("--code-page can be given only once")},
        // --password-file: a file that holds one, read before anything is converted.
        UsageCase{"PasswordFileMissing",
                  {"--password-file", "nowhere.txt", "a.mdb"},
                  2,
                  "",
                  usageError("cannot read the password file nowhere.txt: No such file or "
                             "directory")},
        UsageCase{"PasswordFileEmpty",
                  {"--password-file=empty.txt", "a.mdb"},
                  2,
                  "",
                  usageError("the password file empty.txt has no password on its first line")},
        UsageCase{"PasswordFileTwice",
                  {"--password-file=empty.txt", "--password-file=empty.txt", "a.mdb"},
                  2,
                  "",
                  usageError("--password-file can be given only once")},
        UsageCase{"PasswordFileWithoutItsFile",
                  {"a.mdb", "--password-file"},
                  2,
                  "",
                  usageError("option --password-file needs a FILE")},
        UsageCase{"Version", {"--version"}, 0, version, ""},
        UsageCase{"VersionBeforeADatabase", {"--version", "a.mdb"}, 0, version, ""},
        UsageCase{"VersionAfterADatabase", {"a.mdb", "-q", "--version"}, 0, version, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain test can share the name CommandLine with the parameterised suite because that one is
// registered with its prefix, as All/CommandLine.
TEST(CommandLine, HelpDescribesEveryOptionOnStandardOutput) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "a.mdb");
  const CliRun longHelp = runCli({"--help"}, dir.path());
  // Help asked for after a database must still win over converting it.
  const CliRun shortHelp = runCli({"a.mdb", "-h"}, dir.path());
  // Here -h is the second letter of a cluster, so the parser has to read on past -q, and quiet
  // must not silence the help text.
  const CliRun combinedHelp = runCli({"-qh", "a.mdb"}, dir.path());
  EXPECT_EQ(longHelp.status, 0);
  EXPECT_TRUE(longHelp.out.starts_with("Usage: access2csv-cli [OPTION]... DATABASE...\n"))
      << longHelp.out;
  // These are fragments that the help must contain somewhere, in no particular order. The list is
  // kept by hand: a new option goes untested until its spelling is added here.
  for (const char* mentioned :
       {"brimvale.csv", "-o, --output FILE", "-o -", "byte-order mark", "-q, --quiet",
        "--reader=HOW", "--report FILE", "database,status,records,output,message", "--strict",
        "--password-file FILE", "ACCESS2CSV_PASSWORD", "--code-page N", "-h, --help", "--version",
        "-qo -", "Exit status"}) {
    // A missing fragment is reported by name and the loop goes on, so one run shows everything the
    // help lacks.
    EXPECT_NE(longHelp.out.find(mentioned), std::string::npos) << mentioned;
  }
  EXPECT_EQ(longHelp.err, "");
  EXPECT_EQ(shortHelp.status, 0);
  // Only the long form is searched for the fragments; equality carries the result over to the
  // other two spellings.
  EXPECT_EQ(shortHelp.out, longHelp.out);
  EXPECT_EQ(combinedHelp.status, 0);
  EXPECT_EQ(combinedHelp.out, longHelp.out);
  // Two of the three runs named a.mdb, so a CSV here would mean that a database was converted
  // along with the help.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// Whole runs in a folder of databases: "{csv:NAME}" in the expected standard output stands for the
// bytes of NAME's expected CSV.
struct Placed {
  // A file name under dataDir, from which the copy is made.
  const char* fixture;
  const char* as;  // relative to the run's folder
};

// One expectation about the folder after a run. Files that a case does not list are not checked,
// so a file that must be absent has to be named with nullptr.
struct Written {
  const char* path;     // relative to the run's folder
  const char* fixture;  // whose expected CSV it holds; nullptr: the file must not exist
};

struct RunCase {
  const char* name;
  std::vector<Placed> databases;
  std::vector<std::string> args;
  int status;
  // The whole of standard output, after the CSV markers are filled in. When the CSV itself goes
  // there, any extra message on the stream breaks the comparison.
  std::string out;
  // Compared as written; CSV markers are not replaced in it.
  std::string err;
  std::vector<Written> files;
};

// Expected files carry the fixture's full name, extension included, so accounts.mdb and
// accounts.accdb have separate ones: "accounts.mdb" gives accounts.mdb.expected.csv.
std::string expectedCsv(const std::string& fixture) {
  return readBytes(dataDir / (fixture + ".expected.csv"));
}

std::string withCsv(std::string text) {
  const std::string marker = "{csv:";
  // For "{csv:accounts.mdb}" at is 0 and end is 17, so the name is the 12 characters from position
  // 5, and 18 characters are replaced by the file's bytes. Each marker needs its closing brace.
  // The search starts over from the beginning each time, so a CSV that is inserted must not
  // contain "{csv:" itself.
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
    const std::size_t end = text.find('}', at);
    text.replace(at, end + 1 - at, expectedCsv(text.substr(at + 5, end - at - 5)));
  }
  return text;
}

void PrintTo(const RunCase& run, std::ostream* out) {
  *out << run.name;
}

class Run : public ::testing::TestWithParam<RunCase> {};

// Fixtures are placed under the names the case wants, the program runs once, and then status, both
// streams and the listed files are compared. The expectations are not fatal, so a wrong exit
// status does not hide what was printed or written.
TEST_P(Run, ConvertsEachDatabaseAndSaysWhatHappened) {
  const ScratchDir dir;
  for (const Placed& database : GetParam().databases) {
    dir.copy(dataDir / database.fixture, database.as);
  }
  // Placed for every case, though only the one that writes to old.csv needs it. It is long so
  // that, should a shorter CSV be written over it without cutting it off, the remaining x bytes
  // would spoil the comparison.
  writeBytes(dir.path() / "old.csv", std::string(100'000, 'x'));
  const CliRun run = runCli(GetParam().args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, withCsv(GetParam().out));
  EXPECT_EQ(run.err, GetParam().err);
  for (const Written& file : GetParam().files) {
    // A null fixture asks for absence. This also works for folders and for a file literally named
    // "-", which must not appear when -o - means standard output.
    if (file.fixture == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / file.path)) << file.path;
    } else {
      EXPECT_EQ(readBytes(dir.path() / file.path), expectedCsv(file.fixture)) << file.path;
    }
  }
}

// The path is repeated as the user typed it, relative, and not resolved to the scratch folder.
const std::string sampleExported = "Exported 13 accounts to out.csv\n";
const std::vector<Placed> sample = {{"accounts.mdb", "a.mdb"}};
// Naming an output replaces the default place and does not add to it, so brimvale.csv must be
// absent while out.csv holds the records.
const std::vector<Written> onlyOutCsv = {{"out.csv", "accounts.mdb"}, {"brimvale.csv", nullptr}};
// Each database has a folder of its own, because two in one folder would both claim its
// brimvale.csv and be refused. The bad one stands between the good ones, so a run that stopped at
// the first failure would leave two/brimvale.csv unwritten.
const std::vector<Placed> threeFolders = {{"accounts.mdb", "one/accounts.mdb"},
                                          {"not_a_database.mdb", "bad/not_a_database.mdb"},
                                          {"empty.mdb", "two/empty.mdb"}};
// Ends with a newline because it is either the whole of standard error or is followed directly by
// the summary line.
const std::string badLine = "access2csv-cli: bad/not_a_database.mdb: " + notAccessFailure + "\n";
// This table has the right columns under lower-case names. None of them match, which makes it a
// failure, unlike the table below, where some match and the rest bring a warning.
const std::string lowercaseLine =
    "access2csv-cli: lower/lowercase.accdb: " + lowercaseFailure + "\n";
// A warning goes to standard error even in quiet runs and when the CSV goes to standard output, so
// the same text serves all of those cases.
const std::string bigintWarning =
    "access2csv-cli: few/bigint.accdb: " +
    missingColumnsWarning(
        "LeftCash, AccountGroup, FirstName, LastName, Expires, Comment, Birthday, Email, Gender, "
        "Address, City and Country") +
    "\n";

// In a cluster, -o takes whatever follows it as its value: -qoout.csv is -q with the output
// out.csv, and -qo leaves the value to the next argument. With -o - the "Exported" line moves to
// standard error to keep the CSV clean. For several databases the summary goes to standard output
// when all convert and to standard error when one fails, and only the failing one survives -q. A
// single database gets no summary. Under --strict the warning's columns turn up in a failure and
// the CSV is not written.
INSTANTIATE_TEST_SUITE_P(
    All, Run,
    ::testing::Values(
        // -o FILE in each spelling: the file, replaced if it was there, and nothing beside.
        RunCase{
            "OutputShort", sample, {"-o", "out.csv", "a.mdb"}, 0, sampleExported, "", onlyOutCsv},
        RunCase{
            "OutputAttached", sample, {"a.mdb", "-oout.csv"}, 0, sampleExported, "", onlyOutCsv},
        RunCase{"OutputLong",
                sample,
                {"--output", "out.csv", "a.mdb"},
                0,
                sampleExported,
                "",
                onlyOutCsv},
        RunCase{"OutputLongWithEquals",
                sample,
                {"--output=out.csv", "a.mdb"},
                0,
                sampleExported,
                "",
                onlyOutCsv},
        RunCase{"OutputReplacesAnExistingFile",
                sample,
                {"-o", "old.csv", "a.mdb"},
                0,
                "Exported 13 accounts to old.csv\n",
                "",
                {{"old.csv", "accounts.mdb"}}},
        RunCase{"OutputInAMissingFolder",
                sample,
                {"-o", "missing/out.csv", "a.mdb"},
                1,
                "",
                "access2csv-cli: a.mdb: failed to create CSV file: open missing/out.csv: No such "
                "file or directory\n",
                {{"missing", nullptr}, {"brimvale.csv", nullptr}}},
        // -o -: standard output holds the CSV and nothing else.
        RunCase{"StandardOutput",
                sample,
                {"-o", "-", "a.mdb"},
                0,
                "{csv:accounts.mdb}",
                "Exported 13 accounts to standard output\n",
                {{"brimvale.csv", nullptr}, {"-", nullptr}}},
        RunCase{"StandardOutputQuiet",
                sample,
                {"-q", "-o", "-", "a.mdb"},
                0,
                "{csv:accounts.mdb}",
                "",
                {{"brimvale.csv", nullptr}}},
        RunCase{"StandardOutputWithTheWarning",
                {{"bigint.accdb", "few/bigint.accdb"}},
                {"--quiet", "--output=-", "few/bigint.accdb"},
                0,
                "{csv:bigint.accdb}",
                bigintWarning,
                {{"few/brimvale.csv", nullptr}}},
        // A table without any of the layout's columns: nothing goes out, not even a header.
        RunCase{"StandardOutputOfATableWithoutTheColumns",
                {{"lowercase.accdb", "lower/lowercase.accdb"}},
                {"-qo", "-", "lower/lowercase.accdb"},
                1,
                "",
                lowercaseLine,
                {{"lower/brimvale.csv", nullptr}}},
        RunCase{"StandardOutputCombinedWithQuiet",
                sample,
                {"-qo", "-", "a.mdb"},
                0,
                "{csv:accounts.mdb}",
                "",
                {{"brimvale.csv", nullptr}}},
        RunCase{"OutputAttachedCombinedWithQuiet",
                sample,
                {"-qoout.csv", "a.mdb"},
                0,
                "",
                "",
                onlyOutCsv},
        // Several databases: each beside itself, the failures named, a summary at the end.
        RunCase{"SeveralAllConverted",
                {{"accounts.mdb", "one/accounts.mdb"}, {"empty.mdb", "two/empty.mdb"}},
                {"one/accounts.mdb", "two/empty.mdb"},
                0,
                "Exported 13 accounts to one/brimvale.csv\n"
                "Exported 0 accounts to two/brimvale.csv\n"
                "Converted all 2 databases\n",
                "",
                {{"one/brimvale.csv", "accounts.mdb"}, {"two/brimvale.csv", "empty.mdb"}}},
        RunCase{"SeveralOneFailsTheRestAreConverted",
                threeFolders,
                {"one/accounts.mdb", "bad/not_a_database.mdb", "two/empty.mdb"},
                1,
                "Exported 13 accounts to one/brimvale.csv\n"
                "Exported 0 accounts to two/brimvale.csv\n",
                badLine + "access2csv-cli: 1 of 3 databases failed; 2 converted\n",
                {{"one/brimvale.csv", "accounts.mdb"},
                 {"bad/brimvale.csv", nullptr},
                 {"two/brimvale.csv", "empty.mdb"}}},
        RunCase{"SeveralQuietSaysOnlyWhatWentWrong",
                threeFolders,
                {"-q", "one/accounts.mdb", "bad/not_a_database.mdb", "two/empty.mdb"},
                1,
                "",
                badLine + "access2csv-cli: 1 of 3 databases failed; 2 converted\n",
                {{"one/brimvale.csv", "accounts.mdb"}, {"two/brimvale.csv", "empty.mdb"}}},
        RunCase{
            "SeveralWithATableOfOtherColumnNames",
            {{"lowercase.accdb", "lower/lowercase.accdb"}, {"accounts.mdb", "one/accounts.mdb"}},
            {"lower/lowercase.accdb", "one/accounts.mdb"},
            1,
            "Exported 13 accounts to one/brimvale.csv\n",
            lowercaseLine + "access2csv-cli: 1 of 2 databases failed; 1 converted\n",
            {{"lower/brimvale.csv", nullptr}, {"one/brimvale.csv", "accounts.mdb"}}},
        RunCase{"SeveralWithATableThatLacksSomeColumns",
                {{"bigint.accdb", "few/bigint.accdb"}, {"accounts.mdb", "one/accounts.mdb"}},
                {"few/bigint.accdb", "one/accounts.mdb"},
                0,
                "Exported 5 accounts to few/brimvale.csv\n"
                "Exported 13 accounts to one/brimvale.csv\n"
                "Converted all 2 databases\n",
                bigintWarning,
                {{"few/brimvale.csv", "bigint.accdb"}, {"one/brimvale.csv", "accounts.mdb"}}},
        // --strict: the warning fails its database, and nothing of it is written.
        RunCase{"StrictFailsOnAWarning",
                {{"bigint.accdb", "few/bigint.accdb"}, {"accounts.mdb", "one/accounts.mdb"}},
                {"--strict", "few/bigint.accdb", "one/accounts.mdb"},
                1,
                "Exported 13 accounts to one/brimvale.csv\n",
                "access2csv-cli: few/bigint.accdb: " + columnsLead +
                    "the Accounts table has no columns named LeftCash, AccountGroup, FirstName, "
                    "LastName, Expires, Comment, Birthday, Email, Gender, Address, City and "
                    "Country (a strict conversion needs every column that the import reads)" +
                    columnsAdvice +
                    "\n"
                    "access2csv-cli: 1 of 2 databases failed; 1 converted\n",
                {{"few/brimvale.csv", nullptr}, {"one/brimvale.csv", "accounts.mdb"}}},
        RunCase{"StrictWithEveryColumnConverts",
                sample,
                {"--strict", "-o", "out.csv", "a.mdb"},
                0,
                sampleExported,
                "",
                onlyOutCsv},
        // Our own reader, whichever way it is asked for.
        RunCase{"ReaderFile",
                sample,
                {"--reader=file", "a.mdb"},
                0,
                "Exported 13 accounts to brimvale.csv\n",
                "",
                {{"brimvale.csv", "accounts.mdb"}}},
        RunCase{"ReaderAutoWithOutput",
                sample,
                {"--reader", "auto", "-o", "out.csv", "a.mdb"},
                0,
                sampleExported,
                "",
                onlyOutCsv},
        RunCase{"ReaderFileOfABadDatabase",
                {{"not_a_database.mdb", "bad/not_a_database.mdb"}},
                {"--reader=file", "bad/not_a_database.mdb"},
                1,
                "",
                badLine,
                {{"bad/brimvale.csv", nullptr}}},
        RunCase{"QuietOnSuccessSaysNothing",
                sample,
                {"--quiet", "a.mdb"},
                0,
                "",
                "",
                {{"brimvale.csv", "accounts.mdb"}}},
        RunCase{"QuietKeepsTheWarning",
                {{"bigint.accdb", "few/bigint.accdb"}},
                {"few/bigint.accdb", "-q"},
                0,
                "",
                bigintWarning,
                {{"few/brimvale.csv", "bigint.accdb"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class RealworldDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(RealworldDatabase, WithoutAccountsFailsClearly) {
  // The check is made on the source before anything is copied, so an absent database leads to a
  // skip and not to a failed copy.
  const auto source = realworldDir / GetParam();
  if (!std::filesystem::exists(source)) {
    // GTEST_SKIP returns from the test at once, and the run lists it as skipped, which keeps an
    // untested database from passing unnoticed.
    GTEST_SKIP() << source << " is not there: databases saved by Access not tested";
  }
  const ScratchDir dir;
  const auto database = dir.copy(source, GetParam());
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The message joins three parts with single spaces: what is wrong, the reader's own words and
  // what to do. The reader's words end without a full stop, which is why "Accounts Convert" runs
  // together. The text is compared exactly, so that join is part of the expectation.
  EXPECT_EQ(run.err, prefixed(database,
                              "The database has no Accounts table that access2csv can read. "
                              "failed to open Accounts table: the database has no table named "
                              "Accounts Convert the Brimvale database that holds the accounts."));
  // The table is looked for before any output is made, or at least nothing may remain of it: a
  // failed run must not leave an empty or header-only CSV that could be taken for an export.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// The names double as file names under realworldDir and, with their dots replaced by testName, as
// test names, so a new database needs only its file name here. It has to lack an Accounts table,
// as the expected error is fixed.
INSTANTIATE_TEST_SUITE_P(All, RealworldDatabase,
                         ::testing::Values("nwind.mdb", "ASampleDatabase.accdb",
                                           "DateTestDatabase.mdb"),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
