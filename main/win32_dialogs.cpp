/*
 * Shows the system's file and message boxes, converting UTF-8 to UTF-16 on the way in and a chosen
 * path back on the way out.
 */
#include "win32_dialogs.h"

#include <commdlg.h>

#include <array>

#include "brimvale/utf16.h"
#include "file_filter.h"
#include "window_texts.h"

namespace access2csv {
namespace {

// Works because wchar_t has 16 bits on Windows. The pointer is valid only while `text` lives.
const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

std::optional<std::string> showOpenFileDialog(HWND owner) {
  const std::u16string filter = win32FileFilter();
  const std::u16string title = brimvale::utf8ToUtf16(fileDialogTitle);
  std::array<char16_t, 1024> path{};  // at most 1023 units and the terminator

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = wide(filter);
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = reinterpret_cast<wchar_t*>(path.data());
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = wide(title);
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancelling and failing, as with a path too long for the buffer, both give nothing.
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return brimvale::utf16ToUtf8(std::u16string_view(path.data()));
}

void showMessageBox(HWND owner, std::string_view title, std::string_view text, BoxIcon icon) {
  const UINT style = MB_OK | (icon == BoxIcon::error ? MB_ICONERROR : MB_ICONINFORMATION);
  // The converted temporaries last until the call returns.
  MessageBoxW(owner, wide(brimvale::utf8ToUtf16(text)), wide(brimvale::utf8ToUtf16(title)), style);
}

}  // namespace access2csv
