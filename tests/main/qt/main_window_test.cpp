// The Qt window itself, on Qt's offscreen platform: geometry, keyboard, and the handlers wired to
// the real dialogs and boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "brimvale/host/export_accounts.h"
#include "main/qt/main_window.h"
#include "main/qt/startup_path.h"
#include "main/window_texts.h"
#include "tests/support/file_bytes.h"

namespace access2csv {
namespace {

// A conversion that looks at the path alone.
ControlledConversion byPath(
    std::function<brimvale::Result<brimvale::Exported>(const std::string&)> convert) {
  // Captured by value, because the returned function outlives the parameter. The password and the
  // control are dropped, so such a conversion never notices a request to stop.
  return [convert](const std::string& path, const std::optional<std::string>&,
                   brimvale::RunControl&) { return convert(path); };
}

// Owns its strings, since the views handed to showBox need not outlive that call. The defaulted
// comparison lets a test compare whole lists of boxes at once.
struct Box {
  std::string title;
  std::string text;
  BoxIcon icon;
  bool operator==(const Box&) const = default;
};

// Takes the place of the dialogs and of the conversion, and notes what reached them. The functions
// it hands out capture `this`, so it must outlive the window and must not be moved.
struct Recorder {
  std::vector<std::string> conversions;
  std::vector<Box> boxes;
  // Used up from the front, with std::nullopt for a cancelled dialog. A test that opens the dialog
  // must put an answer in first, as front() on an empty vector is undefined.
  std::vector<std::optional<std::string>> dialogAnswers;

  QtDialogs dialogs() {
    return {
        .chooseFile =
            [this](QWidget*) {
              std::optional<std::string> answer = dialogAnswers.front();
              dialogAnswers.erase(dialogAnswers.begin());
              return answer;
            },
        .showBox =
            [this](QWidget*, std::string_view title, std::string_view text, BoxIcon icon) {
              boxes.push_back({std::string(title), std::string(text), icon});
            },
    };
  }
  // The window calls this on the run's thread, so a test reads `conversions` only after the click
  // has returned, when the run is over.
  ControlledConversion conversion() {
    return byPath([this](const std::string& path) -> brimvale::Result<brimvale::Exported> {
      conversions.push_back(path);
      return brimvale::Exported{.records = 1};
    });
  }
};

// Gives coordinates relative to the window, so that controls can be compared with each other.
// QRect::right() and bottom() name the last pixel inside, which is why the tests add 1 to get an
// edge.
QRect inWindow(const QWidget& control) {
  return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size());
}

// Runs `handle` on the next modal widget once it is up (boxes and dialogs run their own loop).
void whenModal(std::function<void(QWidget&)> handle) {
  // Must be set up before the click that opens the modal widget, because that click returns only
  // after the widget has closed. Whatever `handle` refers to has to live until then.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, handle] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before `handle` runs, since handling may process events or wait for a further
      // modal widget, and this timer must not fire a second time. It is deleted later because its
      // own signal is still being delivered.
      poll->stop();
      poll->deleteLater();
      handle(*modal);
    }
  });
  poll->start(10);
}

class QtWindowTest : public testing::Test {
 protected:
  // Declared before the window, whose functions point to it: members are destroyed in reverse
  // order, so the window goes first.
  Recorder recorder;
  QtMainWindow window{recorder.conversion(), recorder.dialogs()};

  // Needed by tests that use the keyboard, since QApplication::focusWidget() gives a widget only
  // while its window is active. The ASSERT leaves just this helper, not the calling test.
  void showAndActivate() {
    window.window().show();
    QApplication::setActiveWindow(&window.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
  }
};

TEST_F(QtWindowTest, TitleTextsAndReadOnlyEmptyPathBox) {
  EXPECT_EQ(window.window().windowTitle().toStdString(), windowTitle);
  EXPECT_EQ(window.browseButton().text().toStdString(), browseLabel);
  EXPECT_EQ(window.convertButton().text().toStdString(), convertLabel);
  EXPECT_EQ(window.quitButton().text().toStdString(), quitLabel);
  EXPECT_TRUE(window.pathBox().isReadOnly());
  EXPECT_TRUE(window.pathBox().text().isEmpty());
  EXPECT_EQ(window.window().size(), QSize(700, 200));
}

// Each control is asked for itself, because Qt can give a kind of widget a font of its own that
// differs from the window's.
TEST_F(QtWindowTest, ElevenPointSansSerifOnTheWindowAndEveryControl) {
  for (const QWidget* widget : std::initializer_list<const QWidget*>{
           &window.window(), &window.pathBox(), &window.browseButton(), &window.convertButton(),
           &window.quitButton()}) {
    EXPECT_EQ(widget->font().pointSize(), 11);
    EXPECT_EQ(widget->font().styleHint(), QFont::SansSerif);
    EXPECT_EQ(widget->font().weight(), QFont::Normal);
  }
}

TEST_F(QtWindowTest, RowsAt29InsideTheEdges53HighAnd38ApartAtTheLeastHeight) {
  window.window().show();
  window.window().resize(700, 10);  // the layout keeps it at its least height
  QApplication::processEvents();
  // Edge, row, gap, row, edge: 29 + 35 + 38 + 35 + 29 = 166, with no spare height left to share
  // out.
  ASSERT_EQ(window.window().height(), 166);

  const QRect path = inWindow(window.pathBox());
  const QRect browse = inWindow(window.browseButton());
  const QRect convert = inWindow(window.convertButton());
  const QRect quit = inWindow(window.quitButton());
  // Worked from the right edge: Browse begins at 700 - 29 - 120 = 551, Quit stands in the same
  // column at a top of 29 + 35 + 38 = 102, and Convert begins 15 left of Quit at 386.
  EXPECT_EQ(browse, QRect(700 - 29 - 120, 29, 120, 35));
  EXPECT_EQ(quit, QRect(700 - 29 - 120, 29 + 35 + 38, 120, 35));
  EXPECT_EQ(convert, QRect(700 - 29 - 120 - 15 - 150, 29 + 35 + 38, 150, 35));
  EXPECT_EQ(path.left(), 29);
  EXPECT_EQ(path.right() + 1 + 10, browse.left());  // spare width is the path box's
  EXPECT_LT(path.height(), 35);
  // The gap above the path box, measured from the top of the row, must match the gap below it. One
  // pixel is allowed because an odd remainder cannot be halved.
  EXPECT_NEAR(path.top() - 29, 29 + 35 - (path.bottom() + 1), 1);  // centred beside the button
}

// A quarter of the spare height goes above the first row, half between the rows and a quarter
// below. At 200 high the spare is 34, so the expected values are 29 + 8 = 37, 38 + 17 = 55 and 37
// again. With two rows of 35 that makes 199, and the pixel lost to whole-number division is why a
// difference of 1 is accepted.
TEST_F(QtWindowTest, AtTheInitialSizeTheRowsShareTheSpareHeight) {
  window.window().show();
  QApplication::processEvents();
  const QSize client = window.window().size();
  const int spare = client.height() - 166;
  ASSERT_GT(spare, 0);

  const QRect browse = inWindow(window.browseButton());
  const QRect quit = inWindow(window.quitButton());
  EXPECT_EQ(browse.right() + 1, client.width() - 29);
  EXPECT_EQ(quit.right() + 1, client.width() - 29);
  EXPECT_NEAR(browse.top(), 29 + spare / 4, 1);
  EXPECT_NEAR(quit.top() - (browse.bottom() + 1), 38 + spare / 2, 1);
  EXPECT_NEAR(client.height() - (quit.bottom() + 1), 29 + spare / 4, 1);
}

// Asks for less than the layout permits in both directions. The least width comes from the button
// row: 20 + 9 + 150 + 15 + 120 + 9 + 20 = 343. The path box's row does not raise it.
TEST_F(QtWindowTest, MinimumSizeIsTheLayoutsAndButtonsKeepTheirs) {
  window.window().show();
  window.window().resize(10, 10);
  QApplication::processEvents();
  EXPECT_EQ(window.window().size(), QSize(20 + 9 + 150 + 15 + 120 + 9 + 20, 166));
  EXPECT_EQ(window.browseButton().size(), QSize(120, 35));
  EXPECT_EQ(window.convertButton().size(), QSize(150, 35));
  EXPECT_EQ(window.quitButton().size(), QSize(120, 35));
}

TEST_F(QtWindowTest, SpareWidthGoesToThePathBoxAndTheStretch) {
  window.window().show();
  window.window().resize(1000, 200);
  QApplication::processEvents();
  // Two edges of 29, the gap of 10 and the Browse button of 120 leave 812 of the 1000 for the path
  // box. Convert stays at 150, so its row's extra width lies to the left of it.
  EXPECT_EQ(window.pathBox().width(), 1000 - 29 - 29 - 10 - 120);
  EXPECT_EQ(window.convertButton().width(), 150);
  EXPECT_EQ(inWindow(window.quitButton()).right() + 1, 1000 - 29);
}

TEST_F(QtWindowTest, TabMovesFromThePathBoxThroughTheButtonsAndAround) {
  showAndActivate();
  window.pathBox().setFocus();
  const std::vector<QWidget*> order = {&window.browseButton(), &window.convertButton(),
                                       &window.quitButton(), &window.pathBox()};
  // Each key goes to whichever widget has the focus at that moment, so the steps build on each
  // other. The fourth Tab leads from Quit back to the path box, which takes the focus although it
  // is read-only.
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
}

TEST_F(QtWindowTest, ConvertWithEmptyPathShowsTheErrorAndConvertsNothing) {
  window.window().show();
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>{{"Error", "Please select a file first.", BoxIcon::error}}));
  EXPECT_TRUE(recorder.conversions.empty());
}

TEST_F(QtWindowTest, SpaceOnTheFocusedConvertButtonClicksIt) {
  showAndActivate();
  // The trailing space must reach the conversion as it is, since a file name may end in one.
  window.setPathText("/db/a.mdb ");
  window.convertButton().setFocus();
  QTest::keyClick(&window.convertButton(), Qt::Key_Space);
  EXPECT_EQ(recorder.conversions, std::vector<std::string>{"/db/a.mdb "});
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
}

// Enter and the keypad's Enter press the focused button, as in the Windows window.
struct EnterCase {
  const char* name;
  // A pointer to the accessor, because the table is built before any window exists; the test
  // applies it to its own window.
  QPushButton& (QtMainWindow::*button)() const;
  // Qt tells the two keys apart: Key_Return is the main one, Key_Enter the keypad's.
  Qt::Key key;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const EnterCase& enter, std::ostream* out) {
  *out << enter.name;
}

// QtWindowTest is a plain fixture, so the parameter comes in through WithParamInterface and not
// through TestWithParam, which would bring a second testing::Test base.
class QtWindowEnter : public QtWindowTest, public testing::WithParamInterface<EnterCase> {};

TEST_P(QtWindowEnter, PressesTheFocusedButtonOnly) {
  showAndActivate();
  window.setPathText("/db/a.mdb");
  // Queued for each button, so that a file dialog opened by mistake shows up as a used answer and
  // a changed path.
  recorder.dialogAnswers = {"/db/b.mdb"};
  QPushButton& focused = (window.*GetParam().button)();
  focused.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &focused);
  QTest::keyClick(&focused, GetParam().key);

  // Exactly one of the three is true in a case, and each check below ties one effect to its
  // button: the used answer and new path to Browse, the conversion and its box to Convert, the
  // hidden window to Quit. A key that also set off a neighbour would fail there.
  const bool browse = &focused == &window.browseButton();
  const bool convert = &focused == &window.convertButton();
  const bool quit = &focused == &window.quitButton();
  EXPECT_EQ(recorder.dialogAnswers.empty(), browse);
  EXPECT_EQ(window.pathBox().text().toStdString(), browse ? "/db/b.mdb" : "/db/a.mdb");
  EXPECT_EQ(recorder.conversions,
            convert ? std::vector<std::string>{"/db/a.mdb"} : std::vector<std::string>{});
  EXPECT_EQ(recorder.boxes.size(), convert ? 1u : 0u);
  EXPECT_EQ(window.window().isVisible(), !quit);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, QtWindowEnter,
    testing::Values(EnterCase{"BrowseReturn", &QtMainWindow::browseButton, Qt::Key_Return},
                    EnterCase{"BrowseEnter", &QtMainWindow::browseButton, Qt::Key_Enter},
                    EnterCase{"ConvertReturn", &QtMainWindow::convertButton, Qt::Key_Return},
                    EnterCase{"ConvertEnter", &QtMainWindow::convertButton, Qt::Key_Enter},
                    EnterCase{"QuitReturn", &QtMainWindow::quitButton, Qt::Key_Return},
                    EnterCase{"QuitEnter", &QtMainWindow::quitButton, Qt::Key_Enter}),
    [](const auto& info) { return std::string(info.param.name); });

// The path is filled in, so a press of Convert would leave a conversion and a box behind, and a
// press of Quit would hide the window.
TEST_F(QtWindowTest, EnterInThePathBoxPressesNothing) {
  showAndActivate();
  window.setPathText("/db/a.mdb");
  window.pathBox().setFocus();
  QTest::keyClick(&window.pathBox(), Qt::Key_Return);
  EXPECT_TRUE(recorder.conversions.empty());
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_TRUE(window.window().isVisible());
}

TEST_F(QtWindowTest, BrowseShowsTheChosenPathAndKeepsItOnCancel) {
  window.window().show();
  // The first click takes the path, with its space and its non-ASCII letter, and the second takes
  // the cancel, after which the same text must still be there.
  recorder.dialogAnswers = {"/home/user/ä b.accdb", std::nullopt};
  QTest::mouseClick(&window.browseButton(), Qt::LeftButton);
  EXPECT_EQ(window.pathBox().text(), QString::fromUtf8("/home/user/ä b.accdb"));
  QTest::mouseClick(&window.browseButton(), Qt::LeftButton);
  EXPECT_EQ(window.pathBox().text(), QString::fromUtf8("/home/user/ä b.accdb"));
}

TEST_F(QtWindowTest, QuitClosesTheWindow) {
  showAndActivate();
  QTest::mouseClick(&window.quitButton(), Qt::LeftButton);
  EXPECT_FALSE(window.window().isVisible());
}

// A conversion that waits on the run's thread until the test lets it go, so that the test can
// look at the window meanwhile from the window's thread. It ends as a run does: cancelled when
// asked to stop, else with `result`.
struct HeldRun {
  // A promise can be fulfilled only once, so a HeldRun can be held and released once. `goSignal`
  // is made from it and has to be declared after it; being shared, it can be waited on by more
  // than one run.
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  // Written on the run's thread and read on the window's, hence atomic.
  std::atomic<bool> started{false};
  std::atomic<bool> sawCancel{false};
  bool heedsCancel = true;  // false: the run had already finished when the stop came
  // Like `passwords`, a plain field: the run writes both before it sets `started`, and a reader
  // that has seen `started` true may read them.
  std::thread::id thread;
  std::function<void(brimvale::RunControl&)> atStart;  // on the run's thread
  brimvale::Result<brimvale::Exported> result = brimvale::Exported{.records = 1};
  std::vector<std::optional<std::string>> passwords;

  ControlledConversion conversion() {
    return [this](const std::string&, const std::optional<std::string>& password,
                  brimvale::RunControl& control) -> brimvale::Result<brimvale::Exported> {
      passwords.push_back(password);
      thread = std::this_thread::get_id();
      if (atStart) atStart(control);
      // Comes after `atStart` and the notes above, so whoever sees it set also finds them done.
      // The run then blocks until the promise is fulfilled.
      started = true;
      goSignal.wait();
      // Looked at only after the release, so a window closed while the run was held is noticed
      // here.
      if (heedsCancel && control.cancelRequested()) {
        sawCancel = true;
        return brimvale::fail("the conversion was cancelled", brimvale::Failure::cancelled);
      }
      return result;
    };
  }
};

// Runs `look` on the window's thread once the held run has started, then lets the run go.
void whileHeld(HeldRun& run, std::function<void()> look) {
  // Call this before the click on Convert: that click handles events until the run has ended, and
  // it is those events that let this timer fire. Both `run` and what `look` refers to must still
  // exist by then.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &run, look] {
    if (!run.started) return;
    poll->stop();
    poll->deleteLater();
    look();
    // Releases the run even when an ASSERT in `look` fails, since that returns from `look` alone.
    // Without this call the run would stay blocked and the click would not return.
    run.go.set_value();
  });
  poll->start(10);
}

// overrideCursor() is null when no override is set, so it is tested before its shape is read.
bool busyCursor() {
  return QApplication::overrideCursor() &&
         QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

class QtWindowRun : public testing::Test {
 protected:
  Recorder recorder;
  // Stands above the window for the same reason as the recorder: the window's conversion holds a
  // pointer to it.
  HeldRun run;
  QtMainWindow window{run.conversion(), recorder.dialogs()};

  void SetUp() override {
    window.window().show();
    QApplication::setActiveWindow(&window.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
    window.setPathText("/db/a.mdb");
    // Gives the focus a known place before the run. Disabling a focused widget takes the focus
    // from it, so the first test can check that it comes back.
    window.convertButton().setFocus();
  }

  std::vector<QWidget*> controls() {
    return {&window.pathBox(), &window.browseButton(), &window.convertButton(),
            &window.quitButton()};
  }
};

// The state during the run is gathered in `look` and compared after the click has returned, next
// to the state that should then be restored: controls enabled, cursor normal, focus on Convert.
TEST_F(QtWindowRun, OffTheWindowsThreadWithTheControlsDisabledAndTheBusyCursor) {
  std::vector<bool> enabledDuring;
  bool busyDuring = false;
  whileHeld(run, [&] {
    for (QWidget* control : controls()) enabledDuring.push_back(control->isEnabled());
    busyDuring = busyCursor();
  });
  QTest::keyClick(&window.convertButton(), Qt::Key_Space);

  EXPECT_NE(run.thread, std::this_thread::get_id());
  // Also fails if `look` never ran, because the list would then be empty instead of holding four
  // entries.
  EXPECT_EQ(enabledDuring, std::vector<bool>(4, false));
  EXPECT_TRUE(busyDuring);
  for (QWidget* control : controls()) EXPECT_TRUE(control->isEnabled());
  EXPECT_FALSE(busyCursor());
  EXPECT_EQ(QApplication::focusWidget(), &window.convertButton());
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
}

TEST_F(QtWindowRun, ClicksAndKeysDuringTheRunGoNowhere) {
  // Left in the queue on purpose: if a click did reach Browse, the count of answers would drop
  // from 1 to 0.
  recorder.dialogAnswers = {"/db/b.mdb"};
  whileHeld(run, [&] {
    QTest::mouseClick(&window.browseButton(), Qt::LeftButton);
    QTest::mouseClick(&window.quitButton(), Qt::LeftButton);
    QTest::keyClick(&window.window(), Qt::Key_Return);
    QTest::keyClick(&window.window(), Qt::Key_Space);
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_EQ(recorder.dialogAnswers.size(), 1u);  // no file dialog
  EXPECT_EQ(run.passwords.size(), 1u);           // one run
  // The box of the run itself; a second run started by the keys would add another.
  EXPECT_EQ(recorder.boxes.size(), 1u);
  EXPECT_TRUE(window.window().isVisible());
  EXPECT_EQ(window.pathBox().text(), QStringLiteral("/db/a.mdb"));
}

// After progressDelay the bar takes the stretch's place and the title says how far the run got.
struct ProgressCase {
  const char* name;
  // The table's count as known beforehand; empty when there is none.
  std::optional<std::size_t> hint;
  std::size_t records;
  std::string text;
  // Otherwise 1000, so the bar moves in thousandths whatever the number of records.
  int maximum;  // 0: the bar only shows that the run works
  int value;
};

void PrintTo(const ProgressCase& c, std::ostream* out) {
  *out << c.name;
}

class QtWindowProgress : public QtWindowRun, public testing::WithParamInterface<ProgressCase> {};

TEST_P(QtWindowProgress, ShownInTheBarAndTheTitleUntilTheRunEnds) {
  const ProgressCase& c = GetParam();
  // Runs on the run's thread before `started` is set, so both numbers are in place when the window
  // is looked at.
  run.atStart = [&](brimvale::RunControl& control) {
    control.setCountHint(c.hint);
    control.setRecordsWritten(c.records);
  };
  QRect bar;
  QString title;
  QString text;
  // Values that no case expects, so a `look` that stopped early cannot pass the check of the
  // maximum.
  int maximum = -1;
  int value = -1;
  whileHeld(run, [&] {
    // Waits for the delay to pass, however long the machine takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.progressBar().isVisible(); }, 30000));
    // Lets the layout settle after the bar has appeared, so that its position is the final one.
    QApplication::processEvents();
    bar = inWindow(window.progressBar());
    title = window.window().windowTitle();
    text = window.progressBar().format();
    maximum = window.progressBar().maximum();
    value = window.progressBar().value();
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);

  EXPECT_EQ(title.toStdString(), c.text + " - Convert Brimvale Database to Quorlen CSV");
  EXPECT_EQ(text.toStdString(), c.text);
  EXPECT_EQ(maximum, c.maximum);
  // With a maximum of 0 Qt draws a bar without a position, and its value says nothing.
  if (c.maximum > 0) {
    EXPECT_EQ(value, c.value);
  }
  // Left of the buttons in their row, which keep their places.
  const QRect convert = inWindow(window.convertButton());
  // The bar was measured during the run and the button after it. If the button had moved when the
  // bar was hidden, the distance of 15 would no longer hold.
  EXPECT_EQ(bar.left(), 29);
  EXPECT_EQ(bar.right() + 1 + 15, convert.left());
  EXPECT_GE(bar.top(), convert.top());
  EXPECT_LE(bar.bottom(), convert.bottom());

  EXPECT_FALSE(window.progressBar().isVisible());
  EXPECT_EQ(window.window().windowTitle().toStdString(), windowTitle);
}

// 12,345 of 200,000 is 61.7 thousandths, cut to 61. In the last case 501 records have passed the
// hint of 500, so the total is dropped and the bar loses its position, just as without a hint.
INSTANTIATE_TEST_SUITE_P(
    Counts, QtWindowProgress,
    testing::Values(ProgressCase{"OfTheTablesCount", 200000, 12345, "12,345 of 200,000 accounts",
                                 1000, 61},
                    ProgressCase{"NoCount", std::nullopt, 777, "777 accounts", 0, 0},
                    ProgressCase{"ACountAlreadyPassed", 500, 501, "501 accounts", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// close() only asks the run to stop and leaves the window up, because the run is still using it.
// Once released, the run sees the request and ends as cancelled; the window then closes, and no
// box is shown for a stop the user wanted.
TEST_F(QtWindowRun, ClosingDuringTheRunStopsItAndThenClosesWithoutABox) {
  bool visibleAfterClose = false;
  whileHeld(run, [&] {
    window.window().close();
    visibleAfterClose = window.window().isVisible();
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_TRUE(visibleAfterClose);  // until the run has ended
  EXPECT_TRUE(run.sawCancel);
  EXPECT_FALSE(window.window().isVisible());
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(QtWindowRun, AClosedWindowStaysClosedWhenTheRunHadAlreadyFinished) {
  run.heedsCancel = false;
  // A failure that would normally give an error box. It arrives after the user has closed the
  // window, so the close wins and the text is not shown.
  run.result = brimvale::fail("locked");
  whileHeld(run, [&] { window.window().close(); });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_FALSE(window.window().isVisible());
  EXPECT_TRUE(recorder.boxes.empty());
}

// The one argument the window starts with: a database, shown with its full path.
struct StartupCase {
  const char* name;
  std::vector<std::string> args;
  // Empty when the window should start without a path.
  std::optional<std::string> path;
};

void PrintTo(const StartupCase& startup, std::ostream* out) {
  *out << startup.name;
}

class StartupPath : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupPath, IsTheOneArgumentMadeAbsolute) {
  EXPECT_EQ(startupDatabasePath(GetParam().args), GetParam().path);
}

// Taken once before main() runs, so the relative cases hold only while no test changes the working
// directory.
const std::string workDir = std::filesystem::current_path().string();

// In "/shop/./old/../data.mdb" the dot goes and "old" is cancelled by the "..", which leaves
// "/shop/data.mdb". "--help" counts as a file name like any other and is placed under the working
// directory. An empty argument, or more than one, gives no path at all.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartupPath,
    testing::Values(StartupCase{"None", {}, std::nullopt},
                    StartupCase{"Absolute", {"/shop/ä b/data.accdb"}, "/shop/ä b/data.accdb"},
                    StartupCase{"AbsoluteWithDots", {"/shop/./old/../data.mdb"}, "/shop/data.mdb"},
                    StartupCase{"Relative", {"shop/data.mdb"}, workDir + "/shop/data.mdb"},
                    StartupCase{"LooksLikeAnOption", {"--help"}, workDir + "/--help"},
                    StartupCase{"Empty", {""}, std::nullopt},
                    StartupCase{"Two", {"/a.mdb", "/b.mdb"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The real box and dialog, driven while their own loops run.

// The box that a click on Convert shows, as the user sees it, closed with OK.
struct BoxSeen {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* owner = nullptr;
};

// The handler is set up first and runs inside the click, while the box has its own loop. `seen` is
// therefore filled by the time the click returns, and capturing it by reference is enough.
BoxSeen convertAndReadTheBox(QtMainWindow& window) {
  BoxSeen seen;
  whenModal([&](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
            box->parentWidget()};
    // Ends the box's loop; until then the click below does not return.
    box->accept();
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  return seen;
}

TEST(QtWindowDialogs, EmptyPathGivesACriticalBoxTitledErrorOwnedByTheWindow) {
  // Without a second argument the window uses its real dialogs and boxes. This conversion is there
  // only to build the window, as an empty path has to stop before it.
  QtMainWindow window(byPath([](const std::string&) -> brimvale::Result<brimvale::Exported> {
    return brimvale::Exported{.records = 0};
  }));
  window.window().show();
  const BoxSeen box = convertAndReadTheBox(window);
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.text, "Please select a file first.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.owner, &window.window());
}

TEST(QtWindowDialogs, SuccessIsAnInformationBox) {
  // The five records are not mentioned in the box, whose text is the same for any count.
  QtMainWindow window(byPath([](const std::string&) -> brimvale::Result<brimvale::Exported> {
    return brimvale::Exported{.records = 5};
  }));
  window.window().show();
  window.setPathText("a.mdb");
  const BoxSeen box = convertAndReadTheBox(window);
  EXPECT_EQ(box.title, "Success");
  EXPECT_EQ(box.text, "Exported to brimvale.csv!");
  EXPECT_EQ(box.icon, QMessageBox::Information);
}

// The dialog as the user sees it: its title, its one filter, existing files only.
struct DialogRun {
  std::string title;
  QStringList filters;
  QFileDialog::FileMode mode{};
};

// `finish` must accept or reject the dialog, or the click on Browse would wait without end. What
// the dialog shows is copied before that, while it certainly still exists.
DialogRun runFileDialog(QtMainWindow& window, const std::function<void(QFileDialog&)>& finish) {
  DialogRun seen;
  whenModal([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    seen = {dialog->windowTitle().toStdString(), dialog->nameFilters(), dialog->fileMode()};
    finish(*dialog);
  });
  QTest::mouseClick(&window.browseButton(), Qt::LeftButton);
  return seen;
}

TEST(QtWindowDialogs, FileDialogAcceptsAnExistingDatabaseAndCancelKeepsIt) {
  QtMainWindow window(byPath([](const std::string&) -> brimvale::Result<brimvale::Exported> {
    return brimvale::Exported{.records = 0};
  }));
  window.window().show();
  // Made absolute because that is the form in which the dialog returns its choice, and taken from
  // the test data because the ExistingFile mode accepts no file that is missing.
  const std::string database = std::filesystem::absolute(TEST_DATA_DIR "/accounts.mdb").string();

  const DialogRun accepted = runFileDialog(window, [&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(database));
    // QFileDialog declares accept() protected, while in QDialog it is public. The call is virtual,
    // so the file dialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();  // as the dialog's own Open button does
  });
  EXPECT_EQ(accepted.title, "Select MDB File");
  EXPECT_EQ(accepted.filters, QStringList{"Access Database (*.mdb *.accdb)"});
  EXPECT_EQ(accepted.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(window.pathBox().text().toStdString(), database);

  // Opened a second time with a path already chosen, so that the cancel has something it could
  // wrongly clear.
  runFileDialog(window, [](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(window.pathBox().text().toStdString(), database);
}

// The real password dialog, as the user meets it: asked for when needed, again with the error
// after a wrong one, and what was typed goes to the next run.
struct PasswordDialogSeen {
  // Copied out while the dialog is open, since the checks run after it has closed.
  std::string title;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  std::string problem;  // the error shown, if any
  bool modal = false;
  QPoint centreOffset;  // from the window's centre
  int pointSize = 0;
};

// Handles the next password dialog: notes what it shows, types `typed` and presses `key`.
void answerPasswordDialog(QtMainWindow& window, std::vector<PasswordDialogSeen>& seen,
                          const QString& typed, Qt::Key key, std::function<void()> then = nullptr) {
  // `typed`, `key` and `then` are copied because the timer fires after this function has returned;
  // the window and `seen` belong to the test and outlast it.
  whenModal([&window, &seen, typed, key, then](QWidget& modal) {
    auto* edit = modal.findChild<QLineEdit*>(QStringLiteral("password"));
    ASSERT_NE(edit, nullptr);
    const auto* problem = modal.findChild<QLabel*>(QStringLiteral("passwordProblem"));
    seen.push_back({modal.windowTitle().toStdString(), edit->echoMode(),
                    problem ? problem->text().toStdString() : std::string(), modal.isModal(),
                    modal.frameGeometry().center() - window.window().frameGeometry().center(),
                    edit->font().pointSize()});
    EXPECT_EQ(modal.focusWidget(), edit);  // typing goes straight into the box
    // Sets up the handler for the following dialog while this one is still open. Its timer can
    // fire only when events are next processed, so the keys below go to this dialog first.
    if (then) then();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, key);
  });
}

class QtPasswordDialog : public testing::Test {
 protected:
  // One entry for each run, with std::nullopt for a run without a password.
  std::vector<std::optional<std::string>> passwords;
  std::vector<Box> boxes;
  // The conversion decides by the password alone: none gives passwordNeeded, anything but "right
  // pw" gives passwordWrong, and "right pw" succeeds. Only the file dialog and the box are
  // replaced, so the password dialog is the window's own.
  QtMainWindow window{
      [this](const std::string&, const std::optional<std::string>& password,
             brimvale::RunControl&) -> brimvale::Result<brimvale::Exported> {
        passwords.push_back(password);
        if (!password) {
          return brimvale::fail("The database needs a password.",
                                brimvale::Failure::passwordNeeded);
        }
        if (*password != "right pw") {
          return brimvale::fail("The password is wrong.", brimvale::Failure::passwordWrong);
        }
        return brimvale::Exported{.records = 3};
      },
      {.chooseFile = [](QWidget*) { return std::nullopt; },
       .showBox =
           [this](QWidget*, std::string_view title, std::string_view text, BoxIcon icon) {
             boxes.push_back({std::string(title), std::string(text), icon});
           }}};
  std::vector<PasswordDialogSeen> seen;

  void SetUp() override {
    window.window().show();
    window.setPathText("/db/shop.mdb");
  }
};

// Three runs and two dialogs: no password, then "wrong pw" sent with Return, then "right pw" sent
// with the keypad's Enter. The second answer is set up from within the first, so that each handler
// meets its own dialog.
TEST_F(QtPasswordDialog, WrongThenRightConverts) {
  answerPasswordDialog(window, seen, QStringLiteral("wrong pw"), Qt::Key_Return, [&] {
    answerPasswordDialog(window, seen, QStringLiteral("right pw"), Qt::Key_Enter);
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);

  EXPECT_EQ(passwords,
            (std::vector<std::optional<std::string>>{std::nullopt, "wrong pw", "right pw"}));
  ASSERT_EQ(seen.size(), 2u);
  for (const PasswordDialogSeen& dialog : seen) {
    EXPECT_EQ(dialog.title, "Password");
    EXPECT_EQ(dialog.echo, QLineEdit::Password);
    EXPECT_TRUE(dialog.modal);
    // Allows for rounding when sizes of odd and even length are centred on each other.
    EXPECT_LE(dialog.centreOffset.manhattanLength(), 2);
    EXPECT_EQ(dialog.pointSize, 11);
  }
  EXPECT_EQ(seen[0].problem, "");
  EXPECT_EQ(seen[1].problem, "The password is wrong.");
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
}

TEST_F(QtPasswordDialog, EscapeEndsWithoutAMessageOrAnotherRun) {
  answerPasswordDialog(window, seen, QStringLiteral("typed"), Qt::Key_Escape);
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  // The text typed before Escape was pressed is in no run: only the first one, without a password,
  // took place.
  EXPECT_EQ(passwords, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  // The window has to be usable again after the user gives up.
  EXPECT_TRUE(window.convertButton().isEnabled());
}

TEST_F(QtPasswordDialog, CancelAfterAWrongOneEndsWithoutAMessage) {
  answerPasswordDialog(window, seen, QStringLiteral("wrong pw"), Qt::Key_Return, [&] {
    // Does not use answerPasswordDialog, because this dialog is left with the mouse. The button
    // texts are compared as well, as Qt would otherwise choose them by platform and language.
    whenModal([](QWidget& modal) {
      auto* buttons = modal.findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
      EXPECT_EQ(cancel->text().toStdString(), "Cancel");
      EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text().toStdString(), "OK");
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
  });
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_EQ(passwords, (std::vector<std::optional<std::string>>{std::nullopt, "wrong pw"}));
  EXPECT_TRUE(boxes.empty());
}

// The shipped window with this build's reader: what the user gets from a click.
TEST(QtWindowConversion, ConvertWritesTheCsvBesideTheDatabaseAndSaysSo) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "qt_window_conversion";
  // Clears what an earlier test run left, so that an old brimvale.csv cannot pass for a new one.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The export is written into the database's folder, so the conversion works on a copy and the
  // test data stays as it is.
  std::filesystem::copy_file(TEST_DATA_DIR "/accounts.mdb", dir / "accounts.mdb");
  std::vector<Box> boxes;
  QtMainWindow window(
      brimvale::BrimvaleToCSV,
      {.chooseFile = [&](QWidget*) { return (dir / "accounts.mdb").string(); },
       .showBox =
           [&](QWidget*, std::string_view title, std::string_view text, BoxIcon icon) {
             boxes.push_back({std::string(title), std::string(text), icon});
           }});
  QTest::mouseClick(&window.browseButton(), Qt::LeftButton);
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
  // Compared byte for byte, so line ends and encoding count too.
  EXPECT_EQ(testing_support::readBytes(dir / "brimvale.csv"),
            testing_support::readBytes(TEST_DATA_DIR "/accounts.mdb.expected.csv"));
}

// A file that is no database, and a table with none of the columns that the import reads: the
// run's own words in an "Error" box, and the earlier brimvale.csv stays as it was.
struct FailingFile {
  // Serves as the file to copy, as part of the folder's name and, without its extension, as the
  // test's name.
  const char* name;
  const char* words;  // what the box says, among other words
};
class QtWindowFailure : public ::testing::TestWithParam<FailingFile> {};

TEST_P(QtWindowFailure, GivesTheRunsWordsAndKeepsTheEarlierExport) {
  const std::string name = GetParam().name;
  const auto dir = std::filesystem::path(testing::TempDir()) / ("qt_window_failure_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / name, dir / name);
  // Has to be there before the conversion: the last check finds these same bytes only if a failed
  // run leaves the existing export alone.
  testing_support::writeBytes(dir / "brimvale.csv", "an earlier export\r\n");
  std::vector<Box> boxes;
  QtMainWindow window(
      brimvale::BrimvaleToCSV,
      {.chooseFile = [](QWidget*) { return std::nullopt; },
       .showBox =
           [&](QWidget*, std::string_view title, std::string_view text, BoxIcon icon) {
             boxes.push_back({std::string(title), std::string(text), icon});
           }});
  const std::string path = (dir / name).string();
  window.setPathText(path);
  QTest::mouseClick(&window.convertButton(), Qt::LeftButton);
  // Runs the same conversion without the window to get the text that the box should have shown, so
  // the test need not repeat the whole message. The export is read after this, so it must have
  // survived both runs.
  const brimvale::Result<brimvale::Exported> direct = brimvale::BrimvaleToCSV(path);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(boxes, (std::vector<Box>{{"Error", direct.error().message, BoxIcon::error}}));
  EXPECT_NE(direct.error().message.find(GetParam().words), std::string::npos)
      << direct.error().message;
  EXPECT_EQ(testing_support::readBytes(dir / "brimvale.csv"), "an earlier export\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, QtWindowFailure,
    ::testing::Values(FailingFile{"not_a_database.mdb", "This file is not an Access database."},
                      FailingFile{"lowercase.accdb",
                                  "none of the columns that the import needs was found "
                                  "in the Accounts table"}),
    [](const auto& info) {
      // Cuts the name at the first dot, since GoogleTest allows none: "lowercase.accdb" becomes
      // "lowercase".
      const std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace access2csv

int main(int argc, char** argv) {
  // Comes first so that GoogleTest takes its own options out of argv before Qt reads the rest.
  testing::InitGoogleTest(&argc, argv);
  // Qt picks its platform when the QApplication is built, so the variable has to be set before
  // that. A value that is already set is kept, which allows a run on a real screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    // Qt wants a private runtime directory; without one it says so on every run.
    const auto runtime = std::filesystem::path(testing::TempDir()) / "qt-window-tests-runtime";
    std::filesystem::create_directories(runtime);
    // Replaces whatever permissions the folder was created with, leaving access to the owner
    // alone. An existing folder from an earlier run is used again.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
  }
  // Widgets can exist only while there is a QApplication, so it is built before the tests run and
  // lives until they have ended.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
