// The containment with work that succeeds, fails, crashes, exits early, hangs and eats memory.
#include "brimvale/posix/contained_run.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brimvale {
namespace {

using namespace std::chrono_literals;
using Work = std::function<Result<std::size_t>()>;

// The common start of the messages expected for work that didn't end by itself with a result; what
// went wrong follows in parentheses.
const std::string damaged(damagedDatabaseMessage);

// One piece of work and what runContained should hand back for it. Of an expected error only the
// message is compared. The no-progress cases leave `expected` as {} and never read it.
struct Case {
  const char* name;
  Work work;
  Result<std::size_t> expected;
};

// Opens and closes the file on each call, so the bytes have left the stream's buffer on return and
// the file's growth can be seen from another process. A missing file is created.
void appendToFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Gives each test an empty directory of its own; the process id and test name in its path keep
// tests that run at the same time apart.
class ContainedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("contained-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process that died before TearDown may have left a directory of this name, and its files
    // would upset the checks on existence and size.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// The cases crash, abort and exit on purpose, yet the loop goes on to the next one, because the
// work runs in a child process and only its outcome comes back.
TEST_F(ContainedRunTest, HandsBackWhatTheWorkReturnedOrAClearErrorForHowItEnded) {
  // 200,000 characters exceed the usual 64 KiB pipe buffer on Linux, so the message can't be
  // handed over in a single buffered write; it has to be read while it is still being sent.
  const std::string longMessage = "failed to open database: " + std::string(200'000, 'p');
  const std::vector<Case> cases = {
      {"count", [] { return Result<std::size_t>(42); }, 42},
      {"zero records", [] { return Result<std::size_t>(0); }, 0},
      {"largest count", [] { return Result<std::size_t>(std::numeric_limits<std::size_t>::max()); },
       std::numeric_limits<std::size_t>::max()},
      {"error passed on unchanged",
       [] { return Result<std::size_t>(fail("failed to open Accounts table: no such table")); },
       fail("failed to open Accounts table: no such table")},
      {"error longer than a pipe holds", [&] { return Result<std::size_t>(fail(longMessage)); },
       fail(longMessage)},
      {"raised SIGSEGV",
       []() -> Result<std::size_t> {
         // The return below is reached only if the signal fails to end the process; the case would
         // then yield a count instead of the expected error.
         std::raise(SIGSEGV);
         return 1;
       },
       fail(damaged + " (the reader stopped on signal 11)")},
      {"write through a null pointer",
       []() -> Result<std::size_t> {
         // Volatile on both the pointer and the int makes the store really happen; without it the
         // compiler could drop or replace a write through a known null pointer.
         volatile int* volatile nowhere = nullptr;
         *nowhere = 1;
         return 1;
       },
       fail(damaged + " (the reader stopped on signal 11)")},
      {"abort", []() -> Result<std::size_t> { std::abort(); },
       fail(damaged + " (the reader stopped on signal 6)")},
      {"uncaught exception",
       []() -> Result<std::size_t> { throw std::runtime_error("page out of range"); },
       fail(damaged + " (the reader stopped on an exception)")},
      {"exit without a result", []() -> Result<std::size_t> { ::_exit(0); },
       fail(damaged + " (the reader ended without a result, exit status 0)")},
      {"exit with a status", []() -> Result<std::size_t> { std::exit(3); },
       fail(damaged + " (the reader ended without a result, exit status 3)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::size_t> result = runContained(c.work);
    // Has to be an ASSERT: the branches below read the value or the error of both results, which
    // is valid only when the two are of the same kind.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
      EXPECT_EQ(*result, *c.expected);
    } else {
      EXPECT_EQ(result.error().message, c.expected.error().message);
    }
  }
}

// Neither sleeping, using the processor nor allocating memory counts as progress, so each case
// must be stopped at the 300 ms limit. The work never returns, so without the limit this test
// would hang.
TEST_F(ContainedRunTest, AChildWithoutProgressIsStoppedAndWhatItWroteStays) {
  const auto output = dir_ / "brimvale.csv";
  const std::vector<Case> cases = {
      {"sleeps",
       []() -> Result<std::size_t> {
         for (;;) std::this_thread::sleep_for(1h);
       },
       {}},
      {"spins",
       []() -> Result<std::size_t> {
         // Volatile keeps the endless loop from being optimized away.
         volatile unsigned spins = 0;
         for (;;) spins = spins + 1;
       },
       {}},
      {"grows memory without output",
       []() -> Result<std::size_t> {
         std::vector<std::unique_ptr<char[]>> blocks;
         for (;;) {
           // One 4 KB block per millisecond comes to little more than 1 MB within the limit, so
           // the time limit ends this case rather than a shortage of memory.
           blocks.push_back(std::make_unique<char[]>(4096));
           std::this_thread::sleep_for(1ms);
         }
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::size_t> result =
        runContained(c.work, {.noProgressLimit = 300ms, .watchedFile = output.string()});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              damaged + " (the reader made no progress for 0.3 seconds and was stopped)");
  }
  // None of the cases wrote anything, so the watched file must not have been created just by being
  // watched.
  EXPECT_FALSE(std::filesystem::exists(output));

  // A single write buys time but no exemption: the child is stopped once the file has stopped
  // growing, and the bytes already written must remain.
  const auto stalled = runContained(
      [&]() -> Result<std::size_t> {
        // The literal is split after the byte order mark because "A" and "C" are hex digits and
        // would be read as part of the \xBF escape.
        appendToFile(output,
                     "\xEF\xBB\xBF"
                     "ACCOUNT\n");
        for (;;) std::this_thread::sleep_for(1h);
      },
      {.noProgressLimit = 300ms, .watchedFile = output.string()});
  EXPECT_FALSE(stalled.has_value());
  EXPECT_EQ(testing_support::readBytes(output),
            "\xEF\xBB\xBF"
            "ACCOUNT\n");
}

// The limit applies to each gap without progress, not to the whole run. Each step stays well under
// 400 ms, while twelve steps take at least 1.44 s in the first case and 1.2 s in the second.
TEST_F(ContainedRunTest, WorkThatKeepsMovingOutlastsTheLimit) {
  const auto output = dir_ / "brimvale.csv";
  const std::vector<Case> cases = {
      {"reports progress",
       []() -> Result<std::size_t> {
         for (int step = 0; step < 12; ++step) {
           std::this_thread::sleep_for(120ms);
           reportContainedProgress();
         }
         return 12;
       },
       12},
      {"grows its output file",
       [&]() -> Result<std::size_t> {
         // Makes no progress reports, so only the growth of the watched file keeps this run alive.
         for (int step = 0; step < 12; ++step) {
           std::this_thread::sleep_for(100ms);
           appendToFile(output, "user,1\n");
         }
         return 12;
       },
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const Result<std::size_t> result =
        runContained(c.work, {.noProgressLimit = 400ms, .watchedFile = output.string()});
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result, *c.expected);
    // Proof that the run outlived the limit rather than finishing inside it.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 1s);
  }
  // Only the second case writes: twelve lines of seven bytes, 84 in all, so no append was lost or
  // repeated.
  EXPECT_EQ(testing_support::readBytes(output).size(), 12u * 7u);
}

TEST_F(ContainedRunTest, ProgressReportsOutsideAContainedChildDoNothing) {
  // Called in the test process itself, where no contained run is under way; it must simply return.
  reportContainedProgress();
  const Result<std::size_t> result = runContained([] {
    // A flood of reports must neither block the work nor get mixed up with its result, which still
    // has to arrive as 7.
    for (int i = 0; i < 100'000; ++i) reportContainedProgress();
    return Result<std::size_t>(7);
  });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, 7u);
}

// The message depends on how the work meets the cap: a failed operator new throws, while code that
// aborts on a null malloc also gets its signal named.
TEST_F(ContainedRunTest, AReaderThatEatsMemoryRunsIntoTheCap) {
  const std::vector<Case> cases = {
      {"operator new",
       []() -> Result<std::size_t> {
         // Keeps every block, so that memory use only grows.
         std::vector<std::unique_ptr<char[]>> blocks;
         for (;;) {
           blocks.push_back(std::make_unique<char[]>(1 << 20));
           std::memset(blocks.back().get(), 1, 1 << 20);
         }
       },
       fail(damaged + " (the reader ran out of memory)")},
      // C allocators that abort when they get no memory, as glib's does.
      {"malloc or abort",
       []() -> Result<std::size_t> {
         for (;;) {
           void* block = std::malloc(1 << 20);
           if (block == nullptr) std::abort();
           // Writing to the block makes its pages really used, not just reserved.
           std::memset(block, 1, 1 << 20);
         }
       },
       fail(damaged + " (the reader ran out of memory and stopped on signal 6)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 << 20 is 64 MiB, so blocks of 1 MiB reach the cap within a few dozen rounds.
    const Result<std::size_t> result = runContained(c.work, {.memoryLimit = 64 << 20});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.expected.error().message);
  }
}

TEST_F(ContainedRunTest, TheCapLeavesRoomForAnOrdinaryRun) {
  // Well below the cap, on top of whatever this process already holds.
  const Result<std::size_t> result = runContained(
      [] {
        // Filling the vector touches all 32 MiB, half the cap, and its size of 33554432 comes back
        // as the count.
        std::vector<char> records(32 << 20, 'x');
        return Result<std::size_t>(records.size());
      },
      {.memoryLimit = 64 << 20});
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, std::size_t{32 << 20});
}

}  // namespace
}  // namespace brimvale
