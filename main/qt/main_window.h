// The Qt main window: the same controls, layout and click handlers as the Win32 one.
#pragma once

#include <memory>

#include "main/presenter.h"
#include "main/qt/dialogs.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace access2csv {

class QtMainWindow final : public MainView {
 public:
  explicit QtMainWindow(ControlledConversion convert, QtDialogs dialogs = {});
  ~QtMainWindow();
  QtMainWindow(const QtMainWindow&) = delete;
  QtMainWindow& operator=(const QtMainWindow&) = delete;

  QWidget& window() const { return *window_; }
  QLineEdit& pathBox() const { return *pathBox_; }
  QPushButton& browseButton() const { return *browse_; }
  QPushButton& convertButton() const { return *convertButton_; }
  QPushButton& quitButton() const { return *quit_; }
  // Under the buttons' row's stretch, shown while a long run goes on.
  QProgressBar& progressBar() const { return *progress_; }

  std::string pathText() override;
  void setPathText(const std::string& path) override;
  std::optional<std::string> chooseDatabaseFile() override;
  void showBox(std::string_view title, std::string_view text, BoxIcon icon) override;
  void setBusy(bool busy) override;
  void close() override;
  // On a thread of its own; the window stays painted and movable, and a close stops the run.
  brimvale::Result<brimvale::Exported> runConversion(const ConversionWork& work,
                                                     brimvale::RunControl& control) override;
  std::optional<std::string> askPassword(const brimvale::Error& failure) override;

 private:
  void setControlsEnabled(bool enabled);
  void showProgress(const brimvale::RunControl& control);

  ControlledConversion conversion_;
  QtDialogs dialogs_;
  std::unique_ptr<QWidget> window_;  // owns the rows and controls
  QLineEdit* pathBox_;
  QPushButton* browse_;
  QPushButton* convertButton_;
  QPushButton* quit_;
  QProgressBar* progress_;
  brimvale::RunControl* running_ = nullptr;  // the run going on, if any
  bool closeAsked_ = false;                  // the window was closed during that run
};

// Shows the window centred on the whole primary screen with the declared outer size.
void showCentred(QWidget& window);

}  // namespace access2csv
