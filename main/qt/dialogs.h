// The file-open dialog, the message box and the password dialog of the Qt window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/core/error.h"
#include "main/presenter.h"
#include "main/qt/password_dialog.h"

class QWidget;

namespace access2csv {

std::optional<std::string> showQtOpenFileDialog(QWidget* owner);

void showQtMessageBox(QWidget* owner, std::string_view title, std::string_view text, BoxIcon icon);

// What the window uses for them; tests put their own in place.
struct QtDialogs {
  std::function<std::optional<std::string>(QWidget* owner)> chooseFile = showQtOpenFileDialog;
  std::function<void(QWidget* owner, std::string_view title, std::string_view text, BoxIcon icon)>
      showBox = showQtMessageBox;
  std::function<std::optional<std::string>(QWidget* owner, const brimvale::Error& failure)>
      askPassword = showQtPasswordDialog;
};

}  // namespace access2csv
