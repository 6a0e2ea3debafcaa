// Every table of every test database, the ones saved by Access included, read by our reader
// and by mdbtools' mdb-json as a second opinion: their values must agree, but where mdbtools is
// known to be wrong (each such place is named below). The databases saved by Access are read
// from the shared fixtures when they are there (they are never part of the repository); the
// run says so when they are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/field_text.h"
#include "brimvale/mdb/table_cursor.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/posix/database_file.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace brimvale::mdb;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path dataDir = TEST_DATA_DIR;
const fs::path realworldDir = REALWORLD_DIR;

// One value as mdb-json gives it: a string, the raw text of a number, true or false, or the
// bytes of a binary value.
struct Theirs {
  enum class Kind { text, number, boolean, binary } kind = Kind::text;
  std::string value;
};
using TheirRow = std::map<std::string, Theirs>;

std::string base64Decoded(std::string_view text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// A SAX reader of one line, which keeps each number's own text (a 28-digit decimal is no double).
class RowReader : public nlohmann::json::json_sax_t {
 public:
  TheirRow row;
  bool null() override { return true; }
  bool boolean(bool value) override { return put(Theirs::Kind::boolean, value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override {
    return put(Theirs::Kind::number, std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return put(Theirs::Kind::number, std::to_string(value));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return put(Theirs::Kind::number, text);
  }
  bool string(string_t& value) override {
    if (depth_ == 2 && key_ == "$binary") {
      row[column_] = {Theirs::Kind::binary, base64Decoded(value)};
      return true;
    }
    return put(Theirs::Kind::text, value);
  }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool key(string_t& value) override {
    key_ = value;
    if (depth_ == 1) column_ = value;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool put(Theirs::Kind kind, std::string value) {
    if (depth_ == 1) row[column_] = {kind, std::move(value)};
    return true;
  }
  int depth_ = 0;
  std::string key_;
  std::string column_;
};

struct PipeClose {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

std::vector<TheirRow> mdbJson(const fs::path& database, const std::string& table) {
  const std::string command =
      "mdb-json -T '%Y-%m-%d %H:%M:%S' '" + database.string() + "' '" + table + "' 2>/dev/null";
  const std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
  std::string all;
  char buffer[65536];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    all.append(buffer, n);
  }
  std::vector<TheirRow> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    RowReader reader;
    nlohmann::json::sax_parse(all.substr(start, end - start), &reader);
    rows.push_back(std::move(reader.row));
  }
  return rows;
}

// "15.5000" and "15.5" are the same amount.
std::string plainDecimal(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

// Our text with every character outside the Basic Multilingual Plane as two question marks,
// which is how mdbtools writes them.
std::string withoutAstralCharacters(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xF8) == 0xF0) {
      out += "??";
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Seconds since the year 0 of "YYYY-MM-DD HH:MM:SS", good enough to tell one second apart.
long long secondsOf(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
  return ((((y * 12LL + mo) * 31 + d) * 24 + h) * 60 + mi) * 60 + s;
}

// Where mdbtools is the one that is wrong; each reason is checked against a value that the
// generated fixtures hold (their expected files are computed apart from both readers).
enum class Verdict {
  agree,
  disagree,
  mdbtoolsCannotShowTheDate,       // before 1900 or in year 9999: "1900-01-00 00:00:00"
  mdbtoolsRoundsSecondsOtherwise,  // a time between two seconds: one second apart
  mdbtoolsDropsAstralCharacters,   // outside the BMP: "??"
  mdbtoolsEndsTextAtAZero,         // a text with a zero character ends there
  mdbtoolsDropsAGuidDash,          // "{...-B31D00DD...}"
  mdbtoolsPrintsFifteenDigits,     // 0.30000000000000004 as 0.3
  mdbtoolsLeavesOutTheLargestDouble,
  mdbtoolsCannotReadLargeNumber,  // the Large Number type: no value at all
};

constexpr const char* verdictNames[] = {"agree",
                                        "disagree",
                                        "dates it cannot show",
                                        "seconds rounded otherwise",
                                        "astral characters",
                                        "texts cut at a zero",
                                        "GUID dashes",
                                        "doubles to 15 digits",
                                        "the largest double",
                                        "Large Numbers"};

Verdict compare(const Column& column, const std::string& ours, const Theirs* theirs) {
  const std::string absent;
  const std::string& value = theirs ? theirs->value : absent;
  switch (column.type) {
    case column_type::text:
    case column_type::memo:
      if (ours == value) return Verdict::agree;
      if (withoutAstralCharacters(ours) == value) return Verdict::mdbtoolsDropsAstralCharacters;
      return ours.find('\0') != std::string::npos && ours.substr(0, ours.find('\0')) == value
                 ? Verdict::mdbtoolsEndsTextAtAZero
                 : Verdict::disagree;
    case column_type::byte:
    case column_type::integer:
    case column_type::longInteger:
      return ours == value ? Verdict::agree : Verdict::disagree;
    case column_type::largeNumber:
      if (ours == value) return Verdict::agree;
      return !theirs ? Verdict::mdbtoolsCannotReadLargeNumber : Verdict::disagree;
    case column_type::money:
    case column_type::numeric:
      return ours == plainDecimal(value) ? Verdict::agree : Verdict::disagree;
    case column_type::single:
    case column_type::doublePrecision: {
      if (ours == value) return Verdict::agree;
      if (ours.empty() || value.empty()) {
        return ours == "1.7976931348623157e+308" ? Verdict::mdbtoolsLeavesOutTheLargestDouble
                                                 : Verdict::disagree;
      }
      const double a = std::strtod(ours.c_str(), nullptr);
      const double b = std::strtod(value.c_str(), nullptr);
      if (column.type == column_type::single) {
        return static_cast<float>(a) == static_cast<float>(b) ? Verdict::agree : Verdict::disagree;
      }
      if (a == b) return Verdict::agree;
      return std::fabs(a - b) <= 1e-14 * std::fabs(a) ? Verdict::mdbtoolsPrintsFifteenDigits
                                                      : Verdict::disagree;
    }
    case column_type::boolean:
      return ours == (value == "1" || value == "true" ? "true" : "false") ? Verdict::agree
                                                                          : Verdict::disagree;
    case column_type::guid: {
      if (ours == value) return Verdict::agree;
      std::string withoutFourthDash = ours;
      if (withoutFourthDash.size() == 38) withoutFourthDash.erase(24, 1);
      return withoutFourthDash == value ? Verdict::mdbtoolsDropsAGuidDash : Verdict::disagree;
    }
    case column_type::dateTime: {
      if (ours.substr(0, 19) == value) return Verdict::agree;
      if (value == "1900-01-00 00:00:00") return Verdict::mdbtoolsCannotShowTheDate;
      const long long a = secondsOf(ours);
      const long long b = secondsOf(value);
      return a >= 0 && b >= 0 && (a - b == 1 || b - a == 1)
                 ? Verdict::mdbtoolsRoundsSecondsOtherwise
                 : Verdict::disagree;
    }
    default:
      return Verdict::agree;  // bytes, which have no text of their own
  }
}

struct Database {
  fs::path path;
  bool accessSaved;
};

std::vector<Database> databases() {
  std::vector<Database> all;
  for (const char* name : {"accounts.mdb", "accounts.accdb", "empty.mdb", "lowercase.accdb",
                           "types.accdb", "bigint.accdb", "moved_rows.mdb", "moved_rows.accdb",
                           "no_accounts.mdb", "linked_front.mdb", "linked_front.accdb"}) {
    all.push_back({dataDir / name, false});
  }
  for (const char* name : {"nwind.mdb", "ASampleDatabase.accdb", "DateTestDatabase.mdb"}) {
    all.push_back({realworldDir / name, true});
  }
  return all;
}

class SecondOpinion : public ::testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    if (!fs::exists(GetParam().path)) {
      GTEST_SKIP() << GetParam().path << " is not there: databases saved by Access not tested";
    }
    if (std::system("command -v mdb-json > /dev/null") != 0) {
      GTEST_SKIP() << "mdb-json (mdbtools) is not installed: no second opinion";
    }
  }
};

TEST_P(SecondOpinion, EveryTableAgreesWithMdbJson) {
  auto opened = mdb::Database::open(GetParam().path.string(), posix::openDatabaseFile);
  ASSERT_TRUE(opened) << opened.error().message;
  mdb::Database& database = **opened;
  const auto catalog = database.catalog();
  ASSERT_TRUE(catalog) << catalog.error();
  std::size_t compared = 0;
  std::map<Verdict, std::size_t> mdbtoolsWrong;
  std::size_t tablesInAnotherOrder = 0;
  std::size_t tablesWithStaleCopies = 0;
  for (const CatalogEntry& entry : *catalog) {
    if (entry.type != object_type::table) continue;
    SCOPED_TRACE(entry.name);
    PageStream stream(database.pages(), 1);
    const auto table = readTableDefinition(stream, entry.definitionPage, database.codePage());
    ASSERT_TRUE(table) << table.error();
    std::vector<TheirRow> theirs = mdbJson(GetParam().path, entry.name);

    // Ours, as the same kind of row.
    std::vector<std::vector<std::string>> ours;
    TableCursor cursor(database.pages(), *table);
    FieldText texts(database.pages(), database.codePage());
    for (;;) {
      const auto more = cursor.next();
      ASSERT_TRUE(more) << more.error();
      if (!*more) break;
      std::vector<std::string>& row = ours.emplace_back();
      for (const Column& column : table->columns) {
        ASSERT_TRUE(texts.text(column, cursor.row(), row.emplace_back())) << column.name;
      }
    }
    ASSERT_EQ(ours.size(), table->rowCount);
    // mdbtools reads deleted copies of edited records and the copies that only a pointer should
    // reach: its count of rows is then not the table's.
    if (theirs.size() != table->rowCount) {
      ++tablesWithStaleCopies;
      continue;
    }
    const auto verdicts = [&](const std::vector<std::string>& row, const TheirRow& their) {
      std::vector<Verdict> all;
      for (std::size_t c = 0; c < table->columns.size(); ++c) {
        const auto found = their.find(table->columns[c].name);
        all.push_back(
            compare(table->columns[c], row[c], found == their.end() ? nullptr : &found->second));
      }
      return all;
    };
    const auto rowAgrees = [&](const std::vector<std::string>& row, const TheirRow& their) {
      const auto all = verdicts(row, their);
      return std::none_of(all.begin(), all.end(), [](Verdict v) { return v == Verdict::disagree; });
    };
    // mdbtools gives a moved record where it moved to, so whole rows are matched as a set when
    // the order is not the same.
    bool inOrder = true;
    for (std::size_t r = 0; r < ours.size() && inOrder; ++r)
      inOrder = rowAgrees(ours[r], theirs[r]);
    if (!inOrder) ++tablesInAnotherOrder;
    for (std::size_t r = 0; r < ours.size(); ++r) {
      std::size_t match = r;
      if (!inOrder) {
        match = theirs.size();
        for (std::size_t t = 0; t < theirs.size(); ++t) {
          if (!theirs[t].empty() && rowAgrees(ours[r], theirs[t])) {
            match = t;
            break;
          }
        }
        if (match == theirs.size()) {
          std::string shown;
          for (std::size_t c = 0; c < ours[r].size(); ++c) {
            shown += table->columns[c].name + "=\"" + ours[r][c].substr(0, 40) + "\" ";
          }
          FAIL() << "row " << r << " has no equal in mdb-json's rows: " << shown;
        }
      }
      const auto all = verdicts(ours[r], theirs[match]);
      for (std::size_t c = 0; c < all.size(); ++c) {
        EXPECT_NE(all[c], Verdict::disagree) << "row " << r << ", column " << table->columns[c].name
                                             << ": ours \"" << ours[r][c] << "\"";
        if (all[c] != Verdict::agree) ++mdbtoolsWrong[all[c]];
        ++compared;
      }
      if (!inOrder) theirs[match].clear();  // matched once
    }
  }
  EXPECT_GT(compared, 0u);
  std::cout << GetParam().path.filename().string() << ": " << compared << " values compared; "
            << tablesInAnotherOrder << " tables in another order and " << tablesWithStaleCopies
            << " with stale copies in mdbtools; mdbtools wrong about";
  for (const auto& [verdict, count] : mdbtoolsWrong) {
    std::cout << " " << verdictNames[static_cast<int>(verdict)] << " (" << count << ")";
  }
  std::cout << '\n';
}

INSTANTIATE_TEST_SUITE_P(All, SecondOpinion, ::testing::ValuesIn(databases()),
                         [](const auto& info) {
                           std::string name = info.param.path.filename().string();
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

class RealworldDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(RealworldDatabase, WithoutAccountsFailsClearlyAndWritesNothing) {
  const fs::path source = realworldDir / GetParam();
  if (!fs::exists(source)) {
    GTEST_SKIP() << source << " is not there: databases saved by Access not tested";
  }
  const ScratchDir dir;
  const auto database = dir.copy(source, GetParam());
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "The database has no Accounts table that access2csv can read.\n"
            "failed to open Accounts table: the database has no table named Accounts\n\n"
            "Convert the Brimvale database that holds the accounts.");
  EXPECT_EQ(result.error().kind, Failure::noTable);
  EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
}

// corrupted.accdb is sound despite its name; its catalog's stored count (50) is above the 47
// objects it holds, which is no damage.
INSTANTIATE_TEST_SUITE_P(All, RealworldDatabase,
                         ::testing::Values("nwind.mdb", "ASampleDatabase.accdb",
                                           "DateTestDatabase.mdb", "calcFieldTestV2010.accdb",
                                           "extDateTestV2019.accdb",
                                           "unsupportedFieldsTestV2007.accdb",
                                           "delColTestV1997.mdb", "corrupted.accdb"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
