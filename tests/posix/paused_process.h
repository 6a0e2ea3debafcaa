// paused_run as a process of its own, with pipes to its standard input and output: started,
// waited for at its pause, let go, interrupted and reaped.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class PausedProcess {
 public:
  PausedProcess(const std::filesystem::path& output, int records, int pauseAt, char letter) {
    int inputPipe[2];
    int outputPipe[2];
    if (::pipe2(inputPipe, O_CLOEXEC) != 0 || ::pipe2(outputPipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    toChild_ = inputPipe[1];
    fromChild_ = outputPipe[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    std::vector<std::string> args{PAUSED_RUN_PATH, output.string(), std::to_string(records),
                                  std::to_string(pauseAt), std::string(1, letter)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, PAUSED_RUN_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inputPipe[0]);
    ::close(outputPipe[1]);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << PAUSED_RUN_PATH;
      pid_ = -1;
    }
  }
  PausedProcess(const PausedProcess&) = delete;
  PausedProcess& operator=(const PausedProcess&) = delete;
  ~PausedProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    closeInput();
    if (fromChild_ >= 0) ::close(fromChild_);
  }

  pid_t pid() const { return pid_; }

  // Reads what it says until "paused"; false when it ended (or said nothing for a minute,
  // which only a hung run does) before that.
  bool waitUntilPaused() {
    while (said_.find("paused\n") == std::string::npos) {
      if (!readSome()) return false;
    }
    return true;
  }

  // Lets it go on past its pause.
  void release() {
    ASSERT_GE(toChild_, 0);
    EXPECT_EQ(::write(toChild_, "c", 1), 1);
  }

  // Waits for its end and gives its wait status; everything it said is in said(). Its input
  // stays open: only release() lets it go on past its pause.
  int wait() {
    while (readSome()) {
    }
    int status = 0;
    if (pid_ > 0) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      status_ = status;
    }
    return status_;
  }

  const std::string& said() const { return said_; }

 private:
  bool readSome() {
    if (fromChild_ < 0) return false;
    pollfd ready{.fd = fromChild_, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 60'000) <= 0) {
      ADD_FAILURE() << "paused_run said nothing for a minute";
      return false;
    }
    char buffer[256];
    const ssize_t got = ::read(fromChild_, buffer, sizeof buffer);
    if (got <= 0) return false;
    said_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  void closeInput() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int status_ = 0;
  std::string said_;
};

}  // namespace testing_support
