// paused_run as a process of its own, with pipes to its standard input and output: started,
// waited for at its pause, let go, ended by a console event or terminated, and waited for.
#pragma once

#include <gtest/gtest.h>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>

#include "brimvale/win32/owners.h"

namespace testing_support {

class PausedProcess {
 public:
  PausedProcess(const std::filesystem::path& output, int records, int pauseAt, char letter) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0) ||
        !CreatePipe(&outputRead, &outputWrite, &inherit, 0)) {
      ADD_FAILURE() << "no pipes: error " << GetLastError();
      return;
    }
    const brimvale::UniqueHandle childInput(inputRead);
    const brimvale::UniqueHandle childOutput(outputWrite);
    toChild_ = brimvale::UniqueHandle(inputWrite);
    fromChild_ = brimvale::UniqueHandle(outputRead);
    SetHandleInformation(toChild_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_.get(), HANDLE_FLAG_INHERIT, 0);

    const std::filesystem::path program(PAUSED_RUN_PATH);
    std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + output.wstring() + L"\" " +
                               std::to_wstring(records) + L" " + std::to_wstring(pauseAt) + L" " +
                               wchar_t(letter);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // Not a process group of its own: that would turn Ctrl+C off in it.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
      ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
      return;
    }
    process_ = brimvale::UniqueHandle(started.hProcess);
    const brimvale::UniqueHandle thread(started.hThread);
  }
  PausedProcess(const PausedProcess&) = delete;
  PausedProcess& operator=(const PausedProcess&) = delete;
  ~PausedProcess() {
    if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), 60'000);
    }
  }

  HANDLE process() const { return process_.get(); }

  // Reads what it says until "paused"; false when it ended before that.
  bool waitUntilPaused() {
    while (said_.find("paused\n") == std::string::npos) {
      if (!readSome()) return false;
    }
    return true;
  }

  void release() {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(toChild_.get(), "c", 1, &written, nullptr));
  }

  // Delivers a console event the way the system does: a thread of the process's own, started at
  // the routine that calls its console handlers (and at the end the default one, which ends the
  // process).
  bool deliverConsoleEvent(DWORD event) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (routine == nullptr) return false;
    const brimvale::UniqueHandle thread(
        CreateRemoteThread(process_.get(), nullptr, 0, routine,
                           reinterpret_cast<void*>(std::uintptr_t{event}), 0, nullptr));
    return thread.valid();
  }

  // Waits (a minute at most) for its end and gives its exit code; everything it said is in
  // said(). Its input stays open: only release() lets it go on past its pause.
  DWORD wait() {
    DWORD code = 999;
    if (WaitForSingleObject(process_.get(), 60'000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "paused_run did not end";
      return code;
    }
    while (readSome()) {
    }
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

  // What it said, CR LF read as LF.
  const std::string& said() const { return said_; }

 private:
  bool readSome() {
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(fromChild_.get(), buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
    for (DWORD i = 0; i < got; ++i) {
      if (buffer[i] != '\r') said_ += buffer[i];
    }
    return true;
  }

  brimvale::UniqueHandle process_;
  brimvale::UniqueHandle toChild_;
  brimvale::UniqueHandle fromChild_;
  std::string said_;
};

}  // namespace testing_support
