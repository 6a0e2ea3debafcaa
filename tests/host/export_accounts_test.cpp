// exportAccounts as the front ends call it, on real files: into brimvale.csv beside the database
// or into a file of the caller's choosing, through our own reader, which every system has.
#include "brimvale/host/export_accounts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/export_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Real fixture databases go through exportAccounts, and once through BrimvaleToCSV, and both the
// returned result and the folder on disk are checked. The tests copy a fixture into a ScratchDir
// of their own, so the CSV is written beside the copy and the fixture stays as it is. Finished
// exports are compared byte for byte with a stored CSV or by their record counts. Refused or
// stopped runs are checked by message or kind, and by the names left in the folder.
const std::filesystem::path dataDir = TEST_DATA_DIR;

TEST(ExportAccounts, WritesBrimvaleCsvBesideTheDatabase) {
  const ScratchDir dir;
  // The copy sits one level down, so a CSV written to the scratch folder itself instead of the
  // database's own folder would fail the test.
  const auto database = dir.copy(dataDir / "accounts.accdb", "shop/Brimvale.accdb");
  const auto exported = exportAccounts(utf8(database), OutputTarget{}, Reader::file);
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(exported->records, 13u);
  EXPECT_EQ(exported->outputPath, dir.text("shop/brimvale.csv"));
  EXPECT_EQ(readBytes(dir.path() / "shop/brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

TEST(ExportAccounts, WritesAFileOfTheCallersChoosingAndNothingBesideTheDatabase) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "shop/accounts.mdb");
  const OutputTarget target{.kind = OutputTarget::Kind::file, .path = dir.text("out/shop1.csv")};
  // The folder is made before the run, so the test does not rest on the export making one.
  std::filesystem::create_directory(dir.path() / "out");
  const auto exported = exportAccounts(utf8(database), target);
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(exported->outputPath, target.path);
  EXPECT_EQ(readBytes(dir.path() / "out/shop1.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
  // The whole listing is compared, so neither a brimvale.csv nor a leftover working file can go
  // unseen.
  EXPECT_EQ(namesIn(dir.path() / "shop"), std::vector<std::string>{"accounts.mdb"});
}

TEST(ExportAccounts, AFailureLeavesTheEarlierExportAsItWas) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "no_accounts.mdb", "no_accounts.mdb");
  // An assertion, because the checks below prove nothing unless the earlier export is really
  // there.
  ASSERT_TRUE(writeBytes(dir.path() / "brimvale.csv", earlierExport));
  const auto exported = exportAccounts(utf8(database), OutputTarget{});
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message,
            "failed to open Accounts table: the database has no table named Accounts");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  // Vectors compare in order, so the expected names stand in the order in which namesIn gives
  // them.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"brimvale.csv", "no_accounts.mdb"}));
}

// Our reader hands the table's stored count to the window as a hint, and the run counts what it
// writes; a run stopped before it starts leaves the folder as it was.
TEST(ExportAccounts, AControlSeesTheStoredCountAndTheRecordsWritten) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  RunControl control;
  const auto exported = exportAccounts(utf8(database), OutputTarget{}, Reader::file, {}, &control);
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(control.countHint(), 13u);
  EXPECT_EQ(control.recordsWritten(), 13u);
  EXPECT_EQ(exported->records, 13u);
}

TEST(ExportAccounts, ACancelledControlLeavesTheEarlierExportAsItWas) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.accdb", "accounts.accdb");
  ASSERT_TRUE(writeBytes(dir.path() / "brimvale.csv", earlierExport));
  RunControl control;
  // Cancelling before the run starts keeps the outcome free of timing.
  control.cancel();
  const auto exported = BrimvaleToCSV(utf8(database), std::nullopt, control);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().kind, Failure::cancelled);
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.accdb", "brimvale.csv"}));
}

#ifndef _WIN32
TEST(ExportAccounts, RefusesAdoWhereThereIsNone) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // The fixture is one that our own reader can convert, so a silent change of reader would succeed
  // here and fail the test.
  const auto exported = exportAccounts(utf8(database), OutputTarget{}, Reader::ado);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message, "ADO is there only on Windows");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"accounts.mdb"});
}
#endif

}  // namespace
