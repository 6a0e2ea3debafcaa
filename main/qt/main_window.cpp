#include "main/qt/main_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "main/window_layout.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* addButton(QWidget* row, QBoxLayout* layout, std::string_view label, Size minimum) {
  auto* button = new QPushButton(qt(label), row);
  button->setMinimumSize(minimum.width, minimum.height);
  // Enter presses the focused button, as it does in the Windows window; outside a dialog Qt
  // gives it to auto-default buttons only.
  button->setAutoDefault(true);
  layout->addWidget(button);
  return button;
}

QWidget* addRow(QWidget* window, QBoxLayout* layout, int spacing) {
  auto* row = new QWidget(window);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(rowMargin, rowMargin, rowMargin, rowMargin);
  rowLayout->setSpacing(spacing);
  layout->addWidget(row);
  return row;
}

QFont windowFont() {
  // The generic family, so that the font mapper picks its default proportional sans serif.
  QFont font(QStringLiteral("Sans Serif"), fontPoints, QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// The window manager adds the frame only once the window is shown; then the inner size is set
// once so that frame and title bar take their share of the declared outer size.
class OuterSizeFit final : public QObject {
 public:
  explicit OuterSizeFit(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ && (type == QEvent::Move || type == QEvent::Resize ||
                                type == QEvent::WindowActivate || type == QEvent::Expose)) {
      const QSize frame = window_.frameGeometry().size() - window_.size();
      if (frame.width() > 0 || frame.height() > 0) {
        window_.removeEventFilter(this);
        window_.resize(QSize(windowSize.width, windowSize.height) - frame);
        deleteLater();
      }
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

QtMainWindow::QtMainWindow(Conversion convert, QtDialogs dialogs)
    : conversion_(std::move(convert)),
      dialogs_(std::move(dialogs)),
      window_(std::make_unique<QWidget>()) {
  QWidget* window = window_.get();
  window->setWindowTitle(qt(windowTitle));
  window->setFont(windowFont());
  window->resize(windowSize.width, windowSize.height);

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(windowMargin, windowMargin, windowMargin, windowMargin);
  layout->setSpacing(rowSpacing);

  QWidget* pathRow = addRow(window, layout, pathRowSpacing);
  auto* pathLayout = static_cast<QBoxLayout*>(pathRow->layout());
  pathBox_ = new QLineEdit(pathRow);
  pathBox_->setReadOnly(true);
  pathLayout->addWidget(pathBox_);
  browse_ = addButton(pathRow, pathLayout, browseLabel, browseMinimum);

  QWidget* buttonRow = addRow(window, layout, buttonRowSpacing);
  auto* buttonLayout = static_cast<QBoxLayout*>(buttonRow->layout());
  buttonLayout->addStretch();
  convertButton_ = addButton(buttonRow, buttonLayout, convertLabel, convertMinimum);
  quit_ = addButton(buttonRow, buttonLayout, quitLabel, quitMinimum);

  QWidget::setTabOrder(pathBox_, browse_);
  QWidget::setTabOrder(browse_, convertButton_);
  QWidget::setTabOrder(convertButton_, quit_);

  QObject::connect(browse_, &QPushButton::clicked, [this] { onBrowse(*this); });
  QObject::connect(convertButton_, &QPushButton::clicked,
                   [this] { onConvert(*this, conversion_); });
  QObject::connect(quit_, &QPushButton::clicked, [this] { onQuit(*this); });
}

QtMainWindow::~QtMainWindow() = default;

std::string QtMainWindow::pathText() {
  return pathBox_->text().toStdString();
}

void QtMainWindow::setPathText(const std::string& path) {
  pathBox_->setText(qt(path));
}

std::optional<std::string> QtMainWindow::chooseDatabaseFile() {
  return dialogs_.chooseFile(window_.get());
}

void QtMainWindow::showBox(std::string_view title, std::string_view text, BoxIcon icon) {
  dialogs_.showBox(window_.get(), title, text, icon);
}

void QtMainWindow::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtMainWindow::close() {
  window_->close();
}

void showCentred(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect whole = screen ? screen->geometry() : QRect(0, 0, 0, 0);
  const Point origin = centredOrigin({whole.width(), whole.height()});
  window.move(whole.left() + origin.x, whole.top() + origin.y);  // the frame's top-left corner
  new OuterSizeFit(window);                                      // owned by the window
  window.show();
}

}  // namespace access2csv
