#include "com_apartment_win32.h"

namespace cli {

ComApartment::ComApartment() : result_(CoInitialize(nullptr)) {}

// S_FALSE (already initialised on this thread) counts too: every success is paired.
ComApartment::~ComApartment() {
  if (SUCCEEDED(result_)) CoUninitialize();
}

Utf8Console::Utf8Console() : previous_(GetConsoleOutputCP()) {
  if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

}  // namespace cli
