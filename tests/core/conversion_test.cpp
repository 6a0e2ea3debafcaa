/*
 * Drives the account-to-CSV conversion from table to finished file and checks the exact bytes, the
 * calls made on the table and what is left after a failure. One group of tests uses a scripted
 * table and a file in memory, both logging into one run record, so that the order of commit, close
 * and teardown can be compared. The other group writes real files in a temporary folder and looks
 * at what the folder holds afterwards. Both build a platform from an opener and a file factory,
 * run the conversion, then examine the result and the logs. The last test checks the naming of the
 * temporary file by itself.
 */
#include "brimvale/core/conversion.h"
#include "brimvale/core/csv_writer.h"
#include "brimvale/core/layout_columns.h"
#include "brimvale/core/record_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/core/memory_file.h"
#include "tests/core/scripted_table.h"
#include "tests/support/file_bytes.h"
#include "tests/support/host_file.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Sixteen cells and a line feed, 132 bytes in all. Sizes elsewhere depend on this length: the
// empty export of 135 bytes is these plus the 3-byte mark, and bigRowReaching subtracts it. A new
// column changes those numbers, and also the comma runs in the expected records. BONUS, ID NUMBER
// and CENTER NAME stay empty in every expected record, even when the table has all the layout's
// columns.
const std::string header =
    "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
    "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n";

// Holds the inputs of one run that a test may change beforehand (columns, rules, the log's commit
// failure) and everything observed afterwards. The result starts out as a success, so it says
// something about the conversion once convert has overwritten it.
struct ConversionRun {
  TableLog tableLog;
  MemoryFileLog fileLog;
  // The table and the file both append here, which gives one timeline across the two objects;
  // their separate logs could not show which came first.
  std::vector<std::string> events;
  std::string createdPath;
  Result<Exported> result = Exported{};
  // The table's columns beside those that its rows name: one of the layout's, so that rows
  // without any value still make a table that the run converts.
  std::vector<std::string> columns = {"Username"};
  // Default rules let a table lack some of the layout's columns; tests of the strict mode set
  // requireEveryColumn before they call convert.
  ConversionRules rules;
};

// Runs the conversion over scripted rows and a file in memory.
void convert(ConversionRun& run, std::vector<Row> rows, int failWriteAt = -1, int failEOFAt = -1,
             int failMoveAt = -1) {
  // Must be set before the table is opened, or its teardown would not appear among the file's
  // events.
  run.tableLog.shared = &run.events;
  ConversionPlatform platform;
  platform.openAccounts = [&](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
    auto table = std::make_unique<ScriptedTable>(rows, run.tableLog, run.columns);
    // The fail positions count calls from zero, and -1 means that no call fails. With failEOFAt =
    // 1 the first end check succeeds and the one after the first record fails.
    table->failEOFAt = failEOFAt;
    table->failMoveAt = failMoveAt;
    return table;
  };
  platform.createFile =
      [&](const std::string& path) -> std::expected<std::unique_ptr<OutputFile>, std::string> {
    // Recorded when the conversion asks for a file, so an empty createdPath afterwards proves that
    // it stopped before opening the output.
    run.createdPath = path;
    // Wraps the memory file to put its commit and its end of life on the shared timeline. The
    // event list is passed in because a local struct cannot use the enclosing function's
    // variables.
    struct LoggedFile final : OutputFile {
      LoggedFile(MemoryFileLog& log, int failAt, std::vector<std::string>& events)
          : inner(log, failAt), events(events) {}
      ~LoggedFile() override { events.push_back("file closed"); }
      std::expected<std::size_t, std::string> write(std::string_view bytes) override {
        return inner.write(bytes);
      }
      std::expected<void, std::string> commit() override {
        // Logged before the inner commit runs, so a commit that fails still appears in the
        // timeline.
        events.push_back("file committed");
        return inner.commit();
      }
      MemoryFile inner;
      std::vector<std::string>& events;
    };
    return std::make_unique<LoggedFile>(run.fileLog, failWriteAt, run.events);
  };
  // Windows path rules are fixed here so that the expected backslash path is the same on whatever
  // system the tests run.
  platform.outputPath = [](std::string_view path) {
    return outputPathFor(path, PathStyle::windows);
  };
  run.result = convertAccounts(R"(C:\Shop\data.mdb)", platform, nullptr, run.rules);
}

// Between them the two records cover the main cell rules. The first has no Points, so
// CollectPoints gives 120, and no Phone, so Mobile is used. The second has Points "0", which
// counts as a value and keeps 77 out. Its leading space and its line break both force quotes. The
// rows name 12 different columns, a number that later tests rely on.
const std::vector<Row> workedExample = {
    {{"Username", "user042"},
     {"LeftCash", "15.5"},
     {"AccountGroup", "Member"},
     {"FirstName", "Pat"},
     {"LastName", "Doe"},
     {"CollectPoints", "120"},
     {"Mobile", "(555) 0100"},
     {"Comment", "says \"hi\""},
     {"Gender", "M"},
     {"Address", "12 Main St"},
     {"City", "Springfield"}},
    {{"Username", " guest"},
     {"LeftCash", "0"},
     {"Points", "0"},
     {"CollectPoints", "77"},
     {"Comment", "line1\r\nline2"}},
};

TEST(Conversion, WorkedExampleByteForByte) {
  ConversionRun run;
  convert(run, workedExample);
  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.result->records, 2u);
  EXPECT_EQ(run.result->outputPath, R"(C:\Shop\brimvale.csv)");
  EXPECT_EQ(run.createdPath, R"(C:\Shop\brimvale.csv)");
  // Quotes inside a cell are doubled and the CR LF inside the comment is kept as it is, while
  // records end in a bare LF. Address and City share one quoted cell, and the empty cell after it
  // is CENTER NAME.
  EXPECT_EQ(run.fileLog.bytes,
            "\xEF\xBB\xBF" + header +
                "user042,15.5,,Member,Pat,Doe,,120,(555) 0100,\"says \"\"hi\"\"\",,,,M,"
                "\"12 Main St,Springfield\",\n"
                "\" guest\",0,,,,,,0,,\"line1\r\nline2\",,,,,,\n");
  // The mark goes to the file on its own, then the buffer once at the end.
  EXPECT_EQ(run.fileLog.writes.front(), 3u);
  // Two writes also show that the whole example fits in one buffer, which the "final flush" case
  // of WriteFailures depends on.
  EXPECT_EQ(run.fileLog.writes.size(), 2u);
  // Committed once, holding everything.
  EXPECT_EQ(run.fileLog.commits, 1);
  // Had anything been written after the commit, the size noted at that moment would be smaller
  // than the final one.
  EXPECT_EQ(run.fileLog.bytesAtCommit, run.fileLog.bytes.size());
}

TEST(Conversion, FetchOrderAndFallbacks) {
  // Every column of the layout present, all of them empty: each text is fetched, fallbacks
  // included, in the layout's order.
  Row everyColumn;
  // Names come from the layout itself, so a column added there joins this row without an edit; the
  // call list and the counts below still have to be extended by hand.
  for (const std::string_view name : layoutFields) everyColumn[std::string(name)] = "";
  ConversionRun run;
  convert(run, {everyColumn});
  // One end check, 17 texts and one moveNext make 19 calls, which is exactly the first record.
  const std::vector<std::string> first(run.tableLog.calls.begin(), run.tableLog.calls.begin() + 19);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "isEOF", "fieldText Username", "fieldText LeftCash",
                       "fieldText AccountGroup", "fieldText FirstName", "fieldText LastName",
                       "fieldText Expires", "fieldText Points", "fieldText CollectPoints",
                       "fieldText Phone", "fieldText Mobile", "fieldText Comment",
                       "fieldText Birthday", "fieldText Email", "fieldText Gender",
                       "fieldText Address", "fieldText City", "fieldText Country", "moveNext"}));
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->columnsFound, 17u);

  // A column the table lacks is never asked for: the worked example has 12 of the 17.
  ConversionRun worked;
  convert(worked, workedExample);
  // Here a record takes 14 calls: the end check, 12 texts and moveNext. The list covers the union
  // of both rows' columns, so Points is asked for although the first row has no value for it.
  const std::vector<std::string> firstRecord(worked.tableLog.calls.begin(),
                                             worked.tableLog.calls.begin() + 14);
  EXPECT_EQ(firstRecord,
            (std::vector<std::string>{
                "isEOF", "fieldText Username", "fieldText LeftCash", "fieldText AccountGroup",
                "fieldText FirstName", "fieldText LastName", "fieldText Points",
                "fieldText CollectPoints", "fieldText Mobile", "fieldText Comment",
                "fieldText Gender", "fieldText Address", "fieldText City", "moveNext"}));
  EXPECT_EQ(worked.result->columnsFound, 12u);

  // "0" and a single space are present values: their fallbacks are not fetched.
  ConversionRun second;
  // Both fallback columns exist and hold values, so a count of zero can come from nothing but the
  // main columns being accepted as present.
  convert(second, {{{"Points", "0"}, {"Phone", " "}, {"CollectPoints", "1"}, {"Mobile", "2"}}});
  const auto& calls = second.tableLog.calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fieldText CollectPoints"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fieldText Mobile"), 0);
}

// Address, City and Country are joined with commas, and empty parts are skipped without leaving a
// stray comma: City "Oslo" with Country "NO" gives Oslo,NO. Quoting is applied once to the joined
// text, so a comma within the address needs no quotes of its own, and the spaces around a part
// survive.
TEST(Conversion, AddressJoin) {
  const struct {
    Row row;
    const char* cell;
  } cases[] = {
      {{}, ""},
      {{{"Country", "NZ"}}, "NZ"},
      {{{"City", "Oslo"}, {"Country", "NO"}}, "\"Oslo,NO\""},
      {{{"Address", "1, Main"}, {"City", "X"}, {"Country", "Y"}}, "\"1, Main,X,Y\""},
      {{{"Address", " a "}, {"Country", "b"}}, "\" a ,b\""},
  };
  for (const auto& c : cases) {
    ConversionRun run;
    convert(run, {c.row});
    // The 14 commas stand for the empty cells before ADDRESS, and the last one opens the empty
    // CENTER NAME.
    EXPECT_EQ(run.fileLog.bytes, "\xEF\xBB\xBF" + header + ",,,,,,,,,,,,,," + c.cell + ",\n");
  }
}

TEST(Conversion, EmptyTableIs135Bytes) {
  ConversionRun run;
  convert(run, {});
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->records, 0u);
  EXPECT_EQ(run.fileLog.bytes.size(), 135u);
  // A single end check is enough to finish: no text is fetched and moveNext is not called on an
  // empty table.
  EXPECT_EQ(run.tableLog.calls, (std::vector<std::string>{"isEOF", "teardown"}));
}

// A table with none of the layout's columns has nothing to import: the run fails before it
// opens the output, naming the columns that the table has.
TEST(Conversion, TableWithoutAnyLayoutColumnFailsBeforeTheOutput) {
  const struct {
    const char* name;
    std::vector<std::string> columns;
    std::vector<Row> rows;
    // The end of the expected message: the names given in columns first, then those the rows add,
    // in the order in which they are met. The lower-case "username" appears among them because
    // matching is case-sensitive and does not take it for Username.
    std::string has;
  } cases[] = {
      {"other names",
       {"Name, with comma"},
       {{{"username", "x"}}, {{"Other", "y"}}},
       "the table has: Name, with comma, username, Other"},
      {"no columns", {}, {{}, {}}, "the table has no columns"},
  };
  for (const auto& c : cases) {
    ConversionRun run;
    run.columns = c.columns;
    convert(run, c.rows);
    ASSERT_FALSE(run.result) << c.name;
    EXPECT_EQ(run.result.error().message,
              "none of the columns that the import needs was found in the Accounts table "
              "(Username, LeftCash, AccountGroup and the others, spelt exactly so, upper and "
              "lower case included); " +
                  c.has)
        << c.name;
    EXPECT_EQ(run.result.error().kind, Failure::missingColumns) << c.name;
    EXPECT_EQ(run.createdPath, "") << c.name;
    // Not even isEOF is called, so the column check comes before any record is looked at, and the
    // table is still torn down.
    EXPECT_EQ(run.tableLog.calls, std::vector<std::string>{"teardown"}) << c.name;
  }
}

// A table that lacks some of the layout's columns converts with their cells empty, and the run
// says which are missing, in the layout's order; when every column is required it fails before
// it opens the output.
TEST(Conversion, MissingColumnsAreNamed) {
  // Has every layout column except Expires, which is replaced by a near miss, "xpires". The
  // conversion must treat it as missing and not guess at similar names.
  Row renamed;
  for (const std::string_view name : layoutFields) renamed[std::string(name)] = "v";
  renamed.erase("Expires");
  renamed["xpires"] = "2030-01-01";
  // The third, seventh, thirteenth and sixteenth cells are empty. The seventh is EXPIRE DATE,
  // empty because of the missing column; the other three are empty with a full table too.
  const std::string line = "v,v,,v,v,v,,v,v,v,v,v,,v,\"v,v,v\",\n";

  ConversionRun one;
  // Cleared so that the table has just the columns the row names, and the count of 16 comes from
  // the row alone.
  one.columns = {};
  convert(one, {renamed});
  ASSERT_TRUE(one.result) << one.result.error().message;
  EXPECT_EQ(one.result->missingColumns, std::vector<std::string>{"Expires"});
  EXPECT_EQ(one.result->columnsFound, 16u);
  EXPECT_EQ(one.fileLog.bytes, "\xEF\xBB\xBF" + header + line);
  EXPECT_EQ(missingColumnsWarning(one.result->missingColumns),
            "the Accounts table has no column named Expires: the import gets nothing from it");

  ConversionRun several;
  convert(several, workedExample);
  ASSERT_TRUE(several.result);
  // The 17 layout columns less the 12 of the worked example leave these five. With several names
  // the warning changes to the plural and puts "and" before the last.
  const std::vector<std::string> absent = {"Expires", "Phone", "Birthday", "Email", "Country"};
  EXPECT_EQ(several.result->missingColumns, absent);
  EXPECT_EQ(missingColumnsWarning(several.result->missingColumns),
            "the Accounts table has no columns named Expires, Phone, Birthday, Email and "
            "Country: the import gets nothing from them");

  ConversionRun all;
  Row everyColumn = renamed;
  everyColumn.erase("xpires");
  everyColumn["Expires"] = "v";
  convert(all, {everyColumn});
  ASSERT_TRUE(all.result);
  EXPECT_EQ(all.result->missingColumns, std::vector<std::string>{});

  // With every column present the strict rule must make no difference, so the same table is
  // converted with it off and on.
  for (const bool required : {false, true}) {
    ConversionRun strict;
    strict.rules.requireEveryColumn = required;
    strict.columns = {};
    convert(strict, {everyColumn});
    EXPECT_TRUE(strict.result) << required;
  }
  // The same table that converted with a warning above now fails under the strict rule, before a
  // file is created or a record read.
  ConversionRun strict;
  strict.rules.requireEveryColumn = true;
  strict.columns = {};
  convert(strict, {renamed});
  ASSERT_FALSE(strict.result);
  EXPECT_EQ(strict.result.error().message,
            "the Accounts table has no column named Expires (a strict conversion needs every "
            "column that the import reads)");
  EXPECT_EQ(strict.result.error().kind, Failure::missingColumns);
  EXPECT_EQ(strict.createdPath, "");
  EXPECT_EQ(strict.tableLog.calls, std::vector<std::string>{"teardown"});
}

TEST(Conversion, FileIsCommittedAndClosedBeforeTheReaderIsTornDown) {
  ConversionRun run;
  convert(run, workedExample);
  // The file must be finished before the reader goes away, so that trouble during teardown cannot
  // cost an export that is already complete.
  EXPECT_EQ(run.events, (std::vector<std::string>{"file committed", "file closed", "teardown"}));
}

TEST(Conversion, AFailedCommitIsAWriteFailure) {
  ConversionRun run;
  // Makes the memory file refuse the commit after all writes have succeeded. The run must then
  // report failure although every byte was accepted, and still close the file before teardown.
  run.fileLog.commitFailure = "write out.csv: Permission denied";
  convert(run, workedExample);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message,
            "failed to write CSV data: write out.csv: Permission denied");
  EXPECT_EQ(run.fileLog.commits, 1);
  EXPECT_EQ(run.events, (std::vector<std::string>{"file committed", "file closed", "teardown"}));
}

// Gives rows of a known, fixed size: 'u' needs no quoting and the other cells stay empty, so the
// output length can be calculated exactly.
std::vector<Row> bigRows(std::size_t count) {
  return std::vector<Row>(count, Row{{"Username", std::string(1500, 'u')}});
}

// The record of bigRows (1500 bytes, fifteen commas and the LF) during which the output, header
// included, reaches `bytes`: counted from one.
std::size_t bigRowReaching(std::size_t bytes) {
  constexpr std::size_t recordSize = 1500 + 15 + 1;
  // Division rounded up, after taking off the header. For 1648 bytes, 1516 remain and the answer
  // is record 1; for 1649 it is record 2. The 3-byte mark is left out because it is written on its
  // own and never enters the buffer.
  return (bytes - header.size() + recordSize - 1) / recordSize;
}

TEST(Conversion, WriteFailures) {
  constexpr std::size_t buffer = CsvWriter::bufferSize;
  // Enough records to reach three buffers, so that in both failing cases below there are rows left
  // over. A loop that went on reading after the failure would show up in rowsRead.
  const std::size_t rows = bigRowReaching(3 * buffer);
  const struct {
    const char* name;
    std::vector<Row> rows;
    // Counts writes from zero: 0 is the mark, 1 the first buffer or, for a small export, the final
    // flush, and 2 the second buffer.
    int failWriteAt;
    std::string message;
    std::size_t rowsRead;  // how many records were asked for their texts
    // What the file had accepted before the failing write: nothing when the mark fails, 3 bytes
    // when write 1 fails, and the mark plus one full buffer when write 2 fails.
    std::size_t bytesKept;
  } cases[] = {
      {"mark", {}, 0, "failed to write CSV header: write out.csv: disk full", 0, 0},
      // A header that fails can only show at the final write when it fits in the buffer;
      // an output above a buffer fails at the record during which a buffer write fails.
      {"final flush", workedExample, 1, "failed to write CSV data: write out.csv: disk full", 2, 3},
      {"during a record", bigRows(rows), 1, "failed to write CSV data: write out.csv: disk full",
       bigRowReaching(buffer), 3},
      {"later record", bigRows(rows), 2, "failed to write CSV data: write out.csv: disk full",
       bigRowReaching(2 * buffer), 3 + buffer},
  };
  for (const auto& c : cases) {
    ConversionRun run;
    convert(run, c.rows, c.failWriteAt);
    ASSERT_FALSE(run.result) << c.name;
    EXPECT_EQ(run.result.error().message, c.message) << c.name;
    const auto& calls = run.tableLog.calls;
    // Username is asked for once per record, so counting its fetches gives the number of records
    // read.
    EXPECT_EQ(
        static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "fieldText Username")),
        c.rowsRead)
        << c.name;
    EXPECT_EQ(run.fileLog.bytes.size(), c.bytesKept) << c.name;
    // Never committed: what was written never takes an earlier export's place.
    EXPECT_EQ(run.fileLog.commits, 0) << c.name;
    EXPECT_EQ(run.events, (std::vector<std::string>{"file closed", "teardown"})) << c.name;
  }
}

TEST(Conversion, ReaderFailuresEndTheLoop) {
  ConversionRun eof;
  // The first record is read and passed, then the second end check fails. An unknown end must
  // count as an error: taking it for the end of the table would commit a shortened export.
  convert(eof, workedExample, -1, /*failEOFAt=*/1);
  ASSERT_FALSE(eof.result);
  EXPECT_EQ(eof.result.error().message, "failed to read Accounts table: EOF read failed");
  EXPECT_EQ(eof.fileLog.commits, 0);

  ConversionRun move;
  convert(move, workedExample, -1, -1, /*failMoveAt=*/0);
  ASSERT_FALSE(move.result);
  EXPECT_EQ(move.result.error().message, "failed to read Accounts table: MoveNext failed");
  // A single end check proves that the loop stopped at the failed advance and did not read the
  // same record again.
  EXPECT_EQ(std::count(move.tableLog.calls.begin(), move.tableLog.calls.end(), "isEOF"), 1);
  EXPECT_EQ(move.fileLog.commits, 0);
}

// On the real file system: an earlier export stays byte for byte until a run has succeeded, and
// a run that fails leaves nothing else behind; a directory in the way and a missing directory
// give the open's own text.
class ConversionOnDisk : public ::testing::Test {
 protected:
  // The folder is named after the running test, which keeps tests apart, and is emptied first in
  // case an interrupted run left files that would upset the checks on its contents.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("access2csv-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Uses the real file factory and leaves outputPath at its default, so the export lands in dir
  // under the host's own path rules.
  Result<Exported> convertWith(AccountTableOpener opener) {
    ConversionPlatform platform;
    platform.openAccounts = std::move(opener);
    platform.createFile = createHostFile;
    return convertAccounts((dir / "shop.mdb").string(), platform);
  }

  AccountTableOpener scripted(std::vector<Row> rows, int failEOFAt = -1, int failMoveAt = -1) {
    // The rows are copied because the opener runs after this function has returned. The log and
    // the columns are reached through the fixture and read when the table is opened, so a test
    // must set columns before it converts.
    return [this, rows, failEOFAt,
            failMoveAt](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
      auto table = std::make_unique<ScriptedTable>(rows, log, columns);
      table->failEOFAt = failEOFAt;
      table->failMoveAt = failMoveAt;
      return table;
    };
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      found.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting makes the comparisons stable and puts a
    // name that starts with a dot ahead of brimvale.csv.
    std::sort(found.begin(), found.end());
    return found;
  }

  std::filesystem::path dir;
  TableLog log;
  // As in ConversionRun: a column of the layout beside those that the rows name.
  std::vector<std::string> columns = {"Username"};
};

const std::string earlierExport = "\xEF\xBB\xBF" + header + "old,,,,,,,,,,,,,,,\n";

TEST_F(ConversionOnDisk, ReaderFailureLeavesAnExistingFileUntouched) {
  std::ofstream(dir / "brimvale.csv") << "old content";
  const auto result = convertWith([](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
    return fail("failed to open database file.");
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to open database file.");
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), "old content");
}

// A table that cannot be converted for its columns leaves the earlier export as it was.
TEST_F(ConversionOnDisk, ATableWithoutTheColumnsLeavesTheEarlierExport) {
  writeBytes(dir / "brimvale.csv", earlierExport);
  // Without this the default Username would be among the table's columns and the run would
  // succeed.
  columns = {};
  const auto none = convertWith(scripted({{{"username", "x"}}}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, Failure::missingColumns);

  // Now one layout column is found, which is enough by default but not under the strict rule. The
  // platform is built by hand because convertWith takes no rules.
  columns = {"Username"};
  ConversionPlatform platform;
  platform.openAccounts = scripted(bigRows(3));
  platform.createFile = createHostFile;
  const auto some = convertAccounts((dir / "shop.mdb").string(), platform, nullptr,
                                    ConversionRules{.requireEveryColumn = true});
  ASSERT_FALSE(some);
  EXPECT_EQ(some.error().kind, Failure::missingColumns);
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), earlierExport);
  EXPECT_EQ(names(), std::vector<std::string>{"brimvale.csv"});
}

TEST_F(ConversionOnDisk, ReplacesAnExistingFile) {
  // Far longer than the 135 bytes of the new export, so old content left behind its end would be
  // noticed.
  std::ofstream(dir / "brimvale.csv") << std::string(5000, 'o');
  const auto result = convertWith(scripted({}));
  ASSERT_TRUE(result);
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), "\xEF\xBB\xBF" + header);
  EXPECT_EQ(names(), std::vector<std::string>{"brimvale.csv"});
}

// Records of 1.5 KB, so that several buffers have reached the disk before the reader fails.
TEST_F(ConversionOnDisk, AReaderFailingAmidTheRecordsLeavesTheEarlierExportAndNothingElse) {
  const struct {
    const char* name;
    // Position 7 is the eighth end check, reached after seven records: 7 * 1516 + 132 = 10744
    // bytes of output. An advance failing at 7 comes after the eighth record has been read.
    int failEOFAt;
    int failMoveAt;
    const char* message;
  } cases[] = {
      {"end of table unknown", 7, -1, "failed to read Accounts table: EOF read failed"},
      {"cannot advance", -1, 7, "failed to read Accounts table: MoveNext failed"},
      {"first record", 0, -1, "failed to read Accounts table: EOF read failed"},
  };
  // The second round starts with no export at all, where a failed run must leave the folder empty,
  // without a partial or temporary file.
  for (const bool earlier : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier export" : ", none before"));
      if (earlier) writeBytes(dir / "brimvale.csv", earlierExport);
      const auto result = convertWith(scripted(bigRows(10), c.failEOFAt, c.failMoveAt));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, c.message);
      if (earlier) {
        EXPECT_EQ(readBytes(dir / "brimvale.csv"), earlierExport);
        EXPECT_EQ(names(), std::vector<std::string>{"brimvale.csv"});
      } else {
        EXPECT_EQ(names(), std::vector<std::string>{});
      }
      // Clears the way for the next case. When there is no such file, remove just returns false.
      std::filesystem::remove(dir / "brimvale.csv");
    }
  }
}

// Two runs into one folder at once: each writes its own file, and the one that finishes last
// replaces what the other left, whole.
TEST_F(ConversionOnDisk, TwoRunsAtOnceLeaveOneCompleteExport) {
  writeBytes(dir / "brimvale.csv", earlierExport);
  const std::string target = (dir / "brimvale.csv").string();
  auto first = createHostFile(target);
  auto second = createHostFile(target);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  const std::string a(9000, 'a');
  const std::string b(7000, 'b');
  // The halves alternate so that both files are open and partly written together; a shared
  // temporary file would mix the two letters or lose some of them.
  for (int half = 0; half < 2; ++half) {
    ASSERT_TRUE((*first)->write(std::string_view(a).substr(half * 4500, 4500)));
    ASSERT_TRUE((*second)->write(std::string_view(b).substr(half * 3500, 3500)));
  }
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), earlierExport);
  ASSERT_TRUE((*second)->commit());
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), b);
  // The longer text is committed last, over the shorter one. Finding exactly 9000 times 'a' shows
  // a full replacement, with nothing kept from the other run.
  ASSERT_TRUE((*first)->commit());
  // Both objects are destroyed before the folder is listed, so the check also covers anything
  // their destructors might leave or remove.
  first->reset();
  second->reset();
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), a);
  EXPECT_EQ(names(), std::vector<std::string>{"brimvale.csv"});
}

// What a run writes goes into a file of its own beside the export, whose name says what it is.
TEST_F(ConversionOnDisk, WritesAsideUntilCommitted) {
  writeBytes(dir / "brimvale.csv", earlierExport);
  {
    auto file = createHostFile((dir / "brimvale.csv").string());
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE((*file)->write(std::string(6000, 'n')));
    EXPECT_EQ(readBytes(dir / "brimvale.csv"), earlierExport);
    const auto present = names();
    ASSERT_EQ(present.size(), 2u);
    const std::string& aside = present.front();
    // The sixteen hex digits can differ from run to run, so the length is compared together with
    // the fixed start and end.
    EXPECT_EQ(aside.size(), std::string(".brimvale.csv.0123456789abcdef.tmp").size()) << aside;
    EXPECT_TRUE(aside.starts_with(".brimvale.csv.") && aside.ends_with(".tmp")) << aside;
    // The bytes are already on disk under the temporary name while the export still holds its old
    // content.
    EXPECT_EQ(std::filesystem::file_size(dir / aside), 6000u);
  }
  // Dropped without a commit.
  EXPECT_EQ(readBytes(dir / "brimvale.csv"), earlierExport);
  EXPECT_EQ(names(), std::vector<std::string>{"brimvale.csv"});
}

TEST_F(ConversionOnDisk, OpenFailuresNameThePath) {
  // A directory with the export's name makes the open fail even though the folder itself is
  // writable.
  std::filesystem::create_directory(dir / "brimvale.csv");
  const auto opener = [&](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
    return std::make_unique<ScriptedTable>(std::vector<Row>{}, log, columns);
  };
  const auto result = convertWith(opener);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to create CSV file: open " +
                                        outputPathFor((dir / "shop.mdb").string()) +
                                        ": is a directory");
  // The table was opened before the file, so it has to be torn down even when the file cannot be
  // created.
  EXPECT_EQ(log.calls.back(), "teardown");

  ConversionPlatform platform;
  platform.openAccounts = opener;
  platform.createFile = createHostFile;
  const auto missing = convertAccounts((dir / "nowhere" / "shop.mdb").string(), platform);
  ASSERT_FALSE(missing);
  // The output name depends on the database's folder and not on its file name, so "x" gives the
  // same path as shop.mdb. The system's own reason follows the prefix and varies, so it is merely
  // required not to be empty.
  const std::string prefix =
      "failed to create CSV file: open " + outputPathFor((dir / "nowhere" / "x").string()) + ": ";
  EXPECT_EQ(missing.error().message.substr(0, prefix.size()), prefix);
  EXPECT_GT(missing.error().message.size(), prefix.size());
}

TEST(AsideFileName, SaysWhatItIsAndStaysWithinANamesLength) {
  EXPECT_EQ(asideFileName("brimvale.csv", 0x0123456789abcdefu),
            ".brimvale.csv.0123456789abcdef.tmp");
  // Small numbers are padded with zeros to sixteen digits, which keeps the length of the added
  // part constant.
  EXPECT_EQ(asideFileName("x", 0xfu), ".x.000000000000000f.tmp");
  // A long name keeps its first 200 bytes, cut between characters: "\u00e9" takes two.
  const std::string accents = [] {
    // The single 'a' shifts the two-byte characters to odd offsets, so byte 200 falls inside one.
    // The cut has to step back to 199 bytes: the 'a' and 99 whole characters.
    std::string text = "a";
    for (int i = 0; i < 150; ++i) text += "\u00e9";
    return text;
  }();
  const std::string cut = asideFileName(accents, 1);
  EXPECT_EQ(cut, "." + accents.substr(0, 199) + ".0000000000000001.tmp");
  EXPECT_LE(cut.size(), 255u);
  // Single-byte characters use the full 200 bytes, so the name is 222 bytes long: two dots, the
  // kept text, sixteen digits and ".tmp". This is the longest result, well under the common limit
  // of 255.
  EXPECT_EQ(asideFileName(std::string(300, 'n'), 2).size(), 1 + 200 + 1 + 16 + 4u);
}

}  // namespace
