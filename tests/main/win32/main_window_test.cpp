// The Win32 window itself, built in this process under wine with a display: its declaration,
// geometry and keyboard handling, and the handlers wired to the real dialog and box.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <functional>
#include <string>
#include <vector>

#include "brimvale/win32/wide.h"
#include "main/win32/main_window.h"
#include "main/window_texts.h"

#include "brimvale/host/export_accounts.h"

namespace access2csv {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << " " << r.width << "x" << r.height << ")";
}

namespace {

struct Box {
  std::string title;
  std::string text;
  BoxIcon icon;
  bool operator==(const Box&) const = default;
};

struct Recorder {
  std::vector<std::string> conversions;
  std::vector<Box> boxes;
  std::vector<std::optional<std::string>> dialogAnswers;
  std::vector<bool> waitCursorDuringConversion;

  Win32Dialogs dialogs() {
    return {
        .chooseFile =
            [this](HWND) {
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
  Conversion conversion() {
    return [this](const std::string& path) -> brimvale::Result<brimvale::Exported> {
      conversions.push_back(path);
      waitCursorDuringConversion.push_back(GetCursor() == LoadCursorW(nullptr, IDC_WAIT));
      return brimvale::Exported{.records = 1};
    };
  }
};

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied));
  return brimvale::fromWide(text);
}

std::wstring className(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A control's place in its parent's client area.
Rect inClient(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {static_cast<int>(rect.left), static_cast<int>(rect.top),
          static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

int right(const Rect& r) {
  return r.left + r.width;
}
int bottom(const Rect& r) {
  return r.top + r.height;
}

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key as the event loop sees it: through IsDialogMessage first.
void pressKey(HWND window, WPARAM key) {
  for (const UINT type : {WM_KEYDOWN, WM_KEYUP}) {
    MSG message{GetFocus(), type, key, static_cast<LPARAM>(type == WM_KEYUP ? 0xC0000001u : 1u)};
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  pumpMessages();
}

// Runs `poll` from a thread timer until it returns true: it keeps running inside the modal
// loops of boxes and dialogs.
class Poller {
 public:
  explicit Poller(std::function<bool()> poll) {
    poll_ = std::move(poll);
    timer_ = SetTimer(nullptr, 0, 20, &tick);
  }
  ~Poller() {
    KillTimer(nullptr, timer_);
    poll_ = nullptr;
  }
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    if (poll_ && poll_()) poll_ = nullptr;
  }
  static inline std::function<bool()> poll_;
  UINT_PTR timer_;
};

HWND findDialog(const wchar_t* title) {
  return FindWindowW(L"#32770", title);
}

// The icon a message box shows, from its icon control.
BOOL CALLBACK takeIconControl(HWND child, LPARAM found) {
  if (className(child) != L"Static" ||
      (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
    return TRUE;
  }
  *reinterpret_cast<HICON*>(found) =
      reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
  return FALSE;
}

HICON boxIcon(HWND box) {
  HICON icon = nullptr;
  EnumChildWindows(box, takeIconControl, reinterpret_cast<LPARAM>(&icon));
  return icon;
}

// A safety net so that a broken Quit fails instead of hanging.
void CALLBACK endLoop(HWND, UINT, UINT_PTR, DWORD) {
  PostQuitMessage(1);
}

class Win32WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window =
        MainWindow::create(GetModuleHandleW(nullptr), recorder.conversion(), recorder.dialogs());
    ASSERT_NE(window, nullptr);
    main = window->handle();
  }
  void TearDown() override {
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
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(GetMenu(main), nullptr);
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
    EXPECT_EQ(buttonStyle & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_TRUE(buttonStyle & WS_TABSTOP);
  }
}

TEST_F(Win32WindowTest, ElevenPointFontOnTheWindowAndEveryControl) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (const HWND w : {main, window->pathBox(), window->browseButton(), window->convertButton(),
                       window->quitButton()}) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    ASSERT_EQ(font, window->font());
  }
  LOGFONTW logical{};
  ASSERT_NE(GetObjectW(window->font(), sizeof logical, &logical), 0);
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
  EXPECT_EQ(outer.right - outer.left, std::max(700, window->minimumOuterSize().width));
  EXPECT_EQ(outer.bottom - outer.top, std::max(200, window->minimumOuterSize().height));
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_GE(client.bottom, 166);
}

TEST_F(Win32WindowTest, AtTheLeastHeightRowsSit29InsideThe53HighAnd38Apart) {
  SetWindowPos(main, nullptr, 0, 0, 700, 10, SWP_NOZORDER | SWP_NOMOVE);
  RECT client{};
  GetClientRect(main, &client);
  ASSERT_EQ(client.bottom, 166);
  const int width = client.right;

  EXPECT_EQ(inClient(window->browseButton()), Rect(width - 29 - 120, 29, 120, 35));
  EXPECT_EQ(inClient(window->quitButton()), Rect(width - 29 - 120, 29 + 35 + 38, 120, 35));
  EXPECT_EQ(inClient(window->convertButton()),
            Rect(width - 29 - 120 - 15 - 150, 29 + 35 + 38, 150, 35));
  const Rect path = inClient(window->pathBox());
  EXPECT_EQ(path.left, 29);
  EXPECT_EQ(right(path), width - 29 - 120 - 10);
  EXPECT_LT(path.height, 35);
  EXPECT_NEAR(path.top - 29, 29 + 35 - bottom(path), 1);
}

TEST_F(Win32WindowTest, NeverSmallerThanTheLayoutAndSpareWidthGoesToThePathBox) {
  MINMAXINFO limits{};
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
  EXPECT_EQ(client.right, 20 + 9 + 150 + 15 + 120 + 9 + 20);
  EXPECT_EQ(client.bottom, 166);

  const int narrowPath = inClient(window->pathBox()).width;
  SetWindowPos(main, nullptr, 0, 0, least.width + 300, least.height, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(inClient(window->pathBox()).width - narrowPath, 300);
  EXPECT_EQ(inClient(window->convertButton()).width, 150);
  EXPECT_EQ(right(inClient(window->quitButton())),
            least.width + 300 - (least.width - client.right) - 29);
}

TEST_F(Win32WindowTest, TabGoesPathBoxBrowseConvertQuitAndAround) {
  SetForegroundWindow(main);
  SetFocus(window->pathBox());
  for (const HWND expected :
       {window->browseButton(), window->convertButton(), window->quitButton(), window->pathBox()}) {
    pressKey(main, VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
}

TEST_F(Win32WindowTest, ConvertWithEmptyPathShowsTheErrorAndConvertsNothing) {
  SendMessageW(window->convertButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>{{"Error", "Please select a file first.", BoxIcon::error}}));
  EXPECT_TRUE(recorder.conversions.empty());
}

TEST_F(Win32WindowTest, EnterAndSpaceOnAFocusedButtonClickIt) {
  recorder.dialogAnswers = {"C:\\data\\a b.mdb "};
  SetForegroundWindow(main);
  SetFocus(window->browseButton());
  pressKey(main, VK_SPACE);
  EXPECT_EQ(windowText(window->pathBox()), "C:\\data\\a b.mdb ");
  pressKey(main, VK_TAB);  // Tab makes the focused button the default one
  ASSERT_EQ(GetFocus(), window->convertButton());
  pressKey(main, VK_RETURN);
  SetFocus(window->quitButton());
  SetFocus(window->convertButton());  // focused without becoming the default button
  pressKey(main, VK_RETURN);
  EXPECT_EQ(recorder.conversions, std::vector<std::string>(2, "C:\\data\\a b.mdb "));
  EXPECT_EQ(recorder.waitCursorDuringConversion, std::vector<bool>(2, true));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(recorder.boxes,
            (std::vector<Box>(2, {"Success", "Exported to brimvale.csv!", BoxIcon::information})));
}

TEST_F(Win32WindowTest, BrowseReplacesThePathAndCancelKeepsIt) {
  recorder.dialogAnswers = {"C:\\first.mdb", "C:\\second.accdb", std::nullopt};
  for (const char* expected : {"C:\\first.mdb", "C:\\second.accdb", "C:\\second.accdb"}) {
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(windowText(window->pathBox()), expected);
  }
}

TEST_F(Win32WindowTest, QuitDestroysTheWindowAndEndsTheEventLoop) {
  PostMessageW(window->quitButton(), BM_CLICK, 0, 0);
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, endLoop);
  runEventLoop(main);
  KillTimer(nullptr, guard);
  EXPECT_FALSE(IsWindow(main));
}

TEST_F(Win32WindowTest, TitleBarCloseTakesTheSamePath) {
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
  bool ownerEnabled = true;
  HICON icon = nullptr;
};

SeenBox clickAndReadBox(HWND button, const wchar_t* title) {
  SeenBox seen;
  const Poller poller([&] {
    const HWND box = findDialog(title);
    if (!box) return false;
    seen.title = windowText(box);
    seen.text = windowText(GetDlgItem(box, 0xFFFF));  // the box's text control
    seen.owner = GetWindow(box, GW_OWNER);
    seen.ownerEnabled = IsWindowEnabled(seen.owner);
    seen.icon = boxIcon(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  SendMessageW(button, BM_CLICK, 0, 0);
  return seen;
}

TEST(Win32WindowBoxes, ErrorBoxIsOwnedByTheDisabledWindowWithTheErrorIcon) {
  const auto window = MainWindow::create(GetModuleHandleW(nullptr), [](const std::string&) {
    return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 0});
  });
  ASSERT_NE(window, nullptr);
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Error");
  EXPECT_EQ(seen.title, "Error");
  EXPECT_EQ(seen.text, "Please select a file first.");
  EXPECT_EQ(seen.owner, window->handle());
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_ERROR));
  EXPECT_TRUE(IsWindowEnabled(window->handle()));
}

TEST(Win32WindowBoxes, SuccessBoxHasTheInformationIcon) {
  const auto window = MainWindow::create(GetModuleHandleW(nullptr), [](const std::string&) {
    return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 4});
  });
  ASSERT_NE(window, nullptr);
  SetWindowTextW(window->pathBox(), L"x.mdb");
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Success");
  EXPECT_EQ(seen.text, "Exported to brimvale.csv!");
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_INFORMATION));
}

TEST(Win32WindowBoxes, FailureTextKeepsItsLinesAndShowsNulAsASymbol) {
  const auto window = MainWindow::create(GetModuleHandleW(nullptr), [](const std::string&) {
    return brimvale::Result<brimvale::Exported>(
        brimvale::fail(std::string("first\0line\nsecond", 17)));
  });
  ASSERT_NE(window, nullptr);
  SetWindowTextW(window->pathBox(), L"x.mdb");
  const SeenBox seen = clickAndReadBox(window->convertButton(), L"Error");
  EXPECT_EQ(seen.text, "first\u2400line\nsecond");
  EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_ERROR));
}

// The real file dialog: its title and one filter, an existing file accepted, the current
// directory left alone, cancel keeping the path.
std::string windowsPath(std::string unixPath) {
  for (char& c : unixPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + unixPath;
}

TEST(Win32WindowFileDialog, ChoosesAnExistingDatabaseAndCancelKeepsIt) {
  const auto window = MainWindow::create(GetModuleHandleW(nullptr), [](const std::string&) {
    return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 0});
  });
  ASSERT_NE(window, nullptr);
  const std::string database = windowsPath(TEST_DATA_DIR "/accounts.mdb");
  wchar_t before[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);

  std::string title, filter;
  LRESULT filterCount = 0;
  HWND owner = nullptr;
  {
    const Poller poller([&] {
      const HWND dialog = findDialog(L"Select MDB File");
      if (!dialog) return false;
      title = windowText(dialog);
      owner = GetWindow(dialog, GW_OWNER);
      const HWND types = GetDlgItem(dialog, cmb1);
      filterCount = SendMessageW(types, CB_GETCOUNT, 0, 0);
      filter = windowText(types);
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
    const Poller poller([&] {
      const HWND dialog = findDialog(L"Select MDB File");
      if (!dialog) return false;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
  }
  EXPECT_EQ(windowText(window->pathBox()), database);
}

// A box the dialog shows about itself, owned by it.
struct OwnedBoxSearch {
  HWND owner;
  HWND found = nullptr;
};

BOOL CALLBACK takeOwnedBox(HWND candidate, LPARAM data) {
  auto* search = reinterpret_cast<OwnedBoxSearch*>(data);
  if (className(candidate) != L"#32770" || GetWindow(candidate, GW_OWNER) != search->owner) {
    return TRUE;
  }
  search->found = candidate;
  return FALSE;
}

HWND boxOwnedBy(HWND dialog) {
  OwnedBoxSearch search{dialog};
  EnumThreadWindows(GetCurrentThreadId(), takeOwnedBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(Win32WindowFileDialog, RefusesAFileThatDoesNotExist) {
  const auto window = MainWindow::create(GetModuleHandleW(nullptr), [](const std::string&) {
    return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 0});
  });
  ASSERT_NE(window, nullptr);
  const std::string missing = windowsPath(TEST_DATA_DIR "/no such file.mdb");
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
          if (!box) return false;
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          stage = cancelling;
          return false;
        }
        case cancelling:
          if (boxOwnedBy(dialog)) return false;
          openAfterRefusal = IsWindow(dialog);
          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          return true;
      }
      return true;
    });
    SendMessageW(window->browseButton(), BM_CLICK, 0, 0);
  }
  EXPECT_EQ(stage, cancelling);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(windowText(window->pathBox()), "");
}

// Keys and clicks given while the conversion blocks the window are dropped when it ends: a
// queued Enter would close the result box unseen, a queued click would start another run.
TEST(Win32WindowConversion, InputGivenMeanwhileIsDroppedBeforeTheBox) {
  int conversions = 0;
  std::unique_ptr<MainWindow> window;
  window = MainWindow::create(GetModuleHandleW(nullptr), [&](const std::string&) {
    // The user presses Enter, then clicks "Convert to CSV" again, during the first run.
    if (++conversions > 1) return brimvale::Result<brimvale::Exported>(brimvale::Exported{});
    INPUT enter[2] = {};
    enter[0].type = INPUT_KEYBOARD;
    enter[0].ki.wVk = VK_RETURN;
    enter[1] = enter[0];
    enter[1].ki.dwFlags = KEYEVENTF_KEYUP;
    EXPECT_EQ(SendInput(2, enter, sizeof(INPUT)), 2u);
    PostMessageW(window->convertButton(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(window->convertButton(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    return brimvale::Result<brimvale::Exported>(brimvale::Exported{.records = 1});
  });
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window->handle());
  SetFocus(window->convertButton());
  pumpMessages();
  SetWindowTextW(window->pathBox(), L"x.mdb");
  bool boxSeen = false;
  {
    const Poller poller([&] {
      const HWND box = findDialog(L"Success");
      if (!box) return false;
      boxSeen = true;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return true;
    });
    SendMessageW(window->convertButton(), BM_CLICK, 0, 0);
  }
  pumpMessages();
  EXPECT_TRUE(boxSeen) << "the box closed before it was seen";
  EXPECT_EQ(conversions, 1);
  EXPECT_TRUE(IsWindow(window->handle()));
}

// The shipped wiring: what the window shows is exactly what this build's conversion returns.
TEST(Win32WindowConversion, ShowsTheOutcomeOfBrimvaleToCSV) {
  const std::string database = windowsPath(TEST_DATA_DIR "/not_a_database.mdb");
  std::vector<Box> boxes;
  const auto window = MainWindow::create(
      GetModuleHandleW(nullptr), brimvale::BrimvaleToCSV,
      {.chooseFile = [](HWND) { return std::nullopt; },
       .showBox =
           [&](HWND, std::string_view title, std::string_view text, BoxIcon icon) {
             boxes.push_back({std::string(title), std::string(text), icon});
           }});
  ASSERT_NE(window, nullptr);
  SetWindowTextW(window->pathBox(), brimvale::toWide(database).c_str());
  SendMessageW(window->convertButton(), BM_CLICK, 0, 0);
  const brimvale::Result<brimvale::Exported> direct = brimvale::BrimvaleToCSV(database);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(boxes, (std::vector<Box>{{"Error", direct.error().message, BoxIcon::error}}));
}

}  // namespace
}  // namespace access2csv
