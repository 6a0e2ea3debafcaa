// The Win32 window itself, built in this process under wine with a display: its declaration,
// geometry and keyboard handling, and the handlers wired to the real dialog and box.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/win32/wide.h"
#include "main/win32/main_window.h"
#include "main/window_texts.h"

#include "brimvale/host/export_accounts.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/protected_databases.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace access2csv {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Rect
// and outside the unnamed one below. A failed comparison then prints something like "(29,29
// 120x35)" instead of raw bytes.
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << " " << r.width << "x" << r.height << ")";
}

namespace {

// The defaulted equality lets a test compare a whole vector of boxes at once, which checks titles,
// texts, icons, their number and their order together.
struct Box {
  std::string title;
  std::string text;
  BoxIcon icon;
  bool operator==(const Box&) const = default;
};

// Stands in for the dialogs and the conversion of a window and keeps what the window asked of
// them. The functions it hands out capture its address, so it must stay where it is and outlive
// the window that holds them.
struct Recorder {
  std::vector<std::string> conversions;
  std::vector<Box> boxes;
  // Answers for the file dialog, used from the front; an empty optional means the user cancelled.
  std::vector<std::optional<std::string>> dialogAnswers;

  Win32Dialogs dialogs() {
    return {
        .chooseFile =
            [this](HWND) {
              // Calling front() on an empty vector is undefined, so a test must queue one answer
              // for each click on the browse button.
              std::optional<std::string> answer = dialogAnswers.front();
              dialogAnswers.erase(dialogAnswers.begin());
              return answer;
            },
        .showBox =
            [this](HWND, std::string_view title, std::string_view text, BoxIcon icon) {
              boxes.push_back({std::string(title), std::string(text), icon});
            },
    };
  }
  // Runs on the conversion's thread; read only once the window has handled the run's end.
  ControlledConversion conversion() {
    return [this](const std::string& path, const std::optional<std::string>&,
                  brimvale::RunControl&) -> brimvale::Result<brimvale::Exported> {
      conversions.push_back(path);
      return brimvale::Exported{.records = 1};
    };
  }
};

// A conversion that ends at once with `result`.
ControlledConversion returning(brimvale::Result<brimvale::Exported> result) {
  // The result is captured by value, so the returned function can be run more than once and does
  // not depend on the argument's lifetime.
  return [result](const std::string&, const std::optional<std::string>&, brimvale::RunControl&) {
    return result;
  };
}

std::string windowText(HWND window) {
  // The reported length leaves out the terminating null, hence the extra character. That length
  // may also be larger than the real text, so the string is cut to the number of characters
  // actually copied. For an empty window the buffer has one character, nothing is copied and the
  // result is empty.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied));
  return brimvale::fromWide(text);
}

std::wstring className(HWND window) {
  // Zeroed first, so that a failed call gives an empty name rather than garbage. A class name
  // longer than 63 characters would be cut.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A control's place in its parent's client area.
Rect inClient(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call. The null
  // source window stands for screen coordinates, which is what GetWindowRect returns.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {static_cast<int>(rect.left), static_cast<int>(rect.top),
          static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

// The first column past the rectangle, not its last one: a left of 29 and a width of 120 give 149.
int right(const Rect& r) {
  return r.left + r.width;
}
int bottom(const Rect& r) {
  return r.top + r.height;
}

// Handles what is queued now and returns without waiting for more.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageW has already removed the quit message, so skipping it here drops it for good.
    // Left in the queue, it would end the event loop or modal loop of a later test.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key as the event loop sees it: through IsDialogMessage first.
void pressKey(HWND window, WPARAM key) {
  for (const UINT type : {WM_KEYDOWN, WM_KEYUP}) {
    // The focus is read again for each message, because Tab moves it on key down and the key up
    // then belongs to the newly focused control. The last field carries a repeat count of 1; for a
    // key up, the two top bits also say that the key was down and is now being released.
    MSG message{GetFocus(), type, key, static_cast<LPARAM>(type == WM_KEYUP ? 0xC0000001u : 1u)};
    // A nonzero result means IsDialogMessageW has translated and dispatched the message itself;
    // dispatching it again would make one key press count twice.
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Handles whatever the key caused to be posted, so that the caller can check the outcome
  // straight away.
  pumpMessages();
}

// Runs `poll` from a thread timer until it returns true: it keeps running inside the modal
// loops of boxes and dialogs.
class Poller {
 public:
  explicit Poller(std::function<bool()> poll) {
    // Stored before the timer starts. A timer callback has no argument for user data, so the
    // function lives in a static member, and therefore just one Poller may exist at a time: a
    // second would replace the first one's function, and its destructor would clear it.
    poll_ = std::move(poll);
    // With no window the timer belongs to this thread, and its messages are dispatched by
    // whichever loop the thread is running. That is how the poll gets to run while a click is
    // still blocked inside a modal box.
    timer_ = SetTimer(nullptr, 0, 20, &tick);
  }
  ~Poller() {
    // A timer message that is already queued can still arrive after this; tick() then finds an
    // empty function and does nothing.
    KillTimer(nullptr, timer_);
    poll_ = nullptr;
  }
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    // Once the poll has returned true it is dropped, so later ticks do nothing even though the
    // timer goes on until the destructor.
    if (poll_ && poll_()) poll_ = nullptr;
  }
  static inline std::function<bool()> poll_;
  UINT_PTR timer_;
};

HWND findDialog(const wchar_t* title) {
  // "#32770" is the system's window class for dialogs, and message boxes have it too. The search
  // covers top-level windows and needs the exact title; the result is null while the dialog is not
  // up yet, which the polls take as a sign to try again.
  return FindWindowW(L"#32770", title);
}

// The icon a message box shows, from its icon control.
BOOL CALLBACK takeIconControl(HWND child, LPARAM found) {
  // The control type is a number in the low bits of the style, not a flag, so it has to be masked
  // out before it is compared.
  if (className(child) != L"Static" ||
      (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
    // TRUE goes on to the next child, FALSE below ends the enumeration at the first icon control.
    return TRUE;
  }
  *reinterpret_cast<HICON*>(found) =
      reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
  return FALSE;
}

HICON boxIcon(HWND box) {
  // Stays null when the box has no icon control. The tests can compare the handle with LoadIconW's
  // because system icons are shared: loading the same one again gives the same handle.
  HICON icon = nullptr;
  EnumChildWindows(box, takeIconControl, reinterpret_cast<LPARAM>(&icon));
  return icon;
}

// A safety net so that a broken Quit fails instead of hanging.
void CALLBACK endLoop(HWND, UINT, UINT_PTR, DWORD) {
  // This only ends the loop. In the tests of Quit and of the title bar, the failure comes from the
  // check after the loop that the window is gone.
  PostQuitMessage(1);
}

// Gives each test a fresh window whose dialogs and conversion are the recorder's, so no real box
// or dialog blocks a test that uses this fixture.
class Win32WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window =
        MainWindow::create(GetModuleHandleW(nullptr), recorder.conversion(), recorder.dialogs());
    // A fatal failure in SetUp skips the test body, so the tests can use the window without
    // checking it. TearDown still runs, and resetting an empty pointer is harmless.
    ASSERT_NE(window, nullptr);
    main = window->handle();
  }
  void TearDown() override {
    // The window goes first and the queue is emptied afterwards, so that messages caused by its
    // destruction, a quit among them, do not reach the next test.
    window.reset();
    pumpMessages();
  }

  Recorder recorder;
  std::unique_ptr<MainWindow> window;
  HWND main = nullptr;
};

TEST_F(Win32WindowTest, DeclaredWindowAndControls) {
  EXPECT_EQ(windowText(main), windowTitle);
  EXPECT_TRUE(IsWindowVisible(main));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(main, GWL_STYLE));
  // The constant combines several style bits, so the masked value is compared with the whole of
  // it; a test for nonzero would pass with just one of them set.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(GetMenu(main), nullptr);
  // A window class can name a system colour in place of a brush, given as the colour's index plus
  // one so that index 0 differs from no brush.
  EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(main, GCLP_HICON)),
            LoadIconW(nullptr, IDI_APPLICATION));

  const HWND path = window->pathBox();
  EXPECT_EQ(className(path), L"Edit");
  EXPECT_EQ(windowText(path), "");
  const auto pathStyle = static_cast<DWORD>(GetWindowLongPtrW(path, GWL_STYLE));
  EXPECT_TRUE(pathStyle & ES_READONLY);
  EXPECT_TRUE(pathStyle & ES_AUTOHSCROLL);
  EXPECT_TRUE(GetWindowLongPtrW(path, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

  const std::pair<HWND, std::string_view> buttons[] = {{window->browseButton(), browseLabel},
                                                       {window->convertButton(), convertLabel},
                                                       {window->quitButton(), quitLabel}};
  for (const auto& [button, label] : buttons) {
    EXPECT_EQ(className(button), L"Button");
    EXPECT_EQ(windowText(button), label);
    const auto buttonStyle = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
    // The button type is a number in the low bits, and that of a plain push button is 0, so it
    // takes a mask and a comparison. A button created as the default one has another type and
    // would fail here.
    EXPECT_EQ(buttonStyle & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_TRUE(buttonStyle & WS_TABSTOP);
  }
}

TEST_F(Win32WindowTest, ElevenPointFontOnTheWindowAndEveryControl) {
  HDC screen = GetDC(nullptr);
  // The font's height depends on the screen's vertical resolution, so the expected value is worked
  // out from the resolution found here rather than fixed.
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (const HWND w : {main, window->pathBox(), window->browseButton(), window->convertButton(),
                       window->quitButton()}) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    // Compares handles: the window and its controls share the one font, not equal copies of it.
    ASSERT_EQ(font, window->font());
  }
  LOGFONTW logical{};
  ASSERT_NE(GetObjectW(window->font(), sizeof logical, &logical), 0);
  // A negative height asks for the height of the characters rather than of the whole line cell. A
  // point is 1/72 inch, so at 96 dpi this is 11 * 96 / 72 = 14.67, which MulDiv rounds to 15.
  EXPECT_EQ(logical.lfHeight, -MulDiv(11, dpi, 72));
  if (dpi == 96) {
    EXPECT_EQ(logical.lfHeight, -15);
  }
  EXPECT_EQ(logical.lfWeight, FW_NORMAL);
  EXPECT_EQ(logical.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(logical.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(logical.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(logical.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_EQ(logical.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
  EXPECT_STREQ(logical.lfFaceName, L"");
}

TEST_F(Win32WindowTest, PlacedAtTheCentreAndGrownToTheMinimumOnly) {
  placeCentred(main);
  RECT outer{};
  GetWindowRect(main, &outer);
  const Point origin =
      centredOrigin({GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  EXPECT_EQ(outer.left, origin.x);
  EXPECT_EQ(outer.top, origin.y);
  // The size is 700 by 200 unless the layout needs more; each dimension is raised on its own.
  EXPECT_EQ(outer.right - outer.left, std::max(700, window->minimumOuterSize().width));
  EXPECT_EQ(outer.bottom - outer.top, std::max(200, window->minimumOuterSize().height));
  RECT client{};
  GetClientRect(main, &client);
  // The least client height is the sum of the layout's rows and gaps: 29 + 35 + 38 + 35 + 29 =
  // 166.
  EXPECT_GE(client.bottom, 166);
}

TEST_F(Win32WindowTest, AtTheLeastHeightRowsSit29InsideThe53HighAnd38Apart) {
  // A height of 10 is far below what the window accepts, so it ends at its least height while the
  // width of 700 stands. SWP_NOMOVE makes the two position arguments irrelevant.
  SetWindowPos(main, nullptr, 0, 0, 700, 10, SWP_NOZORDER | SWP_NOMOVE);
  RECT client{};
  GetClientRect(main, &client);
  ASSERT_EQ(client.bottom, 166);
  // The frame's width depends on the system, so the expected places are counted from the client
  // area's actual right edge.
  const int width = client.right;

  // Anchored to the right: with a client width of 690, for example, the button starts at 690 - 29
  // - 120 = 541 and ends 29 short of the edge.
  EXPECT_EQ(inClient(window->browseButton()), Rect(width - 29 - 120, 29, 120, 35));
  // The second row starts at 29 + 35 + 38 = 102, below the first row and the gap between them.
  EXPECT_EQ(inClient(window->quitButton()), Rect(width - 29 - 120, 29 + 35 + 38, 120, 35));
  EXPECT_EQ(inClient(window->convertButton()),
            Rect(width - 29 - 120 - 15 - 150, 29 + 35 + 38, 150, 35));
  const Rect path = inClient(window->pathBox());
  EXPECT_EQ(path.left, 29);
  // The path box takes what the browse button leaves in the row, less a gap of 10: with a client
  // width of 690 it ends at 531.
  EXPECT_EQ(right(path), width - 29 - 120 - 10);
  EXPECT_LT(path.height, 35);
  // The path box is lower than the 35 high row and centred in it, so the space above it and the
  // space below it may differ by one pixel when the remainder is odd.
  EXPECT_NEAR(path.top - 29, 29 + 35 - bottom(path), 1);
}

TEST_F(Win32WindowTest, NeverSmallerThanTheLayoutAndSpareWidthGoesToThePathBox) {
  MINMAXINFO limits{};
  // Asks the window for its limits the way the system does before sizing it, so the answer can be
  // checked apart from its effect, which the resize below shows.
  SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const Size least = window->minimumOuterSize();
  EXPECT_EQ(limits.ptMinTrackSize.x, least.width);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.height);

  SetWindowPos(main, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE);
  RECT outer{};
  GetWindowRect(main, &outer);
  EXPECT_EQ(outer.right - outer.left, least.width);
  EXPECT_EQ(outer.bottom - outer.top, least.height);
  RECT client{};
  GetClientRect(main, &client);
  // The least width comes from the second row: margin, "Convert to CSV", gap, "Quit", margin,
  // which makes 343. The path box then runs from 29 to 343 - 29 - 120 - 10 = 184 and is 155 wide.
  EXPECT_EQ(client.right, 20 + 9 + 150 + 15 + 120 + 9 + 20);
  EXPECT_EQ(client.bottom, 166);

  const int narrowPath = inClient(window->pathBox()).width;
  SetWindowPos(main, nullptr, 0, 0, least.width + 300, least.height, SWP_NOZORDER | SWP_NOMOVE);
  // All of the 300 added pixels go to the path box, while the buttons keep their widths and move
  // with the right edge.
  EXPECT_EQ(inClient(window->pathBox()).width - narrowPath, 300);
  EXPECT_EQ(inClient(window->convertButton()).width, 150);
  // The part in brackets is the width of the frame. Taking it from the outer width leaves the new
  // client width, and the quit button must still end 29 before that.
  EXPECT_EQ(right(inClient(window->quitButton())),
            least.width + 300 - (least.width - client.right) - 29);
}

TEST_F(Win32WindowTest, TabGoesPathBoxBrowseConvertQuitAndAround) {
  // Keyboard focus belongs to the active window, so the window is brought to the front before the
  // focus is set.
  SetForegroundWindow(main);
  SetFocus(window->pathBox());
  // The path box comes last in the list to prove that Tab wraps round; it takes part in the tab
  // order although it is read-only.
  for (const HWND expected :
       {window->browseButton(), window->convertButton(), window->quitButton(), window->pathBox()}) {
    pressKey(main, VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
}

TEST_F(Win32WindowTest, ConvertWithEmptyPathShowsTheErrorAndConvertsNothing) {
  // A sent click returns once the handler is done, so the results can be checked on the next line
  // without pumping messages.
  SendMessageW(window->convertButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>{{"Error", "Please select a file first.", BoxIcon::error}}));
  EXPECT_TRUE(recorder.conversions.empty());
}

TEST_F(Win32WindowTest, EnterAndSpaceOnAFocusedButtonClickIt) {
  // The blank inside the path and the one at its end are there on purpose: the path has to reach
  // the conversion exactly as the dialog gave it.
  recorder.dialogAnswers = {"C:\\data\\a b.mdb "};
  SetForegroundWindow(main);
  SetFocus(window->browseButton());
  pressKey(main, VK_SPACE);
  EXPECT_EQ(windowText(window->pathBox()), "C:\\data\\a b.mdb ");
  pressKey(main, VK_TAB);  // Tab makes the focused button the default one
  ASSERT_EQ(GetFocus(), window->convertButton());
  pressKey(main, VK_RETURN);
  EXPECT_EQ(GetFocus(), window->convertButton());
  SetFocus(window->quitButton());
  // SetFocus does not go through the dialog keyboard handling that moves the default button along
  // with Tab, so Enter has to work here through the focus alone.
  SetFocus(window->convertButton());  // focused without becoming the default button
  pressKey(main, VK_RETURN);
  // Two runs, one for each Enter, both with the unchanged path.
  EXPECT_EQ(recorder.conversions, std::vector<std::string>(2, "C:\\data\\a b.mdb "));
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>(2, {"Success", "Exported to brimvale.csv!", BoxIcon::information})));
}

TEST_F(Win32WindowTest, BrowseReplacesThePathAndCancelKeepsIt) {
  // One answer per click below; the third is a cancel, after which the second path must still be
  // shown.
  recorder.dialogAnswers = {"C:\\first.mdb", "C:\\second.accdb", std::nullopt};
  for (const char* expected : {"C:\\first.mdb", "C:\\second.accdb", "C:\\second.accdb"}) {
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(windowText(window->pathBox()), expected);
  }
}

TEST_F(Win32WindowTest, QuitDestroysTheWindowAndEndsTheEventLoop) {
  // Posted rather than sent, so that the click is handled inside the event loop started below and
  // it is that loop which has to end.
  PostMessageW(window->quitButton(), BM_CLICK, 0, 0);
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, endLoop);
  runEventLoop(main);
  // Without this the timer could still fire in a later test and post a quit there.
  KillTimer(nullptr, guard);
  EXPECT_FALSE(IsWindow(main));
}

TEST_F(Win32WindowTest, TitleBarCloseTakesTheSamePath) {
  // The system command that a window receives when the user clicks the close button in its title
  // bar.
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, endLoop);
  runEventLoop(main);
  KillTimer(nullptr, guard);
  EXPECT_FALSE(IsWindow(main));
}

// The real message box, read while its own loop runs.
struct SeenBox {
  std::string title;
  std::string text;
  HWND owner = nullptr;
  // Starts as the opposite of what the tests expect, so a box that was never read cannot pass for
  // a disabled owner.
  bool ownerEnabled = true;
  HICON icon = nullptr;
};

// Clicks the button and returns what the message box with this title showed. The title has to be
// that of the box to come: the poll answers no other one, and the click does not return while a
// box is open.
SeenBox clickAndReadBox(HWND button, const wchar_t* title) {
  SeenBox seen;
  bool found = false;
  // Set up before the click, because the click blocks in the box's own loop and the timer is then
  // the way to reach the box.
  const Poller poller([&] {
    const HWND box = findDialog(title);
    if (!box) return false;
    seen.title = windowText(box);
    seen.text = windowText(GetDlgItem(box, 0xFFFF));  // the box's text control
    seen.owner = GetWindow(box, GW_OWNER);
    seen.ownerEnabled = IsWindowEnabled(seen.owner);
    seen.icon = boxIcon(box);
    // Posted, so the box closes after the poll has returned and everything has been read from it.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    found = true;
    return true;
  });
  SendMessageW(button, BM_CLICK, 0, 0);
  // Tells a click that returned without such a box from one whose box was empty.
  EXPECT_TRUE(found);
  return seen;
}

TEST(Win32WindowBoxes, ErrorBoxIsOwnedByTheDisabledWindowWithTheErrorIcon) {
  const auto window =
      MainWindow::create(GetModuleHandleW(nullptr), returning(brimvale::Exported{.records = 0}));
  ASSERT_NE(window, nullptr);
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Error");
  EXPECT_EQ(seen.title, "Error");
  EXPECT_EQ(seen.text, "Please select a file first.");
  EXPECT_EQ(seen.owner, window->handle());
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_ERROR));
  // The box has been closed by now, so its owner must take input again.
  EXPECT_TRUE(IsWindowEnabled(window->handle()));
}

TEST(Win32WindowBoxes, SuccessBoxHasTheInformationIcon) {
  const auto window =
      MainWindow::create(GetModuleHandleW(nullptr), returning(brimvale::Exported{.records = 4}));
  ASSERT_NE(window, nullptr);
  // Puts the path in directly, without the file dialog. The file need not exist, since the
  // conversion here returns a ready result.
  SetWindowTextW(window->pathBox(), L"x.mdb");
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Success");
  EXPECT_EQ(seen.text, "Exported to brimvale.csv!");
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_INFORMATION));
}

TEST(Win32WindowBoxes, FailureTextKeepsItsLinesAndShowsNulAsASymbol) {
  // The length of 17 is given explicitly because the literal contains a null: 5 + 1 + 4 + 1 + 6
  // characters. Built without it, the string would end after "first".
  const auto window = MainWindow::create(
      GetModuleHandleW(nullptr), returning(brimvale::fail(std::string("first\0line\nsecond", 17))));
  ASSERT_NE(window, nullptr);
  SetWindowTextW(window->pathBox(), L"x.mdb");
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Error");
  // Window texts end at the first null, so a raw one would hide the rest of the message. It has to
  // be replaced by U+2400, the visible symbol for null, while the line break stays.
  EXPECT_EQ(seen.text, "first\u2400line\nsecond");
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_ERROR));
}

// The real file dialog: its title and one filter, an existing file accepted, the current
// directory left alone, cancel keeping the path.
std::string windowsPath(std::string unixPath) {
  for (char& c : unixPath) {
    if (c == '/') c = '\\';
  }
  // Wine maps drive Z: to the root of the Unix file system, so an absolute path "/data/a.mdb"
  // becomes "Z:\\data\\a.mdb".
  return "Z:" + unixPath;
}

TEST(Win32WindowFileDialog, ChoosesAnExistingDatabaseAndCancelKeepsIt) {
  const auto window =
      MainWindow::create(GetModuleHandleW(nullptr), returning(brimvale::Exported{.records = 0}));
  ASSERT_NE(window, nullptr);
  const std::string database = windowsPath(TEST_DATA_DIR "/accounts.mdb");
  wchar_t before[MAX_PATH] = {};
  // Choosing a file can change the process's current directory, which relative paths elsewhere
  // depend on, so it is read before and compared afterwards.
  GetCurrentDirectoryW(MAX_PATH, before);

  std::string title, filter;
  LRESULT filterCount = 0;
  HWND owner = nullptr;
  {
    // The poll fills the dialog in as a user would. It gathers title, owner and filter first,
    // because nothing can be read once the dialog has been closed.
    const Poller poller([&] {
      const HWND dialog = findDialog(L"Select MDB File");
      if (!dialog) return false;
      title = windowText(dialog);
      owner = GetWindow(dialog, GW_OWNER);
      const HWND types = GetDlgItem(dialog, cmb1);
      filterCount = SendMessageW(types, CB_GETCOUNT, 0, 0);
      filter = windowText(types);
      // The file name field is a combo box in some forms of the dialog and a plain edit control in
      // others, so whichever is there is used.
      const HWND name =
          GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
      SetWindowTextW(name, brimvale::toWide(database).c_str());
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return true;
    });
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
  }
  EXPECT_EQ(title, "Select MDB File");
  EXPECT_EQ(owner, window->handle());
  EXPECT_EQ(filterCount, 1);
  EXPECT_EQ(filter, "Access Database (*.mdb;*.accdb)");
  EXPECT_EQ(windowText(window->pathBox()), database);
  wchar_t after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(after, before);

  {
    // The first poller's scope has ended by now; the two may not overlap, as they share one static
    // function.
    const Poller poller([&] {
      const HWND dialog = findDialog(L"Select MDB File");
      if (!dialog) return false;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
  }
  // The path is still the one chosen in the first round, not emptied by the cancel.
  EXPECT_EQ(windowText(window->pathBox()), database);
}

// A box the dialog shows about itself, owned by it.
struct OwnedBoxSearch {
  HWND owner;
  HWND found = nullptr;
};

BOOL CALLBACK takeOwnedBox(HWND candidate, LPARAM data) {
  auto* search = reinterpret_cast<OwnedBoxSearch*>(data);
  // Goes by class and owner, so the title of the box need not be known and the file dialog itself
  // is not taken for it.
  if (className(candidate) != L"#32770" || GetWindow(candidate, GW_OWNER) != search->owner) {
    return TRUE;
  }
  search->found = candidate;
  // Ends the enumeration at the first match.
  return FALSE;
}

HWND boxOwnedBy(HWND dialog) {
  OwnedBoxSearch search{dialog};
  // Looks only at this thread's windows, which is enough because the file dialog and its box run
  // on the thread that clicked.
  EnumThreadWindows(GetCurrentThreadId(), takeOwnedBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(Win32WindowFileDialog, RefusesAFileThatDoesNotExist) {
  const auto window =
      MainWindow::create(GetModuleHandleW(nullptr), returning(brimvale::Exported{.records = 0}));
  ASSERT_NE(window, nullptr);
  const std::string missing = windowsPath(TEST_DATA_DIR "/no such file.mdb");
  // The poll advances one step per stage and returns false in between, which lets the dialog's
  // loop act on the posted messages before the next look.
  enum { typing, refused, cancelling } stage = typing;
  HWND dialog = nullptr;
  bool openAfterRefusal = false;
  {
    const Poller poller([&] {
      switch (stage) {
        case typing: {
          dialog = findDialog(L"Select MDB File");
          if (!dialog) return false;
          const HWND name =
              GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
          SetWindowTextW(name, brimvale::toWide(missing).c_str());
          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
          stage = refused;
          return false;
        }
        case refused: {
          const HWND box = boxOwnedBy(dialog);
          // The refusal takes a moment to appear. If the dialog accepted the file and closed
          // instead, the stage would stay here and the check after the click would fail.
          if (!box) return false;
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          stage = cancelling;
          return false;
        }
        case cancelling:
          // A dialog is disabled while a box it owns is open, so the cancel waits until that box
          // has gone.
          if (boxOwnedBy(dialog)) return false;
          // Being still open is the point: refusing the name must leave the user in the dialog to
          // pick another file.
          openAfterRefusal = IsWindow(dialog);
          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          return true;
      }
      return true;
    });
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
  }
  // Reaching this stage proves that the dialog was found and that it did show a box of its own.
  EXPECT_EQ(stage, cancelling);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(windowText(window->pathBox()), "");
}

// Keys and clicks given while the conversion runs are dropped: a queued Enter would close the
// result box unseen, a queued click would start another run.
TEST(Win32WindowConversion, InputGivenMeanwhileIsDroppedBeforeTheBox) {
  // Atomic because the conversion counts on its own thread while the test reads on the window's.
  std::atomic<int> conversions = 0;
  // Declared before it is created, so that the conversion can refer to it. The reference is used
  // when a run starts, and by then the pointer is set.
  std::unique_ptr<MainWindow> window;
  window = MainWindow::create(
      GetModuleHandleW(nullptr),
      [&](const std::string&, const std::optional<std::string>&, brimvale::RunControl&) {
        // The user presses Enter, then clicks "Convert to CSV" again, during the first run.
        if (++conversions > 1) return brimvale::Result<brimvale::Exported>(brimvale::Exported{});
        INPUT enter[2] = {};
        enter[0].type = INPUT_KEYBOARD;
        enter[0].ki.wVk = VK_RETURN;
        enter[1] = enter[0];
        enter[1].ki.dwFlags = KEYEVENTF_KEYUP;
        // SendInput goes to whatever has the focus on the desktop, not to a given window, which is
        // why the test brings its window to the front and focuses the button first.
        EXPECT_EQ(SendInput(2, enter, sizeof(INPUT)), 2u);
        // A press and a release at a point inside the button make up a click. They are posted, so
        // they wait in the window thread's queue as a real click would.
        PostMessageW(window->convertButton(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(window->convertButton(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 1});
      });
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window->handle());
  SetFocus(window->convertButton());
  // Lets the activation finish before the run, so the Enter typed during it is aimed at this
  // window.
  pumpMessages();
  SetWindowTextW(window->pathBox(), L"x.mdb");
  bool boxSeen = false;
  {
    const Poller poller([&] {
      const HWND box = findDialog(L"Success");
      if (!box) return false;
      // Had the queued Enter got through, it would have closed the box, possibly before a tick 20
      // ms later could find it.
      boxSeen = true;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return true;
    });
    SendMessageW(window->convertButton(), BM_CLICK, 0, 0);
  }
  // Gives a click that was left in the queue the chance to start a second run before the runs are
  // counted.
  pumpMessages();
  EXPECT_TRUE(boxSeen) << "the box closed before it was seen";
  EXPECT_EQ(conversions.load(), 1);
  EXPECT_TRUE(IsWindow(window->handle()));
}

// The conversion as access2csv.exe runs it.
brimvale::Result<brimvale::Exported> shippedConversion(const std::string& path,
                                                       const std::optional<std::string>& password,
                                                       brimvale::RunControl& control) {
  return brimvale::BrimvaleToCSV(path, password, control);
}

// A window over the shipped conversion whose boxes are recorded, with `path` in its box.
struct ShippedWindow {
  // The box recorder captures this object's address, so it must not be moved or copied while the
  // window exists.
  explicit ShippedWindow(const std::string& path) {
    window = MainWindow::create(
        GetModuleHandleW(nullptr), shippedConversion,
        {.chooseFile = [](HWND) { return std::nullopt; },
         .showBox =
             [this](HWND, std::string_view title, std::string_view text, BoxIcon icon) {
               boxes.push_back({std::string(title), std::string(text), icon});
             }});
    // A constructor cannot return a failure, so the pointer is left empty and the tests assert on
    // it before they go on.
    if (!window) return;
    placeCentred(window->handle());  // room around it for a dialog
    SetWindowTextW(window->pathBox(), brimvale::toWide(path).c_str());
  }
  void convert() { SendMessageW(window->convertButton(), BM_CLICK, 0, 0); }
  std::unique_ptr<MainWindow> window;
  std::vector<Box> boxes;
};

// The shipped wiring: what the window shows is exactly what this build's conversion returns,
// failures and the warning about columns that a table lacks included.
TEST(Win32WindowConversion, ShowsTheOutcomeOfBrimvaleToCSV) {
  struct Case {
    const char* file;
    std::optional<brimvale::Failure> failure;  // nothing: converts
  };
  const Case cases[] = {
      {"not_a_database.mdb", brimvale::Failure::notDatabase},
      // Its columns are all in lower case: none is one that the import reads.
      {"lowercase.accdb", brimvale::Failure::missingColumns},
      // It lacks most of the layout's columns: converted, and the box says which.
      {"bigint.accdb", std::nullopt},
  };
  for (const Case& c : cases) {
    // A folder for each case, so an export left by one cannot satisfy or spoil the check of the
    // next.
    const testing_support::ScratchDir folder;
    const std::string database =
        testing_support::utf8(folder.copy(TEST_DATA_DIR "/" + std::string(c.file), c.file));
    ShippedWindow run(database);
    ASSERT_NE(run.window, nullptr);
    run.convert();
    if (c.failure) {
      // Runs the same conversion on the same file without the window. The box must show this
      // message word for word, so the test does not have to repeat the texts.
      const brimvale::Result<brimvale::Exported> direct = brimvale::BrimvaleToCSV(database);
      ASSERT_FALSE(direct.has_value()) << c.file;
      EXPECT_EQ(direct.error().kind, *c.failure) << c.file;
      EXPECT_EQ(run.boxes, (std::vector<Box>{{"Error", direct.error().message, BoxIcon::error}}))
          << c.file;
      // Neither of the two failed runs, through the window and directly, may leave an output file
      // beside the database.
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "brimvale.csv")) << c.file;
      continue;
    }
    // Fatal, because the lines below read the first element.
    ASSERT_EQ(run.boxes.size(), 1u) << c.file;
    EXPECT_EQ(run.boxes[0].title, "Success");
    EXPECT_EQ(run.boxes[0].text,
              "Exported to brimvale.csv!\n\nThe Accounts table has no columns named LeftCash, "
              "AccountGroup, FirstName, LastName, Expires, Comment, Birthday, Email, Gender, "
              "Address, City and Country: the import gets nothing from them.");
    // Compared byte for byte, so line ends and encoding count as well.
    EXPECT_EQ(
        testing_support::readBytes(folder.path() / "brimvale.csv"),
        testing_support::readBytes(TEST_DATA_DIR "/" + std::string(c.file) + ".expected.csv"));
  }
}

// A conversion that runs until the test lets it go (or the window stops it), having set the
// progress it was given; what it saw is read once its run has been handled.
class HeldConversion {
 public:
  // Serves a single run: once released it stays released, so a second run would not be held.
  HeldConversion(std::size_t records, std::optional<std::size_t> countHint)
      : records_(records), countHint_(countHint) {}

  ControlledConversion conversion() {
    return [this](const std::string&, const std::optional<std::string>&,
                  brimvale::RunControl& control) -> brimvale::Result<brimvale::Exported> {
      // Written on the run's thread and without a lock, like the other public fields set here, so
      // the tests read it after the run has ended.
      threadId = GetCurrentThreadId();
      control.setCountHint(countHint_);
      control.setRecordsWritten(records_);
      // Stored before the started flag is raised, so whoever sees started() return true can also
      // call setRecords() without meeting a null pointer.
      control_ = &control;
      started_ = true;
      while (!released_ && !control.cancelRequested()) Sleep(5);
      // Looked at after the loop and before success, so a run that was both released and cancelled
      // counts as cancelled.
      if (control.cancelRequested()) {
        // The state at the moment the run notices the cancel; it shows whether the window waits
        // for the run or is destroyed under it.
        windowAliveWhenCancelled = IsWindow(window);
        windowVisibleWhenCancelled = IsWindowVisible(window);
        return brimvale::fail("the conversion was cancelled", brimvale::Failure::cancelled);
      }
      return brimvale::Exported{.records = records_};
    };
  }
  bool started() const { return started_; }
  void release() { released_ = true; }
  // The run's progress as its reader would move it on.
  void setRecords(std::size_t records) { control_.load()->setRecordsWritten(records); }

  // Has to be set before the click, as the run reads it from its own thread; RunWindow does so
  // right after creating the window.
  HWND window = nullptr;
  DWORD threadId = 0;
  bool windowAliveWhenCancelled = false;
  bool windowVisibleWhenCancelled = false;

 private:
  std::size_t records_;
  std::optional<std::size_t> countHint_;
  // Atomic, as are the flags below, because the run's thread and the test's thread both use them
  // while the run is going on.
  std::atomic<brimvale::RunControl*> control_ = nullptr;
  std::atomic<bool> started_ = false;
  std::atomic<bool> released_ = false;
};

struct RunWindow {
  // Keeps references to both arguments, so the tests declare them first and they outlive the
  // window.
  explicit RunWindow(HeldConversion& held, std::vector<Box>& boxes) {
    window = MainWindow::create(
        GetModuleHandleW(nullptr), held.conversion(),
        {.chooseFile = [](HWND) { return std::nullopt; },
         .showBox =
             [&boxes](HWND, std::string_view title, std::string_view text, BoxIcon icon) {
               boxes.push_back({std::string(title), std::string(text), icon});
             }});
    if (!window) return;
    held.window = window->handle();
    SetWindowTextW(window->pathBox(), L"C:\\Shop\\Brimvale.mdb");
  }
  std::unique_ptr<MainWindow> window;
};

bool showsWaitCursor(HWND window) {
  // Pretends that the mouse moved over the client area, since the cursor is chosen in answer to
  // this message and the real pointer may be elsewhere. The low half says where the pointer is,
  // the high half which mouse message caused it.
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // System cursors are shared, so loading the same one again gives a handle that can be compared.
  return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
}

TEST(Win32WindowRun, RunsOnAnotherThreadWhileTheWindowAnswers) {
  HeldConversion held(0, std::nullopt);
  std::vector<Box> boxes;
  const RunWindow run(held, boxes);
  ASSERT_NE(run.window, nullptr);
  const MainWindow& window = *run.window;
  SetForegroundWindow(window.handle());
  SetFocus(window.convertButton());

  // What the window does while the conversion is held, seen from its own thread.
  struct During {
    // Separates a poll that never ran from one that saw wrong values; without it the defaults
    // would be judged as if they had been observed.
    bool seen = false;
    DWORD thread = 0;
    bool converting = false;
    std::vector<bool> controlsEnabled;
    bool windowEnabled = false;
    bool waitCursor = false;
    bool paintedWhenAsked = false;
    std::size_t boxes = 0;
  } during;
  {
    const Poller poller([&] {
      // Until the conversion is under way there is nothing to observe, so the poll waits for the
      // next tick.
      if (!held.started()) return false;
      during.seen = true;
      during.thread = GetCurrentThreadId();
      during.converting = window.converting();
      for (const HWND control :
           {window.pathBox(), window.browseButton(), window.convertButton(), window.quitButton()}) {
        during.controlsEnabled.push_back(IsWindowEnabled(control) != FALSE);
      }
      during.windowEnabled = IsWindowEnabled(window.handle()) != FALSE;
      during.waitCursor = showsWaitCursor(window.handle());
      InvalidateRect(window.handle(), nullptr, TRUE);
      // Sends the paint message at once if any area is marked. An empty update region afterwards
      // means that the window did paint while the run was going on.
      UpdateWindow(window.handle());
      during.paintedWhenAsked = !GetUpdateRect(window.handle(), nullptr, FALSE);
      // A click on "Convert to CSV" meanwhile starts nothing.
      SendMessageW(window.handle(), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(window.convertButton()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.convertButton()));
      during.boxes = boxes.size();
      // Comes last: once released, the run may end, and what is observed here would no longer
      // describe a running conversion.
      held.release();
      return true;
    });
    // Does not return before the run is over. The poller has to exist by then, and its scope may
    // end right after.
    SendMessageW(window.convertButton(), BM_CLICK, 0, 0);
  }
  ASSERT_TRUE(during.seen);
  EXPECT_NE(held.threadId, during.thread);
  EXPECT_TRUE(during.converting);
  // The four entries are the path box and the three buttons, in the order of the loop above.
  EXPECT_EQ(during.controlsEnabled, std::vector<bool>(4, false));
  EXPECT_TRUE(during.windowEnabled);  // it moves, sizes and closes
  EXPECT_TRUE(during.waitCursor);
  EXPECT_TRUE(during.paintedWhenAsked);
  EXPECT_EQ(during.boxes, 0u);

  EXPECT_FALSE(window.converting());
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
  for (const HWND control :
       {window.pathBox(), window.browseButton(), window.convertButton(), window.quitButton()}) {
    EXPECT_TRUE(IsWindowEnabled(control));
  }
  // Disabling the focused button takes the focus away, so it has to be given back for the keyboard
  // to go on working.
  EXPECT_EQ(GetFocus(), window.convertButton());
  EXPECT_FALSE(showsWaitCursor(window.handle()));
}

TEST(Win32WindowRun, ARunThatTakesAWhileShowsItsProgressInPlaceOfTheButtons) {
  HeldConversion held(50000, 200000);
  std::vector<Box> boxes;
  const RunWindow run(held, boxes);
  ASSERT_NE(run.window, nullptr);
  const MainWindow& window = *run.window;
  // The places are taken before the run, to check that the progress bar fills the space of the
  // buttons and that they come back unmoved.
  const Rect convert = inClient(window.convertButton());
  const Rect quit = inClient(window.quitButton());

  struct Shown {
    // Where it matters, the defaults are the opposite of what is expected, so a look that never
    // took place cannot pass.
    bool barVisible = false;
    bool convertVisible = true;
    bool quitVisible = true;
    bool textVisible = false;
    Rect bar;
    Rect text;
    LRESULT position = 0;
    std::string label;
    std::string title;
  };
  // The poll waits for each change before it causes the next: the progress appears, the count
  // passes its hint, then the run is released.
  enum { early, measured, pastTheCount, done } stage = early;
  int earlyLooks = 0;  // looks within 0.9 s of the click: no progress then
  bool shownEarly = false;
  Shown first, past;
  const auto look = [&] {
    Shown shown;
    shown.barVisible = IsWindowVisible(window.progressBar());
    shown.convertVisible = IsWindowVisible(window.convertButton());
    shown.quitVisible = IsWindowVisible(window.quitButton());
    shown.textVisible = IsWindowVisible(window.progressText());
    shown.bar = inClient(window.progressBar());
    shown.text = inClient(window.progressText());
    shown.position = SendMessageW(window.progressBar(), PBM_GETPOS, 0, 0);
    shown.label = windowText(window.progressText());
    shown.title = windowText(window.handle());
    return shown;
  };
  ULONGLONG clicked = 0;
  {
    const Poller poller([&] {
      if (!held.started()) return false;
      switch (stage) {
        case early:
          // Looks are judged only in the first 900 ms after the click, so a slow machine that gets
          // round to looking later cannot cause a false failure.
          if (GetTickCount64() - clicked < 900) {
            ++earlyLooks;
            shownEarly = shownEarly || IsWindowVisible(window.progressBar()) ||
                         windowText(window.handle()) != windowTitle;
          }
          if (!IsWindowVisible(window.progressBar())) return false;
          // Taken before the count is moved on, so it shows 50,000 of 200,000.
          first = look();
          // Past the table's stored count, which is only a hint.
          held.setRecords(200123);
          stage = measured;
          return false;
        case measured:
          // The window takes the new count over in its own time, so the title is watched until it
          // shows it; a look before that would still find the old progress.
          if (!windowText(window.handle()).starts_with("200,123")) return false;
          past = look();
          // The position means nothing without a known total, so this field is reused for the
          // marquee style bit: nonzero when the bar just runs.
          past.position = GetWindowLongPtrW(window.progressBar(), GWL_STYLE) & PBS_MARQUEE;
          held.release();
          stage = done;
          return true;
        default:
          return true;
      }
    });
    // Set right before the click; the poll holds it by reference and measures the quiet period
    // from it.
    clicked = GetTickCount64();
    SendMessageW(window.convertButton(), BM_CLICK, 0, 0);
  }
  ASSERT_EQ(stage, done);
  EXPECT_FALSE(shownEarly) << earlyLooks << " looks within 0.9 s";

  EXPECT_FALSE(first.convertVisible);
  EXPECT_FALSE(first.quitVisible);
  EXPECT_TRUE(first.textVisible);
  // The bar runs from the left edge of "Convert to CSV" to the right edge of "Quit", which is 150
  // + 15 + 120 = 285 wide, and is centred on their row.
  EXPECT_EQ(first.bar.left, convert.left);
  EXPECT_EQ(right(first.bar), right(quit));
  EXPECT_NEAR(first.bar.top + first.bar.height / 2, convert.top + convert.height / 2, 1);
  EXPECT_EQ(first.text.left, inClient(window.pathBox()).left);
  EXPECT_LE(right(first.text), first.bar.left);
  // 50,000 of 200,000 is a quarter, and 250 is a quarter of 1000.
  EXPECT_EQ(first.position, 250);
  EXPECT_EQ(first.label, "50,000 of 200,000 accounts");
  EXPECT_EQ(first.title, "50,000 of 200,000 accounts - Convert Brimvale Database to Quorlen CSV");

  EXPECT_EQ(past.label, "200,123 accounts");
  EXPECT_EQ(past.title, "200,123 accounts - Convert Brimvale Database to Quorlen CSV");
  EXPECT_TRUE(past.position) << "no marquee without a count to measure by";

  // After the run: the buttons where they were, the title as it was.
  EXPECT_FALSE(IsWindowVisible(window.progressBar()));
  EXPECT_FALSE(IsWindowVisible(window.progressText()));
  EXPECT_TRUE(IsWindowVisible(window.convertButton()));
  EXPECT_TRUE(IsWindowVisible(window.quitButton()));
  EXPECT_EQ(inClient(window.convertButton()), convert);
  EXPECT_EQ(windowText(window.handle()), windowTitle);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST(Win32WindowRun, ClosingDuringARunStopsItAndClosesOnceItHasEnded) {
  HeldConversion held(10, 100);
  std::vector<Box> boxes;
  const RunWindow run(held, boxes);
  ASSERT_NE(run.window, nullptr);
  const HWND main = run.window->handle();
  {
    const Poller poller([&] {
      if (!held.started()) return false;
      // Posted, so the close is handled by the window's loop after the poll has returned, as when
      // a user clicks it during a run.
      PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    });
    SendMessageW(run.window->convertButton(), BM_CLICK, 0, 0);
  }
  // Gone from the screen at once, destroyed only once the run had stopped; nothing reported.
  EXPECT_TRUE(held.windowAliveWhenCancelled);
  EXPECT_FALSE(held.windowVisibleWhenCancelled);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(boxes.empty());
  // The event loop ends, as after "Quit".
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, endLoop);
  // The window is already gone, so the loop is started only to see it end; the guard keeps it from
  // waiting for ever.
  runEventLoop(main);
  KillTimer(nullptr, guard);
}

// The password dialog, the real one, driven from a timer inside its own modal loop.
struct SeenPasswordDialog {
  HWND owner = nullptr;
  bool ownerEnabled = true;
  bool passwordBoxMasked = false;
  bool passwordBoxFocused = false;
  std::string prompt;
  std::string label;
  std::string error;  // empty when it shows none
  bool errorBold = false;
  POINT centre{};
};

HWND passwordBoxOf(HWND dialog) {
  // Takes the first edit control among the direct children, or null if there is none.
  return FindWindowExW(dialog, nullptr, L"Edit", nullptr);
}

SeenPasswordDialog readPasswordDialog(HWND dialog) {
  SeenPasswordDialog seen;
  seen.owner = GetWindow(dialog, GW_OWNER);
  seen.ownerEnabled = IsWindowEnabled(seen.owner);
  const HWND box = passwordBoxOf(dialog);
  seen.passwordBoxMasked = (GetWindowLongPtrW(box, GWL_STYLE) & ES_PASSWORD) != 0;
  // GetFocus tells the focus of the calling thread. It works here because the poll runs on the
  // dialog's own thread, inside its loop.
  seen.passwordBoxFocused = GetFocus() == box;
  // The texts from the top: the prompt, why the last password was refused (when it was), the
  // box's label.
  std::vector<HWND> texts;
  // Goes through the children in their stacking order, starting after the one found last, until
  // there are no more.
  for (HWND child = FindWindowExW(dialog, nullptr, L"Static", nullptr); child;
       child = FindWindowExW(dialog, child, L"Static", nullptr)) {
    texts.push_back(child);
  }
  if (!texts.empty()) seen.prompt = windowText(texts.front());
  if (!texts.empty()) seen.label = windowText(texts.back());
  // Two texts mean a first request, three a repeated one, with the reason in the middle. With two,
  // the error stays empty and the label is still the last text.
  if (texts.size() == 3) {
    seen.error = windowText(texts[1]);
    LOGFONTW logical{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(texts[1], WM_GETFONT, 0, 0)), sizeof logical,
               &logical);
    seen.errorBold = logical.lfWeight >= FW_BOLD;
  }
  RECT outer{};
  GetWindowRect(dialog, &outer);
  // Half of the sum of the edges. Integer division drops a half pixel, so comparisons with another
  // window's centre allow a difference of 1.
  seen.centre = {(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
  return seen;
}

// A key as the user types it into the focused control: through the dialog's own loop.
void postKey(HWND control, WPARAM key) {
  // Posted to the control, so the dialog's loop fetches them and can turn Enter and Esc into its
  // buttons. Sent messages would go straight to the control and bypass that.
  PostMessageW(control, WM_KEYDOWN, key, 1);
  PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Answers each password dialog in turn: the text to type and the key that ends it (Enter or
// Esc), or nothing to click the close box.
struct Answer {
  std::wstring typed;
  std::optional<WPARAM> key;
};

class PasswordTyping {
 public:
  explicit PasswordTyping(std::vector<Answer> answers)
      : answers_(std::move(answers)), poller_([this] { return tick(); }) {}
  std::vector<SeenPasswordDialog> seen;

 private:
  bool tick() {
    const HWND dialog = findDialog(L"Password");
    // A dialog stays up for a while after it has been answered. Remembering its handle keeps the
    // next tick from typing into it again.
    if (!dialog || dialog == answered_) return false;
    answered_ = dialog;
    // Read before anything is typed, so it shows the dialog as it opened.
    seen.push_back(readPasswordDialog(dialog));
    const HWND box = passwordBoxOf(dialog);
    if (seen.size() > answers_.size()) {  // one dialog more than expected: the test fails
      PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    }
    // The dialog just added is the last in the list, so its answer is at the same index: the first
    // dialog gets answer 0.
    const Answer answer = answers_[seen.size() - 1];
    // The characters and the key that follows go into the same queue and are handled in order, so
    // the text is complete when Enter arrives.
    for (const wchar_t c : answer.typed) PostMessageW(box, WM_CHAR, c, 1);
    if (answer.key) {
      postKey(box, *answer.key);
    } else {
      PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return seen.size() == answers_.size();
  }
  std::vector<Answer> answers_;
  HWND answered_ = nullptr;
  Poller poller_;
};

// A conversion that wants "s3cret ü" and says so the way the reader does.
struct PasswordConversion {
  // What each run was given, in order; an empty optional is a run without a password.
  std::vector<std::optional<std::string>> given;
  ControlledConversion conversion() {
    return [this](const std::string&, const std::optional<std::string>& password,
                  brimvale::RunControl&) -> brimvale::Result<brimvale::Exported> {
      given.push_back(password);
      if (!password) {
        return brimvale::fail("The database is protected with a password.",
                              brimvale::Failure::passwordNeeded);
      }
      // The two escaped bytes are the UTF-8 form of the last letter, so this also checks that what
      // is typed as wide characters reaches the conversion as UTF-8.
      if (*password != "s3cret \xC3\xBC") {
        return brimvale::fail("The password is wrong.", brimvale::Failure::passwordWrong);
      }
      return brimvale::Exported{.records = 3};
    };
  }
};

struct PasswordWindow {
  PasswordWindow(PasswordConversion& conversion, std::vector<Box>& boxes) {
    window = MainWindow::create(
        GetModuleHandleW(nullptr), conversion.conversion(),
        {.chooseFile = [](HWND) { return std::nullopt; },
         .showBox =
             [&boxes](HWND, std::string_view title, std::string_view text, BoxIcon icon) {
               boxes.push_back({std::string(title), std::string(text), icon});
             }});
    if (!window) return;
    placeCentred(window->handle());  // room around it for the dialog
    SetWindowTextW(window->pathBox(), L"C:\\Shop\\Brimvale.mdb");
    SetForegroundWindow(window->handle());
    // The button starts with the focus, so a test can check that it gets it back after the
    // dialogs.
    SetFocus(window->convertButton());
  }
  // "Convert to CSV", then every password dialog (answered by the typing) and run.
  void convert(PasswordTyping&) { SendMessageW(window->convertButton(), BM_CLICK, 0, 0); }
  std::unique_ptr<MainWindow> window;
};

TEST(Win32WindowPassword, AskedWhenNeededAskedAgainWhenWrongThenConverted) {
  PasswordConversion conversion;
  std::vector<Box> boxes;
  PasswordWindow run(conversion, boxes);
  ASSERT_NE(run.window, nullptr);
  const HWND main = run.window->handle();
  PasswordTyping typing({{L"nope", VK_RETURN}, {L"s3cret \u00FC", VK_RETURN}});
  run.convert(typing);

  // One run more than there are dialogs: the first goes without a password and its failure is what
  // opens the first dialog.
  EXPECT_EQ(conversion.given,
            (std::vector<std::optional<std::string>>{std::nullopt, "nope", "s3cret \xC3\xBC"}));
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}));
  ASSERT_EQ(typing.seen.size(), 2u);
  RECT outer{};
  GetWindowRect(main, &outer);
  for (const SeenPasswordDialog& seen : typing.seen) {
    EXPECT_EQ(seen.owner, main);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.passwordBoxMasked);
    EXPECT_TRUE(seen.passwordBoxFocused);
    EXPECT_EQ(seen.prompt,
              "This database is protected with a password. Enter it to convert the database.");
    EXPECT_EQ(seen.label, "Password:");
    // The dialog is centred on its owner; each centre is rounded on its own, hence the tolerance
    // of one pixel.
    EXPECT_NEAR(seen.centre.x, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR(seen.centre.y, (outer.top + outer.bottom) / 2, 1);
  }
  EXPECT_EQ(typing.seen[0].error, "");
  EXPECT_EQ(typing.seen[1].error, "The password is wrong.");
  EXPECT_TRUE(typing.seen[1].errorBold);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetFocus(), run.window->convertButton());
}

TEST(Win32WindowPassword, EscCancelOrTheCloseBoxEndWithoutAMessage) {
  const std::pair<const char*, Answer> ways[] = {
      {"Esc", {L"typed", VK_ESCAPE}},
      {"close box", {L"typed", std::nullopt}},
  };
  // Everything is rebuilt for each way of closing, so the counts below start from zero.
  for (const auto& [way, answer] : ways) {
    PasswordConversion conversion;
    std::vector<Box> boxes;
    PasswordWindow run(conversion, boxes);
    ASSERT_NE(run.window, nullptr);
    PasswordTyping typing({answer});
    run.convert(typing);
    EXPECT_EQ(typing.seen.size(), 1u) << way;
    // Just the first run, without a password: the text typed before the cancel must not be tried.
    EXPECT_EQ(conversion.given.size(), 1u) << way;
    EXPECT_TRUE(boxes.empty()) << way;
    EXPECT_TRUE(IsWindowEnabled(run.window->handle())) << way;
    EXPECT_TRUE(IsWindowEnabled(run.window->convertButton())) << way;
  }
}

TEST(Win32WindowPassword, TheCancelButtonEndsWithoutAMessage) {
  PasswordConversion conversion;
  std::vector<Box> boxes;
  PasswordWindow run(conversion, boxes);
  ASSERT_NE(run.window, nullptr);
  bool clicked = false;
  const Poller poller([&] {
    const HWND dialog = findDialog(L"Password");
    if (!dialog) return false;
    // Clicks the button itself, where the previous test goes through the key and the close box. It
    // is posted so that the dialog closes after the poll has returned.
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    clicked = true;
    return true;
  });
  SendMessageW(run.window->convertButton(), BM_CLICK, 0, 0);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(findDialog(L"Password"));
  EXPECT_EQ(conversion.given.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

// Databases with a password, through the shipped conversion and the real dialog: the sample
// database with a Jet 4 password set here, and the one beside the repository when it is there.
struct ProtectedCase {
  std::filesystem::path source;
  std::string password;  // ASCII: typed as characters
  std::filesystem::path expected;
};

// The sample lies in the folder passed in, so that folder must outlive the returned cases; the
// tests declare it before their loop.
std::vector<ProtectedCase> protectedCases(const testing_support::ScratchDir& sources) {
  std::vector<ProtectedCase> cases;
  const std::filesystem::path sample = sources.path() / "sample.mdb";
  testing_support::writeBytes(
      sample, testing_support::withJet4Password(
                  testing_support::readBytes(TEST_DATA_DIR "/accounts.mdb"), u"Shop 2024"));
  // Expects the same output as for the unprotected sample, because setting a password must not
  // change what is exported.
  cases.push_back({sample, "Shop 2024", TEST_DATA_DIR "/accounts.mdb.expected.csv"});
  for (const auto& database : testing_support::protectedDatabases()) {
    if (database.file == "pw_jet4_v2000.mdb" && database.password) {
      const auto source = testing_support::protectedDir / database.file;
      cases.push_back({source, *database.password, source.string() + ".expected.csv"});
    }
  }
  // Only the sample was added. The test then still runs with it, and the message tells that the
  // other database was not covered.
  if (cases.size() == 1) std::cout << testing_support::protectedSkipMessage() << "\n";
  return cases;
}

std::wstring typedText(const std::string& ascii) {
  // Widens byte by byte, which is right for ASCII only; a letter of several UTF-8 bytes would
  // become several wrong characters.
  return std::wstring(ascii.begin(), ascii.end());
}

TEST(Win32WindowPassword, ADatabaseWithAPasswordConvertsAfterAWrongOne) {
  const testing_support::ScratchDir sources;
  for (const ProtectedCase& c : protectedCases(sources)) {
    const testing_support::ScratchDir folder;
    // Each case works on a copy under a fixed name, so the export lands in the scratch folder and
    // the source stays untouched.
    const std::string database = testing_support::utf8(folder.copy(c.source, "Brimvale.mdb"));
    ShippedWindow run(database);
    ASSERT_NE(run.window, nullptr);
    // Has to exist before convert(), which blocks in the dialogs that this answers.
    PasswordTyping typing({{L"wrong", VK_RETURN}, {typedText(c.password), VK_RETURN}});
    run.convert();
    ASSERT_EQ(typing.seen.size(), 2u) << c.source;
    EXPECT_EQ(typing.seen[0].error, "");
    // Only checks that a reason is shown, as its wording comes from the shipped conversion.
    EXPECT_FALSE(typing.seen[1].error.empty());
    EXPECT_EQ(run.boxes,
              (std::vector<Box>{{"Success", "Exported to brimvale.csv!", BoxIcon::information}}))
        << c.source;
    EXPECT_EQ(testing_support::readBytes(folder.path() / "brimvale.csv"),
              testing_support::readBytes(c.expected))
        << c.source;
  }
}

TEST(Win32WindowPassword, CancelLeavesTheFolderAsItWas) {
  const testing_support::ScratchDir sources;
  for (const ProtectedCase& c : protectedCases(sources)) {
    const testing_support::ScratchDir folder;
    const std::string database = testing_support::utf8(folder.copy(c.source, "Brimvale.mdb"));
    // An earlier export shows whether a cancelled run overwrites or removes a file that is already
    // there.
    ASSERT_TRUE(testing_support::writeBytes(folder.path() / "brimvale.csv", "an earlier export"));
    const auto before = std::filesystem::last_write_time(folder.path() / "brimvale.csv");
    ShippedWindow run(database);
    ASSERT_NE(run.window, nullptr);
    PasswordTyping typing({{L"not sent", VK_ESCAPE}});
    run.convert();
    EXPECT_EQ(typing.seen.size(), 1u) << c.source;
    EXPECT_TRUE(run.boxes.empty()) << c.source;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. Sorted by character code, the capital B comes
    // before the small one, as in the expected list.
    std::sort(names.begin(), names.end());
    // The full list of names also rules out temporary files left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"Brimvale.mdb", "brimvale.csv"})) << c.source;
    EXPECT_EQ(testing_support::readBytes(folder.path() / "brimvale.csv"), "an earlier export");
    // With the content check above, this tells an untouched file from one that was written again
    // with the same bytes.
    EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "brimvale.csv"), before);
  }
}

}  // namespace
}  // namespace access2csv
