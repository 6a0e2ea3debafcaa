/*
 * Shows Qt's own file-open and message dialogs over the owner window, converting UTF-8 text to
 * QString on the way in and the chosen path back.
 */
#include "main/qt/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include "main/file_filter.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

QString qt(std::string_view text) {
  // The length is passed along because a string_view need not end in NUL.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<std::string> showQtOpenFileDialog(QWidget* owner) {
  // No initial folder: the dialog opens where the platform starts it.
  const QString chosen =
      QFileDialog::getOpenFileName(owner, qt(fileDialogTitle), QString(), qt(qtFileFilter()));
  // Qt reports a cancelled dialog as an empty string.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

void showQtMessageBox(QWidget* owner, std::string_view title, std::string_view text, BoxIcon icon) {
  if (icon == BoxIcon::error) {
    QMessageBox::critical(owner, qt(title), qt(text));
  } else {
    QMessageBox::information(owner, qt(title), qt(text));
  }
}

}  // namespace access2csv
