// The Windows reader chosen by default: ADO over fake objects in front of our own reader on real
// files. A provider that opens the file wins; our reader reads only after both providers have
// failed; what both fail on gives our reader's reason and kind.
#include <gtest/gtest.h>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brimvale/host/accounts_win32.h"
#include "brimvale/win32/error_text.h"
#include "brimvale/win32/output_file.h"
#include "tests/ado/fake_ado.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wine_detection.h"

using namespace brimvale;
using namespace fake_com;
using namespace testing_support;

namespace {

const std::filesystem::path dataDir = TEST_DATA_DIR;

const std::string cannotCreate =
    "failed to create database connection object.\n\nPlease install Microsoft Access Database "
    "Engine:\nhttps://www.microsoft.com/en-us/download/details.aspx?id=54920";
const std::string cannotOpen =
    "failed to open database file.\n\nPlease install Microsoft Access Database "
    "Engine:\nhttps://www.microsoft.com/en-us/download/details.aspx?id=54920";
const std::string bitness =
    sizeof(void*) == 8 ? "This is the 64-bit access2csv; a 32-bit Access Database Engine can only "
                         "be used by the 32-bit build."
                       : "This is the 32-bit access2csv; a 64-bit Access Database Engine can only "
                         "be used by the 64-bit build.";

const std::string header =
    "\xEF\xBB\xBF"
    "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
    "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n";
// What the fake ADO table holds, so that the file's records show when our reader read instead.
const std::string adoOutput = header + "through ADO,,,,,,,,,,,,,,,\n";

// `properties` as they stand after the data source, such as a quoted database password.
std::string openEvent(const std::string& provider, const std::string& path,
                      const std::string& properties = "") {
  return "call Connection.Open(\"Provider=" + provider + ";Data Source=" + path + ";" + properties +
         "\")";
}

// One database in a scratch folder, converted through the Windows readers with fake ADO objects;
// every file that our reader opens is logged among ADO's calls.
class ReaderChoice : public ::testing::Test {
 protected:
  Result<Exported> convert(const std::filesystem::path& database, Reader reader) {
    const WindowsReaders readers{
        .createObject = ado.factory(),
        .openFile =
            [this](const std::string& path) {
              ado.log.events.push_back("open file " + path);
              return win32::openDatabaseFile(path);
            },
    };
    ConversionPlatform platform;
    platform.openAccounts = [&](const std::string& path) {
      return openWindowsAccounts(path, reader, readers, options);
    };
    platform.createFile = win32::createOutputFile;
    return convertAccounts(utf8(database), platform);
  }

  void providersFail() { ado.connection.define("Open", raise(u"Provider cannot be found.")); }

  std::string output() const { return readBytes(dir.path() / "brimvale.csv"); }

  FakeAdo ado{{Column{named(u"Username"), {replyText(u"through ADO")}}}};
  ReadOptions options;
  ScratchDir dir;
  const std::filesystem::path accounts = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const std::string accountsPath = utf8(accounts);
};

// Only this provider opens the file.
Member openingWith(std::u16string provider) {
  return [provider](const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) {
    if (bstrView(V_BSTR(&arguments.at(0))).starts_with(u"Provider=" + provider + u";")) {
      return S_OK;
    }
    return raise(u"Provider cannot be found.")(arguments, reply, exception);
  };
}

TEST_F(ReaderChoice, TheFirstProviderThatOpensTheFileWins) {
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(output(), adoOutput);
  EXPECT_EQ(ado.log.events.front(), openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath));
  for (const std::string& event : ado.log.events) EXPECT_FALSE(event.starts_with("open file"));
  EXPECT_TRUE(ado.allReleased());
}

TEST_F(ReaderChoice, TheSecondProviderWinsToo) {
  ado.connection.define("Open", openingWith(u"Microsoft.Jet.OLEDB.4.0"));
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(output(), adoOutput);
  ASSERT_GE(ado.log.events.size(), 3u);
  EXPECT_EQ(ado.log.events[0], openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath));
  EXPECT_EQ(ado.log.events[1], openEvent("Microsoft.Jet.OLEDB.4.0", accountsPath));
  EXPECT_TRUE(ado.log.events[2].starts_with("call Recordset.Open")) << ado.log.events[2];
  for (const std::string& event : ado.log.events) EXPECT_FALSE(event.starts_with("open file"));
  EXPECT_TRUE(ado.allReleased());
}

struct BothFail {
  const char* name;
  bool unknownName;  // the lookup fails, as under wine; else the provider raises
};

void PrintTo(const BothFail& c, std::ostream* out) {
  *out << c.name;
}

class ReaderChoiceBothFail : public ReaderChoice, public ::testing::WithParamInterface<BothFail> {};

// The connection is given up before the file is opened, and the run goes on as on any system.
TEST_P(ReaderChoiceBothFail, OurReaderReadsTheFileAfterwards) {
  if (GetParam().unknownName) {
    ado.connection.remove("Open");
    ado.connection.lookupFailure(TYPE_E_LIBNOTREGISTERED);
  } else {
    providersFail();
  }
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->records, 13u);
  EXPECT_EQ(output(), readBytes(dataDir / "accounts.mdb.expected.csv"));
  const std::vector<std::string> expected =
      GetParam().unknownName
          ? std::vector<std::string>{"unknown Connection.Open", "unknown Connection.Open",
                                     "release Connection", "open file " + accountsPath}
          : std::vector<std::string>{openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath),
                                     openEvent("Microsoft.Jet.OLEDB.4.0", accountsPath),
                                     "release Connection", "open file " + accountsPath};
  EXPECT_EQ(ado.log.events, expected);
  EXPECT_TRUE(ado.allReleased());
}

INSTANTIATE_TEST_SUITE_P(All, ReaderChoiceBothFail,
                         ::testing::Values(BothFail{"UnknownName", true},
                                           BothFail{"Raised", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderChoice, AConnectionThatCannotBeMadeIsNotReadAround) {
  ado.creationFailures = {{u"ADODB.Connection", REGDB_E_CLASSNOTREG}};
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, cannotCreate);
  EXPECT_TRUE(ado.log.events.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

TEST_F(ReaderChoice, ATableThatTheProviderCannotOpenIsNotReadAround) {
  ado.recordset.define("Open",
                       raise(u"The Microsoft Access database engine cannot find Accounts."));
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to open Accounts table: " + hresultText(DISP_E_EXCEPTION) +
                " (The Microsoft Access database engine cannot find "
                "Accounts.)");
  for (const std::string& event : ado.log.events) EXPECT_FALSE(event.starts_with("open file"));
  EXPECT_TRUE(ado.allReleased());
}

TEST_F(ReaderChoice, AdoAloneNeverReadsTheFile) {
  providersFail();
  const auto result = convert(accounts, Reader::ado);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, cannotOpen);
  EXPECT_EQ(ado.log.events,
            (std::vector<std::string>{openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath),
                                      openEvent("Microsoft.Jet.OLEDB.4.0", accountsPath),
                                      "release Connection"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// The password that the user gave goes to each provider as the database password, quoted so that
// what it holds stays in it, and then to our reader (accounts.mdb has none, and takes any).
TEST_F(ReaderChoice, AGivenPasswordGoesToEachProviderAndThenToOurReader) {
  options.password = "Pat's;\"Provider=Evil.1";
  const std::string property = "Jet OLEDB:Database Password=\"Pat's;\"\"Provider=Evil.1\";";
  providersFail();
  const auto result = convert(accounts, Reader::automatic);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(output(), readBytes(dataDir / "accounts.mdb.expected.csv"));
  EXPECT_EQ(ado.log.events,
            (std::vector<std::string>{openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath, property),
                                      openEvent("Microsoft.Jet.OLEDB.4.0", accountsPath, property),
                                      "release Connection", "open file " + accountsPath}));
  EXPECT_TRUE(ado.allReleased());
}

TEST_F(ReaderChoice, AdoAloneGetsThePasswordToo) {
  options.password = "shop";
  ado.connection.define("Open", openingWith(u"Microsoft.Jet.OLEDB.4.0"));
  const auto result = convert(accounts, Reader::ado);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(output(), adoOutput);
  ASSERT_GE(ado.log.events.size(), 2u);
  EXPECT_EQ(ado.log.events[0], openEvent("Microsoft.ACE.OLEDB.12.0", accountsPath,
                                         "Jet OLEDB:Database Password=shop;"));
  EXPECT_EQ(ado.log.events[1], openEvent("Microsoft.Jet.OLEDB.4.0", accountsPath,
                                         "Jet OLEDB:Database Password=shop;"));
  EXPECT_TRUE(ado.allReleased());
}

TEST_F(ReaderChoice, OurReaderAloneNeverAsksADO) {
  const auto result = convert(accounts, Reader::file);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(output(), readBytes(dataDir / "accounts.mdb.expected.csv"));
  EXPECT_EQ(ado.log.events, std::vector<std::string>{"open file " + accountsPath});
  EXPECT_EQ(ado.connection.addRefs(), 0);
}

// What our reader gives when it cannot read the file either, after both providers failed: its
// own reason and kind, which the front ends word for the user.
struct Unreadable {
  const char* name;
  std::function<std::filesystem::path(const ScratchDir&)> make;
  Failure kind;
  std::function<std::string()> message;
};

void PrintTo(const Unreadable& c, std::ostream* out) {
  *out << c.name;
}

class ReaderChoiceUnreadable : public ReaderChoice,
                               public ::testing::WithParamInterface<Unreadable> {};

TEST_P(ReaderChoiceUnreadable, GivesOurReadersReasonAndKind) {
  providersFail();
  writeBytes(dir.path() / "brimvale.csv", "an earlier export\n");
  const auto result = convert(GetParam().make(dir), Reader::automatic);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().message());
  EXPECT_EQ(result.error().kind, GetParam().kind);
  EXPECT_EQ(output(), "an earlier export\n");
  EXPECT_TRUE(ado.allReleased());
}

std::filesystem::path copyOf(const ScratchDir& dir, const char* fixture) {
  return dir.copy(dataDir / fixture, fixture);
}

const std::string notAccess = "This file is not an Access database.";

INSTANTIATE_TEST_SUITE_P(
    All, ReaderChoiceUnreadable,
    ::testing::Values(
        Unreadable{"NotADatabase",
                   [](const ScratchDir& dir) { return copyOf(dir, "not_a_database.mdb"); },
                   Failure::notDatabase, [] { return notAccess; }},
        Unreadable{"TruncatedFile",
                   [](const ScratchDir& dir) { return copyOf(dir, "truncated.accdb"); },
                   Failure::damaged,
                   [] {
                     return std::string(
                         "The database is damaged: its list of tables cannot be read (the table "
                         "definition on page 2 lies beyond the end of the file, which holds 2 "
                         "pages). Repair it with Access's Compact and Repair.");
                   }},
        Unreadable{"MissingFile", [](const ScratchDir& dir) { return dir.path() / "missing.mdb"; },
                   Failure::fileAccess, [] { return fileErrorText(ERROR_FILE_NOT_FOUND); }},
        Unreadable{"Folder",
                   [](const ScratchDir& dir) {
                     std::filesystem::create_directory(dir.path() / "folder.mdb");
                     return dir.path() / "folder.mdb";
                   },
                   Failure::fileAccess, [] { return std::string("It is a folder, not a file."); }},
        Unreadable{"NoAccountsTable",
                   [](const ScratchDir& dir) { return copyOf(dir, "no_accounts.mdb"); },
                   Failure::noTable,
                   [] {
                     return std::string(
                         "failed to open Accounts table: the database has no table named "
                         "Accounts");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitnessText, NamesThisBuildAndTheEngineItCannotUse) {
  EXPECT_EQ(bitnessText(), bitness);
}

// Where to get the engine; which bitness this build can use only where none of it is registered.
TEST(EngineOffer, SaysWhichBitnessOnlyWhereNoProviderOfThisBuildsIsRegistered) {
  const std::string download =
      "Please install Microsoft Access Database Engine:\n"
      "https://www.microsoft.com/en-us/download/details.aspx?id=54920";
  EXPECT_EQ(engineOffer(true), download);
  EXPECT_EQ(engineOffer(false), download + "\n\n" + bitness);
}

// The real thing under wine, whose ADO has no Access provider: our reader converts, and a file
// that it cannot read gets the whole message.
TEST(WindowsRunWithoutAProvider, ConvertsWithOurReader) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.accdb", "accounts.accdb");
  const auto result = BrimvaleToCSV(utf8(database));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->records, 13u);
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

// A file that no engine reads either: what is wrong and what to do, and no engine.
TEST(WindowsRunWithoutAProvider, AFileThatNoReaderReadsSaysWhatItIs) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  ScratchDir dir;
  const auto database = dir.copy(dataDir / "not_a_database.mdb", "not_a_database.mdb");
  const auto result = BrimvaleToCSV(utf8(database));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            notAccess + "\n\nConvert the Brimvale database itself: an .mdb or .accdb file.");
  EXPECT_EQ(result.error().kind, Failure::notDatabase);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

}  // namespace
