/*
 * Switches the console's output to UTF-8 and later restores the previous code page, unless reading
 * that one failed.
 */
#include "cli/console_win32.h"

namespace cli {

Utf8Console::Utf8Console() : previous_(GetConsoleOutputCP()) {
  if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

}  // namespace cli
