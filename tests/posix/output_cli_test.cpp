// The command line's output where it is no file: a named pipe as brimvale.csv beside the
// database is refused at once, and one named with -o gets the whole export through it, or an
// error when nothing reads it; the run ends either way (the test's TIMEOUT only guards a hang).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "brimvale/posix/output_file.h"
#include "brimvale/posix/unique_fd.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

extern char** environ;

namespace {

#ifdef CLI_PATH

const std::filesystem::path dataDir = TEST_DATA_DIR;

struct CliRun {
  int status = -1;
  std::string err;
};

// access2csv-cli with `args`, in `dir`; its standard error kept in a file outside it.
CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& dir,
              const std::filesystem::path& streams) {
  const auto errPath = streams / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv{CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  CliRun run;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, CLI_PATH, &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << CLI_PATH;
    return run;
  }
  int wait = 0;
  ::waitpid(child, &wait, 0);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  run.err = readBytes(errPath);
  return run;
}

bool isPipe(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

TEST(OutputThatIsNoFile, APipeBesideTheDatabaseIsRefused) {
  const ScratchDir dir;
  const ScratchDir streams;
  dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const auto pipe = dir.path() / "brimvale.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const CliRun run = runCli({"accounts.mdb"}, dir.path(), streams.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "access2csv-cli: accounts.mdb: failed to create CSV file: open brimvale.csv: is a "
            "named pipe, not a file\n");
  EXPECT_TRUE(isPipe(pipe));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
}

TEST(OutputThatIsNoFile, APipeNamedWithOGetsTheWholeExport) {
  const ScratchDir dir;
  const ScratchDir streams;
  dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const auto pipe = dir.path() / "out.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const brimvale::UniqueFd in(::open(pipe.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    for (ssize_t got; (got = ::read(in.get(), buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const CliRun run = runCli({"-o", "out.csv", "accounts.mdb"}, dir.path(), streams.path());
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(received, readBytes(dataDir / "accounts.mdb.expected.csv"));
  EXPECT_TRUE(isPipe(pipe));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "out.csv"}));
}

// Once the run read and wrote the pipe itself, and the export of a large database waited for
// ever on a pipe that it had filled.
TEST(OutputThatIsNoFile, APipeNamedWithOThatNobodyReadsEndsTheRun) {
  const ScratchDir dir;
  const ScratchDir streams;
  dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const auto pipe = dir.path() / "out.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const CliRun run = runCli({"-o", "out.csv", "accounts.mdb"}, dir.path(), streams.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "access2csv-cli: accounts.mdb: failed to create CSV file: open out.csv: no program "
            "opened the named pipe for reading within " +
                std::to_string(brimvale::posix::namedPipeReaderWaitSeconds) + " seconds\n");
  EXPECT_TRUE(isPipe(pipe));
}

#endif

}  // namespace
