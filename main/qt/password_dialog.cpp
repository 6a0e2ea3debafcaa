#include "main/qt/password_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/window_texts.h"

namespace access2csv {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The dialog's width in logical units: the prompt wraps within it.
constexpr int dialogWidth = 420;

}  // namespace

std::optional<std::string> showQtPasswordDialog(QWidget* owner, const brimvale::Error& failure) {
  QDialog dialog(owner);
  dialog.setWindowTitle(qt(passwordTitle));
  dialog.setModal(true);
  if (owner) dialog.setFont(owner->font());  // a dialog is a window: fonts do not pass to it

  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* prompt = new QLabel(qt(passwordPrompt), &dialog);
  prompt->setWordWrap(true);
  prompt->setFixedWidth(dialogWidth);
  layout->addWidget(prompt);

  if (failure.kind == brimvale::Failure::passwordWrong) {
    auto* problem = new QLabel(qt(failure.message), &dialog);
    problem->setObjectName(QStringLiteral("passwordProblem"));
    problem->setWordWrap(true);
    problem->setFixedWidth(dialogWidth);
    QFont bold = problem->font();
    bold.setBold(true);
    problem->setFont(bold);
    layout->addWidget(problem);
  }

  auto* row = new QHBoxLayout;
  auto* label = new QLabel(qt(passwordLabel), &dialog);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(QStringLiteral("password"));
  edit->setEchoMode(QLineEdit::Password);  // masked; no copying out, no input method history
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit, 1);
  layout->addLayout(row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(qt(okLabel));
  buttons->button(QDialogButtonBox::Cancel)->setText(qt(cancelLabel));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);  // Enter; Esc cancels the dialog
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  edit->setFocus();
  // A parent's dialog opens centred on the parent's window.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  std::optional<std::string> password;
  if (accepted) password = edit->text().toStdString();
  edit->clear();
  return password;
}

}  // namespace access2csv
