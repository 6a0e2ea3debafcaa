// Databases that cannot be read: each fails with its exact text, and nothing is written or lost.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "brimvale/host/export_accounts.h"
#include "tests/mdb/bad_inputs.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/encrypted_database.h"
#include "tests/mdb/our_reader_run.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// At namespace scope, so that the captureless lambdas below can reach it through edited().
const std::filesystem::path dataDir = TEST_DATA_DIR;

// Holds no state of its own: a case is its BadInput, and both tests below run for the cases of
// both instantiations, All and Reader.
class BadDatabase : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadDatabase, FailsWithItsMessageAndWritesNothing) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const auto result = convertWithOurReader(database);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().message);
  EXPECT_EQ(result.error().kind, GetParam().kind);
  // The output is looked for beside the database, not in the scratch directory's root, because a
  // case may put its database in a subfolder such as "shop; old data".
  EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "brimvale.csv"));
}

TEST_P(BadDatabase, LeavesAnEarlierOutputUntouched) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const auto output = database.parent_path() / "brimvale.csv";
  // Written only after make() has run, since make() may be what creates the folder that holds the
  // output.
  writeBytes(output, "an earlier export\n");
  const auto result = convertWithOurReader(database);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().message);
  EXPECT_EQ(readBytes(output), "an earlier export\n");
}

// GoogleTest builds the test name from this string, so it must be unique within its instantiation
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(All, BadDatabase, ::testing::ValuesIn(badInputs(dataDir)),
                         [](const auto& info) { return info.param.name; });

// What the reader finds in the file itself: not a file, a password, or an Accounts that is no
// table of an Access file.
std::filesystem::path edited(const ScratchDir& dir, const char* source,
                             const std::function<void(std::string&)>& edit) {
  // The fixture is changed in memory and written to the scratch directory under its own name, so
  // the source data stays as it was. The edit may also replace the whole string with one of
  // another length, as the encryption case does. The source must be a bare file name, because no
  // subfolder is made here.
  std::string bytes = readBytes(dataDir / source);
  edit(bytes);
  writeBytes(dir.path() / source, bytes);
  return dir.path() / source;
}

void setCatalogType(std::string& bytes, int type) {
  const std::size_t at = catalogFieldOffset(bytes, "Accounts", "Type");
  // An offset of 0 means that the entry was not found. The assertion leaves only this function:
  // the caller still writes the unedited bytes and the conversion still runs, but the test is
  // already marked as failed.
  ASSERT_NE(at, 0u);
  // The type is stored as two bytes, low byte first, so clearing the second one leaves exactly the
  // small value passed in.
  bytes[at] = static_cast<char>(type);
  bytes[at + 1] = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, BadDatabase,
    ::testing::Values(
#ifndef _WIN32
        BadInput{"NamedPipe",
                 [](const ScratchDir& dir) {
                   ::mkfifo((dir.path() / "pipe.mdb").c_str(), 0600);
                   // Nothing opens this pipe for writing, so an ordinary blocking open for reading
                   // would wait without end. The expected message therefore has to come from
                   // looking at what kind of file it is.
                   return dir.path() / "pipe.mdb";
                 },
                 "It is a named pipe, not a file.", Failure::fileAccess},
#endif
        BadInput{"EncryptedWithAPassword",
                 [](const ScratchDir& dir) {
                   // No password is passed to the conversion, so the case ends at the request for
                   // one. The wording says "encrypted" here and "protected" for the Jet 4 password
                   // below, while the kind is the same for both.
                   return edited(dir, "accounts.accdb", [](std::string& bytes) {
                     bytes = encryptedDatabase(bytes, Encryption::agile, "shop");
                   });
                 },
                 "The database is encrypted with a password; give its password to read it.",
                 Failure::passwordNeeded},
        BadInput{"EncryptionHeaderMissing",
                 [](const ScratchDir& dir) {
                   // Only four header bytes change and the rest stays a plain database. The
                   // failure must be reported as damage, not as a missing password, since no
                   // password could help.
                   return edited(dir, "accounts.accdb", [](std::string& bytes) {
                     setHeaderBytes(bytes, 0x3E, le32Bytes(0x2468ACE0));
                   });
                 },
                 "The database's encryption header is damaged (it has no version). Repair the "
                 "database with Access, or use a backup.",
                 Failure::damaged},
        BadInput{"ProtectedWithAPassword",
                 [](const ScratchDir& dir) {
                   return edited(dir, "accounts.mdb", [](std::string& bytes) {
                     bytes = withJet4Password(bytes, u"shop");
                   });
                 },
                 "The database is protected with a password; give its password to read it.",
                 Failure::passwordNeeded},
        BadInput{"AccountsIsASavedQuery",
                 [](const ScratchDir& dir) {
                   // Type 5 makes the existing Accounts entry a saved query. The name is still
                   // found, so the message differs from the one for a database without such a
                   // table.
                   return edited(dir, "accounts.mdb",
                                 [](std::string& bytes) { setCatalogType(bytes, 5); });
                 },
                 "failed to open Accounts table: Accounts is a saved query, not a table",
                 Failure::noTable},
        BadInput{"AccountsIsAnOdbcLink",
                 [](const ScratchDir& dir) {
                   // This starts from the front end whose Accounts is already a link and changes
                   // only the link's type. No back end is copied, yet the message must name the
                   // ODBC link and not a file that cannot be opened.
                   return edited(dir, "linked_front.mdb",
                                 [](std::string& bytes) { setCatalogType(bytes, 4); });
                 },
                 "failed to open Accounts table: Accounts is a link to an ODBC data source, not a "
                 "table of an Access file",
                 Failure::noTable}),
    [](const auto& info) { return info.param.name; });

// A back end that is neither where the link says nor beside the front end.
TEST(LinkedTable, WithoutItsBackEndFailsNamingBothPlaces) {
  const ScratchDir dir;
  // Only the front end is copied. The recorded path fails for want of its folder, while the second
  // place has its folder but not the file, hence the two different helpers; outside Windows both
  // give the same text.
  const auto front = dir.copy(dataDir / "linked_front.mdb", "linked_front.mdb");
  const auto result = convertWithOurReader(front);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to open Accounts table: Accounts is linked to the table Accounts of "
            "C:\\Brimvale\\Data\\linked_back.mdb, which cannot be opened (" +
                noSuchFolder() + "), nor can " + utf8(dir.path() / "linked_back.mdb") + " (" +
                noSuchFile() + ")");
  EXPECT_EQ(result.error().kind, Failure::fileAccess);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));
}

// The back end is read whatever it is called beside the front end, as long as its name is the
// one the link gives; a damaged back end says so.
TEST(LinkedTable, ADamagedBackEndSaysWhichFile) {
  const ScratchDir dir;
  const auto front = dir.copy(dataDir / "linked_front.mdb", "linked_front.mdb");
  // A text file takes the back end's name, so the second place is found but cannot be read as a
  // database.
  dir.copy(dataDir / "not_a_database.mdb", "linked_back.mdb");
  const auto result = convertWithOurReader(front);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to open Accounts table: Accounts is linked to the table Accounts of "
            "C:\\Brimvale\\Data\\linked_back.mdb, which cannot be opened (" +
                noSuchFolder() + "), nor can " + utf8(dir.path() / "linked_back.mdb") +
                " (This file is not an Access database.)");
  // The kind follows the second place, the file that was found, and not the missing folder of the
  // first, which would be fileAccess.
  EXPECT_EQ(result.error().kind, Failure::notDatabase);
}

TEST(OutputFile, ThatIsADirectoryIsNotCreated) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // The database itself is good; a directory holding the output's name is the only obstacle, so
  // the error must come from creating the output.
  std::filesystem::create_directory(dir.path() / "brimvale.csv");
  const auto result = convertWithOurReader(database);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to create CSV file: open " +
                                        utf8(dir.path() / "brimvale.csv") + ": is a directory");
}

#ifndef _WIN32
// /dev/full, named as the output (a device is written to only where the user names it).
TEST(OutputFile, OnAFullDiskFails) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // Called directly because the output has to be named. /dev/full can be opened but refuses writes
  // with "no space left", so the failure appears at the header, the first thing written, and not
  // at creation.
  const auto result = brimvale::exportAccounts(
      utf8(database), {.kind = brimvale::OutputTarget::Kind::file, .path = "/dev/full"},
      brimvale::Reader::file);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to write CSV header: write /dev/full: No space left on device");
}
#endif

}  // namespace
