// Databases saved by Access itself, read from the shared fixtures when they are there (they are
// never part of the repository). None has an Accounts table; every table of them is read here
// too, and its texts are compared with those of libmdb's own exporter.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "brimvale/brimvale.h"
#include "brimvale/mdb/mdb_account_table.h"
#include "brimvale/mdb/mdb_open.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Runs each sample database through two checks: the conversion must refuse it for want of an
// Accounts table, and its text and memo columns must match what the mdb-export program prints. For
// the second check the catalogue gives the user tables, a table's definition gives the positions
// of its text columns, and the rows are then read in step with the exported ones. The fixture
// skips a sample that is absent, so mdb-export is needed only where the samples exist.
const std::filesystem::path realworldDir = REALWORLD_DIR;

class RealworldDatabase : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    source_ = realworldDir / GetParam();
    if (!std::filesystem::exists(source_)) {
      // Skipping in SetUp also keeps the test body from running.
      GTEST_SKIP() << source_ << " is not there: databases saved by Access not tested";
    }
  }
  std::filesystem::path source_;
};

TEST_P(RealworldDatabase, WithoutAccountsFailsClearlyAndWritesNothing) {
  const ScratchDir dir;
  // The conversion runs on a copy so that a CSV written by mistake would land in the scratch
  // directory and not beside the shared sample.
  const auto database = dir.copy(source_, GetParam());
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to open Accounts table: the database has no table named Accounts");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// A stream from popen must be closed with pclose, which also waits for the child process.
// unique_ptr does not call the deleter for a null pointer.
struct PipeClose {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// mdb-export's rows and fields, split at separators that no text of these databases holds.
std::vector<std::vector<std::string>> exportedRows(const std::filesystem::path& database,
                                                   const std::string& table) {
  // The separators are the control bytes 0x1F between fields and 0x1E after rows, written as
  // $'\x1f' and $'\x1e'. That quoting is bash's, and popen runs plain sh, so the command is handed
  // on to bash -c.
  const std::string command = "mdb-export -H -Q -b strip -d $'\\x1f' -R $'\\x1e' '" +
                              database.string() + "' '" + table + "'";
  const std::unique_ptr<FILE, PipeClose> pipe(popen(("bash -c \"" + command + "\"").c_str(), "r"));
  std::string all;
  char buffer[4096];
  // If popen failed, the loop does not run and the result has no rows, which the caller notices at
  // the first record it reads.
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    all.append(buffer, n);
  }
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  // A row counts only once its 0x1E has been found, so anything after the last one is dropped.
  for (std::size_t end; (end = all.find('\x1e', start)) != std::string::npos; start = end + 1) {
    std::vector<std::string> fields;
    const std::string row = all.substr(start, end - start);
    std::size_t from = 0;
    for (std::size_t to; (to = row.find('\x1f', from)) != std::string::npos; from = to + 1) {
      fields.push_back(row.substr(from, to - from));
    }
    // The last field has no separator after it, so n separators give n + 1 fields, and an empty
    // row gives one empty field.
    fields.push_back(row.substr(from));
    rows.push_back(std::move(fields));
  }
  return rows;
}

struct TextColumn {
  std::string name;
  // Index in the table's column list, used as the index into an exported row as well.
  std::size_t position;
};

TEST_P(RealworldDatabase, EveryTableReadsTheTextsLibmdbExports) {
  auto database = openMdbDatabase(source_.string());
  ASSERT_TRUE(database) << database.error().message;
  std::vector<std::string> tables;
  const GPtrArray* catalogue = (*database)->catalog;
  for (guint i = 0; i < catalogue->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalogue, i));
    if (mdb_is_user_table(entry)) tables.emplace_back(entry->object_name);
  }
  ASSERT_FALSE(tables.empty());

  std::size_t compared = 0;
  for (const std::string& name : tables) {
    SCOPED_TRACE(name);
    std::vector<TextColumn> texts;
    {
      // The names are copied into texts, so this definition can be released at the end of the
      // block, before the table is opened again for reading.
      auto definition = openMdbTable(**database, name);
      ASSERT_TRUE(definition) << definition.error().message;
      for (guint i = 0; i < (*definition)->columns->len; ++i) {
        const auto* column =
            static_cast<const MdbColumn*>(g_ptr_array_index((*definition)->columns, i));
        // Only text and memo are compared; columns of other types still count towards the
        // positions.
        if (column->col_type == MDB_TEXT || column->col_type == MDB_MEMO) {
          texts.push_back({column->name, i});
        }
      }
    }
    const auto expected = exportedRows(source_, name);
    auto table = openMdbTableByName(source_.string(), name);
    ASSERT_TRUE(table) << table.error().message;
    std::size_t row = 0;
    for (;; ++row) {
      const auto atEnd = (*table)->isEOF();
      ASSERT_TRUE(atEnd) << atEnd.error().message;
      if (*atEnd) break;
      // Stops before an exported row that does not exist is indexed; the check after the loop
      // catches the opposite case, rows that only the exporter gave.
      ASSERT_LT(row, expected.size());
      for (const TextColumn& column : texts) {
        ASSERT_LT(column.position, expected[row].size());
        EXPECT_EQ(fieldText(**table, column.name), expected[row][column.position])
            << "row " << row << ", column " << column.name;
        ++compared;
      }
      ASSERT_TRUE((*table)->moveNext());
    }
    EXPECT_EQ(row, expected.size());
  }
  // Without this, a database whose tables had no rows or no text columns would pass with nothing
  // compared.
  EXPECT_GT(compared, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, RealworldDatabase,
                         ::testing::Values("nwind.mdb", "ASampleDatabase.accdb",
                                           "DateTestDatabase.mdb"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // nwind.mdb becomes nwind_mdb.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
