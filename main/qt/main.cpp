// access2csv on Linux: the Qt window. There is no COM here; our reader opens and closes the
// database within each conversion, so nothing is set up before the loop or torn down after it.
#include <QApplication>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "main/qt/main_window.h"
#include "main/qt/startup_path.h"

int main(int argc, char** argv) {
  // The only argument is a database to show in the path box; Qt sees the program's name only,
  // so that no file name is taken for one of its own options.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  access2csv::QtMainWindow window(brimvale::BrimvaleToCSV);
  if (const auto database = access2csv::startupDatabasePath(args)) window.setPathText(*database);
  access2csv::showCentred(window.window());
  QApplication::exec();
  return 0;
}
