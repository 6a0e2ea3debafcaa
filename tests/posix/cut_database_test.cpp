// Whole conversions of real Access files through BrimvaleToCSV and the command line: a database
// cut short fails part-way through its records, and two databases converted into one folder at
// once leave one complete export.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

extern char** environ;

namespace {

const std::filesystem::path benchDir = BENCH_DIR;

// The 200,000 records of the benchmark file take 55 MB of CSV: a cut early fails after a few
// thousand records, one near the end after almost all of them.
TEST(CutDatabase, FailsPartWayLeavingTheEarlierExportAndNothingElse) {
  const auto bench = benchDir / "accounts_200k.mdb";
  if (!std::filesystem::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  for (const std::size_t length : {20'000'000u, 86'000'000u}) {
    SCOPED_TRACE(length);
    const ScratchDir dir;
    {
      std::ifstream in(bench, std::ios::binary);
      std::string head(length, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      ASSERT_TRUE(writeBytes(dir.path() / "accounts.mdb", head));
    }
    writeBytes(dir.path() / "brimvale.csv", earlierExport);
    const auto result = BrimvaleToCSV(dir.text("accounts.mdb"));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.starts_with(
        "The database is damaged.\nfailed to read Accounts table: "))
        << result.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
  }
}

// The sample database cut inside its last page loses the Comment of record 8, when the mark has
// already gone to the file written aside. Runs without the benchmark file.
TEST(CutDatabase, TheSampleCutInsideItsLastPageFailsAtItsEighthRecord) {
  const ScratchDir dir;
  std::string bytes = readBytes(std::filesystem::path(TEST_DATA_DIR) / "accounts.mdb");
  bytes.resize(128'624);
  ASSERT_TRUE(writeBytes(dir.path() / "accounts.mdb", bytes));
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  const auto result = BrimvaleToCSV(dir.text("accounts.mdb"));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message.starts_with(
      "The database is damaged.\n"
      "failed to read Accounts table: the value of Comment in record 8 cannot be read"))
      << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
}

#ifdef CLI_PATH

pid_t startCli(const std::filesystem::path& database) {
  std::vector<std::string> args{CLI_PATH, database.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether anything in `dir` but the databases holds bytes: the first run's output has begun.
bool outputBegun(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto name = entry.path().filename().string();
    std::error_code error;
    if (!name.ends_with(".mdb") && !name.ends_with(".accdb") &&
        std::filesystem::file_size(entry.path(), error) > 0 && !error) {
      return true;
    }
  }
  return false;
}

// A small database converted into the folder while a big one is being written there: whichever
// finishes last leaves its export, whole. Writing in place, the small export went over the start
// of the big one, and the big one went on behind it, past a hole of zero bytes.
TEST(TwoDatabasesAtOnce, LeaveOneCompleteExport) {
  const auto bench = benchDir / "accounts_200k.mdb";
  if (!std::filesystem::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  const std::filesystem::path dataDir = TEST_DATA_DIR;
  const ScratchDir dir;
  std::filesystem::create_symlink(bench, dir.path() / "big.mdb");
  dir.copy(dataDir / "accounts.accdb", "small.accdb");
  const std::string small = readBytes(dataDir / "accounts.accdb.expected.csv");
  ASSERT_EQ(exitStatusOf(startCli(dir.path() / "big.mdb")), 0);
  const std::string big = readBytes(dir.path() / "brimvale.csv");
  ASSERT_EQ(big.size(), 55'303'856u);

  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  const pid_t first = startCli(dir.path() / "big.mdb");
  for (siginfo_t ended{}; !outputBegun(dir.path()) && ended.si_pid == 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::waitid(P_PID, static_cast<id_t>(first), &ended, WEXITED | WNOHANG | WNOWAIT);
  }
  const pid_t second = startCli(dir.path() / "small.accdb");
  EXPECT_EQ(exitStatusOf(second), 0);
  EXPECT_EQ(exitStatusOf(first), 0);
  const std::string left = readBytes(dir.path() / "brimvale.csv");
  EXPECT_TRUE(left == big || left == small)
      << "neither export whole: " << left.size() << " bytes, "
      << std::count(left.begin(), left.end(), '\0') << " of them zero";
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"big.mdb", "brimvale.csv", "small.accdb"}));
}

#endif

}  // namespace
