#include "brimvale/win32/long_path.h"

#include <windows.h>

#include "brimvale/win32/wide.h"

namespace brimvale::win32 {

std::wstring fileApiPath(std::wstring_view path) {
  std::wstring name(path);
  // Already in a form that the API passes on as it is.
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return name;
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return name;
  full.resize(length);
  // Within the limit (a full name and its terminator in MAX_PATH units) the path stays as the
  // user gave it, relative or not.
  if (full.size() < MAX_PATH) return name;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring fileApiPath(std::string_view path) {
  return fileApiPath(std::wstring_view(toWide(path)));
}

}  // namespace brimvale::win32
