// What the user reads of a failed run: every kind of failure through each reader, and then real
// files that cannot be converted, through BrimvaleToCSV as the window runs it. The Access
// Database Engine is offered only for what our reader refuses and an engine may read.
#include "brimvale/host/failure_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "brimvale/core/run_control.h"
#include "tests/mdb/database_edit.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "brimvale/win32/error_text.h"
#endif

using namespace brimvale;
using namespace testing_support;

namespace {

// The texts for failed conversions are checked at two levels. First, kindCases gives
// userFailureText a ready-made Error for each kind and compares the whole text for the automatic,
// file and ADO readers, with a marker standing where the engine offer goes. Then realCases puts
// files that cannot be converted into a scratch folder, runs BrimvaleToCSV on them, and compares
// message and kind and checks that the earlier export is untouched. Both levels spell out the
// expected wording, so a change to the advice has to be made here as well.
const std::filesystem::path dataDir = TEST_DATA_DIR;

// Stands for the system's offer of an engine, so that where it goes shows.
constexpr std::string_view offer = "<engine offer>";

// The shown text has up to three parts: a lead line, the reader's message and, after a blank line,
// the advice. For notDatabase and passwordWrong the message itself leads. For other,
// passwordNeeded and cancelled it is shown unchanged, so message and shown are equal there.
struct KindCase {
  Failure kind;
  std::string message;  // as a reader gives it
  std::string shown;    // what our reader's failure becomes
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << static_cast<int>(c.kind);
}

// Used by the table of kinds and by the real database without the table, so both expect the same
// words.
const std::string noAccounts =
    "failed to open Accounts table: the database has no table named Accounts";

// One case for every kind, in the enumeration's order.
const KindCase kindCases[] = {
    {Failure::other, "failed to create CSV file: open C:\\Shop\\brimvale.csv: Access is denied.",
     "failed to create CSV file: open C:\\Shop\\brimvale.csv: Access is denied."},
    {Failure::fileAccess,
     "The process cannot access the file because it is being used by another process.",
     "The database file cannot be opened.\n"
     "The process cannot access the file because it is being used by another process.\n\n"
     "Check that the file is there and that you may read it, close any program that has it "
     "open, and convert again."},
    {Failure::notDatabase, "This file is not an Access database.",
     "This file is not an Access database.\n\n"
     "Convert the Brimvale database itself: an .mdb or .accdb file."},
    {Failure::damaged,
     "failed to read Accounts table: the usage map is damaged: the database is damaged; repair "
     "it with Access's Compact and Repair",
     "The database is damaged.\n"
     "failed to read Accounts table: the usage map is damaged: the database is damaged; repair "
     "it with Access's Compact and Repair\n\n"
     "Repair it in Access (Database Tools, Compact and Repair Database) and convert again."},
    {Failure::unsupported,
     "failed to read Accounts table: the column Phone has a type (72) that this program cannot "
     "read",
     "The database holds something that access2csv's own reader cannot read.\n"
     "failed to read Accounts table: the column Phone has a type (72) that this program cannot "
     "read\n\n<engine offer>"},
    {Failure::passwordNeeded,
     "The database is encrypted with a password; give its password to read it.",
     "The database is encrypted with a password; give its password to read it."},
    {Failure::passwordWrong, "The password is wrong.",
     "The password is wrong.\n\nUpper and lower case count."},
    {Failure::noTable, noAccounts,
     "The database has no Accounts table that access2csv can read.\n" + noAccounts +
         "\n\nConvert the Brimvale database that holds the accounts."},
    {Failure::missingColumns,
     "the Accounts table has no column named Expires (a strict conversion needs every column "
     "that the import reads)",
     "The Accounts table lacks columns that the import reads.\n"
     "the Accounts table has no column named Expires (a strict conversion needs every column "
     "that the import reads)\n\n"
     "Convert the Brimvale database itself; where a column was renamed in Access, give it back "
     "its name, spelt as the message shows, upper and lower case included."},
    {Failure::cancelled, "the conversion was stopped", "the conversion was stopped"},
};

// Checked while compiling, and by number of rows only. It also keeps kindCases[i] within bounds in
// the loop of FailureAdviceTable, which runs to failureAdvice.size().
static_assert(std::size(kindCases) == failureAdvice.size(), "a case for every kind");

class FailureTextOf : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailureTextOf, OurReadersFailureLeadsWithWhatIsWrongAndWhatToDo) {
  const Error failure{GetParam().message, GetParam().kind};
  // Both readers must give one text: under automatic, the failure that gets this far is treated as
  // our own reader's, just as under file.
  EXPECT_EQ(userFailureText(failure, Reader::automatic, offer), GetParam().shown);
  EXPECT_EQ(userFailureText(failure, Reader::file, offer), GetParam().shown);
}

// Through ADO alone the texts are ADO's own, whatever the kind.
TEST_P(FailureTextOf, ThroughAdoAloneIsTheMessageAsItIs) {
  const Error failure{GetParam().message, GetParam().kind};
  // The offer is passed in here too, and the exact comparison shows that it is not used, not even
  // for the unsupported kind.
  EXPECT_EQ(userFailureText(failure, Reader::ado, offer), GetParam().message);
}

// The engine is offered only for what our reader refuses, never for a file that no engine
// reads either.
TEST_P(FailureTextOf, OffersTheEngineOnlyForWhatOurReaderRefuses) {
  const Error failure{GetParam().message, GetParam().kind};
  // The marker is unlike any other text in the table, so finding it means that the offer was
  // really put in.
  const bool offered =
      userFailureText(failure, Reader::automatic, offer).find(offer) != std::string::npos;
  EXPECT_EQ(offered, GetParam().kind == Failure::unsupported);
  // Ties the flag in the advice table to the text, so that the two cannot come to disagree.
  EXPECT_EQ(adviceFor(GetParam().kind).engineReads, offered);
}

// Cases are named by their index in kindCases, counted from 0: the one ending in 4 is the
// unsupported kind.
INSTANTIATE_TEST_SUITE_P(EveryKind, FailureTextOf, ::testing::ValuesIn(kindCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(FailureAdviceTable, HasItsRowsInTheOrderOfTheKinds) {
  for (std::size_t i = 0; i < failureAdvice.size(); ++i) {
    // A row out of place would give one kind the advice meant for another, so the row found for a
    // kind must carry that same kind.
    EXPECT_EQ(adviceFor(static_cast<Failure>(i)).kind, static_cast<Failure>(i));
    EXPECT_EQ(adviceFor(kindCases[i].kind).kind, kindCases[i].kind);
  }
}

// What this system offers where an engine could read the file.
std::string engineOffer() {
#ifdef _WIN32
  // Wine registers no Access provider: which bitness this build can use is said too.
  const std::string bitness =
      sizeof(void*) == 8 ? "This is the 64-bit access2csv; a 32-bit Access Database Engine can "
                           "only be used by the 32-bit build."
                         : "This is the 32-bit access2csv; a 64-bit Access Database Engine can "
                           "only be used by the 64-bit build.";
  // Written out here instead of being taken from the program, so a change in the program's wording
  // makes the test fail. The bitness comes last, after a blank line.
  return "Please install Microsoft Access Database Engine:\n"
         "https://www.microsoft.com/en-us/download/details.aspx?id=54920\n\n" +
         bitness;
#else
  // Elsewhere there is no engine to install, so the text points to the Windows program.
  return "access2csv on Windows can read it through the Microsoft Access Database Engine.";
#endif
}

// The reason comes from the system and so depends on the platform: the text for
// ERROR_FILE_NOT_FOUND on Windows, the usual text for ENOENT elsewhere.
std::string noSuchFileText() {
#ifdef _WIN32
  return fileErrorText(ERROR_FILE_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

// A database that cannot be converted, made for real on disk, and the whole text the window
// shows for it.
struct RealCase {
  // The name becomes part of the test's name, so it may hold only letters and digits and must
  // differ from the other cases' names.
  const char* name;
  // Called within the test, with that test's own folder, so nothing is put on disk while the table
  // is being built. It returns the path to convert, which need not exist, as MissingFile shows.
  std::function<std::filesystem::path(const ScratchDir&)> make;
  Failure kind;
  // Also called only when the test runs. It is given the folder for texts that would name a path;
  // the cases here do not use it.
  std::function<std::string(const ScratchDir&)> shown;
};

void PrintTo(const RealCase& c, std::ostream* out) {
  *out << c.name;
}

std::filesystem::path copyOf(const ScratchDir& dir, const char* fixture) {
  return dir.copy(dataDir / fixture, fixture);
}

// Works on the bytes in memory and writes the result into the scratch folder under the fixture's
// name, so the fixture itself never changes. The edit may patch the string in place or assign a
// new one to it.
std::filesystem::path edited(const ScratchDir& dir, const char* fixture,
                             const std::function<void(std::string&)>& edit) {
  std::string bytes = readBytes(dataDir / fixture);
  edit(bytes);
  writeBytes(dir.path() / fixture, bytes);
  return dir.path() / fixture;
}

// Expected texts are given whole, lead line and advice included, because the test compares the
// full message.
const RealCase realCases[] = {
    {"NotADatabase", [](const ScratchDir& dir) { return copyOf(dir, "not_a_database.mdb"); },
     Failure::notDatabase,
     [](const ScratchDir&) {
       return std::string(
           "This file is not an Access database.\n\n"
           "Convert the Brimvale database itself: an .mdb or .accdb file.");
     }},
    {"MissingFile", [](const ScratchDir& dir) { return dir.path() / "Brimvale.mdb"; },
     Failure::fileAccess,
     [](const ScratchDir&) {
       return "The database file cannot be opened.\n" + noSuchFileText() +
              "\n\nCheck that the file is there and that you may read it, close any program "
              "that has it open, and convert again.";
     }},
    {"Damaged", [](const ScratchDir& dir) { return copyOf(dir, "truncated.accdb"); },
     Failure::damaged,
     [](const ScratchDir&) {
       return std::string(
           "The database is damaged.\n"
           "The database is damaged: its list of tables cannot be read (the table definition on "
           "page 2 lies beyond the end of the file, which holds 2 pages). Repair it with "
           "Access's Compact and Repair.\n\n"
           "Repair it in Access (Database Tools, Compact and Repair Database) and convert "
           "again.");
     }},
    {"NoAccountsTable", [](const ScratchDir& dir) { return copyOf(dir, "no_accounts.mdb"); },
     Failure::noTable,
     [](const ScratchDir&) {
       return "The database has no Accounts table that access2csv can read.\n" + noAccounts +
              "\n\nConvert the Brimvale database that holds the accounts.";
     }},
    {"ProtectedWithAPassword",
     [](const ScratchDir& dir) {
       // Apart from the password this is the good fixture, and the test passes no password, so the
       // run must end with passwordNeeded.
       return edited(dir, "accounts.mdb",
                     [](std::string& bytes) { bytes = withJet4Password(bytes, u"shop"); });
     },
     Failure::passwordNeeded,
     [](const ScratchDir&) {
       return std::string(
           "The database is protected with a password; give its password to read it.");
     }},
    // Marked as encrypted from Access 2007 on, but without the header that says how: damage,
    // which no engine reads either.
    {"EncryptionHeaderDamaged",
     [](const ScratchDir& dir) {
       return edited(dir, "accounts.accdb", [](std::string& bytes) {
         // The rest of the file stays as in the good fixture, so the failure comes from this mark
         // alone: the reader goes on to look for an encryption header and finds no version in it.
         setHeaderBytes(bytes, 0x3E, le32Bytes(0x2468ACE0));
       });
     },
     Failure::damaged,
     [](const ScratchDir&) {
       return std::string(
           "The database is damaged.\n"
           "The database's encryption header is damaged (it has no version). Repair the "
           "database with Access, or use a backup.\n\n"
           "Repair it in Access (Database Tools, Compact and Repair Database) and convert "
           "again.");
     }},
    {"AColumnOfATypeOurReaderDoesNotKnow",
     [](const ScratchDir& dir) {
       return edited(dir, "accounts.accdb", [](std::string& bytes) {
         // The type byte of the Phone column in Accounts is overwritten. 0x48 is 72 in decimal,
         // the number that the message below gives.
         bytes[columnTypeOffset(bytes, "Accounts", "Phone")] = 0x48;
       });
     },
     Failure::unsupported,
     [](const ScratchDir&) {
       // The only real case that ends in the engine offer, because unsupported is the only kind
       // that carries one.
       return "The database holds something that access2csv's own reader cannot read.\n"
              "failed to read Accounts table: the column Phone has a type (72) that this "
              "program cannot read\n\n" +
              engineOffer();
     }},
};

class ShownFailure : public ::testing::TestWithParam<RealCase> {};

TEST_P(ShownFailure, IsWhatTheWindowShowsAndTheEarlierExportStays) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  // This lies where the run would write its output, so a run that emptied or replaced the file
  // before failing would be caught.
  writeBytes(dir.path() / "brimvale.csv", "an earlier export\n");
  const auto result = BrimvaleToCSV(utf8(database));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().shown(dir));
  EXPECT_EQ(result.error().kind, GetParam().kind);
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "an earlier export\n");
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ShownFailure, ::testing::ValuesIn(realCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The password the window was given is not the database's: said so, in the words of the
// password dialog that asks again.
TEST(ShownFailure, OfAWrongPasswordSaysThatCaseCounts) {
  const ScratchDir dir;
  const auto database = edited(
      dir, "accounts.mdb", [](std::string& bytes) { bytes = withJet4Password(bytes, u"shop"); });
  RunControl control;
  const auto result = BrimvaleToCSV(utf8(database), std::string("Shop"), control);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "The password is wrong.\n\nUpper and lower case count.");
  EXPECT_EQ(result.error().kind, Failure::passwordWrong);
  // No earlier export was put here, so the file must not exist at all.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

#ifdef _WIN32
// Another program holds the database open and shares it with nobody: the system's own text,
// and no engine.
TEST(ShownFailure, OfADatabaseThatAnotherProgramHoldsIsTheSharingViolation) {
  const ScratchDir dir;
  const auto database = copyOf(dir, "accounts.mdb");
  // The 0 is the share mode: while this handle is open, any other attempt to open the file for
  // reading fails with a sharing violation, even from this same process.
  const HANDLE held = CreateFileW(database.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto result = BrimvaleToCSV(utf8(database));
  // Closed before the first check, because ASSERT_FALSE leaves the test at once when it fails and
  // the file would then stay locked.
  CloseHandle(held);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "The database file cannot be opened.\n" + fileErrorText(ERROR_SHARING_VIOLATION) +
                "\n\nCheck that the file is there and that you may read it, close any program "
                "that has it open, and convert again.");
  EXPECT_EQ(result.error().kind, Failure::fileAccess);
}
#endif

}  // namespace
