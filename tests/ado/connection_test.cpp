// openDB: the connection string, the provider order and the two fixed messages.
#include <gtest/gtest.h>

#include "brimvale/ado/com_owners.h"
#include "brimvale/ado/connection.h"
#include "tests/ado/fake_ado.h"

using namespace brimvale;
using namespace fake_com;

namespace {

// The text from openDBMessage is compared with these two whole, so a change of wording or line
// breaks there has to be made here too. They differ only in the first sentence, which tells a
// connection object that could not be made from a file that could not be opened.
const std::string cannotCreate =
    "failed to create database connection object.\n\nPlease install Microsoft Access Database "
    "Engine:\nhttps://www.microsoft.com/en-us/download/details.aspx?id=54920";
const std::string cannotOpen =
    "failed to open database file.\n\nPlease install Microsoft Access Database "
    "Engine:\nhttps://www.microsoft.com/en-us/download/details.aspx?id=54920";

// The expected dataSource is written out by hand and not worked out from path, so the quoting is
// checked against fixed text. Where the two are equal, the path needs no quotes.
struct PathCase {
  const char* name;
  const char* path;
  const char* dataSource;  // as it stands in the string
};

// Test names show the case, not its bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

class ConnectionString : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConnectionString, KeepsThePathOneValue) {
  EXPECT_EQ(
      connectionString("Microsoft.ACE.OLEDB.12.0", GetParam().path),
      std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + GetParam().dataSource + ";");
}

// Double quotes inside a quoted value are doubled: in the DoubleQuote case each of the path's two
// quotes becomes a pair, so the semicolons after them stay inside the value. The lambda at the end
// makes the case's name part of the test's name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, ConnectionString,
    ::testing::Values(PathCase{"Plain", R"(C:\Shop\data.mdb)", R"(C:\Shop\data.mdb)"},
                      PathCase{"InnerBlanks", R"(C:\My Shop\data base.accdb)",
                               R"(C:\My Shop\data base.accdb)"},
                      PathCase{"Unc", R"(\\server\share\data.mdb)", R"(\\server\share\data.mdb)"},
                      PathCase{"Semicolon", R"(C:\Shop;Old\data.mdb)", R"("C:\Shop;Old\data.mdb")"},
                      PathCase{"EqualsSign", R"(C:\a=b\data.mdb)", R"("C:\a=b\data.mdb")"},
                      PathCase{"SingleQuote", R"(C:\Pat's\data.mdb)", R"("C:\Pat's\data.mdb")"},
                      PathCase{"LeadingBlank", R"( C:\data.mdb)", R"(" C:\data.mdb")"},
                      PathCase{"TrailingBlank", R"(C:\data.mdb )", R"("C:\data.mdb ")"},
                      PathCase{"Injection", R"(C:\x;Provider=Evil.1;Data Source=C:\y.mdb)",
                               R"("C:\x;Provider=Evil.1;Data Source=C:\y.mdb")"},
                      PathCase{"DoubleQuote", R"(C:\x";Provider=Evil.1;".mdb)",
                               R"("C:\x"";Provider=Evil.1;"".mdb")"},
                      PathCase{"NonAscii", "C:\\K\xc3\xa4se\\\xe6\x97\xa5.mdb",
                               "C:\\K\xc3\xa4se\\\xe6\x97\xa5.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

// The database password: after the two properties, one value whatever it holds.
struct PasswordCase {
  const char* name;
  const char* password;
  const char* value;  // as it stands in the string
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

class ConnectionPassword : public ::testing::TestWithParam<PasswordCase> {};

// The path holds a semicolon in every case, so its quotes must appear whether or not the password
// needs any of its own.
TEST_P(ConnectionPassword, IsOneValueAfterTheDataSource) {
  EXPECT_EQ(
      connectionString("Microsoft.ACE.OLEDB.12.0", R"(C:\Shop;Old\data.accdb)",
                       std::string(GetParam().password)),
      std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=\"C:\\Shop;Old\\data.accdb\";"
                  "Jet OLEDB:Database Password=") +
          GetParam().value + ";");
}

// Empty still yields the property, with nothing between the equals sign and the semicolon.
// OnlyADoubleQuote expects four quotes: the password's one is doubled and two more enclose it.
INSTANTIATE_TEST_SUITE_P(
    All, ConnectionPassword,
    ::testing::Values(
        PasswordCase{"Plain", "shop2024", "shop2024"}, PasswordCase{"Empty", "", ""},
        PasswordCase{"InnerBlank", "my shop", "my shop"},
        PasswordCase{"Semicolon", "a;Mode=Read", R"("a;Mode=Read")"},
        PasswordCase{"EqualsSign", "a=b", R"("a=b")"},
        PasswordCase{"SingleQuote", "Pat's", R"("Pat's")"},
        PasswordCase{"DoubleQuotes", R"(x";Provider=Evil.1;")", R"("x"";Provider=Evil.1;""")"},
        PasswordCase{"OnlyADoubleQuote", "\"", R"("""")"},
        PasswordCase{"LeadingBlank", " pw", R"(" pw")"},
        PasswordCase{"TrailingBlank", "pw ", R"("pw ")"},
        PasswordCase{"NonAscii", "Gr\xc3\xbcn\xe6\x97\xa5", "Gr\xc3\xbcn\xe6\x97\xa5"}),
    [](const auto& info) { return std::string(info.param.name); });

// With std::nullopt the password property is left out, which differs from an empty password. This
// plain TEST can share the suite's name because the parameterised cases run under
// All/ConnectionPassword.
TEST(ConnectionPassword, NoneGivenLeavesTheTwoProperties) {
  EXPECT_EQ(connectionString("Microsoft.Jet.OLEDB.4.0", R"(C:\data.mdb)", std::nullopt),
            R"(Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\data.mdb;)");
}

// Only the Jet provider opens the file.
Member openingWith(std::string_view provider) {
  // The lambda owns a UTF-16 copy of the name, so it does not depend on the caller's string.
  // Widening char by char is enough for ASCII provider names only.
  return [provider = std::u16string(provider.begin(), provider.end())](
             const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) {
    const std::u16string_view text = bstrView(V_BSTR(&arguments.at(0)));
    // The match must be at position 0 and run through the semicolon, so the provider has to be the
    // first property and its name has to agree to the end.
    if (text.find(u"Provider=" + provider + u";") == 0) return S_OK;
    return raise(u"Provider cannot be found.")(arguments, reply, exception);
  };
}

TEST(OpenDB, TriesTheSecondProviderOnTheSameConnection) {
  FakeAdo ado({});
  ado.connection.define("Open", openingWith("Microsoft.Jet.OLEDB.4.0"));
  {
    // The inner block ends the connection's life before the log is compared, so that the release
    // is already in it.
    auto connection = openDB(R"(C:\Shop;Old\data.mdb)", ado.factory());
    ASSERT_TRUE(connection) << openDBMessage(connection.error());
    EXPECT_EQ(connection->get(), static_cast<IDispatch*>(&ado.connection));
    // The caller holds the only reference: whatever was taken while creating the object and trying
    // the first provider has been given back.
    EXPECT_EQ(ado.connection.references(), 1u);
  }
  // A single release after both calls shows that the failed attempt did not drop the connection.
  // The log encloses text in quotes without escaping it, so the path's own quotes appear inside
  // another pair.
  EXPECT_EQ(
      ado.log.events,
      (std::vector<std::string>{
          R"(call Connection.Open("Provider=Microsoft.ACE.OLEDB.12.0;Data Source="C:\Shop;Old\data.mdb";"))",
          R"(call Connection.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="C:\Shop;Old\data.mdb";"))",
          "release Connection"}));
  EXPECT_TRUE(ado.allReleased());
}

TEST(OpenDB, GivesThePasswordToEachProvider) {
  FakeAdo ado({});
  ado.connection.define("Open", openingWith("Microsoft.Jet.OLEDB.4.0"));
  auto connection = openDB(R"(C:\data.accdb)", ado.factory(), "a;b");
  ASSERT_TRUE(connection) << openDBMessage(connection.error());
  // This has to be an ASSERT, since the lines below index both calls.
  ASSERT_EQ(ado.log.calls.size(), 2u);
  // The first and last quotes come from the log; those around a;b belong to the connection string,
  // where the semicolon calls for them.
  EXPECT_EQ(ado.log.calls[0].arguments[0],
            R"("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\data.accdb;)"
            R"(Jet OLEDB:Database Password="a;b";")");
  EXPECT_EQ(ado.log.calls[1].arguments[0],
            R"("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\data.accdb;)"
            R"(Jet OLEDB:Database Password="a;b";")");
}

// FakeAdo's default Open accepts any string, so the first provider tried succeeds and the log must
// hold one call only.
TEST(OpenDB, StopsAtTheFirstProviderThatOpens) {
  FakeAdo ado({});
  auto connection = openDB(R"(C:\data.mdb)", ado.factory());
  ASSERT_TRUE(connection);
  ASSERT_EQ(ado.log.calls.size(), 1u);
  EXPECT_EQ(ado.log.calls[0].arguments[0],
            R"("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\data.mdb;")");
}

struct BothFail {
  const char* name;
  bool unknownName;  // the lookup fails, as under wine; else the call raises
};

// Test names show the case, not its bytes.
void PrintTo(const BothFail& c, std::ostream* out) {
  *out << c.name;
}

class OpenDBBothFail : public ::testing::TestWithParam<BothFail> {};

// The cases fail at different stages: an unknown name fails in GetIDsOfNames and never reaches
// Invoke, while a raise comes from the call itself. Both must end in the same error and message.
TEST_P(OpenDBBothFail, ReleasesTheConnectionWithoutClosingIt) {
  FakeAdo ado({});
  if (GetParam().unknownName) {
    // With the member gone, each lookup logs "unknown Connection.Open" and returns the code set
    // below, once per provider.
    ado.connection.remove("Open");
    ado.connection.lookupFailure(TYPE_E_LIBNOTREGISTERED);
  } else {
    ado.connection.define("Open", raise(u"Unrecognized database format."));
  }
  const auto connection = openDB(R"(C:\data.mdb)", ado.factory());
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error(), OpenDBFailure::noProviderOpened);
  EXPECT_EQ(openDBMessage(connection.error()), cannotOpen);
  const std::vector<std::string> expected =
      GetParam().unknownName
          ? std::vector<std::string>{"unknown Connection.Open", "unknown Connection.Open",
                                     "release Connection"}
          : std::vector<std::string>{
                R"(call Connection.Open("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\data.mdb;"))",
                R"(call Connection.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\data.mdb;"))",
                "release Connection"};
  // Comparing the whole list also rules out a Close: FakeAdo defines that member, so calling it
  // would add an event.
  EXPECT_EQ(ado.log.events, expected);
  EXPECT_TRUE(ado.allReleased());
}

INSTANTIATE_TEST_SUITE_P(All, OpenDBBothFail,
                         ::testing::Values(BothFail{"UnknownName", true},
                                           BothFail{"Raised", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenDB, GivesItsOwnMessageWhenTheConnectionCannotBeMade) {
  FakeAdo ado({});
  // The factory checks this list before it picks an object, so no reference is taken and not even
  // a release is logged.
  ado.creationFailures = {{u"ADODB.Connection", REGDB_E_CLASSNOTREG}};
  const auto connection = openDB(R"(C:\data.mdb)", ado.factory());
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error(), OpenDBFailure::connectionNotCreated);
  EXPECT_EQ(openDBMessage(connection.error()), cannotCreate);
  EXPECT_TRUE(ado.log.events.empty());
}

TEST(OpenDB, TreatsAConnectionWithoutIDispatchAsNotMade) {
  FakeAdo ado({});
  // The factory can still hand the object out as IUnknown; only a request for IDispatch is
  // refused.
  ado.connection.dispatchable(false);
  const auto connection = openDB(R"(C:\data.mdb)", ado.factory());
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error(), OpenDBFailure::connectionNotCreated);
  EXPECT_EQ(openDBMessage(connection.error()), cannotCreate);
  // Here an object was handed out before the failure, so its reference has to be given back.
  EXPECT_TRUE(ado.allReleased());
}

}  // namespace
