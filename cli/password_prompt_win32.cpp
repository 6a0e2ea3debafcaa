#include <windows.h>

#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"
#include "cli/password_prompt.h"

namespace cli {
namespace {

// What the handler needs; set before it is in place.
HANDLE consoleInput = nullptr;
DWORD echoingMode = 0;

// A console event (Ctrl+C, closing the window) ends the process: the echo comes back first,
// and the handlers registered before (the system's own last) take the event.
BOOL WINAPI restoreEcho(DWORD) {
  SetConsoleMode(consoleInput, echoingMode);
  return FALSE;
}

// Echo off for as long as it lives.
class QuietConsole {
 public:
  QuietConsole(HANDLE input, DWORD mode) {
    consoleInput = input;
    echoingMode = mode;
    handled_ = SetConsoleCtrlHandler(restoreEcho, TRUE) != 0;
    const DWORD quiet = (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                        ENABLE_PROCESSED_INPUT;
    armed_ = SetConsoleMode(input, quiet) != 0;
  }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;
  ~QuietConsole() {
    if (armed_) SetConsoleMode(consoleInput, echoingMode);
    if (handled_) SetConsoleCtrlHandler(restoreEcho, FALSE);
  }

 private:
  bool handled_ = false;
  bool armed_ = false;
};

// The console's own screen, so that the prompt shows even when the standard error goes to a
// file.
void show(const std::wstring& text) {
  const brimvale::UniqueHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
  if (!screen.valid()) return;
  DWORD written = 0;
  WriteConsoleW(screen.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Longer than any password that Access takes.
constexpr std::size_t longestLine = 4096;

}  // namespace

std::optional<std::string> askPassword(std::string_view prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return std::nullopt;
  }
  std::wstring line;
  bool ended = false;
  {
    const QuietConsole quiet(input, mode);
    show(brimvale::toWide(prompt));
    for (;;) {
      wchar_t unit = 0;
      DWORD read = 0;
      if (!ReadConsoleW(input, &unit, 1, &read, nullptr) || read == 0) {
        ended = true;
        break;
      }
      if (unit == L'\n') break;
      if (unit != L'\r' && line.size() < longestLine) line += unit;
    }
  }
  // The Enter that was not echoed.
  show(L"\r\n");
  if (ended && line.empty()) return std::nullopt;
  return brimvale::fromWide(line);
}

}  // namespace cli
