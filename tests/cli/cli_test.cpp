// access2csv-cli itself, run as a program on real files: what it prints, where, and its status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

#include "tests/mdb/bad_inputs.h"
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

struct Fixture {
  const char* file;
  int records;
};

class FixtureDatabase : public ::testing::TestWithParam<Fixture> {};

TEST_P(FixtureDatabase, ConvertsToTheExpectedFileAndSaysWhere) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / GetParam().file, GetParam().file);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Exported " + std::to_string(GetParam().records) + " accounts to " +
                         (dir.path() / "brimvale.csv").string() + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / (std::string(GetParam().file) + ".expected.csv")));
}

std::string testName(const char* file) {
  std::string name = file;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, FixtureDatabase,
                         ::testing::Values(Fixture{"accounts.mdb", 13},
                                           Fixture{"accounts.accdb", 13}, Fixture{"empty.mdb", 0},
                                           Fixture{"lowercase.accdb", 2},
                                           Fixture{"types.accdb", 17}, Fixture{"bigint.accdb", 5}),
                         [](const auto& info) { return testName(info.param.file); });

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

// libmdb's own complaints about such files never reach the terminal: only our text does.
TEST_P(BadDatabase, PrintsOnlyTheErrorAndWritesNothing) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().message + "\n");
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
  EXPECT_EQ(run.err, "failed to create CSV file: open " + (dir.path() / "brimvale.csv").string() +
                         ": is a directory\n");
}

TEST(OutputFile, OnAFullDisk) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  std::filesystem::create_symlink("/dev/full", dir.path() / "brimvale.csv");
  const CliRun run = runCli({database.string()}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "failed to write CSV header: write " + (dir.path() / "brimvale.csv").string() +
                         ": No space left on device\n");
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

class CommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLine, AnswersWithItsStatusAndText) {
  const ScratchDir dir;
  const CliRun run = runCli(GetParam().args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

std::string usageError(const std::string& problem) {
  return "access2csv-cli: " + problem + "\nUsage: access2csv-cli DATABASE (try --help for more)\n";
}

INSTANTIATE_TEST_SUITE_P(
    All, CommandLine,
    ::testing::Values(
        UsageCase{"NoArgument", {}, 2, "", usageError("missing DATABASE")},
        UsageCase{"TwoDatabases",
                  {"a.mdb", "b.mdb"},
                  2,
                  "",
                  usageError("only one DATABASE can be converted at a time")},
        UsageCase{
            "UnknownOption", {"--quiet", "a.mdb"}, 2, "", usageError("unknown option: --quiet")},
        UsageCase{"EmptyDatabase", {""}, 2, "", usageError("DATABASE is empty")},
        UsageCase{"OnlyTheEndOfOptions", {"--"}, 2, "", usageError("missing DATABASE")},
        UsageCase{"Version", {"--version"}, 0, "access2csv-cli " EXPECTED_VERSION "\n", ""},
        UsageCase{"VersionBeforeADatabase",
                  {"--version", "missing.mdb"},
                  0,
                  "access2csv-cli " EXPECTED_VERSION "\n",
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpDescribesTheUsageOnStandardOutput) {
  const ScratchDir dir;
  const CliRun run = runCli({"--help"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: access2csv-cli DATABASE\n")) << run.out;
  EXPECT_NE(run.out.find("brimvale.csv"), std::string::npos);
  EXPECT_NE(run.out.find("--version"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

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
  EXPECT_EQ(run.err, "failed to open Accounts table: the database has no table named Accounts\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

INSTANTIATE_TEST_SUITE_P(All, RealworldDatabase,
                         ::testing::Values("nwind.mdb", "ASampleDatabase.accdb",
                                           "DateTestDatabase.mdb"),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
