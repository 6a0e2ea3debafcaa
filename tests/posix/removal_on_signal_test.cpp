// The handlers that remove a file written aside: in place only while a removal is armed, the
// earlier ones back afterwards, an ignored signal left ignored, and in the handler the file
// removed before the signal's earlier action runs.
#include "brimvale/posix/removal_on_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "brimvale/posix/unique_fd.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace brimvale::posix;
using namespace testing_support;

namespace {

using Handler = void (*)(int);

// A null new action makes sigaction only report the current one, so looking changes nothing.
Handler handlerOf(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

void setHandler(int signal, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Written inside a signal handler and read by the test afterwards, hence volatile sig_atomic_t.
// The count is not reset between tests, so another test that raises a signal into earlierHandler
// would change what is expected below.
volatile sig_atomic_t earlierCalls = 0;
// -1 until the handler runs, then 1 if the watched file still existed or 0 if it was gone.
volatile sig_atomic_t fileThereInEarlier = -1;
// Borrowed from a string in the test, which must outlive the raise.
const char* watchedFile = nullptr;

// Calls nothing but access, which is async-signal-safe.
void earlierHandler(int) {
  earlierCalls = earlierCalls + 1;
  fileThereInEarlier = ::access(watchedFile, F_OK) == 0;
}

TEST(RemovalOnSignal, HandlersAreInPlaceOnlyWhileARemovalIsArmed) {
  const ScratchDir dir;
  const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The two signals start with different actions, so the checks at the end show that each gets its
  // own back.
  setHandler(SIGINT, SIG_DFL);
  setHandler(SIGTERM, earlierHandler);
  {
    RemovalOnSignal first;
    RemovalOnSignal second;
    ASSERT_TRUE(first.arm(folder.get(), "a"));
    const Handler ours = handlerOf(SIGINT);
    EXPECT_NE(ours, SIG_DFL);
    EXPECT_EQ(handlerOf(SIGTERM), ours);
    ASSERT_TRUE(second.arm(folder.get(), "b"));
    // The second removal is not disarmed by hand: leaving the scope has to bring the earlier
    // handlers back.
    first.disarm();
    EXPECT_EQ(handlerOf(SIGINT), ours) << "one removal is still armed";
  }
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
  EXPECT_EQ(handlerOf(SIGTERM), &earlierHandler);
  // Signal actions belong to the whole process, so the default is restored for later tests.
  setHandler(SIGTERM, SIG_DFL);
}

// As under nohup, or for a job started in the background: the signal would end nothing.
TEST(RemovalOnSignal, AnIgnoredSignalStaysIgnored) {
  const ScratchDir dir;
  const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  setHandler(SIGHUP, SIG_IGN);
  {
    RemovalOnSignal removal;
    ASSERT_TRUE(removal.arm(folder.get(), "a"));
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    // Shows that arming did install handlers, so SIGHUP was passed over on purpose.
    EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  setHandler(SIGHUP, SIG_DFL);
}

TEST(RemovalOnSignal, TheFileIsGoneBeforeTheEarlierActionRuns) {
  const ScratchDir dir;
  const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  writeBytes(dir.path() / "aside", "half an export");
  writeBytes(dir.path() / "other", "kept");
  const std::string watched = (dir.path() / "aside").string();
  watchedFile = watched.c_str();
  setHandler(SIGTERM, earlierHandler);
  {
    RemovalOnSignal removal;
    ASSERT_TRUE(removal.arm(folder.get(), "aside"));
    // raise returns only after the handler has returned, so the results can be read straight away.
    ASSERT_EQ(::raise(SIGTERM), 0);
  }
  EXPECT_EQ(earlierCalls, 1);
  EXPECT_EQ(fileThereInEarlier, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "aside"));
  EXPECT_EQ(readBytes(dir.path() / "other"), "kept");
  EXPECT_EQ(handlerOf(SIGTERM), &earlierHandler);
  setHandler(SIGTERM, SIG_DFL);
}

TEST(RemovalOnSignal, ANameTooLongForTheSystemIsNotArmed) {
  RemovalOnSignal removal;
  // 300 bytes is over the usual limit of 255 for one file name.
  EXPECT_FALSE(removal.arm(AT_FDCWD, std::string(300, 'n')));
  EXPECT_FALSE(removal.arm(AT_FDCWD, ""));
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
}

}  // namespace
