// The command line interrupted while it writes the 200,000-record export: Ctrl+C (SIGINT to its
// process group) and SIGTERM to the command line alone, which then ends every process of the
// run. The earlier export stays byte for byte and nothing else is left in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

extern char** environ;

namespace {

#ifdef CLI_PATH

const std::string earlierExport = "an earlier export\n";

bool writingAside(const std::filesystem::path& dir) {
  const auto names = namesIn(dir);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name.starts_with(".brimvale.csv."); });
}

// The command line in a process group of its own, as a shell starts a job, with the signals of
// this test at their defaults.
pid_t startCli(const std::filesystem::path& database) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{CLI_PATH, database.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, CLI_PATH, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

// Waits for every child of this process, the run's own child that it adopted included.
void reapAll() {
  while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

struct Interrupt {
  const char* name;
  int signal;
  bool toTheGroup;
};

void PrintTo(const Interrupt& interrupt, std::ostream* out) {
  *out << interrupt.name;
}

class InterruptedCommandLine : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptedCommandLine, LeavesTheEarlierExportAndNothingElse) {
  const auto bench = std::filesystem::path(BENCH_DIR) / "accounts_200k.mdb";
  if (!std::filesystem::exists(bench)) GTEST_SKIP() << "no benchmark database at " << bench;
  // Processes of the run whose parent ends come to this one, which waits for them.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const ScratchDir dir;
  std::filesystem::create_symlink(bench, dir.path() / "accounts.mdb");

  // Stopped at the first moment the file written aside is seen, then looked at again: only a
  // run still writing aside when stopped counts. One that was quicker is tried again.
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    writeBytes(dir.path() / "brimvale.csv", earlierExport);
    const pid_t cli = startCli(dir.path() / "accounts.mdb");
    ASSERT_GT(cli, 0);
    while (!writingAside(dir.path()) && !ended(cli)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::killpg(cli, SIGSTOP);
    interrupted = writingAside(dir.path());
    if (interrupted) {
      if (GetParam().toTheGroup) {
        ::killpg(cli, GetParam().signal);
      } else {
        ::kill(cli, GetParam().signal);
      }
    }
    ::killpg(cli, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(cli, &status, 0), cli);
    reapAll();
    if (!interrupted) continue;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
  }
  ASSERT_TRUE(interrupted) << "every run finished before it could be stopped";
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCommandLine,
                         ::testing::Values(Interrupt{"CtrlCToTheJob", SIGINT, true},
                                           Interrupt{"SigtermToTheCommandLineAlone", SIGTERM,
                                                     false},
                                           Interrupt{"SighupToTheJob", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
