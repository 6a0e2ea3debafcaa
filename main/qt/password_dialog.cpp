#include "main/qt/password_dialog.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "main/window_texts.h"

namespace access2csv {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The dialog's width in logical units: the prompt wraps within it.
constexpr int dialogWidth = 420;

// Where the dialog's frame of `frameSize` is centred on the owner's window, on its screen.
QPoint centredOn(const QWidget& owner, QSize frameSize) {
  const QRect ownerFrame = owner.frameGeometry();
  QPoint topLeft = ownerFrame.topLeft() + QPoint((ownerFrame.width() - frameSize.width()) / 2,
                                                 (ownerFrame.height() - frameSize.height()) / 2);
  if (const QScreen* screen = owner.screen()) {
    const QRect room = screen->availableGeometry();
    topLeft.setX(std::clamp(topLeft.x(), room.left(),
                            std::max(room.left(), room.right() + 1 - frameSize.width())));
    topLeft.setY(std::clamp(topLeft.y(), room.top(),
                            std::max(room.top(), room.bottom() + 1 - frameSize.height())));
  }
  return topLeft;
}

// Qt centres a dialog's inside on its owner's and then guesses the frame, which puts it too
// high under a window manager with a taller title bar than Qt guesses. So the dialog opens with
// the owner's frame as the guess, and once it is on screen, where its own frame is known (a
// fixed-size dialog may lack the owner's resize border), it moves to be centred exactly.
class KeptCentred : public QObject {
 public:
  KeptCentred(QDialog& dialog, const QWidget& owner) : dialog_(dialog), owner_(owner) {
    dialog.adjustSize();
    dialog.move(centredOn(owner, dialog.size() + (owner.frameGeometry().size() - owner.size())));
    dialog.winId();  // its window exists from here on
    dialog.windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && dialog_.windowHandle()->isExposed()) {
      watched->removeEventFilter(this);
      const QPoint topLeft = centredOn(owner_, dialog_.frameGeometry().size());
      if (topLeft != dialog_.frameGeometry().topLeft()) dialog_.move(topLeft);
    }
    return false;
  }

 private:
  QDialog& dialog_;
  const QWidget& owner_;
};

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
  std::optional<KeptCentred> centred;
  if (owner) centred.emplace(dialog, *owner->window());
  const bool accepted = dialog.exec() == QDialog::Accepted;
  std::optional<std::string> password;
  if (accepted) password = edit->text().toStdString();
  edit->clear();
  return password;
}

}  // namespace access2csv
