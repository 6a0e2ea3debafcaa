/*
 * Wraps the system's modal file-open and message boxes, turning the program's strings wide for the
 * call and a chosen path back.
 */
#include "main/win32/dialogs.h"

#include <commdlg.h>

#include <array>

#include "brimvale/win32/wide.h"
#include "main/file_filter.h"
#include "main/window_texts.h"

namespace access2csv {
std::optional<std::string> showOpenFileDialog(HWND owner) {
  const std::u16string filter = win32FileFilter();
  // Copied by iterators because NULs separate the filter's parts: a copy from a bare pointer would
  // end at the first.
  const std::wstring wideFilter(filter.begin(), filter.end());
  const std::wstring title = brimvale::toWide(fileDialogTitle);
  std::array<wchar_t, 1024> path{};  // at most 1023 units and the terminator

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = wideFilter.c_str();
  dialog.nFilterIndex = 1;
  // The zeroed buffer opens the dialog with no file name preset.
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Also zero when the path outgrows the buffer.
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return brimvale::fromWide(path.data());
}

void showMessageBox(HWND owner, std::string_view title, std::string_view text, BoxIcon icon) {
  const UINT style = MB_OK | (icon == BoxIcon::error ? MB_ICONERROR : MB_ICONINFORMATION);
  // The temporary wide strings live until the box is closed.
  MessageBoxW(owner, brimvale::toWide(text).c_str(), brimvale::toWide(title).c_str(), style);
}

}  // namespace access2csv
