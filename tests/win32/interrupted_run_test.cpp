// Runs ended half-way by a console event (Ctrl+C, Ctrl+Break, closing the console), terminated,
// and two runs into one folder at once, as real processes: an earlier export stays byte for byte
// until a run completes, and nothing else is left in the folder (after TerminateProcess, only
// the file written aside, whose name says what it is).
#include <gtest/gtest.h>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "brimvale/core/csv_writer.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/win32/paused_process.h"

using namespace testing_support;

namespace {

static_assert(csvWriterBufferSize == brimvale::CsvWriter::bufferSize);

struct ConsoleEvent {
  const char* name;
  DWORD event;
};

void PrintTo(const ConsoleEvent& event, std::ostream* out) {
  *out << event.name;
}

class InterruptedRun : public ::testing::TestWithParam<ConsoleEvent> {};

TEST_P(InterruptedRun, EndsOnTheEventLeavingTheEarlierExportAndNothingElse) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  expectHalfWay(dir);

  ASSERT_TRUE(run.deliverConsoleEvent(GetParam().event));
  run.wait();
  // Ended by the event: the run never said how it ended.
  EXPECT_EQ(run.said(), "paused\n");
  EXPECT_TRUE(readBytes(dir.path() / "brimvale.csv") == earlierExport);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
}

INSTANTIATE_TEST_SUITE_P(Events, InterruptedRun,
                         ::testing::Values(ConsoleEvent{"CtrlC", CTRL_C_EVENT},
                                           ConsoleEvent{"CtrlBreak", CTRL_BREAK_EVENT},
                                           ConsoleEvent{"ConsoleClosed", CTRL_CLOSE_EVENT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing runs in a terminated process: its file stays aside, named for what it is.
TEST(TerminatedRun, LeavesTheEarlierExportAndItsFileAside) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  ASSERT_TRUE(TerminateProcess(run.process(), 9));
  EXPECT_EQ(run.wait(), 9u);
  expectHalfWay(dir);
}

TEST(PausedRun, LetGoReplacesTheEarlierExportWhole) {
  const ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  PausedProcess run(dir.path() / "brimvale.csv", pausedRunRecords, pausedRunPauseAt, 'n');
  ASSERT_TRUE(run.waitUntilPaused()) << run.said();
  expectHalfWay(dir);
  run.release();
  EXPECT_EQ(run.wait(), 0u) << run.said();
  EXPECT_EQ(run.said(), "paused\nexported " + std::to_string(pausedRunRecords) + "\n");
  EXPECT_TRUE(readBytes(dir.path() / "brimvale.csv") == pausedRunExport('n'));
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
    EXPECT_EQ(earlier.wait(), 0u) << earlier.said();
    later.release();
    EXPECT_EQ(later.wait(), 0u) << later.said();
    EXPECT_TRUE(readBytes(dir.path() / "brimvale.csv") ==
                pausedRunExport(firstFinishesFirst ? 'b' : 'a'));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
  }
}

}  // namespace
