// access2csv.exe: COM first, then the centred window and its event loop, COM last; status 0.
#include <windows.h>

#include <optional>
#include <string>

#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/owners.h"
#include "main/win32/main_window.h"
#include "main/win32/secret_text.h"

namespace {

// brimvale.csv beside the database, on the run's own thread, its failures in the window's words;
// the copy of the password that the reader is handed is wiped once it has finished.
brimvale::Result<brimvale::Exported> convertBesideDatabase(
    const std::string& databasePath, const std::optional<std::string>& password,
    brimvale::RunControl& control) {
  std::optional<std::string> handed = password;
  auto result = brimvale::BrimvaleToCSV(databasePath, handed, control);
  access2csv::wipeSecret(handed);
  return result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const brimvale::ComApartment com;  // uninitialised last, on every way out
  try {
    if (const auto window = access2csv::MainWindow::create(instance, convertBesideDatabase)) {
      access2csv::placeCentred(window->handle());
      access2csv::runEventLoop(window->handle());
    }
  } catch (...) {
    // Out of memory and the like: the window is gone by now and nothing is reported.
  }
  return 0;
}
