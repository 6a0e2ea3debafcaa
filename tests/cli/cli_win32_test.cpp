// access2csv-cli.exe itself, started with CreateProcess (under wine when cross-built): its
// options, texts and exit status on Windows, where the arguments arrive as UTF-16. Wine's ADO
// has no Access provider, so there our own reader converts every database, and ADO alone
// (--reader=ado) fails at the open, which shows how a message of several lines reads: on one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"
#include "tests/mdb/protected_databases.h"
#include "tests/support/convertible_databases.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wine_detection.h"

using namespace testing_support;

namespace {

struct Finished {
  DWORD status = 999;
  std::string out;  // CR LF read as LF
  std::string err;
};

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& arg) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

brimvale::UniqueHandle inheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return brimvale::UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Runs the program in `workDir`, its standard streams going to files outside it.
Finished runCli(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                const std::filesystem::path& streams) {
  const std::filesystem::path program(CLI_PATH);
  std::wstring commandLine = quoted(program.wstring());
  for (const std::string& arg : args) commandLine += L" " + quoted(brimvale::toWide(arg));
  Finished finished;
  {
    const brimvale::UniqueHandle out = inheritableFile(streams / "stdout.txt");
    const brimvale::UniqueHandle err = inheritableFile(streams / "stderr.txt");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        workDir.c_str(), &startup, &started)) {
      ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
      return finished;
    }
    const brimvale::UniqueHandle process(started.hProcess);
    const brimvale::UniqueHandle thread(started.hThread);
    EXPECT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.get(), &finished.status);
  }
  finished.out = withoutCarriageReturns(readBytes(streams / "stdout.txt"));
  finished.err = withoutCarriageReturns(readBytes(streams / "stderr.txt"));
  return finished;
}

// "{dir}" in a case stands for the run's folder, as the program names it.
std::string withDir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, dir);
  }
  return text;
}

std::string usageError(const std::string& problem) {
  return "access2csv-cli: " + problem +
         "\nUsage: access2csv-cli [OPTION]... DATABASE... (try --help for more)\n";
}

// What wine's ADO gives for a database, on one line after the program's name and the path.
std::string noProvider(const std::string& database) {
  return "access2csv-cli: " + database +
         ": failed to open database file. Please install Microsoft Access Database Engine: "
         "https://www.microsoft.com/en-us/download/details.aspx?id=54920\n";
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  DWORD status;
  std::string out;
  std::string err;
  bool needsWine = false;  // expects wine's ADO, which has no Access provider
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class WindowsCommandLine : public testing::TestWithParam<Case> {};

// Each run has a.mdb and b.mdb, "sub\d.mdb" and "ä ö\c.mdb" beside it; no run writes a file.
TEST_P(WindowsCommandLine, AnswersWithItsStatusAndText) {
  if (GetParam().needsWine && !runningUnderWine()) GTEST_SKIP() << "expects wine's ADO";
  const ScratchDir dir;
  const ScratchDir streams;
  const std::filesystem::path data(TEST_DATA_DIR);
  for (const char* copy : {"a.mdb", "b.mdb", "sub/d.mdb"}) dir.copy(data / "accounts.mdb", copy);
  dir.copy(data / "accounts.mdb", std::filesystem::path(u8"ä ö") / "c.mdb");
  const std::string folder = utf8(std::filesystem::canonical(dir.path()));
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(withDir(arg, folder));

  const Finished finished = runCli(args, dir.path(), streams.path());
  EXPECT_EQ(finished.status, GetParam().status);
  EXPECT_EQ(finished.out, withDir(GetParam().out, folder));
  EXPECT_EQ(finished.err, withDir(GetParam().err, folder));
  for (const char* written : {"brimvale.csv", "x.csv", "sub/brimvale.csv"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.path() / written)) << written;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    testing::Values(
        Case{"Version", {"--version"}, 0, "access2csv-cli " EXPECTED_VERSION "\n", ""},
        Case{"QuietAlone", {"-q"}, 2, "", usageError("missing DATABASE")},
        Case{"UnknownOption", {"--loud", "a.mdb"}, 2, "", usageError("unknown option: --loud")},
        Case{"OutputWithTwoDatabases",
             {"-o", "x.csv", "a.mdb", "sub\\d.mdb"},
             2,
             "",
             usageError("-o FILE takes one DATABASE; without -o each database's brimvale.csv "
                        "goes beside it")},
        // File names on Windows ignore case.
        Case{"OutputIsTheDatabaseInOtherLetters",
             {"-o", "A.MDB", "a.mdb"},
             2,
             "",
             usageError("the output FILE A.MDB is the database itself")},
        // Databases that would write one brimvale.csv fail each on its own line.
        Case{"TwoDatabasesInOneFolder",
             {"a.mdb", "{dir}\\b.mdb"},
             1,
             "",
             "access2csv-cli: a.mdb: not converted: it and {dir}\\b.mdb would both write "
             "brimvale.csv; convert them one at a time with -o FILE\n"
             "access2csv-cli: {dir}\\b.mdb: not converted: it and a.mdb would both write "
             "{dir}\\brimvale.csv; convert them one at a time with -o FILE\n"
             "access2csv-cli: 2 of 2 databases failed; 0 converted\n"},
        Case{"TwoDatabasesInOneFolderInOtherLetters",
             {"sub\\d.mdb", "SUB\\e.mdb"},
             1,
             "",
             "access2csv-cli: sub\\d.mdb: not converted: it and SUB\\e.mdb would both write "
             "sub\\brimvale.csv; convert them one at a time with -o FILE\n"
             "access2csv-cli: SUB\\e.mdb: not converted: it and sub\\d.mdb would both write "
             "SUB\\brimvale.csv; convert them one at a time with -o FILE\n"
             "access2csv-cli: 2 of 2 databases failed; 0 converted\n"},
        Case{"CombinedShortOptions", {"-qx", "a.mdb"}, 2, "", usageError("unknown option: -x")},
        Case{"ReaderUnknown",
             {"--reader=odbc", "a.mdb"},
             2,
             "",
             usageError("unknown reader: odbc (auto, ado or file)")},
        Case{"ReaderTwice",
             {"--reader=ado", "--reader=file", "a.mdb"},
             2,
             "",
             usageError("--reader can be given only once")},
        Case{"AdoAloneWithANameOutsideTheCodePage",
             {"--reader=ado", "{dir}\\ä ö\\c.mdb"},
             1,
             "",
             noProvider("{dir}\\ä ö\\c.mdb"),
             true},
        Case{"AdoAloneSeveralAllFail",
             {"--reader", "ado", "a.mdb", "sub\\d.mdb"},
             1,
             "",
             noProvider("a.mdb") + noProvider("sub\\d.mdb") +
                 "access2csv-cli: 2 of 2 databases failed; 0 converted\n",
             true},
        Case{"AdoAloneStandardOutputGetsNothingButTheCsv",
             {"-o", "-", "--reader=ado", "a.mdb"},
             1,
             "",
             noProvider("a.mdb"),
             true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every fixture from a folder whose name has spaces and letters outside ASCII, with the linked
// front ends' back ends beside them: wine has no Access provider, so our own reader converts.
const char8_t* const shopFolder = u8"Läden Küche 山田";

std::string prefixed(const std::string& database, const std::string& line) {
  return "access2csv-cli: " + database + ": " + line + "\n";
}

class WindowsCommandLineFixture : public testing::TestWithParam<ConvertibleDatabase> {};

TEST_P(WindowsCommandLineFixture, ConvertsByteForByte) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  const ScratchDir dir;
  const ScratchDir streams;
  const std::filesystem::path data(TEST_DATA_DIR);
  const std::filesystem::path folder = std::filesystem::path(shopFolder);
  dir.copy(data / GetParam().file, folder / GetParam().file);
  if (GetParam().backEnd) dir.copy(data / GetParam().backEndSource, folder / GetParam().backEnd);
  const std::string database = dir.text(folder / GetParam().file);

  const Finished finished = runCli({database}, dir.path(), streams.path());
  EXPECT_EQ(finished.status, 0u);
  EXPECT_EQ(finished.out, "Exported " + std::to_string(GetParam().records) + " accounts to " +
                              dir.text(folder / "brimvale.csv") + "\n");
  EXPECT_EQ(finished.err, GetParam().missingColumns
                              ? prefixed(database, std::string("warning: the Accounts table has no "
                                                               "columns named ") +
                                                       GetParam().missingColumns +
                                                       ": the import gets nothing from them")
                              : "");
  EXPECT_EQ(readBytes(dir.path() / folder / "brimvale.csv"),
            readBytes(data / (std::string(GetParam().file) + ".expected.csv")));
}

INSTANTIATE_TEST_SUITE_P(All, WindowsCommandLineFixture, testing::ValuesIn(convertibleDatabases),
                         [](const auto& info) { return testNameOf(info.param); });

// ADO's own message when neither provider opens the file, one line each.
const std::vector<std::string> installLines = {
    "failed to open database file.", "Please install Microsoft Access Database Engine:",
    "https://www.microsoft.com/en-us/download/details.aspx?id=54920"};

struct BadFile {
  const char* name;
  const char* fixture;  // nullptr: no such file
  std::vector<std::string> options;
  std::vector<std::string> lines;  // after the program's name and the database
};

void PrintTo(const BadFile& bad, std::ostream* out) {
  *out << bad.name;
}

class WindowsCommandLineBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(WindowsCommandLineBadFile, SaysWhyAndWritesNothing) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  const ScratchDir dir;
  const ScratchDir streams;
  const std::filesystem::path folder = std::filesystem::path(shopFolder);
  std::filesystem::create_directory(dir.path() / folder);
  const char* name = GetParam().fixture ? GetParam().fixture : "missing.mdb";
  if (GetParam().fixture) dir.copy(std::filesystem::path(TEST_DATA_DIR) / name, folder / name);
  const std::string database = dir.text(folder / name);
  std::vector<std::string> args = GetParam().options;
  args.push_back(database);

  const Finished finished = runCli(args, dir.path(), streams.path());
  EXPECT_EQ(finished.status, 1u);
  EXPECT_EQ(finished.out, "");
  std::string message;
  for (const std::string& line : GetParam().lines) message += (message.empty() ? "" : " ") + line;
  EXPECT_EQ(finished.err, prefixed(database, message));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / folder / "brimvale.csv"));
}

const std::string notAccess = "This file is not an Access database.";
const std::string notAccessAdvice = "Convert the Brimvale database itself: an .mdb or .accdb file.";

// After ADO, our reader tries: what it finds leads, then what to do, and no engine is offered
// for a file that no engine reads either.
INSTANTIATE_TEST_SUITE_P(
    All, WindowsCommandLineBadFile,
    testing::Values(
        BadFile{"NotADatabase", "not_a_database.mdb", {}, {notAccess, notAccessAdvice}},
        BadFile{"Truncated",
                "truncated.accdb",
                {},
                {"The database is damaged.",
                 "The database is damaged: its list of tables cannot be read (the table "
                 "definition on page 2 lies beyond the end of the file, which holds 2 pages). "
                 "Repair it with Access's Compact and Repair.",
                 "Repair it in Access (Database Tools, Compact and Repair Database) and convert "
                 "again."}},
        BadFile{
            "Missing",
            nullptr,
            {},
            {"The database file cannot be opened.", brimvale::fileErrorText(ERROR_FILE_NOT_FOUND),
             "Check that the file is there and that you may read it, close any program that "
             "has it open, and convert again."}},
        BadFile{"NoAccountsTable",
                "no_accounts.mdb",
                {},
                {"The database has no Accounts table that access2csv can read.",
                 "failed to open Accounts table: the database has no table named Accounts",
                 "Convert the Brimvale database that holds the accounts."}},
        // Our reader opened it, and none of its columns is one that the import reads.
        BadFile{"NoLayoutColumns",
                "lowercase.accdb",
                {},
                {"The Accounts table lacks columns that the import reads.",
                 "none of the columns that the import needs was found in the Accounts table "
                 "(Username, LeftCash, AccountGroup and the others, spelt exactly so, upper and "
                 "lower case included); the table has: id, username, leftcash, accountgroup, "
                 "firstname, lastname, expires, points, collectpoints, phone, mobile, comment, "
                 "birthday, email, gender, address, city, country",
                 "Convert the Brimvale database itself; where a column was renamed in Access, give "
                 "it back its name, spelt as the message shows, upper and lower case included."}},
        BadFile{"NotADatabaseOurReaderAlone",
                "not_a_database.mdb",
                {"--reader=file"},
                {notAccess, notAccessAdvice}},
        // ADO alone keeps ADO's own text.
        BadFile{"NotADatabaseAdoAlone", "not_a_database.mdb", {"--reader=ado"}, installLines}),
    [](const auto& info) { return std::string(info.param.name); });

// Our reader alone needs no ADO, and reads the file whatever engine is installed.
TEST(WindowsCommandLineReader, FileAloneConvertsToStandardOutput) {
  const ScratchDir dir;
  const ScratchDir streams;
  dir.copy(std::filesystem::path(TEST_DATA_DIR) / "accounts.accdb", "a.accdb");
  const Finished finished =
      runCli({"--reader=file", "-o", "-", "a.accdb"}, dir.path(), streams.path());
  EXPECT_EQ(finished.status, 0u);
  EXPECT_EQ(finished.err, "Exported 13 accounts to standard output\n");
  // Standard output is a file here: the CSV arrives as it is, LF line ends and all.
  EXPECT_EQ(readBytes(streams.path() / "stdout.txt"),
            readBytes(std::filesystem::path(TEST_DATA_DIR) / "accounts.accdb.expected.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// The sample database cut inside its last page fails at record 8, after the mark has gone to the
// file written aside: the earlier export stays as it was.
TEST(WindowsCommandLineCutDatabase, FailsPartWayLeavingTheEarlierExportAndNothingElse) {
  const ScratchDir dir;
  const ScratchDir streams;
  std::string bytes = readBytes(std::filesystem::path(TEST_DATA_DIR) / "accounts.mdb");
  bytes.resize(128'624);
  ASSERT_TRUE(writeBytes(dir.path() / "accounts.mdb", bytes));
  ASSERT_TRUE(writeBytes(dir.path() / "brimvale.csv", earlierExport));
  const Finished finished = runCli({"accounts.mdb"}, dir.path(), streams.path());
  EXPECT_EQ(finished.status, 1u);
  EXPECT_EQ(finished.out, "");
  EXPECT_TRUE(
      finished.err.starts_with("access2csv-cli: accounts.mdb: The database is damaged. failed to "
                               "read Accounts "
                               "table: the value of Comment in record 8 cannot be read"))
      << finished.err;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
}

// The databases with a password or encryption beside the repository (never part of it), read by
// our reader with the system's cryptography: each converts byte for byte with its password from
// a file, and a wrong one or none fails with its message and writes nothing.
TEST(WindowsCommandLineProtected, ConvertsWithTheRightPasswordOnly) {
  const auto databases = protectedDatabases();
  if (databases.empty()) GTEST_SKIP() << protectedSkipMessage();
  const std::string hint =
      " Give the password in a file with --password-file FILE or in the ACCESS2CSV_PASSWORD "
      "environment variable, or run access2csv-cli from a terminal, which asks for it.";
  for (const ProtectedDatabase& fixture : databases) {
    const auto expectedCsv = protectedDir / (fixture.file + ".expected.csv");
    if (!fixture.password || !std::filesystem::exists(expectedCsv)) continue;
    const bool encrypted = fixture.file.ends_with(".accdb");
    const std::string failed = "access2csv-cli: " + fixture.file + ": ";
    const struct {
      std::optional<std::string> password;
      std::string err;
    } cases[] = {
        {*fixture.password, ""},
        {*fixture.password + "x", failed + "The password is wrong. Upper and lower case count.\n"},
        {std::nullopt, failed + "The database is " + (encrypted ? "encrypted" : "protected") +
                           " with a password; give its password to read it." + hint + "\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(fixture.file + (c.password ? "" : ", no password") +
                   (c.err.empty() ? "" : ", failing"));
      const ScratchDir dir;
      const ScratchDir streams;
      dir.copy(protectedDir / fixture.file, fixture.file);
      std::vector<std::string> args = {"--reader=file"};
      if (c.password) {
        ASSERT_TRUE(writeBytes(streams.path() / "password.txt", *c.password + "\r\n"));
        args.push_back("--password-file=" + (streams.path() / "password.txt").string());
      }
      args.push_back(fixture.file);
      const Finished finished = runCli(args, dir.path(), streams.path());
      EXPECT_EQ(finished.err, c.err);
      if (c.err.empty()) {
        EXPECT_EQ(finished.status, 0u);
        EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), readBytes(expectedCsv));
      } else {
        EXPECT_EQ(finished.status, 1u);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{fixture.file});
      }
    }
  }
}

TEST(WindowsCommandLineHelp, ShortAndLongAreTheSameOnStandardOutput) {
  const ScratchDir dir;
  const ScratchDir streams;
  const Finished shortHelp = runCli({"-h"}, dir.path(), streams.path());
  const Finished longHelp = runCli({"--help"}, dir.path(), streams.path());
  EXPECT_EQ(shortHelp.status, 0u);
  EXPECT_TRUE(shortHelp.out.starts_with("Usage: access2csv-cli [OPTION]... DATABASE...\n"))
      << shortHelp.out;
  EXPECT_EQ(shortHelp.out, longHelp.out);
  EXPECT_NE(shortHelp.out.find("--reader=HOW   auto (the default)"), std::string::npos)
      << shortHelp.out;
  EXPECT_EQ(shortHelp.err, "");
}

}  // namespace
