// The file-open dialog and the message box of the Qt window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/presenter.h"

class QWidget;

namespace access2csv {

std::optional<std::string> showQtOpenFileDialog(QWidget* owner);

void showQtMessageBox(QWidget* owner, std::string_view title, std::string_view text, BoxIcon icon);

// What the window uses for them; tests put their own in place.
struct QtDialogs {
  std::function<std::optional<std::string>(QWidget* owner)> chooseFile = showQtOpenFileDialog;
  std::function<void(QWidget* owner, std::string_view title, std::string_view text, BoxIcon icon)>
      showBox = showQtMessageBox;
};

}  // namespace access2csv
