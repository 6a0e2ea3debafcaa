// Every table of the databases saved by Access that come with another reader's reading of every
// value (<file>.values.jsonl: the engine's own values, format in the fixtures' README), read by
// our reader: every row in table order, every value as the engine hands it over. Calculated
// columns, Date/Time Extended, columns of types no reader knows and stale row counts are among
// them. The databases are read from the shared fixtures when they are there (they are never
// part of the repository); the run says so when they are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brimvale/core/variant_text.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/long_value.h"
#include "brimvale/mdb/table_cursor.h"
#include "tests/mdb/saved_values.h"
#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace brimvale::mdb;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path realworldDir = REALWORLD_DIR;

std::unique_ptr<mdb::Database> openDatabase(const std::string& bytes) {
  auto opened = mdb::Database::open(std::make_unique<MemoryDatabaseFile>(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  EXPECT_TRUE(opened) << opened.error().message;
  return opened ? std::move(*opened) : nullptr;
}

// The stored bytes of a value that has no text of its own: binary in the row, OLE in a long
// value, the key of a complex column, a column of a type no reader knows.
std::string rawBytes(const Column& column, const Row& row, LongValues& longValues) {
  const FieldBytes field = row.field(column);
  Bytes bytes = field.bytes;
  if (column.type == column_type::ole && field.state == FieldBytes::State::value) {
    const auto value = longValues.read(bytes);
    if (!value) return "(" + value.error() + ")";
    bytes = *value;
  }
  return std::string(bytes.begin(), bytes.end());
}

class SavedValues : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = realworldDir / GetParam();
    if (!fs::exists(path_) || !fs::exists(valuesPath())) {
      GTEST_SKIP() << path_ << " or its values are not there: databases saved by Access not tested";
    }
  }
  fs::path valuesPath() const { return path_.string() + ".values.jsonl"; }

  fs::path path_;
};

TEST_P(SavedValues, EveryTableReadsAsTheEngineHandsItOver) {
  const auto saved = readSavedTables(valuesPath());
  ASSERT_FALSE(saved.empty());
  const std::string bytes = readBytes(path_);
  const auto database = openDatabase(bytes);
  ASSERT_TRUE(database);
  std::size_t compared = 0;
  std::size_t staleCounts = 0;
  for (const SavedTable& theirs : saved) {
    SCOPED_TRACE(theirs.name);
    const auto found = database->findObject(theirs.name);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found) << "not in the catalog";
    ASSERT_EQ((*found)->type, object_type::table);
    const auto table = database->tableDefinition(**found);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->rowCount, theirs.rowCount);
    if (table->rowCount != theirs.rows.size()) ++staleCounts;

    // Their columns by name: every one of ours is among them, and no other.
    std::vector<const SavedColumn*> columns;
    for (const Column& column : table->columns) {
      const auto match = std::find_if(theirs.columns.begin(), theirs.columns.end(),
                                      [&](const SavedColumn& c) { return c.name == column.name; });
      ASSERT_NE(match, theirs.columns.end()) << column.name;
      EXPECT_EQ(match->calculated, column.calculated) << column.name;
      columns.push_back(&*match);
    }
    ASSERT_EQ(columns.size(), theirs.columns.size());

    TableCursor cursor(database->pages(), *table);
    FieldText texts(database->pages(), database->codePage());
    LongValues longValues(database->pages());
    std::size_t row = 0;
    for (;; ++row) {
      const auto more = cursor.next();
      ASSERT_TRUE(more) << more.error();
      if (!*more) break;
      ASSERT_LT(row, theirs.rows.size()) << "more rows than the engine's";
      for (std::size_t c = 0; c < table->columns.size(); ++c) {
        const Column& column = table->columns[c];
        const SavedColumn& their = *columns[c];
        const SavedValue expected = expectedValue(their, theirs.rows[row][their.index]);
        std::string text;
        const auto read = texts.text(column, cursor.row(), text);
        const auto where = [&] { return "row " + std::to_string(row) + ", column " + column.name; };
        if (expected.unsupported) {
          ASSERT_FALSE(read) << where();
          EXPECT_EQ(read.error().kind, Failure::unsupported) << where();
          EXPECT_EQ(read.error().message, column.name + " has a type (" +
                                              std::to_string(column.type) +
                                              ") that this program cannot read")
              << where();
        } else {
          ASSERT_TRUE(read) << where() << ": " << read.error().message;
          EXPECT_EQ(text, expected.text) << where();
        }
        if (expected.raw) {
          EXPECT_EQ(rawBytes(column, cursor.row(), longValues), *expected.raw) << where();
        }
        ++compared;
      }
    }
    EXPECT_EQ(row, theirs.rows.size()) << "fewer rows than the engine's";
  }
  EXPECT_GT(compared, 0u);
  std::cout << GetParam() << ": " << saved.size() << " tables, " << compared << " values compared; "
            << staleCounts << " tables whose stored count is stale\n";
}

INSTANTIATE_TEST_SUITE_P(All, SavedValues,
                         ::testing::Values("calcFieldTestV2010.accdb", "extDateTestV2019.accdb",
                                           "unsupportedFieldsTestV2007.accdb",
                                           "delColTestV1997.mdb", "corrupted.accdb"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
