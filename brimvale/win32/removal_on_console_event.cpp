#include "brimvale/win32/removal_on_console_event.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace brimvale::win32 {
namespace {

// The armed files, which the handler deletes: taken by the handler and by the final rename.
SRWLOCK filesLock = SRWLOCK_INIT;
std::vector<std::pair<std::uint64_t, std::wstring>>& armedFiles() {
  static std::vector<std::pair<std::uint64_t, std::wstring>> files;
  return files;
}
std::uint64_t lastId = 0;

// Whether the handler is registered. The system holds a lock of its own while it calls the
// handlers and while it registers one, so this one is never held together with filesLock.
SRWLOCK handlerLock = SRWLOCK_INIT;
std::size_t handlerUsers = 0;

class Exclusive {
 public:
  explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;
  ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK& lock_;
};

BOOL WINAPI deleteArmedFiles(DWORD) {
  const Exclusive held(filesLock);
  for (const auto& armed : armedFiles()) DeleteFileW(armed.second.c_str());
  return FALSE;
}

void useHandler() {
  const Exclusive held(handlerLock);
  if (handlerUsers++ == 0) SetConsoleCtrlHandler(deleteArmedFiles, TRUE);
}

void releaseHandler() {
  const Exclusive held(handlerLock);
  if (--handlerUsers == 0) SetConsoleCtrlHandler(deleteArmedFiles, FALSE);
}

// Under filesLock.
void forget(std::uint64_t id) {
  auto& files = armedFiles();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [id](const auto& armed) { return armed.first == id; }),
              files.end());
}

}  // namespace

void RemovalOnConsoleEvent::arm(std::wstring path) {
  disarm();
  useHandler();
  const Exclusive held(filesLock);
  id_ = ++lastId;
  armedFiles().emplace_back(id_, std::move(path));
}

void RemovalOnConsoleEvent::disarm() {
  if (id_ == 0) return;
  {
    const Exclusive held(filesLock);
    forget(std::exchange(id_, 0));
  }
  releaseHandler();
}

bool RemovalOnConsoleEvent::finishWith(const std::function<bool()>& step) {
  if (id_ == 0) return step();
  {
    const Exclusive held(filesLock);
    if (!step()) return false;
    forget(std::exchange(id_, 0));
  }
  releaseHandler();
  return true;
}

}  // namespace brimvale::win32
