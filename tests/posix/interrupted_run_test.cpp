// Runs interrupted by a signal half-way, killed, and two runs into one folder at once, as real
// processes: an earlier export stays byte for byte until a run completes, and nothing else is
// left in the folder (after SIGKILL, only the file written aside, whose name says what it is).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "brimvale/core/csv_writer.h"
#include "tests/posix/paused_process.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

namespace {

static_assert(csvWriterBufferSize == brimvale::CsvWriter::bufferSize);

struct Interrupt {
  const char* name;
  int signal;
};

void PrintTo(const Interrupt& interrupt, std::ostream* out) {
  *out << interrupt.name;
}

class InterruptedRun : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptedRun, EndsOnTheSignalLeavingTheEarlierExportAndNothingElse) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  expectHalfWay(dir);

  ASSERT_EQ(::kill(run.pid(), GetParam().signal), 0);
  const int status = run.wait();
  // Ended by the signal itself, as it would have ended without the run's handler.
  ASSERT_TRUE(WIFSIGNALED(status)) << run.said();
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interrupt{"SIGINT", SIGINT},
                                           Interrupt{"SIGTERM", SIGTERM},
                                           Interrupt{"SIGHUP", SIGHUP},
                                           Interrupt{"SIGQUIT", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing runs in a killed process: its file stays aside, named for what it is.
TEST(KilledRun, LeavesTheEarlierExportAndItsFileAside) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
  const int status = run.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  expectHalfWay(dir);
}

TEST(PausedRun, LetGoReplacesTheEarlierExportWhole) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  expectHalfWay(dir);
  run.release();
  const int status = run.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.said();
  EXPECT_EQ(run.said(), "paused\nexported " + std::to_string(pausedRunRecords) + "\n");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), pausedRunExport('n'));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

// Two runs into one folder, both half-way at once: whichever finishes last leaves its export,
// whole; neither fails nor leaves a file behind.
TEST(TwoRunsAtOnce, TheLastToFinishLeavesItsWholeExport) {
  for (const bool firstFinishesFirst : {true, false}) {
    SCOPED_TRACE(firstFinishesFirst ? "first finishes first" : "second finishes first");
    const ScratchDir dir;
    writeBytes(dir.path() / "brimvale.csv", earlierExport);
    PausedProcess first(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'a');
    PausedProcess second(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'b');
    ASSERT_TRUE(first.waitUntilPaused()) << first.said();
    ASSERT_TRUE(second.waitUntilPaused()) << second.said();
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);

    PausedProcess& earlier = firstFinishesFirst ? first : second;
    PausedProcess& later = firstFinishesFirst ? second : first;
    earlier.release();
    EXPECT_EQ(earlier.wait(), 0) << earlier.said();
    later.release();
    EXPECT_EQ(later.wait(), 0) << later.said();
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              pausedRunExport(firstFinishesFirst ? 'b' : 'a'));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
  }
}

}  // namespace
