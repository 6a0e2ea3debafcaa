// Removal of a file that is still being written when a console event ends the process: Ctrl+C,
// Ctrl+Break, closing the console, logging off or shutting down. The handler is in place only
// while some removal is armed; it deletes the armed files and then lets the handlers registered
// before it (the system's own last, which ends the process) take the event.
//
// Handlers run on a thread of their own while the run goes on, so the step that gives the file
// its final name runs under the same lock as the handler: the file is either deleted or in
// place as the export, never lost half-way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace brimvale::win32 {

class RemovalOnConsoleEvent {
 public:
  RemovalOnConsoleEvent() = default;
  RemovalOnConsoleEvent(const RemovalOnConsoleEvent&) = delete;
  RemovalOnConsoleEvent& operator=(const RemovalOnConsoleEvent&) = delete;
  ~RemovalOnConsoleEvent() { disarm(); }

  // From now on a console event deletes `path`. An armed removal is disarmed first.
  void arm(std::wstring path);
  void disarm();

  // Runs `step`, which renames the armed file, where no console event deletes it meanwhile, and
  // disarms when the step succeeds. The step's own result.
  bool finishWith(const std::function<bool()>& step);

 private:
  std::uint64_t id_ = 0;  // 0: nothing armed
};

}  // namespace brimvale::win32
