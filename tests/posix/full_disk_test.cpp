// A disk that fills up during a run, on a 256 KB tmpfs: the run fails with the write's own text,
// the earlier export stays byte for byte, and nothing else is left in the folder.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brimvale/core/conversion.h"
#include "brimvale/core/csv_writer.h"
#include "tests/core/scripted_table.h"
#include "tests/support/export_files.h"
#include "tests/support/host_file.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// A 256 KB tmpfs in a mount namespace of this test's process alone, so that it goes with the
// process whatever happens.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = scratch.path() / "disk";
    std::filesystem::create_directory(disk);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                   << "); this needs root, as in CI";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
  }

  // Fills the disk until at most `room` bytes are left.
  void fillUpTo(std::size_t room) {
    const std::string page(4096, 'f');
    std::ofstream filler(disk / "filler", std::ios::binary);
    for (;;) {
      const auto space = std::filesystem::space(disk);
      if (space.available <= room) break;
      filler.write(page.data(), page.size());
      filler.flush();
      if (!filler) break;
    }
  }

  Result<Exported> convert(std::size_t rows) {
    ConversionPlatform platform;
    platform.openAccounts = [&, rows](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
      // Username is a column even of a table without records, which the run converts.
      return std::make_unique<ScriptedTable>(
          std::vector<Row>(rows, Row{{"Username", std::string(1500, 'n')}}), log,
          std::vector<std::string>{"Username"});
    };
    platform.createFile = createHostFile;
    return convertAccounts((disk / "shop.mdb").string(), platform);
  }

  // How many records the run asked for.
  std::size_t recordsRead() const {
    return static_cast<std::size_t>(
        std::count(log.calls.begin(), log.calls.end(), "fieldText Username"));
  }

  const ScratchDir scratch;
  std::filesystem::path disk;
  bool mounted = false;
  TableLog log;
};

const std::string earlierExport = std::string(20000, 'e');

// 1516 bytes a record: more records than the disk has room for.
constexpr std::size_t manyRecords = 250;  // 379 KB

TEST_F(SmallDisk, FullDuringTheRecords) {
  writeBytes(disk / "brimvale.csv", earlierExport);
  const auto result = convert(manyRecords);
  ASSERT_FALSE(result);
  EXPECT_LT(recordsRead(), manyRecords);
  EXPECT_EQ(result.error().message, "failed to write CSV data: write " +
                                        (disk / "brimvale.csv").string() +
                                        ": No space left on device");
  EXPECT_EQ(readBytes(disk / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(disk), std::vector<std::string>{"brimvale.csv"});
}

// The mark is the first byte the file takes: a disk with no room ends the run there.
TEST_F(SmallDisk, FullFromTheStart) {
  writeBytes(disk / "brimvale.csv", earlierExport);
  fillUpTo(0);
  const auto result = convert(0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to write CSV header: write " +
                                        (disk / "brimvale.csv").string() +
                                        ": No space left on device");
  EXPECT_EQ(readBytes(disk / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(disk), (std::vector<std::string>{"brimvale.csv", "filler"}));
}

// Room for a buffer or two, not for the rest: the failure shows at the record during which a
// buffer could not be written, and no record is read after it.
TEST_F(SmallDisk, FullAfterAFewBuffers) {
  constexpr std::size_t buffer = CsvWriter::bufferSize;
  for (const std::size_t room : {buffer + 4096, 2 * buffer + 16384}) {
    SCOPED_TRACE(room);
    writeBytes(disk / "brimvale.csv", earlierExport);
    std::filesystem::remove(disk / "filler");
    fillUpTo(room);
    log.calls.clear();
    const auto result = convert(manyRecords);
    ASSERT_FALSE(result);
    // The buffer that finds no room, and the record (counted from one) that reaches its end
    // after the 132 bytes of the header.
    const std::size_t failing = room / buffer + 1;
    EXPECT_EQ(recordsRead(), (failing * buffer - 132 + 1515) / 1516);
    EXPECT_EQ(result.error().message, "failed to write CSV data: write " +
                                          (disk / "brimvale.csv").string() +
                                          ": No space left on device");
    EXPECT_EQ(readBytes(disk / "brimvale.csv"), earlierExport);
    EXPECT_EQ(namesIn(disk), (std::vector<std::string>{"brimvale.csv", "filler"}));
  }
}

}  // namespace
