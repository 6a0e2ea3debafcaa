// access2csv-cli over batches, with --report: the report lists every database given, in order,
// with what became of it, and a batch goes on past the databases that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;
using namespace cli_testing;

namespace {

const std::filesystem::path dataDir = TEST_DATA_DIR;

using Record = std::vector<std::string>;

// The records of a CSV in the dialect of brimvale.csv: fields quoted only where they must be,
// quotes doubled inside, every record ending with LF.
std::vector<Record> csvRecords(const std::string& text) {
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && record.empty()) << "the last record does not end with LF";
  return records;
}

const Record reportHeader = {"database", "status", "records", "output", "message"};

const std::string bigintMissing =
    "the Accounts table has no columns named LeftCash, AccountGroup, FirstName, LastName, "
    "Expires, Comment, Birthday, Email, Gender, Address, City and Country: the import gets "
    "nothing from them";

const std::string earlierReport = "an earlier report\n";

// Fifty databases in shop folders, as a migration team converts them: most convert; one is
// damaged part-way through its records, one shop holds its database and a backup of it, which
// would both write the shop's brimvale.csv, one table's columns are all in lower case, and one
// lacks most of the layout's columns.
TEST(Report, OfAFiftyDatabaseBatch) {
  const ScratchDir dir;
  std::vector<std::string> databases;
  std::vector<Record> expected = {reportHeader};
  std::vector<const char*> fixtureOf = {nullptr};  // whose expected CSV each line's output holds
  std::vector<std::string> untouchedFolders;
  const auto shop = [](int number) {
    const std::string digits = std::to_string(number);
    return "shops/shop" + std::string(2 - digits.size(), '0') + digits;
  };
  const auto converted = [&](const std::string& folder, const char* fixture,
                             const std::string& name, const std::string& records) {
    const std::string database = folder + "/" + name;
    dir.copy(dataDir / fixture, database);
    databases.push_back(database);
    expected.push_back({database, "converted", records, folder + "/brimvale.csv", ""});
    fixtureOf.push_back(fixture);
  };
  const char* const fixtures[][2] = {{"accounts.mdb", "13"},  {"accounts.accdb", "13"},
                                     {"empty.mdb", "0"},      {"types.accdb", "17"},
                                     {"moved_rows.mdb", "3"}, {"moved_rows.accdb", "3"}};
  for (int number = 1; number <= 50; ++number) {
    const std::string folder = shop(number);
    if (number == 7) {
      // Damaged: cut inside its last page, so that record 8 cannot be read.
      std::string bytes = readBytes(dataDir / "accounts.mdb");
      bytes.resize(128'624);
      std::filesystem::create_directories(dir.path() / folder);
      ASSERT_TRUE(writeBytes(dir.path() / folder / "Brimvale.mdb", bytes));
      databases.push_back(folder + "/Brimvale.mdb");
      expected.push_back({databases.back(), "failed", "0", "",
                          "The database is damaged. failed to read Accounts table: the value of "
                          "Comment in record 8"});
      fixtureOf.push_back(nullptr);
      untouchedFolders.push_back(folder);
    } else if (number == 19) {
      for (const char* name : {"Brimvale.mdb", "Brimvale backup.mdb"}) {
        dir.copy(dataDir / "accounts.mdb", folder + "/" + name);
        databases.push_back(folder + "/" + name);
      }
      const std::string first = databases[databases.size() - 2];
      const std::string second = databases.back();
      expected.push_back({first, "failed", "0", "",
                          "not converted: it and " + second + " would both write " + folder +
                              "/brimvale.csv; convert them one at a time with -o FILE"});
      expected.push_back({second, "failed", "0", "",
                          "not converted: it and " + first + " would both write " + folder +
                              "/brimvale.csv; convert them one at a time with -o FILE"});
      fixtureOf.insert(fixtureOf.end(), {nullptr, nullptr});
      untouchedFolders.push_back(folder);
      ++number;  // the backup counts as a database of its own
    } else if (number == 33) {
      dir.copy(dataDir / "lowercase.accdb", folder + "/Brimvale.accdb");
      databases.push_back(folder + "/Brimvale.accdb");
      expected.push_back({databases.back(), "failed", "0", "", lowercaseFailure});
      fixtureOf.push_back(nullptr);
      untouchedFolders.push_back(folder);
    } else if (number == 41) {
      dir.copy(dataDir / "bigint.accdb", folder + "/Brimvale.accdb");
      databases.push_back(folder + "/Brimvale.accdb");
      expected.push_back(
          {databases.back(), "warning", "5", folder + "/brimvale.csv", bigintMissing});
      fixtureOf.push_back("bigint.accdb");
    } else {
      const auto& fixture = fixtures[number % std::size(fixtures)];
      const std::string extension = std::filesystem::path(fixture[0]).extension().string();
      converted(folder, fixture[0], "Brimvale" + extension, fixture[1]);
    }
  }
  ASSERT_EQ(databases.size(), 50u);
  ASSERT_EQ(fixtureOf.size(), expected.size());
  for (const std::string& folder : untouchedFolders) {
    ASSERT_TRUE(writeBytes(dir.path() / folder / "brimvale.csv", earlierExport));
  }
  ASSERT_TRUE(writeBytes(dir.path() / "report.csv", earlierReport));

  std::vector<std::string> args = {"-q", "--report", "report.csv"};
  args.insert(args.end(), databases.begin(), databases.end());
  const CliRun run = runCli(args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.ends_with("access2csv-cli: 4 of 50 databases failed; 46 converted\n"))
      << run.err;

  const std::vector<Record> report = csvRecords(readBytes(dir.path() / "report.csv"));
  ASSERT_EQ(report.size(), expected.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    SCOPED_TRACE(expected[i][0]);
    ASSERT_EQ(report[i].size(), 5u);
    if (expected[i][1] == "failed" && expected[i][4].starts_with("The database is damaged.")) {
      EXPECT_EQ(Record(report[i].begin(), report[i].end() - 1),
                Record(expected[i].begin(), expected[i].end() - 1));
      EXPECT_TRUE(report[i][4].starts_with(expected[i][4])) << report[i][4];
      EXPECT_TRUE(report[i][4].ends_with(
          ": the database is damaged; repair it with Access's Compact and Repair Repair it in "
          "Access (Database Tools, Compact and Repair Database) and convert again."))
          << report[i][4];
    } else {
      EXPECT_EQ(report[i], expected[i]);
    }
    if (fixtureOf[i] != nullptr) {
      EXPECT_EQ(readBytes(dir.path() / expected[i][3]),
                readBytes(dataDir / (std::string(fixtureOf[i]) + ".expected.csv")));
    }
  }
  // Each failure is one line of the program's own, in the report's order, and the databases that
  // failed left their folders' earlier exports as they were.
  std::size_t lines = 0;
  for (const char c : run.err) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 6u) << run.err;  // four failures, one warning, the summary
  for (const std::string& folder : untouchedFolders) {
    EXPECT_EQ(readBytes(dir.path() / folder / "brimvale.csv"), earlierExport) << folder;
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"report.csv", "shops"}));
}

// The report says what the command line said, for each kind of outcome: --strict makes a
// warning a failure, standard output is named as the output, and a report that cannot be
// written fails the run but not its conversions.
struct ReportCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<Record> lines;  // after the header; nothing when no report may be written
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

class ReportOf : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportOf, EachDatabase) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "one/a.mdb");
  dir.copy(dataDir / "bigint.accdb", "few/b.accdb");
  dir.copy(dataDir / "not_a_database.mdb", "bad/c.mdb");
  writeBytes(dir.path() / "few/brimvale.csv", earlierExport);
  const CliRun run = runCli(GetParam().args, dir.path());
  EXPECT_EQ(run.status, GetParam().status);
  const auto report = dir.path() / "report.csv";
  if (GetParam().lines.empty()) {
    EXPECT_FALSE(std::filesystem::exists(report));
    return;
  }
  std::vector<Record> expected = {reportHeader};
  expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
  EXPECT_EQ(csvRecords(readBytes(report)), expected);
}

const Record aConverted = {"one/a.mdb", "converted", "13", "one/brimvale.csv", ""};
const Record cFailed = {"bad/c.mdb", "failed", "0", "", notAccessFailure};

INSTANTIATE_TEST_SUITE_P(
    All, ReportOf,
    ::testing::Values(
        ReportCase{"EveryKind",
                   {"one/a.mdb", "few/b.accdb", "bad/c.mdb", "--report=report.csv"},
                   1,
                   {aConverted,
                    {"few/b.accdb", "warning", "5", "few/brimvale.csv", bigintMissing},
                    cFailed}},
        ReportCase{
            "AllConvertedWithAWarning",
            {"--report", "report.csv", "few/b.accdb", "one/a.mdb"},
            0,
            {{"few/b.accdb", "warning", "5", "few/brimvale.csv", bigintMissing}, aConverted}},
        ReportCase{"Strict",
                   {"--strict", "--report", "report.csv", "few/b.accdb", "one/a.mdb"},
                   1,
                   {{"few/b.accdb", "failed", "0", "",
                     columnsLead +
                         "the Accounts table has no columns named LeftCash, AccountGroup, "
                         "FirstName, LastName, Expires, Comment, Birthday, Email, Gender, "
                         "Address, City and Country (a strict conversion needs every column that "
                         "the import reads)" +
                         columnsAdvice},
                    aConverted}},
        ReportCase{"StandardOutput",
                   {"-qo", "-", "--report", "report.csv", "one/a.mdb"},
                   0,
                   {{"one/a.mdb", "converted", "13", "standard output", ""}}},
        ReportCase{"OutputFile",
                   {"-o", "out.csv", "--report", "report.csv", "one/a.mdb"},
                   0,
                   {{"one/a.mdb", "converted", "13", "out.csv", ""}}},
        ReportCase{"AFailureAlone", {"--report", "report.csv", "bad/c.mdb"}, 1, {cFailed}},
        ReportCase{"TheSameDatabaseTwice",
                   {"--report", "report.csv", "one/a.mdb", "one/../one/a.mdb"},
                   1,
                   {{"one/a.mdb", "failed", "0", "",
                     "not converted: it and one/../one/a.mdb would both write one/brimvale.csv; "
                     "convert them one at a time with -o FILE"},
                    {"one/../one/a.mdb", "failed", "0", "",
                     "not converted: it and one/a.mdb would both write one/brimvale.csv; convert "
                     "them one at a time with -o FILE"}}},
        // A wrong command line converts nothing and writes no report.
        ReportCase{"UsageError", {"--report", "report.csv", "--loud", "one/a.mdb"}, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The report goes through a file written aside: an earlier report stays whole until the new one
// takes its place, and a report that cannot be written fails the run, after the conversions.
TEST(Report, ReplacesAnEarlierOneAndFailsTheRunWhenItCannot) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "one/a.mdb");
  ASSERT_TRUE(writeBytes(dir.path() / "report.csv", std::string(100'000, 'r')));
  const CliRun replaced = runCli({"-q", "--report", "report.csv", "one/a.mdb"}, dir.path());
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(readBytes(dir.path() / "report.csv"),
            "database,status,records,output,message\none/a.mdb,converted,13,one/brimvale.csv,\n");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"one", "report.csv"}));

  std::filesystem::remove(dir.path() / "one/brimvale.csv");
  const CliRun missingFolder =
      runCli({"-q", "--report", "nowhere/report.csv", "one/a.mdb"}, dir.path());
  EXPECT_EQ(missingFolder.status, 1);
  EXPECT_EQ(missingFolder.err,
            "access2csv-cli: failed to write the report: open nowhere/report.csv: No such file or "
            "directory\n");
  EXPECT_EQ(readBytes(dir.path() / "one/brimvale.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
}

}  // namespace
