// access2csv on Linux: the Qt window. There is no COM here; the libmdb reader opens and closes
// all it needs within each conversion, so nothing stands in its place before and after the loop.
#include <QApplication>

#include "brimvale/brimvale.h"
#include "main/qt/main_window.h"

int main(int argc, char** argv) {
  // The command line is not read: Qt sees the program's name only.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  access2csv::QtMainWindow window(brimvale::BrimvaleToCSV);
  access2csv::showCentred(window.window());
  QApplication::exec();
  return 0;
}
