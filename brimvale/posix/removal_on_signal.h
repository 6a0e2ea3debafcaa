// Removal of a file that is still being written when a signal ends the process: an interrupt
// (Ctrl+C), a termination request, a hang-up, a limit reached, a crash. The handlers are in place
// only while some removal is armed; the earlier actions come back when the last one is disarmed.
// A signal that the process ignores is left alone.
//
// In the handler only async-signal-safe calls run: the armed files are unlinked, the signal's
// earlier action is put back and the signal raised again, so the process ends as it would have
// (or its own handler runs, after the file has gone).
#pragma once

#include <string_view>

namespace brimvale::posix {

class RemovalOnSignal {
 public:
  RemovalOnSignal() = default;
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
  ~RemovalOnSignal() { disarm(); }

  // From now on such a signal removes `name` in the folder `directory`, a descriptor that must
  // stay open while armed. An armed removal is disarmed first. False when `name` is too long or
  // too many removals are armed at once, and nothing is armed then.
  bool arm(int directory, std::string_view name);
  void disarm();

 private:
  int slot_ = -1;
};

}  // namespace brimvale::posix
