// Whether the tests run under wine, whose COM has ADO without an Access provider and whose
// message texts differ from Windows'.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

namespace testing_support {

inline bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testing_support
