// The catalog of a real database, the names Access takes for the same, and the kinds of links.
#include "brimvale/mdb/database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace brimvale::mdb;

namespace {

// Checks what the reader makes of a database's catalog, and the text helpers used on object names
// and links. The catalog tests load a saved file into memory, open it through openBytes and look
// up entries by name, or expect a particular error. The remaining tests need no file: they compare
// object names and take connection strings apart.
const std::filesystem::path dataDir = TEST_DATA_DIR;

// Returns null when opening fails, after recording the reason, so a caller has to assert the
// pointer before using it. The check is an EXPECT because GoogleTest's ASSERT macros can only be
// used in functions that return void.
std::unique_ptr<Database> openBytes(const std::string& bytes) {
  auto database = Database::open(std::make_unique<MemoryDatabaseFile>(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  EXPECT_TRUE(database) << database.error().message;
  return database ? std::move(*database) : nullptr;
}

TEST(Catalog, ListsTablesWithTheirDefinitionPages) {
  const std::string bytes = testing_support::readBytes(dataDir / "accounts.mdb");
  const auto database = openBytes(bytes);
  ASSERT_TRUE(database);
  const auto catalog = database->catalog();
  ASSERT_TRUE(catalog) << catalog.error();
  const auto accounts = std::find_if(catalog->begin(), catalog->end(),
                                     [](const CatalogEntry& e) { return e.name == "Accounts"; });
  // Must stop the test here, as the lines below dereference the iterator.
  ASSERT_NE(accounts, catalog->end());
  EXPECT_EQ(accounts->type, object_type::table);
  EXPECT_EQ(accounts->definitionPage, 24u);
  EXPECT_EQ(accounts->flags, 0u);
  // The catalog lists its own system table as well, and exactly once; a caller that wants only the
  // user's tables has to filter.
  EXPECT_EQ(std::count_if(catalog->begin(), catalog->end(),
                          [](const CatalogEntry& e) { return e.name == "MSysObjects"; }),
            1);
}

TEST(Catalog, ALinkNamesItsFileAndTable) {
  const std::string bytes = testing_support::readBytes(dataDir / "linked_front.accdb");
  const auto database = openBytes(bytes);
  ASSERT_TRUE(database);
  const auto catalog = database->catalog();
  ASSERT_TRUE(catalog) << catalog.error();
  const auto link = std::find_if(catalog->begin(), catalog->end(),
                                 [](const CatalogEntry& e) { return e.name == "Accounts"; });
  ASSERT_NE(link, catalog->end());
  EXPECT_EQ(link->type, object_type::link);
  EXPECT_EQ(link->database, R"(C:\Brimvale\Data\linked_back.accdb)");
  // The table's name in the other file, kept apart from the link's own name in this one; here the
  // two happen to be equal.
  EXPECT_EQ(link->foreignName, "Accounts");
  EXPECT_EQ(linkedSourceKind(link->connect), "");
}

TEST(Catalog, AFileCutBeforeItIsAClearReason) {
  const auto database = openBytes(testing_support::readBytes(dataDir / "truncated.accdb"));
  ASSERT_TRUE(database);
  // Pages count from 0, so a file of 2 pages ends with page 1, and page 2 is the first one beyond
  // it. Opening succeeds all the same; the error comes only when the catalog is read.
  const auto catalog = database->catalog();
  ASSERT_FALSE(catalog);
  EXPECT_EQ(catalog.error(),
            "the table definition on page 2 lies beyond the end of the file, which holds 2 pages");
}

// Letters match across case outside ASCII too, but one for one: "straße" has 6 letters and
// "STRASSE" 7, so they differ. A trailing space counts as part of the name.
TEST(ObjectName, IsTheSameWithoutRegardToCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Accounts", "accounts", true},   {"Accounts", "ACCOUNTS", true},
      {"Umsätze", "UMSÄTZE", true},     {"Łódź", "ŁÓDŹ", true},
      {"Счета", "СЧЕТА", true},         {"Λογαριασμοί", "ΛΟΓΑΡΙΑΣΜΟΊ", true},
      {"Accounts", "Account", false},   {"Accounts", "Accounts ", false},
      {"Accounts", "Accounts2", false}, {"straße", "STRASSE", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameObjectName(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(LinkedSource, IsTheTextBeforeTheFirstSemicolon) {
  EXPECT_EQ(linkedSourceKind(""), "");
  EXPECT_EQ(linkedSourceKind(";DATABASE=C:\\data\\back.mdb"), "");
  EXPECT_EQ(linkedSourceKind("Excel 12.0 Xml;HDR=YES;DATABASE=C:\\book.xlsx"), "Excel 12.0 Xml");
  EXPECT_EQ(linkedSourceKind("Text;DSN=Prices;FMT=Delimited;DATABASE=C:\\dir"), "Text");
  EXPECT_EQ(linkedSourceKind("ODBC;DSN=shop"), "ODBC");
  // "MS Access" gives the same empty kind as no text at all, whatever its case and the spaces
  // around it, so one comparison with "" covers both spellings.
  EXPECT_EQ(linkedSourceKind("MS Access;PWD=x;"), "");
  EXPECT_EQ(linkedSourceKind(" ms access ;PWD=x"), "");
}

TEST(LinkedSource, ConnectionPartsAreFoundWithoutRegardToCaseAndPasswordsNeverShown) {
  const std::string_view connect = "ODBC;DSN=Shop;uid=sa;Pwd=a=b;PASSWORD=c;DATABASE=C:\\x.mdb";
  // A part's name ends at its first equals sign, so the value keeps any later one: "Pwd=a=b" gives
  // "a=b".
  EXPECT_EQ(connectionValue(connect, "PWD"), "a=b");
  EXPECT_EQ(connectionValue(connect, "database"), "C:\\x.mdb");
  EXPECT_EQ(connectionValue(connect, "ODBC"), std::nullopt);  // the kind is no part
  // A part that is there without a value gives an empty string, while a missing part gives
  // nullopt.
  EXPECT_EQ(connectionValue("MS Access;PWD=;", "PWD"), "");
  EXPECT_EQ(connectionValue("", "PWD"), std::nullopt);
  // Only the values of Pwd and PASSWORD are blanked; their names, the user and the order of the
  // parts stay.
  EXPECT_EQ(shownConnection(connect), "ODBC;DSN=Shop;uid=sa;Pwd=;PASSWORD=;DATABASE=C:\\x.mdb");
  EXPECT_EQ(shownConnection("ODBC;DSN=Shop"), "ODBC;DSN=Shop");
}

}  // namespace
