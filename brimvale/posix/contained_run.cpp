#include "brimvale/posix/contained_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "brimvale/posix/unique_fd.h"

namespace brimvale {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the child sends: any number of progress bytes, then one closing frame.
constexpr char progressFrame = 'p';
constexpr char resultFrame = 'r';     // followed by the record count, 8 bytes
constexpr char errorFrame = 'e';      // followed by the error text
constexpr char memoryFrame = 'm';     // the work ran out of memory
constexpr char exceptionFrame = 'x';  // the work threw

constexpr milliseconds progressReportInterval{100};

// The child's end of the pipe; set only in a contained child.
int childProgressFd = -1;
std::int64_t lastProgressReport = 0;

// The child until it has been reaped; one that is still running when its owner goes is killed.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      reap(0);
    }
  }

  void kill() const { ::kill(pid_, SIGKILL); }

  // Reaps the child if it has ended (flags WNOHANG) or once it ends (flags 0).
  bool reap(int flags) {
    for (;;) {
      const pid_t done = ::wait4(pid_, &status_, flags, &usage_);
      if (done < 0 && errno == EINTR) continue;
      if (done == pid_) pid_ = -1;
      return pid_ < 0 || done < 0;
    }
  }

  int status() const { return status_; }
  // Peak resident memory in bytes.
  std::uint64_t peakMemory() const { return static_cast<std::uint64_t>(usage_.ru_maxrss) * 1024; }

 private:
  pid_t pid_;
  int status_ = 0;
  rusage usage_{};
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::int64_t coarseNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The data memory this process holds now (VmData), which a child starts with.
std::uint64_t dataMemoryInUse() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 0;
  unsigned long long kilobytes = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmData: %llu kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return std::uint64_t{kilobytes} * 1024;
}

std::uint64_t peakResidentMemory() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

void limitDataMemory(std::uint64_t bytes) {
  rlimit limit{};
  if (bytes == 0 || ::getrlimit(RLIMIT_DATA, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(bytes);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_DATA, &limit);
}

// `dataLimit` is the whole cap: what the child inherits plus what it may add.
[[noreturn]] void runChild(int fd, const std::function<Result<std::size_t>()>& work,
                           std::uint64_t dataLimit) {
  // A child left behind by a parent that died would go on reading on its own.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  limitDataMemory(dataLimit);
  childProgressFd = fd;
  std::string frame;
  try {
    const Result<std::size_t> result = work();
    if (result) {
      frame = resultFrame;
      const std::size_t count = *result;
      frame.append(reinterpret_cast<const char*>(&count), sizeof count);
    } else {
      frame = errorFrame;
      frame += result.error().message;
    }
  } catch (const std::bad_alloc&) {
    // The process ends here, so this is the one place where the memory cap can be named.
    frame = memoryFrame;
  } catch (...) {
    // Nothing may leave this function: above it lies the parent's stack, copied, which would
    // go on running in this process.
    frame = exceptionFrame;
  }
  std::fflush(nullptr);
  // No exit handlers: they belong to the parent's objects, copied into this process.
  ::_exit(writeAll(fd, frame) ? 0 : 1);
}

std::optional<off_t> fileSize(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_size;
}

std::string secondsText(milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000);
  char digits[32];
  const auto end =
      std::to_chars(std::begin(digits), std::end(digits), duration.count() / 1000.0).ptr;
  return std::string(digits, end);
}

std::unexpected<Error> damaged(std::string_view why) {
  std::string message(damagedDatabaseMessage);
  message += " (";
  message += why;
  message += ')';
  return fail(std::move(message));
}

std::unexpected<Error> cannotStart(int error) {
  return std::unexpected(
      wrapError("failed to read database file",
                std::string("cannot start the reader: ") + std::strerror(error)));
}

// Waits for the closing frame, watching for progress. Returns the bytes received, or nullopt
// when the child was stopped for making no progress.
std::optional<std::string> receive(int fd, Child& child, const ContainmentOptions& options) {
  const milliseconds limit = std::max(options.noProgressLimit, milliseconds{1});
  const milliseconds tick = std::clamp(limit / 4, milliseconds{5}, milliseconds{500});
  Clock::time_point lastProgress = Clock::now();
  std::optional<off_t> watchedSize = fileSize(options.watchedFile);
  std::string received;
  for (;;) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    const int n = ::poll(&ready, 1, static_cast<int>(tick.count()));
    if (n > 0) {
      char buffer[4096];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) return received;
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
        lastProgress = Clock::now();
      } else if (errno != EINTR && errno != EAGAIN) {
        return received;
      }
    }
    if (const auto size = fileSize(options.watchedFile); size != watchedSize) {
      watchedSize = size;
      lastProgress = Clock::now();
    }
    if (Clock::now() - lastProgress >= limit) {
      child.kill();
      return std::nullopt;
    }
  }
}

// The child has closed its end; it ends at once unless something is badly wrong.
void reapAfterClose(Child& child, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!child.reap(WNOHANG)) {
    if (Clock::now() >= deadline) {
      child.kill();
      child.reap(0);
      return;
    }
    std::this_thread::sleep_for(milliseconds{5});
  }
}

// `inheritedMemory` is what the child's peak memory counts from the parent's pages.
Result<std::size_t> outcome(std::string_view frames, const Child& child,
                            const ContainmentOptions& options, std::uint64_t inheritedMemory) {
  const int status = child.status();
  const bool memoryExhausted =
      options.memoryLimit > 0 && child.peakMemory() >= inheritedMemory + options.memoryLimit / 4;
  if (WIFSIGNALED(status)) {
    const std::string signal = std::to_string(WTERMSIG(status));
    // Allocators that cannot get memory abort, so a signal near the cap is the cap.
    if (memoryExhausted)
      return damaged("the reader ran out of memory and stopped on signal " + signal);
    return damaged("the reader stopped on signal " + signal);
  }
  frames.remove_prefix(std::min(frames.find_first_not_of(progressFrame), frames.size()));
  if (!frames.empty() && frames.front() == errorFrame) return fail(std::string(frames.substr(1)));
  if (!frames.empty() && frames.front() == memoryFrame) {
    return damaged("the reader ran out of memory");
  }
  if (!frames.empty() && frames.front() == exceptionFrame) {
    return damaged("the reader stopped on an exception");
  }
  if (frames.size() == 1 + sizeof(std::size_t) && frames.front() == resultFrame &&
      WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::size_t count = 0;
    std::memcpy(&count, frames.data() + 1, sizeof count);
    return count;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return damaged("the reader ended without a result, exit status " + std::to_string(code));
}

}  // namespace

Result<std::size_t> runContained(const std::function<Result<std::size_t>()>& work,
                                 const ContainmentOptions& options) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return cannotStart(errno);
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const std::uint64_t dataLimit =
      options.memoryLimit == 0 ? 0 : dataMemoryInUse() + options.memoryLimit;
  const std::uint64_t inheritedMemory = peakResidentMemory();
  // Output still buffered in this process would otherwise be written twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    return cannotStart(errno);
  }
  if (pid == 0) {
    readEnd.reset();
    runChild(writeEnd.get(), work, dataLimit);
  }
  writeEnd.reset();
  Child child(pid);
  const std::optional<std::string> frames = receive(readEnd.get(), child, options);
  if (!frames) {
    child.reap(0);
    return damaged("the reader made no progress for " + secondsText(options.noProgressLimit) +
                   " seconds and was stopped");
  }
  reapAfterClose(child, std::max(options.noProgressLimit, milliseconds{1}));
  return outcome(*frames, child, options, inheritedMemory);
}

void reportContainedProgress() {
  if (childProgressFd < 0) return;
  const std::int64_t now = coarseNanoseconds();
  if (now - lastProgressReport < std::chrono::nanoseconds(progressReportInterval).count()) return;
  lastProgressReport = now;
  writeAll(childProgressFd, std::string_view(&progressFrame, 1));
}

}  // namespace brimvale
