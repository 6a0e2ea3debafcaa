// A disk that fills up during a run, on a 64 KB tmpfs: the run fails with the write's own text,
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
#include "tests/core/scripted_table.h"
#include "tests/support/export_files.h"
#include "tests/support/host_file.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// A 64 KB tmpfs in a mount namespace of this test's process alone, so that it goes with the
// process whatever happens.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = scratch.path() / "disk";
    std::filesystem::create_directory(disk);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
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

  const ScratchDir scratch;
  std::filesystem::path disk;
  bool mounted = false;
  TableLog log;
};

const std::string earlierExport = std::string(20000, 'e');

TEST_F(SmallDisk, FullDuringTheRecords) {
  writeBytes(disk / "brimvale.csv", earlierExport);
  const auto result = convert(60);  // 90 KB of records
  ASSERT_FALSE(result);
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

// Room for a buffer or a few, not for the rest: the failure shows at the record during which a
// buffer could not be written.
TEST_F(SmallDisk, FullAfterAFewBuffers) {
  for (const std::size_t room : {4096u, 16384u}) {
    SCOPED_TRACE(room);
    writeBytes(disk / "brimvale.csv", earlierExport);
    std::filesystem::remove(disk / "filler");
    fillUpTo(room);
    const auto result = convert(30);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "failed to write CSV data: write " +
                                          (disk / "brimvale.csv").string() +
                                          ": No space left on device");
    EXPECT_EQ(readBytes(disk / "brimvale.csv"), earlierExport);
    EXPECT_EQ(namesIn(disk), (std::vector<std::string>{"brimvale.csv", "filler"}));
  }
}

}  // namespace
