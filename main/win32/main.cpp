// access2csv.exe: COM first, then the centred window and its event loop, COM last; status 0.
#include <windows.h>

#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/owners.h"
#include "main/win32/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const brimvale::ComApartment com;  // uninitialised last, on every way out
  try {
    if (const auto window = access2csv::MainWindow::create(instance, brimvale::BrimvaleToCSV)) {
      access2csv::placeCentred(window->handle());
      access2csv::runEventLoop(window->handle());
    }
  } catch (...) {
    // Out of memory and the like: the window is gone by now and nothing is reported.
  }
  return 0;
}
