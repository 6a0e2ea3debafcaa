#include "main/qt/main_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <thread>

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

// A close asked for while `holdBack` says no is put off: the window stays until it is asked again.
class CloseHeldBack final : public QObject {
 public:
  CloseHeldBack(QWidget& window, std::function<bool()> holdBack)
      : QObject(&window), window_(window), holdBack_(std::move(holdBack)) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Close && holdBack_()) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QWidget& window_;
  std::function<bool()> holdBack_;
};

// How often a run's counts are read while it goes on.
constexpr int progressTickMilliseconds = 100;
// The bar's steps: per mille of the table's count.
constexpr int progressSteps = 1000;

}  // namespace

QtMainWindow::QtMainWindow(ControlledConversion convert, QtDialogs dialogs)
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
  // Where the stretch is, while a long run goes on.
  progress_ = new QProgressBar(buttonRow);
  progress_->setTextVisible(true);
  progress_->hide();
  buttonLayout->addWidget(progress_, 1);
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

  // Closing the window during a run stops the run; the window goes once the run has ended.
  new CloseHeldBack(*window, [this] {  // owned by the window
    if (!running_) return false;
    running_->cancel();
    closeAsked_ = true;
    return true;
  });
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
    // The arrow beside the hourglass: the window still answers (it can be moved and closed).
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtMainWindow::close() {
  window_->close();
}

brimvale::Result<brimvale::Exported> QtMainWindow::runConversion(const ConversionWork& work,
                                                                 brimvale::RunControl& control) {
  // The window's own focus, which it keeps while a dialog that has just closed still has the
  // application's: after a password dialog the run starts before the window is active again.
  const QPointer<QWidget> focused = window_->focusWidget();
  setControlsEnabled(false);  // what the user clicks or types meanwhile goes nowhere
  setBusy(true);
  running_ = &control;

  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, window_.get(), [&] {
    if (clock.elapsed() >= progressDelay.count()) showProgress(control);
  });
  tick.start(progressTickMilliseconds);

  // The run's thread hands its result to this one, which leaves the loop on taking it.
  std::optional<brimvale::Result<brimvale::Exported>> result;
  QEventLoop loop;
  std::thread worker([&] {
    brimvale::Result<brimvale::Exported> ended = work();
    QMetaObject::invokeMethod(
        &loop,
        [&result, &loop, ended] {
          result = ended;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  while (!result) {
    loop.exec();
    // Left for another reason (the application is quitting): the run is not wanted any more.
    if (!result) control.cancel();
  }
  worker.join();

  tick.stop();
  running_ = nullptr;
  progress_->hide();
  window_->setWindowTitle(qt(windowTitle));
  setBusy(false);
  setControlsEnabled(true);
  if (focused) focused->setFocus();
  if (closeAsked_) {
    closeAsked_ = false;
    window_->close();
    return brimvale::fail("the conversion was cancelled", brimvale::Failure::cancelled);
  }
  return *result;
}

std::optional<std::string> QtMainWindow::askPassword(const brimvale::Error& failure) {
  return dialogs_.askPassword(window_.get(), failure);
}

void QtMainWindow::setControlsEnabled(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{pathBox_, browse_, convertButton_, quit_}) {
    control->setEnabled(enabled);
  }
}

void QtMainWindow::showProgress(const brimvale::RunControl& control) {
  const std::size_t records = control.recordsWritten();
  const std::optional<std::size_t> hint = control.countHint();
  if (hint && *hint > 0 && records <= *hint) {
    progress_->setRange(0, progressSteps);
    progress_->setValue(static_cast<int>(records * progressSteps / *hint));
  } else {
    progress_->setRange(0, 0);  // no count to measure against: the bar shows that it works
  }
  progress_->setFormat(qt(progressText(records, hint)));  // no '%': Qt's fields stay unused
  progress_->show();
  window_->setWindowTitle(qt(progressTitle(records, hint)));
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
