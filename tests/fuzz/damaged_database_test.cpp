// Real databases on which libmdb itself crashes, and a benchmark database cut short: the
// contained conversion and the command line end each with a clear error, never by dying.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brimvale/brimvale.h"
#include "brimvale/posix/contained_run.h"
#include "tests/support/file_bytes.h"

namespace brimvale {
namespace {

Result<std::size_t> recordsOf(const Result<Exported>& exported) {
  if (!exported) return std::unexpected(exported.error());
  return exported->records;
}

namespace fs = std::filesystem;

const fs::path knownCrashes = KNOWN_CRASHES_DIR;

std::vector<fs::path> knownCrashInputs() {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(knownCrashes)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".mdb" || extension == ".accdb") inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

struct ProgramRun {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

ProgramRun runProgram(const fs::path& program, const fs::path& argument, const fs::path& dir) {
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  const std::string command = "'" + program.string() + "' '" + argument.string() + "' > '" +
                              out.string() + "' 2> '" + err.string() + "'";
  const int status = std::system(command.c_str());
  // sh reports a child killed by a signal as 128 + the signal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          testing_support::readBytes(out), testing_support::readBytes(err)};
}

class DamagedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("damaged-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy in a directory of its own, where its brimvale.csv will go.
  fs::path copyIn(const fs::path& database) {
    const fs::path dir = dir_ / database.stem();
    fs::create_directories(dir);
    fs::copy_file(database, dir / database.filename());
    return dir / database.filename();
  }

  fs::path dir_;
};

TEST_F(DamagedDatabaseTest, EveryKnownCrashIsSmallAndHasItsNote) {
  const std::string notes = testing_support::readBytes(knownCrashes / "NOTES");
  const auto inputs = knownCrashInputs();
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    EXPECT_LT(fs::file_size(input), 1u << 20);
    EXPECT_NE(notes.find(input.filename().string() + ": "), std::string::npos);
  }
}

TEST_F(DamagedDatabaseTest, TheContainedConversionTurnsEachKnownCrashIntoAClearError) {
  for (const fs::path& input : knownCrashInputs()) {
    SCOPED_TRACE(input.filename().string());
    const fs::path database = copyIn(input);
    const std::string output = outputPathFor(database.string());
    const Result<std::size_t> result =
        runContained([&] { return recordsOf(BrimvaleToCSV(database.string())); },
                     {.noProgressLimit = std::chrono::seconds(20), .watchedFile = output});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with(damagedDatabaseMessage))
        << result.error().message;
  }
}

TEST_F(DamagedDatabaseTest, TheCommandLineFailsOnEachKnownCrashWithTheMessageAndStatusOne) {
  for (const fs::path& input : knownCrashInputs()) {
    SCOPED_TRACE(input.filename().string());
    const fs::path database = copyIn(input);
    const ProgramRun run = runProgram(CLI_PROGRAM, database, database.parent_path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with(damagedDatabaseMessage)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Cut to 1.5 MB, the file still has its catalogue but lost almost every data page.
TEST_F(DamagedDatabaseTest, ABenchmarkDatabaseCutShortEndsInAClearErrorWithItsPartialFile) {
  const fs::path bench = fs::path(BENCH_DIR) / "accounts_200k.mdb";
  if (!fs::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  const fs::path database = dir_ / "accounts_200k.mdb";
  {
    std::ifstream in(bench, std::ios::binary);
    std::string head(1'500'000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(database, std::ios::binary) << head;
  }
  const std::string output = outputPathFor(database.string());
  const Result<std::size_t> result =
      runContained([&] { return recordsOf(BrimvaleToCSV(database.string())); },
                   {.noProgressLimit = std::chrono::seconds(20), .watchedFile = output});
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_EQ(result.error().message.find('\0'), std::string::npos);
  // The records read before the failure stay, as for a write failure.
  EXPECT_TRUE(
      testing_support::readBytes(output).starts_with("\xEF\xBB\xBF"
                                                     "ACCOUNT,BALANCE,"));

  const ProgramRun run = runProgram(CLI_PROGRAM, database, dir_);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, result.error().message + "\n");
}

}  // namespace
}  // namespace brimvale
