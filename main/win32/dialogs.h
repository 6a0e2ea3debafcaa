// The file-open dialog, the message box and the password dialog, the window's modal parts.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/presenter.h"
#include "main/win32/password_dialog.h"

namespace access2csv {

// Accepted: the chosen file's full path. Cancelled or failed: nothing.
std::optional<std::string> showOpenFileDialog(HWND owner);

void showMessageBox(HWND owner, std::string_view title, std::string_view text, BoxIcon icon);

// What the window uses for them; tests put their own in place.
struct Win32Dialogs {
  std::function<std::optional<std::string>(HWND owner)> chooseFile = showOpenFileDialog;
  std::function<void(HWND owner, std::string_view title, std::string_view text, BoxIcon icon)>
      showBox = showMessageBox;
  std::function<std::optional<std::string>(HWND owner, const brimvale::Error& failure)>
      askPassword = access2csv::askPassword;
};

}  // namespace access2csv
