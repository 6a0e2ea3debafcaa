// The Win32 main window: the declared controls, their layout and the three click handlers; the
// conversion runs on a thread of its own meanwhile.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"
#include "brimvale/core/run_control.h"
#include "main/presenter.h"
#include "main/win32/dialogs.h"
#include "main/window_layout.h"

namespace access2csv {

// The conversion as the window runs it, on another thread: the database's path, the password
// that the user gave (if any), and the control through which the window watches and stops it.
using BackgroundConversion = std::function<brimvale::Result<brimvale::Exported>(
    const std::string& databasePath, const std::optional<std::string>& password,
    brimvale::RunControl& control)>;

class MainWindow {
 public:
  // Builds the window, visible at the end; nothing (and nothing on screen) when that fails.
  static std::unique_ptr<MainWindow> create(HINSTANCE instance, BackgroundConversion convert,
                                            Win32Dialogs dialogs = {});
  // Destroys the window if it is still there.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const;
  HWND pathBox() const;
  HWND browseButton() const;
  HWND convertButton() const;
  HWND quitButton() const;
  HWND progressBar() const;   // shown in place of the buttons once a run takes a while
  HWND progressText() const;  // beside it: how many records so far
  bool converting() const;    // from "Convert to CSV" until the run's outcome is handled
  HFONT font() const;
  // The least outer size at which the layout fits.
  Size minimumOuterSize() const;

  struct State;

 private:
  explicit MainWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Moves the window to the centre of the primary screen at the declared outer size; it grows to
// its minimum there, keeping the top-left corner.
void placeCentred(HWND window);

// Runs until the main window has been destroyed; keyboard navigation through IsDialogMessage.
void runEventLoop(HWND window);

}  // namespace access2csv
