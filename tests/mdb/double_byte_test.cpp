// Access 97 databases whose text is in a double-byte code page (Japanese 932, Simplified Chinese
// 936, Korean 949, Traditional Chinese 950), read through the system's converter: values,
// column names and table names; and a code page given in place of the one that the header
// names. The databases are Jet 3 files written by the tests (jet3_database.h), a real Access 97
// file of the shared fixtures with its header and a text patched, and UCanAccess's
// charsetGBK.mdb where the shared fixtures have it. Every expected text is written from its
// code points.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/mdb_reader.h"
#include "tests/mdb/code_points.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/jet3_database.h"
#include "tests/mdb/our_reader_run.h"
#include "tests/mdb/saved_values.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path dataDir = TEST_DATA_DIR;
const fs::path realworldDir = REALWORLD_DIR;

std::string stored(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

// One account of an Access 97 database in a double-byte code page: each text as stored, and
// as it must come out. The address ends in a first byte without its second, and the city after
// it begins with a byte that would make a character of the two.
struct AsianAccount {
  const char* name;
  std::uint16_t codePage;
  std::string username;
  std::u32string usernameText;
  std::string lastName;
  std::u32string lastNameText;
  std::string comment;
  std::u32string commentText;
  std::string address;
  std::u32string addressText;
  std::string city;
  std::u32string cityText;
};

const std::vector<Jet3Column> accountColumns = {
    {"Username"}, {"FirstName"}, {"LastName"}, {"Points", jet3::longType, 4},
    {"Comment"},  {"Address"},   {"City"},
};

Jet3Table accountsTable(const AsianAccount& account) {
  return Jet3Table{.name = "Accounts",
                   .columns = accountColumns,
                   .rows = {{account.username, std::nullopt, account.lastName, jet3::le32(120),
                             account.comment, account.address, account.city}}};
}

// brimvale.csv for the account: ACCOUNT, FIRST NAME (NULL), LAST NAME, POINTS, COMMENTS and the
// address joined with the city, which a comma makes quoted.
std::string expectedExport(const AsianAccount& account) {
  return csvHeaderLine + utf8FromCodePoints(account.usernameText) + ",,,,," +
         utf8FromCodePoints(account.lastNameText) + ",,120,," +
         utf8FromCodePoints(account.commentText) + ",,,,,\"" +
         utf8FromCodePoints(account.addressText) + "," + utf8FromCodePoints(account.cityText) +
         "\",\n";
}

class AsianAccess97 : public ::testing::TestWithParam<AsianAccount> {};

TEST_P(AsianAccess97, ExportsTheTextsInTheCodePageThatTheHeaderNames) {
  const AsianAccount& account = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(
      writeBytes(dir.path() / "shop.mdb", jet3Database(account.codePage, accountsTable(account))));
  const auto exported = exportAccounts(dir.text("shop.mdb"), {}, Reader::file);
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), expectedExport(account));
}

INSTANTIATE_TEST_SUITE_P(
    All, AsianAccess97,
    ::testing::Values(
        AsianAccount{.name = "Japanese932",
                     .codePage = 932,
                     .username = stored({0x8E, 0x52, 0x93, 0x63, 0x91, 0xBE, 0x98, 0x59}),
                     .usernameText = U"\u5C71\u7530\u592A\u90CE",
                     // Half-width katakana, and a wave dash that Shift JIS would make U+301C.
                     .lastName = stored({0xB1, 0xB2, '-', 0x81, 0x60}),
                     .lastNameText = U"\uFF71\uFF72-\uFF5E",
                     // A backslash, which Shift JIS would make a yen sign, then a full-width one.
                     .comment = stored({'C', ':', 0x5C, 'd', 0x81, 0x5F, 0x93, 0xFA, 0x96, 0x7B}),
                     .commentText = U"C:\\d\uFF3C\u65E5\u672C",
                     .address = stored({0x93, 0x8C, 0x8B, 0x9E, 0x93, 0x73, 0x93}),
                     .addressText = U"\u6771\u4EAC\u90FD\uFFFD",
                     .city = stored({0x91, 0xE5, 0x8D, 0xE3}),
                     .cityText = U"\u5927\u962A"},
        AsianAccount{.name = "SimplifiedChinese936",
                     .codePage = 936,
                     .username = stored({0xD5, 0xC5, 0xCE, 0xB0}),
                     .usernameText = U"\u5F20\u4F1F",
                     // The euro sign, one byte of its own.
                     .lastName = stored({0xD6, 0xD0, 0xCE, 0xC4, 0x80}),
                     .lastNameText = U"\u4E2D\u6587\u20AC",
                     // A second byte in the ASCII range.
                     .comment = stored({0x81, 0x40, 'x'}),
                     .commentText = U"\u4E02x",
                     .address = stored({0xB1, 0xB1, 0xBE, 0xA9, 0xB1}),
                     .addressText = U"\u5317\u4EAC\uFFFD",
                     .city = stored({0xC9, 0xCF, 0xBA, 0xA3}),
                     .cityText = U"\u4E0A\u6D77"},
        AsianAccount{.name = "Korean949",
                     .codePage = 949,
                     .username = stored({0xB1, 0xE8, 0xB9, 0xCE, 0xBC, 0xF6}),
                     .usernameText = U"\uAE40\uBBFC\uC218",
                     // Unified Hangul Code beyond KS X 1001, with a second byte in ASCII.
                     .lastName = stored({0x81, 0x41}),
                     .lastNameText = U"\uAC02",
                     .comment = stored({0xC7, 0xD1, 0xB1, 0xB9}),
                     .commentText = U"\uD55C\uAD6D",
                     .address = stored({0xBC, 0xAD, 0xBF, 0xEF, 0xC7}),
                     .addressText = U"\uC11C\uC6B8\uFFFD",
                     .city = stored({0xBA, 0xCE, 0xBB, 0xEA}),
                     .cityText = U"\uBD80\uC0B0"},
        AsianAccount{.name = "TraditionalChinese950",
                     .codePage = 950,
                     .username = stored({0xB3, 0xAF, 0xA4, 0x6A, 0xA4, 0xE5}),
                     .usernameText = U"\u9673\u5927\u6587",
                     .lastName = stored({0xA5, 0x78, 0xA5, 0x5F}),
                     .lastNameText = U"\u53F0\u5317",
                     // Windows' own additions to Big5: a box drawing and the euro sign.
                     .comment = stored({0xF9, 0xF9, 0xA3, 0xE1}),
                     .commentText = U"\u2550\u20AC",
                     .address = stored({0xA5, 0x78, 0xA4, 0xA4, 0xB3}),
                     .addressText = U"\u53F0\u4E2D\uFFFD",
                     .city = stored({0xB0, 0xAA, 0xB6, 0xAF}),
                     .cityText = U"\u9AD8\u96C4"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table and a column named in the code page: found by their names in UTF-8.
TEST(AsianAccess97Names, FindsTablesAndColumnsByTheirNames) {
  struct Named {
    std::uint16_t codePage;
    std::string table;
    std::u32string tableText;
    std::string column;
    std::u32string columnText;
  };
  for (const Named& named : {
           Named{932, stored({0x8C, 0xDA, 0x8B, 0x71}), U"\u9867\u5BA2",
                 stored({0x94, 0xF5, 0x8D, 0x6C}), U"\u5099\u8003"},
           Named{936, stored({0xBF, 0xCD, 0xBB, 0xA7}), U"\u5BA2\u6237",
                 stored({0xB1, 0xB8, 0xD7, 0xA2}), U"\u5907\u6CE8"},
           Named{949, stored({0xB0, 0xED, 0xB0, 0xB4}), U"\uACE0\uAC1D",
                 stored({0xB8, 0xDE, 0xB8, 0xF0}), U"\uBA54\uBAA8"},
           Named{950, stored({0xAB, 0xC8, 0xA4, 0xE1}), U"\u5BA2\u6236",
                 stored({0xB3, 0xC6, 0xB5, 0xF9}), U"\u5099\u8A3B"},
       }) {
    SCOPED_TRACE(named.codePage);
    ScratchDir dir;
    const Jet3Table table{.name = named.table,
                          .columns = {{"Id", jet3::longType, 4}, {named.column}},
                          .rows = {{jet3::le32(7), named.table + named.column}}};
    ASSERT_TRUE(writeBytes(dir.path() / "names.mdb", jet3Database(named.codePage, table)));
    const auto names = mdbTableNames(dir.text("names.mdb"), systemFilesHost());
    ASSERT_TRUE(names) << names.error().message;
    EXPECT_EQ(*names,
              (std::vector<std::string>{"MSysObjects", utf8FromCodePoints(named.tableText)}));

    auto opened =
        openMdbTable(dir.text("names.mdb"), utf8FromCodePoints(named.tableText), systemFilesHost());
    ASSERT_TRUE(opened) << opened.error().message;
    AccountTable& accounts = **opened;
    const auto position = accounts.fieldPosition(utf8FromCodePoints(named.columnText));
    ASSERT_TRUE(position);
    const auto atEnd = accounts.isEOF();
    ASSERT_TRUE(atEnd && !*atEnd);
    std::string text;
    accounts.fieldText(*position, text);
    EXPECT_EQ(text, utf8FromCodePoints(named.tableText + named.columnText));
  }
}

// Text in GBK under a header that names Windows-1252, as UCanAccess's charsetGBK.mdb has it.
const AsianAccount misnamed{.name = "GbkUnder1252",
                            .codePage = 1252,
                            .username = stored({0xD6, 0xD0, 0xCE, 0xC4}),
                            .usernameText = U"\u4E2D\u6587",
                            .lastName = stored({0xD5, 0xC5}),
                            .lastNameText = U"\u5F20",
                            .comment = stored({0xB1, 0xB1, 0xBE, 0xA9}),
                            .commentText = U"\u5317\u4EAC",
                            .address = stored({0xC9, 0xCF}),
                            .addressText = U"\u4E0A",
                            .city = stored({0xBA, 0xA3}),
                            .cityText = U"\u6D77"};

TEST(GivenCodePage, ReplacesTheOneThatTheHeaderNames) {
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "gbk.mdb", jet3Database(1252, accountsTable(misnamed))));

  // As the header says: each byte a character of Windows-1252.
  ASSERT_TRUE(exportAccounts(dir.text("gbk.mdb"), {}, Reader::file));
  EXPECT_EQ(
      readBytes(dir.path() / "brimvale.csv"),
      csvHeaderLine + utf8FromCodePoints(U"\u00D6\u00D0\u00CE\u00C4,,,,,\u00D5\u00C5,,120,,") +
          utf8FromCodePoints(U"\u00B1\u00B1\u00BE\u00A9,,,,,\"\u00C9\u00CF,\u00BA\u00A3\",\n"));

  // As the user says; automatic is our own reader then, on Windows too.
  for (const Reader reader : {Reader::file, Reader::automatic}) {
    const auto exported =
        exportAccounts(dir.text("gbk.mdb"), {}, reader, ReadOptions{.codePage = 936});
    ASSERT_TRUE(exported) << exported.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), expectedExport(misnamed));
  }
}

TEST(GivenCodePage, ReplacesADoubleByteOneToo) {
  AsianAccount account = misnamed;
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "gbk.mdb", jet3Database(932, accountsTable(account))));
  const auto exported =
      exportAccounts(dir.text("gbk.mdb"), {}, Reader::file, ReadOptions{.codePage = 936});
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), expectedExport(account));
}

// Text from Access 2000 on is Unicode: a code page changes nothing in it.
TEST(GivenCodePage, LeavesUnicodeDatabasesAsTheyAre) {
  for (const char* name : {"accounts.mdb", "accounts.accdb"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.copy(dataDir / name, name);
    const auto exported =
        exportAccounts(dir.text(name), {}, Reader::file, ReadOptions{.codePage = 936});
    ASSERT_TRUE(exported) << exported.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(dataDir / (std::string(name) + ".expected.csv")));
  }
}

TEST(GivenCodePage, ThatThisProgramCannotReadIsRefused) {
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "gbk.mdb", jet3Database(1252, accountsTable(misnamed))));
  const auto exported =
      exportAccounts(dir.text("gbk.mdb"), {}, Reader::file, ReadOptions{.codePage = 1361});
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message,
            "The code page given for the database's text, 1361, is none that this program can "
            "read.");
  EXPECT_EQ(exported.error().kind, Failure::unsupported);
  EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
}

TEST(HeaderCodePage, ThatThisProgramCannotReadIsRefused) {
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "johab.mdb", jet3Database(1361, accountsTable(misnamed))));
  const auto exported = exportAccounts(dir.text("johab.mdb"), {}, Reader::file);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message,
            "The database's text is in code page 1361, which this program cannot read.");
  EXPECT_EQ(exported.error().kind, Failure::unsupported);
}

#ifdef _WIN32
TEST(GivenCodePage, IsNoneOfTheEnginesBusiness) {
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "gbk.mdb", jet3Database(1252, accountsTable(misnamed))));
  const auto exported =
      exportAccounts(dir.text("gbk.mdb"), {}, Reader::ado, ReadOptions{.codePage = 936});
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message,
            "The Access Database Engine reads a database's text in the code page that the file "
            "names; a code page given for it is read by access2csv's own reader only.");
  EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
}
#endif

// A real Access 97 file, its header changed to name 932 and a customer's name, where it is
// stored, changed to the same number of bytes of Japanese.
TEST(AsianAccess97Saved, ReadsARealFileInCodePage932) {
  const fs::path northwind = realworldDir / "nwind.mdb";
  if (!fs::exists(northwind)) {
    GTEST_SKIP() << northwind << " is not there: an Access 97 file saved by Access not tested";
  }
  std::string bytes = readBytes(northwind);
  setHeaderBytes(bytes, 0x3C, jet3::le16(932));
  const std::string latin = "Alfreds Futterkiste";
  const std::string japanese = stored({0x8A, 0x94, 0x8E, 0xAE, 0x89, 0xEF, 0x8E, 0xD0, 0x83, 0x41,
                                       0x83, 0x8B, 0x83, 0x74, 0x83, 0x8C, 0x83, 0x68, '!'});
  ASSERT_EQ(japanese.size(), latin.size());
  std::size_t replaced = 0;
  for (std::size_t at = bytes.find(latin); at != std::string::npos; at = bytes.find(latin, at)) {
    bytes.replace(at, latin.size(), japanese);
    ++replaced;
  }
  ASSERT_GT(replaced, 0u);
  ScratchDir dir;
  ASSERT_TRUE(writeBytes(dir.path() / "nwind932.mdb", bytes));

  auto opened = openMdbTable(dir.text("nwind932.mdb"), "Customers", systemFilesHost());
  ASSERT_TRUE(opened) << opened.error().message;
  AccountTable& customers = **opened;
  const auto company = customers.fieldPosition("CompanyName");
  ASSERT_TRUE(company);
  std::size_t records = 0;
  bool found = false;
  for (;; ++records) {
    const auto atEnd = customers.isEOF();
    ASSERT_TRUE(atEnd) << atEnd.error().message;
    if (*atEnd) break;
    std::string name;
    customers.fieldText(*company, name);
    found = found ||
            name == utf8FromCodePoints(U"\u682A\u5F0F\u4F1A\u793E\u30A2\u30EB\u30D5\u30EC\u30C9!");
    const auto moved = customers.moveNext();
    ASSERT_TRUE(moved) << moved.error().message;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(records, 91u);
}

// UCanAccess's charsetGBK.mdb: a header that names 1252 over text in GBK. Read in 936, every
// table as the engine reads it.
TEST(GivenCodePageSaved, ReadsCharsetGbkAsTheEngineDoes) {
  const fs::path path = realworldDir / "charsetGBK.mdb";
  const fs::path values = realworldDir / "charsetGBK.mdb.values.jsonl";
  if (!fs::exists(path) || !fs::exists(values)) {
    GTEST_SKIP() << path << " or its values are not there: UCanAccess's GBK file not tested";
  }
  const auto tables = readSavedTables(values);
  ASSERT_FALSE(tables.empty());
  std::size_t compared = 0;
  for (const SavedTable& saved : tables) {
    SCOPED_TRACE(saved.name);
    auto opened = openMdbTable(testing_support::utf8(path), saved.name, systemFilesHost(936));
    ASSERT_TRUE(opened) << opened.error().message;
    AccountTable& table = **opened;
    for (std::size_t row = 0;; ++row) {
      const auto atEnd = table.isEOF();
      ASSERT_TRUE(atEnd) << atEnd.error().message;
      if (*atEnd) {
        EXPECT_EQ(row, saved.rows.size());
        break;
      }
      ASSERT_LT(row, saved.rows.size());
      for (const SavedColumn& column : saved.columns) {
        const auto position = table.fieldPosition(column.name);
        ASSERT_TRUE(position) << column.name;
        std::string text;
        table.fieldText(*position, text);
        EXPECT_EQ(text, expectedValue(column, saved.rows[row][column.index]).text)
            << "row " << row << ", column " << column.name;
        ++compared;
      }
      ASSERT_TRUE(table.moveNext());
    }
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
