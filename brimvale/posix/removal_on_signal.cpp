#include "brimvale/posix/removal_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

namespace brimvale::posix {
namespace {

// Those whose default action ends the process and that can reach a run.
constexpr std::array cleanupSignals = {SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ,
                                       SIGILL, SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV};

// What the handler reads. A slot's name and folder are written while it is not armed, and the
// flag is set after them.
struct Slot {
  std::atomic<bool> armed{false};
  int directory = -1;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr std::size_t slotCount = 16;
Slot slots[slotCount];
struct sigaction earlier[cleanupSignals.size()];
bool replaced[cleanupSignals.size()] = {};

// Arming and disarming; never taken by the handler.
std::mutex registry;
bool taken[slotCount] = {};
std::size_t armedCount = 0;

void removeThenResignal(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    if (slot.armed.load(std::memory_order_acquire)) ::unlinkat(slot.directory, slot.name, 0);
  }
  for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
    if (cleanupSignals[i] == signal) ::sigaction(signal, &earlier[i], nullptr);
  }
  // Blocked while this handler runs: it arrives as soon as the handler returns.
  ::raise(signal);
  errno = savedErrno;
}

void installHandlers() {
  struct sigaction ours {};
  ours.sa_handler = removeThenResignal;
  ::sigemptyset(&ours.sa_mask);
  for (const int signal : cleanupSignals) ::sigaddset(&ours.sa_mask, signal);
  ours.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
    replaced[i] = false;
    if (::sigaction(cleanupSignals[i], nullptr, &earlier[i]) != 0) continue;
    const bool ignored =
        (earlier[i].sa_flags & SA_SIGINFO) == 0 && earlier[i].sa_handler == SIG_IGN;
    if (ignored) continue;
    replaced[i] = ::sigaction(cleanupSignals[i], &ours, nullptr) == 0;
  }
}

void restoreHandlers() {
  for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
    if (replaced[i]) ::sigaction(cleanupSignals[i], &earlier[i], nullptr);
    replaced[i] = false;
  }
}

}  // namespace

bool RemovalOnSignal::arm(int directory, std::string_view name) {
  disarm();
  if (name.empty() || name.size() > NAME_MAX) return false;
  const std::lock_guard lock(registry);
  std::size_t free = 0;
  while (free < slotCount && taken[free]) ++free;
  if (free == slotCount) return false;
  Slot& slot = slots[free];
  slot.directory = directory;
  name.copy(slot.name, name.size());
  slot.name[name.size()] = '\0';
  if (armedCount++ == 0) installHandlers();
  taken[free] = true;
  slot.armed.store(true, std::memory_order_release);
  slot_ = static_cast<int>(free);
  return true;
}

void RemovalOnSignal::disarm() {
  if (slot_ < 0) return;
  const std::lock_guard lock(registry);
  slots[slot_].armed.store(false, std::memory_order_release);
  taken[slot_] = false;
  slot_ = -1;
  if (--armedCount == 0) restoreHandlers();
}

}  // namespace brimvale::posix
