// The Win32 main window: the declared controls, their layout and the three click handlers; a
// conversion runs on a thread of its own while the window goes on answering.
#pragma once

#include <windows.h>

#include <memory>

#include "main/presenter.h"
#include "main/win32/dialogs.h"
#include "main/window_layout.h"

namespace access2csv {

class MainWindow {
 public:
  // Builds the window, visible at the end; nothing (and nothing on screen) when that fails.
  static std::unique_ptr<MainWindow> create(HINSTANCE instance, ControlledConversion convert,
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
