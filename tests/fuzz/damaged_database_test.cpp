// A database that once crashed the reader this program used before, and a benchmark database cut
// short: the conversion and the command line read what can be read or end with a clear error,
// never by dying.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::ScratchDir;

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
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readBytes(out),
          readBytes(err)};
}

const std::string repairAdvice =
    ": the database is damaged; repair it with Access's Compact and Repair";

// What the window and the command line say around the reader's details of a damaged database.
const std::string damagedLead = "The database is damaged.\n";
const std::string damagedAdvice =
    "\n\nRepair it in Access (Database Tools, Compact and Repair Database) and convert again.";

std::string shownDamage(const std::string& details) {
  return damagedLead + details + damagedAdvice;
}

TEST(DamagedDatabase, EveryKnownCrashIsSmallAndHasItsNote) {
  const std::string notes = readBytes(knownCrashes / "NOTES");
  const auto inputs = knownCrashInputs();
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    EXPECT_LT(fs::file_size(input), 1u << 20);
    EXPECT_NE(notes.find(input.filename().string() + ": "), std::string::npos);
  }
}

// Whatever a known crash input holds, the conversion and the command line end without dying:
// every records converted, or a clear error.
TEST(DamagedDatabase, EveryKnownCrashEndsCleanly) {
  for (const fs::path& input : knownCrashInputs()) {
    SCOPED_TRACE(input.filename().string());
    const ScratchDir dir;
    const fs::path database = dir.copy(input, input.filename());
    const auto result = brimvale::BrimvaleToCSV(database.string());
    if (!result) {
      EXPECT_FALSE(result.error().message.empty());
    }
    const ProgramRun run = runProgram(CLI_PROGRAM, database, dir.path());
    EXPECT_EQ(run.status, result ? 0 : 1) << run.err;
  }
}

TEST(DamagedDatabase, ADefinitionOnPageZeroIsAClearError) {
  const ScratchDir dir;
  const fs::path database =
      dir.copy(knownCrashes / "reader-definition-on-page-zero.mdb", "damaged.mdb");
  const auto result = brimvale::BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error().message,
      shownDamage("failed to open Accounts table: a table definition is said to be on page 0" +
                  repairAdvice));
}

// Its catalog's usage map points to a row that does not exist; the catalog's pages are found
// without it, and every record is read.
TEST(DamagedDatabase, ACatalogWithoutItsUsageMapIsReadWhole) {
  const ScratchDir dir;
  const fs::path database = dir.copy(knownCrashes / "catalog-usage-map-byte.mdb", "damaged.mdb");
  const auto result = brimvale::BrimvaleToCSV(database.string());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(fs::path(TEST_DATA_DIR) / "accounts.mdb.expected.csv"));

  const ProgramRun run = runProgram(CLI_PROGRAM, database, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// Cut to 1.5 MB, the file still has its catalog but lost almost every page of the table: the
// table's count of records is more than what is left could hold.
TEST(DamagedDatabase, ABenchmarkDatabaseCutShortEndsInAClearError) {
  const fs::path bench = fs::path(BENCH_DIR) / "accounts_200k.mdb";
  if (!fs::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  const ScratchDir dir;
  const fs::path database = dir.path() / "accounts_200k.mdb";
  {
    std::ifstream in(bench, std::ios::binary);
    std::string head(1'500'000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(database, std::ios::binary) << head;
  }
  const auto result = brimvale::BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  const std::string details =
      "failed to open Accounts table: the table definition on page 24 gives 200000 rows, more "
      "than the file can hold" +
      repairAdvice;
  EXPECT_EQ(result.error().message, shownDamage(details));

  const ProgramRun run = runProgram(CLI_PROGRAM, database, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(details), std::string::npos) << run.err;
}

// A data page copied over another one of the same table: the records of one page twice, those of
// the other lost. Found by an earlier campaign of damaged copies, where the count of records
// was checked only for too few.
TEST(DamagedDatabase, ABenchmarkDatabaseWithAPageCopiedOverAnotherEndsInAClearError) {
  const fs::path bench = fs::path(BENCH_DIR) / "accounts_200k.mdb";
  if (!fs::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  const std::string original = readBytes(bench);
  for (const auto& [from, to] : {std::pair{18346, 6604}, std::pair{6536, 8909}}) {
    SCOPED_TRACE(std::to_string(from) + " over " + std::to_string(to));
    const ScratchDir dir;
    std::string bytes = original;
    bytes.replace(static_cast<std::size_t>(to) * 4096, 4096,
                  original.substr(static_cast<std::size_t>(from) * 4096, 4096));
    ASSERT_TRUE(testing_support::writeBytes(dir.path() / "accounts_200k.mdb", bytes));
    const auto result = brimvale::BrimvaleToCSV((dir.path() / "accounts_200k.mdb").string());
    ASSERT_FALSE(result);
    const std::string& shown = result.error().message;
    EXPECT_TRUE(shown.starts_with(damagedLead + "failed to read Accounts table: ")) << shown;
    EXPECT_TRUE(shown.ends_with(repairAdvice + damagedAdvice)) << shown;
    EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
  }
}

}  // namespace
