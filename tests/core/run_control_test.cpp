// A run watched and stopped through its RunControl, into the host's real file: the counts that a
// window reads, and a stop at any point that leaves the folder exactly as it was.
#include "brimvale/core/run_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brimvale/core/conversion.h"
#include "tests/support/export_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/host_file.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// A table of `records` records of 1.5 KB each (so that buffers reach the disk well before the
// end), with the stored count `hint`. `beforeRecord(k)` runs as the run asks whether record k
// (0-based; k == records at the end) is there.
class WatchedTable final : public AccountTable {
 public:
  WatchedTable(std::size_t records, std::optional<std::size_t> hint,
               std::function<void(std::size_t)> beforeRecord)
      : records_(records), hint_(hint), beforeRecord_(std::move(beforeRecord)) {}

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    if (name == "Username") return 0;
    return std::nullopt;
  }
  std::vector<std::string> fieldNames() const override { return {"Username"}; }
  void fieldText(std::size_t, std::string& text) override {
    text = std::string(1500, static_cast<char>('a' + current_ % 26));
  }
  Result<bool> isEOF() override {
    if (beforeRecord_) beforeRecord_(current_);
    return current_ >= records_;
  }
  Result<void> moveNext() override {
    ++current_;
    return {};
  }
  std::optional<std::size_t> countHint() const override { return hint_; }

 private:
  std::size_t records_;
  std::optional<std::size_t> hint_;
  std::function<void(std::size_t)> beforeRecord_;
  std::size_t current_ = 0;
};

struct Folder {
  ScratchDir dir;
  Result<Exported> run(RunControl& control, std::size_t records, std::optional<std::size_t> hint,
                       std::function<void(std::size_t)> beforeRecord) const {
    ConversionPlatform platform;
    platform.openAccounts = [&](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
      return std::make_unique<WatchedTable>(records, hint, beforeRecord);
    };
    platform.createFile = createHostFile;
    return convertAccounts(dir.text("shop.mdb"), platform, &control);
  }
};

// Where the stop comes: before the run starts, before some record, or after the last record
// has been written but before the file takes the earlier export's place.
struct StopCase {
  const char* name;
  std::optional<std::size_t> stopBefore;  // nothing: cancelled before the run
  bool earlier;                           // an earlier brimvale.csv in the folder
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.name;
}

class RunControlStop : public testing::TestWithParam<StopCase> {};

TEST_P(RunControlStop, EndsCancelledAndLeavesTheFolderExactlyAsItWas) {
  const StopCase& c = GetParam();
  const Folder folder;
  if (c.earlier) {
    ASSERT_TRUE(writeBytes(folder.dir.path() / "brimvale.csv", earlierExport));
  }
  const std::vector<std::string> before = namesIn(folder.dir.path());

  RunControl control;
  if (!c.stopBefore) control.cancel();
  std::size_t asked = 0;
  const auto result = folder.run(control, 40, 40, [&](std::size_t record) {
    asked = record;
    if (record == c.stopBefore) control.cancel();
  });

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Failure::cancelled);
  EXPECT_EQ(result.error().message, "the conversion was cancelled");
  EXPECT_EQ(asked, c.stopBefore.value_or(0));  // not one record further
  EXPECT_EQ(control.recordsWritten(), c.stopBefore.value_or(0));
  EXPECT_EQ(namesIn(folder.dir.path()), before);
  if (c.earlier) {
    EXPECT_EQ(readBytes(folder.dir.path() / "brimvale.csv"), earlierExport);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, RunControlStop,
    testing::Values(StopCase{"BeforeTheRun", std::nullopt, true},
                    StopCase{"BeforeTheFirstRecord", 0, true}, StopCase{"MidRun", 17, true},
                    StopCase{"MidRunIntoAnEmptyFolder", 17, false},
                    StopCase{"AfterTheLastRecord", 40, true},
                    StopCase{"AfterTheLastRecordIntoAnEmptyFolder", 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The counts a window reads rise record by record to the total; the hint is the table's,
// whether it is right, stale either way, or missing.
TEST(RunControlProgress, RecordsRiseToTheTotalBesideTheTablesHint) {
  for (const std::optional<std::size_t> hint :
       {std::optional<std::size_t>(12), std::optional<std::size_t>(5),
        std::optional<std::size_t>(30), std::optional<std::size_t>()}) {
    SCOPED_TRACE(hint ? std::to_string(*hint) : "no hint");
    const Folder folder;
    RunControl control;
    EXPECT_EQ(control.countHint(), std::nullopt);  // until the table is open
    std::vector<std::size_t> seen;
    std::vector<std::optional<std::size_t>> hints;
    const auto result = folder.run(control, 12, hint, [&](std::size_t) {
      seen.push_back(control.recordsWritten());
      hints.push_back(control.countHint());
    });
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->records, 12u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(hints, std::vector<std::optional<std::size_t>>(13, hint));
    EXPECT_EQ(control.recordsWritten(), 12u);
    EXPECT_EQ(namesIn(folder.dir.path()), std::vector<std::string>{"brimvale.csv"});
  }
}

// As a window uses it: the run on a thread of its own, read and stopped from another.
TEST(RunControlAcrossThreads, AnotherThreadReadsTheCountsAndStopsTheRun) {
  const Folder folder;
  ASSERT_TRUE(writeBytes(folder.dir.path() / "brimvale.csv", earlierExport));
  RunControl control;
  std::promise<void> reached;
  std::promise<void> goOn;
  std::shared_future<void> goOnSignal = goOn.get_future().share();
  std::optional<Result<Exported>> result;
  std::thread worker([&] {
    result = folder.run(control, 1000, 1000, [&](std::size_t record) {
      if (record == 300) {
        reached.set_value();
        goOnSignal.wait();
      }
    });
  });
  reached.get_future().wait();
  EXPECT_EQ(control.recordsWritten(), 300u);
  EXPECT_EQ(control.countHint(), 1000u);
  control.cancel();
  goOn.set_value();
  worker.join();

  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind, Failure::cancelled);
  EXPECT_EQ(namesIn(folder.dir.path()), std::vector<std::string>{"brimvale.csv"});
  EXPECT_EQ(readBytes(folder.dir.path() / "brimvale.csv"), earlierExport);
}

}  // namespace
