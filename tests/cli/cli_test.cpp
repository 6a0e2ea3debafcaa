// access2csv-cli itself, run as a program on real files: what it prints, where, and its status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

#include "brimvale/host/failure_text.h"
#include "tests/mdb/bad_inputs.h"
#include "tests/support/convertible_databases.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

extern char** environ;

namespace {

const std::filesystem::path dataDir = TEST_DATA_DIR;
const std::filesystem::path realworldDir = REALWORLD_DIR;

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the program in `workDir` with its standard streams going to files there.
CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& workDir) {
  const auto outPath = workDir / ".stdout";
  const auto errPath = workDir / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argv{CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  CliRun run;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, CLI_PATH, &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << CLI_PATH;
    return run;
  }
  int wait = 0;
  waitpid(child, &wait, 0);
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  run.out = readBytes(outPath);
  run.err = readBytes(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

std::string prefixed(const std::filesystem::path& database, const std::string& line) {
  return "access2csv-cli: " + database.string() + ": " + line + "\n";
}

std::string noColumnsWarning(const std::filesystem::path& database) {
  return prefixed(database,
                  "warning: no column of the Accounts table has a name that the conversion "
                  "reads (Username, LeftCash, ... with upper and lower case as there): every "
                  "cell is empty");
}

// What the program prints for a failure: every line of the message after the program's name
// and the database, the blank ones left out.
std::string errorLines(const std::filesystem::path& database, const std::string& message) {
  std::string text;
  std::size_t start = 0;
  while (start <= message.size()) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    if (end > start) text += prefixed(database, message.substr(start, end - start));
    start = end + 1;
  }
  return text;
}

class FixtureDatabase : public ::testing::TestWithParam<ConvertibleDatabase> {};

TEST_P(FixtureDatabase, ConvertsToTheExpectedFileAndSaysWhere) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / GetParam().file, GetParam().file);
  if (GetParam().backEnd) dir.copy(dataDir / GetParam().backEndSource, GetParam().backEnd);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Exported " + std::to_string(GetParam().records) + " accounts to " +
                         (dir.path() / "brimvale.csv").string() + "\n");
  EXPECT_EQ(run.err, GetParam().noLayoutColumns ? noColumnsWarning(database) : "");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / (std::string(GetParam().file) + ".expected.csv")));
}

std::string testName(const char* file) {
  std::string name = file;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, FixtureDatabase, ::testing::ValuesIn(convertibleDatabases),
                         [](const auto& info) { return testNameOf(info.param); });

TEST(DatabasePath, InAFolderWithSemicolonAndSpaces) {
  const ScratchDir dir;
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
  const CliRun run = runCli({"--", "-accounts.accdb"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Exported 13 accounts to brimvale.csv\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

class BadDatabase : public ::testing::TestWithParam<BadInput> {};

// Nothing but our one error text reaches the terminal about such files, worded as the window
// words it.
TEST_P(BadDatabase, PrintsOnlyTheErrorAndWritesNothing) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const brimvale::Error failure{GetParam().message, GetParam().kind};
  EXPECT_EQ(run.err,
            errorLines(database, brimvale::shownFailureText(failure, brimvale::Reader::file)));
  EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "brimvale.csv"));
}

INSTANTIATE_TEST_SUITE_P(All, BadDatabase, ::testing::ValuesIn(badInputs(dataDir)),
                         [](const auto& info) { return info.param.name; });

TEST(OutputFile, ThatIsADirectory) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  std::filesystem::create_directory(dir.path() / "brimvale.csv");
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            prefixed(database, "failed to create CSV file: open " +
                                   (dir.path() / "brimvale.csv").string() + ": is a directory"));
}

TEST(OutputFile, OnAFullDisk) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  std::filesystem::create_symlink("/dev/full", dir.path() / "brimvale.csv");
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, prefixed(database, "failed to write CSV header: write " +
                                            (dir.path() / "brimvale.csv").string() +
                                            ": No space left on device"));
}

// Usage errors convert nothing: the folder holds the same files afterwards. Each run has a.mdb
// and b.mdb (copies of the sample) beside it, and "here", a link to its own folder; "{dir}"
// stands for the folder's real path.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
  *out << usage.name;
}

class CommandLine : public ::testing::TestWithParam<UsageCase> {};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(dir), {});
  std::sort(files.begin(), files.end());
  return files;
}

std::string withDir(std::string text, const std::filesystem::path& dir) {
  const std::string real = std::filesystem::canonical(dir).string();
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, real);
  }
  return text;
}

TEST_P(CommandLine, AnswersWithItsStatusAndTextAndConvertsNothing) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "a.mdb");
  dir.copy(dataDir / "accounts.mdb", "b.mdb");
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "here");
  const auto before = filesIn(dir.path());
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(withDir(arg, dir.path()));
  const CliRun run = runCli(args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, withDir(GetParam().out, dir.path()));
  EXPECT_EQ(run.err, withDir(GetParam().err, dir.path()));
  EXPECT_EQ(filesIn(dir.path()), before);
  EXPECT_EQ(readBytes(dir.path() / "a.mdb"), readBytes(dataDir / "accounts.mdb"));
}

std::string usageError(const std::string& problem) {
  return "access2csv-cli: " + problem +
         "\nUsage: access2csv-cli [OPTION]... DATABASE... (try --help for more)\n";
}

const std::string version = "access2csv-cli " EXPECTED_VERSION "\n";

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
        UsageCase{"TwoDatabasesInOneFolder",
                  {"a.mdb", "b.mdb"},
                  2,
                  "",
                  usageError("a.mdb and b.mdb would both write brimvale.csv; convert them one at a "
                             "time with -o FILE")},
        UsageCase{"TwoDatabasesInOneFolderThroughALink",
                  {"a.mdb", "here/b.mdb"},
                  2,
                  "",
                  usageError("a.mdb and here/b.mdb would both write here/brimvale.csv; convert "
                             "them one at a time with -o FILE")},
        UsageCase{"OneDatabaseTwiceByTwoPaths",
                  {"a.mdb", "{dir}/a.mdb"},
                  2,
                  "",
                  usageError("a.mdb and {dir}/a.mdb would both write {dir}/brimvale.csv; convert "
                             "them one at a time with -o FILE")},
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
        UsageCase{"Version", {"--version"}, 0, version, ""},
        UsageCase{"VersionBeforeADatabase", {"--version", "a.mdb"}, 0, version, ""},
        UsageCase{"VersionAfterADatabase", {"a.mdb", "-q", "--version"}, 0, version, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpDescribesEveryOptionOnStandardOutput) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "a.mdb");
  const CliRun longHelp = runCli({"--help"}, dir.path());
  const CliRun shortHelp = runCli({"a.mdb", "-h"}, dir.path());
  EXPECT_EQ(longHelp.status, 0);
  EXPECT_TRUE(longHelp.out.starts_with("Usage: access2csv-cli [OPTION]... DATABASE...\n"))
      << longHelp.out;
  for (const char* mentioned : {"brimvale.csv", "-o, --output FILE", "-o -", "-q, --quiet",
                                "--reader=HOW", "-h, --help", "--version", "Exit status"}) {
    EXPECT_NE(longHelp.out.find(mentioned), std::string::npos) << mentioned;
  }
  EXPECT_EQ(longHelp.err, "");
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, longHelp.out);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// Whole runs in a folder of databases: "{csv:NAME}" in the expected standard output stands for the
// bytes of NAME's expected CSV.
struct Placed {
  const char* fixture;
  const char* as;  // relative to the run's folder
};

struct Written {
  const char* path;     // relative to the run's folder
  const char* fixture;  // whose expected CSV it holds; nullptr: the file must not exist
};

struct RunCase {
  const char* name;
  std::vector<Placed> databases;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  std::vector<Written> files;
};

std::string expectedCsv(const std::string& fixture) {
  return readBytes(dataDir / (fixture + ".expected.csv"));
}

std::string withCsv(std::string text) {
  const std::string marker = "{csv:";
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

TEST_P(Run, ConvertsEachDatabaseAndSaysWhatHappened) {
  const ScratchDir dir;
  for (const Placed& database : GetParam().databases) {
    dir.copy(dataDir / database.fixture, database.as);
  }
  writeBytes(dir.path() / "old.csv", std::string(100'000, 'x'));
  const CliRun run = runCli(GetParam().args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, withCsv(GetParam().out));
  EXPECT_EQ(run.err, GetParam().err);
  for (const Written& file : GetParam().files) {
    if (file.fixture == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / file.path)) << file.path;
    } else {
      EXPECT_EQ(readBytes(dir.path() / file.path), expectedCsv(file.fixture)) << file.path;
    }
  }
}

const std::string sampleExported = "Exported 13 accounts to out.csv\n";
const std::vector<Placed> sample = {{"accounts.mdb", "a.mdb"}};
const std::vector<Written> onlyOutCsv = {{"out.csv", "accounts.mdb"}, {"brimvale.csv", nullptr}};
const std::vector<Placed> threeFolders = {{"accounts.mdb", "one/accounts.mdb"},
                                          {"not_a_database.mdb", "bad/not_a_database.mdb"},
                                          {"empty.mdb", "two/empty.mdb"}};
const std::string badLines =
    "access2csv-cli: bad/not_a_database.mdb: This file is not an Access database.\n"
    "access2csv-cli: bad/not_a_database.mdb: Convert the Brimvale database itself: an .mdb or "
    ".accdb file.\n";
const std::string lowercaseWarning =
    "access2csv-cli: lower/lowercase.accdb: warning: no column of the Accounts table has a name "
    "that the conversion reads (Username, LeftCash, ... with upper and lower case as there): every "
    "cell is empty\n";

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
                {{"lowercase.accdb", "lower/lowercase.accdb"}},
                {"--quiet", "--output=-", "lower/lowercase.accdb"},
                0,
                "{csv:lowercase.accdb}",
                lowercaseWarning,
                {{"lower/brimvale.csv", nullptr}}},
        RunCase{"StandardOutputOfABadDatabase",
                {{"not_a_database.mdb", "bad/not_a_database.mdb"}},
                {"-o", "-", "bad/not_a_database.mdb"},
                1,
                "",
                badLines,
                {}},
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
                badLines + "access2csv-cli: 1 of 3 databases failed; 2 converted\n",
                {{"one/brimvale.csv", "accounts.mdb"},
                 {"bad/brimvale.csv", nullptr},
                 {"two/brimvale.csv", "empty.mdb"}}},
        RunCase{"SeveralQuietSaysOnlyWhatWentWrong",
                threeFolders,
                {"-q", "one/accounts.mdb", "bad/not_a_database.mdb", "two/empty.mdb"},
                1,
                "",
                badLines + "access2csv-cli: 1 of 3 databases failed; 2 converted\n",
                {{"one/brimvale.csv", "accounts.mdb"}, {"two/brimvale.csv", "empty.mdb"}}},
        RunCase{
            "SeveralWithATableOfOtherColumnNames",
            {{"lowercase.accdb", "lower/lowercase.accdb"}, {"accounts.mdb", "one/accounts.mdb"}},
            {"lower/lowercase.accdb", "one/accounts.mdb"},
            0,
            "Exported 2 accounts to lower/brimvale.csv\n"
            "Exported 13 accounts to one/brimvale.csv\n"
            "Converted all 2 databases\n",
            lowercaseWarning,
            {{"lower/brimvale.csv", "lowercase.accdb"}, {"one/brimvale.csv", "accounts.mdb"}}},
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
                badLines,
                {{"bad/brimvale.csv", nullptr}}},
        RunCase{"QuietOnSuccessSaysNothing",
                sample,
                {"--quiet", "a.mdb"},
                0,
                "",
                "",
                {{"brimvale.csv", "accounts.mdb"}}},
        RunCase{"QuietKeepsTheWarning",
                {{"lowercase.accdb", "lower/lowercase.accdb"}},
                {"lower/lowercase.accdb", "-q"},
                0,
                "",
                lowercaseWarning,
                {{"lower/brimvale.csv", "lowercase.accdb"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class RealworldDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(RealworldDatabase, WithoutAccountsFailsClearly) {
  const auto source = realworldDir / GetParam();
  if (!std::filesystem::exists(source)) {
    GTEST_SKIP() << source << " is not there: databases saved by Access not tested";
  }
  const ScratchDir dir;
  const auto database = dir.copy(source, GetParam());
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            prefixed(database, "The database has no Accounts table that access2csv can read.") +
                prefixed(database,
                         "failed to open Accounts table: the database has no table named "
                         "Accounts") +
                prefixed(database, "Convert the Brimvale database that holds the accounts."));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

INSTANTIATE_TEST_SUITE_P(All, RealworldDatabase,
                         ::testing::Values("nwind.mdb", "ASampleDatabase.accdb",
                                           "DateTestDatabase.mdb"),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
