#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "cli/password_prompt.h"

namespace cli {
namespace {

// The signals that end a process at the terminal, whose earlier actions come back (and run)
// once the terminal's echo is back.
constexpr std::array endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler needs; set before the handlers are in place.
termios echoing{};
std::array<struct sigaction, endingSignals.size()> earlier{};

extern "C" void restoreAndRaise(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
  for (std::size_t i = 0; i < endingSignals.size(); ++i) {
    if (endingSignals[i] == signal) ::sigaction(signal, &earlier[i], nullptr);
  }
  // Blocked while this handler runs: delivered to the earlier action once it returns.
  ::raise(signal);
}

// Echo off for as long as it lives, and the handlers that put it back on a signal.
class QuietTerminal {
 public:
  QuietTerminal() {
    if (::tcgetattr(STDIN_FILENO, &echoing) != 0) return;
    struct sigaction action {};
    action.sa_handler = restoreAndRaise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
      ::sigaction(endingSignals[i], &action, &earlier[i]);
    }
    termios quiet = echoing;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    handled_ = true;
    armed_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  ~QuietTerminal() {
    if (armed_) ::tcsetattr(STDIN_FILENO, TCSANOW, &echoing);
    if (!handled_) return;
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
      ::sigaction(endingSignals[i], &earlier[i], nullptr);
    }
  }

 private:
  bool handled_ = false;
  bool armed_ = false;
};

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The terminal itself where it can be opened, so that the prompt shows even when the standard
// error goes to a file; standard error otherwise.
class PromptOutput {
 public:
  PromptOutput() : fd_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
  PromptOutput(const PromptOutput&) = delete;
  PromptOutput& operator=(const PromptOutput&) = delete;
  ~PromptOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  void show(std::string_view text) const { writeAll(fd_ >= 0 ? fd_ : STDERR_FILENO, text); }

 private:
  int fd_;
};

// Longer than any password that Access takes.
constexpr std::size_t longestLine = 4096;

}  // namespace

std::optional<std::string> askPassword(std::string_view prompt) {
  if (::isatty(STDIN_FILENO) == 0) return std::nullopt;
  const PromptOutput output;
  std::string line;
  bool ended = false;
  {
    // Echo goes off before the prompt shows, so that nothing typed after it is echoed (or
    // thrown away with what was typed before it).
    const QuietTerminal quiet;
    output.show(prompt);
    for (;;) {
      char c = 0;
      const ssize_t got = ::read(STDIN_FILENO, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ended = true;
        break;
      }
      if (c == '\n') break;
      if (line.size() < longestLine) line += c;
    }
  }
  // The Enter that was not echoed.
  output.show("\n");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (ended && line.empty()) return std::nullopt;
  return line;
}

}  // namespace cli
