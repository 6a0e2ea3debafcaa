#include "main/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "brimvale/win32/wide.h"
#include "main/win32/conversion_thread.h"
#include "main/win32/window_owners.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

enum ControlId : int {
  pathBoxId = 100,
  browseId,
  convertId,
  quitId,
  progressBarId,
  progressTextId
};

// Posted by the conversion's thread when its run has ended.
constexpr UINT conversionEnded = WM_APP + 1;

// While a run lasts, the window looks at its progress this often, and shows it once the run has
// taken progressDelay: a quick run only greys the buttons for a moment.
constexpr UINT_PTR progressTimer = 1;
constexpr UINT progressPeriodMs = 100;
constexpr int progressSteps = 1000;
constexpr int progressBarHeight = 22;

// 11 points at the screen's dots per inch: 15 pixels at 96.
GdiFont createWindowFont() {
  const ScreenDC screen(nullptr);
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return GdiFont(CreateFontW(-MulDiv(fontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             VARIABLE_PITCH | FF_SWISS, nullptr));
}

// What the controls need with this font: a button's text with room around it, a path box one
// line high inside its sunken edge.
ControlSizes measureControls(HFONT font) {
  const ScreenDC screen(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.get(), &metrics);
  const auto textNeeds = [&](std::string_view label) {
    const std::wstring text = brimvale::toWide(label);
    SIZE extent{};
    GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return Size{static_cast<int>(extent.cx) + 20, static_cast<int>(metrics.tmHeight) + 10};
  };
  const int edge = GetSystemMetrics(SM_CYEDGE);
  return {
      .pathBox = {10 * static_cast<int>(metrics.tmAveCharWidth),
                  static_cast<int>(metrics.tmHeight) + 2 * edge + 4},
      .browse = buttonSize(browseMinimum, textNeeds(browseLabel)),
      .convert = buttonSize(convertMinimum, textNeeds(convertLabel)),
      .quit = buttonSize(quitMinimum, textNeeds(quitLabel)),
  };
}

constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW;

Size outerSizeFor(Size client) {
  RECT rect{0, 0, client.width, client.height};
  AdjustWindowRectEx(&rect, windowStyle, FALSE, 0);
  return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void moveTo(HWND control, const Rect& rect) {
  MoveWindow(control, rect.left, rect.top, rect.width, rect.height, TRUE);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Drops the keys and clicks that wait in this thread's queue, on the window's frame too.
void dropPendingInput() {
  MSG dropped;
  for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST},
                                    std::pair<UINT, UINT>{WM_MOUSEFIRST, WM_MOUSELAST},
                                    std::pair<UINT, UINT>{WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}}) {
    while (PeekMessageW(&dropped, nullptr, first, last, PM_REMOVE)) {
    }
  }
}

}  // namespace

struct MainWindow::State final : MainView {
  ControlledConversion convert;
  Win32Dialogs dialogs;
  GdiFont font;
  ControlSizes sizes;
  std::unique_ptr<WindowClass> windowClass;
  HWND window = nullptr;
  HWND pathBox = nullptr;
  HWND browse = nullptr;
  HWND convertButton = nullptr;
  HWND quit = nullptr;
  HWND progressBar = nullptr;
  HWND progressText = nullptr;
  HWND lastFocus = nullptr;  // restored when the window is activated again
  bool quitLoopOnDestroy = true;

  // The run under way: watched from the timer, stopped by a close.
  brimvale::RunControl* running = nullptr;
  ULONGLONG runStarted = 0;
  bool runEnded = false;
  bool progressShown = false;
  bool closeWhenRunEnds = false;

  State(ControlledConversion c, Win32Dialogs d) : convert(std::move(c)), dialogs(std::move(d)) {}

  std::string pathText() override {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(pathBox)) + 1, L'\0');
    const int copied = GetWindowTextW(pathBox, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return brimvale::fromWide(text);
  }
  void setPathText(const std::string& path) override {
    SetWindowTextW(pathBox, brimvale::toWide(path).c_str());
  }
  std::optional<std::string> chooseDatabaseFile() override { return dialogs.chooseFile(window); }
  void showBox(std::string_view title, std::string_view text, BoxIcon icon) override {
    dialogs.showBox(window, title, text, icon);
  }
  // A run keeps the window answering: WM_SETCURSOR shows the wait cursor meanwhile.
  void setBusy(bool) override {}
  void close() override { SendMessageW(window, WM_CLOSE, 0, 0); }
  std::optional<std::string> askPassword(const brimvale::Error& failure) override {
    return dialogs.askPassword(window, failure);
  }

  // The work runs on a thread of its own while this one goes on with the window's messages
  // (a loop of its own, as a modal dialog's), until the thread posts its end.
  brimvale::Result<brimvale::Exported> runConversion(const ConversionWork& work,
                                                     brimvale::RunControl& control) override {
    const HWND focused = GetFocus();
    setControlsEnabled(false);  // what the user clicks or types meanwhile goes nowhere
    running = &control;
    runStarted = GetTickCount64();
    runEnded = false;
    std::optional<brimvale::Result<brimvale::Exported>> result;
    std::optional<int> quitCode;
    try {
      ConversionThread thread(work, control, window, conversionEnded);
      SetTimer(window, progressTimer, progressPeriodMs, nullptr);
      refreshCursor();
      MSG message;
      while (!runEnded) {
        if (!window) {
          // Destroyed meanwhile (not by a close, which waits for the run): nobody waits for the
          // run's end here any more, so it is stopped and waited for.
          control.cancel();
          break;
        }
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
          // Quitting: the run is not wanted any more; the loop outside hears of it afterwards.
          quitCode = static_cast<int>(message.wParam);
          control.cancel();
          continue;
        }
        if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      result = thread.finish();
    } catch (const std::system_error& e) {  // no thread for it
      result = brimvale::fail(std::string("the conversion could not be started: ") + e.what());
    }
    endRun();
    if (focused && IsChild(window, focused)) SetFocus(focused);
    // What the user pressed as the run ended was meant for the window as it looked before:
    // a queued Enter would close the result box before it was seen.
    dropPendingInput();
    if (quitCode) PostQuitMessage(*quitCode);
    if (closeWhenRunEnds || !window) {
      closeWhenRunEnds = false;
      if (window) DestroyWindow(window);
      return brimvale::fail("the conversion was cancelled", brimvale::Failure::cancelled);
    }
    return std::move(*result);
  }

  void setControlsEnabled(bool enabled) {
    for (const HWND control : {pathBox, browse, convertButton, quit}) {
      EnableWindow(control, enabled);
    }
  }

  // From the timer: the run's progress, in place of the buttons and in the title, once the run
  // has taken a while.
  void showProgress() {
    if (!running) return;
    if (!progressShown) {
      if (GetTickCount64() - runStarted < static_cast<ULONGLONG>(progressDelay.count())) return;
      progressShown = true;
      ShowWindow(convertButton, SW_HIDE);
      ShowWindow(quit, SW_HIDE);
      ShowWindow(progressBar, SW_SHOW);
      ShowWindow(progressText, SW_SHOW);
    }
    const std::size_t records = running->recordsWritten();
    const std::optional<std::size_t> hint = running->countHint();
    // Without a count to measure against, or past a stale one, the bar shows that it works.
    const bool measured = hint && *hint > 0 && records <= *hint;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(progressBar, GWL_STYLE));
    if (measured == ((style & PBS_MARQUEE) != 0)) {
      SetWindowLongPtrW(
          progressBar, GWL_STYLE,
          static_cast<LONG_PTR>(measured ? style & ~PBS_MARQUEE : style | PBS_MARQUEE));
      SendMessageW(progressBar, PBM_SETMARQUEE, !measured, 30);
    }
    if (measured) {
      SendMessageW(progressBar, PBM_SETPOS, static_cast<WPARAM>(records * progressSteps / *hint),
                   0);
    }
    setText(window, progressTitle(records, hint));
    setText(progressText, access2csv::progressText(records, hint));
  }

  // Unchanged texts are not set again: a title that is set ten times a second flickers.
  static void setText(HWND control, const std::string& text) {
    const std::wstring wide = brimvale::toWide(text);
    std::wstring shown(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(control, shown.data(), static_cast<int>(shown.size())), 0)));
    if (shown != wide) SetWindowTextW(control, wide.c_str());
  }

  // The window as before the run: the buttons back and enabled, the title without progress.
  void endRun() {
    KillTimer(window, progressTimer);
    running = nullptr;
    if (progressShown) {
      progressShown = false;
      ShowWindow(progressBar, SW_HIDE);
      ShowWindow(progressText, SW_HIDE);
      ShowWindow(convertButton, SW_SHOW);
      ShowWindow(quit, SW_SHOW);
      setText(window, std::string(windowTitle));
    }
    setControlsEnabled(true);
    refreshCursor();
  }

  // Closing during a run stops it: the window leaves the screen at once and is destroyed once
  // the run has ended (which leaves an earlier brimvale.csv as it was).
  void closeDuringRun() {
    closeWhenRunEnds = true;
    ShowWindow(window, SW_HIDE);
    running->cancel();
  }

  // The cursor under the mouse follows the run's start and end without waiting for a move.
  void refreshCursor() {
    POINT at{};
    GetCursorPos(&at);
    const HWND under = WindowFromPoint(at);
    if (under == window || IsChild(window, under)) {
      SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
  }

  Size minimumOuterSize() const { return outerSizeFor(minimumClientSize(sizes)); }

  void layOut() {
    RECT client{};
    GetClientRect(window, &client);
    const MainLayout layout =
        layOutMainWindow({static_cast<int>(client.right), static_cast<int>(client.bottom)}, sizes);
    moveTo(pathBox, layout.pathBox);
    moveTo(browse, layout.browse);
    moveTo(convertButton, layout.convert);
    moveTo(quit, layout.quit);
    // Progress takes the buttons' place: the bar where they stand, its text from the left
    // margin up to the bar.
    const int middle = layout.convert.top + layout.convert.height / 2;
    const int barLeft = layout.convert.left;
    const int barRight = layout.quit.left + layout.quit.width;
    moveTo(progressBar,
           {barLeft, middle - progressBarHeight / 2, barRight - barLeft, progressBarHeight});
    const int textHeight = layout.pathBox.height;
    moveTo(progressText,
           {layout.pathBox.left, middle - textHeight / 2,
            std::max(0, barLeft - buttonRowSpacing - layout.pathBox.left), textHeight});
  }

  void click(int id) {
    if (running) return;  // input during a run is dropped
    switch (id) {
      case browseId:
        onBrowse(*this);
        break;
      case convertId:
        onConvert(*this, convert);
        break;
      case quitId:
        onQuit(*this);
        break;
      default:
        break;
    }
  }

  HWND addControl(const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle,
                  int id) {
    const HWND control = CreateWindowExW(
        exStyle, className, brimvale::toWide(text).c_str(), WS_CHILD | style, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    return control;
  }
};

namespace {

MainWindow::State* stateOf(HWND hwnd) {
  return reinterpret_cast<MainWindow::State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* state = static_cast<MainWindow::State*>(created->lpCreateParams);
    state->window = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  }
  MainWindow::State* state = stateOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);

  switch (message) {
    case WM_GETMINMAXINFO: {
      const Size least = state->minimumOuterSize();
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.width, least.height};
      return 0;
    }
    case WM_SIZE:
      if (state->pathBox) state->layOut();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font.get());
    case WM_SETCURSOR:
      // Nothing in the client area answers during a run; the frame still moves and sizes.
      if (state->running && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wParam == progressTimer) state->showProgress();
      return 0;
    case conversionEnded:
      state->runEnded = true;
      return 0;
    case WM_CLOSE:
      if (state->running) {
        state->closeDuringRun();
        return 0;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      if (LOWORD(wParam) == IDOK) {
        // Enter on a button that has no default style (focused by a click or SetFocus), through
        // IsDialogMessage: the focused button, as if clicked.
        const HWND focus = GetFocus();
        if (focus == state->browse || focus == state->convertButton || focus == state->quit) {
          state->click(GetDlgCtrlID(focus));
        }
      } else {
        state->click(LOWORD(wParam));
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) state->lastFocus = focus;
      } else if (state->pathBox) {
        SetFocus(state->lastFocus ? state->lastFocus : state->pathBox);
      }
      return 0;
    case WM_SETFOCUS:
      if (state->pathBox) SetFocus(state->lastFocus ? state->lastFocus : state->pathBox);
      return 0;
    case WM_DESTROY:
      if (state->quitLoopOnDestroy) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      state->window = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

MainWindow::~MainWindow() {
  // Destroyed here only when the window outlives its event loop (building failed, tests).
  state_->quitLoopOnDestroy = false;
  if (state_->window) DestroyWindow(state_->window);
}

std::unique_ptr<MainWindow> MainWindow::create(HINSTANCE instance, ControlledConversion convert,
                                               Win32Dialogs dialogs) {
  const INITCOMMONCONTROLSEX progressClass{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&progressClass);
  auto state = std::make_unique<State>(std::move(convert), std::move(dialogs));
  state->font = createWindowFont();
  if (!state->font.get()) return nullptr;
  state->sizes = measureControls(state->font.get());

  WNDCLASSEXW declaration{};
  declaration.cbSize = sizeof declaration;
  declaration.lpfnWndProc = windowProc;
  declaration.hInstance = instance;
  declaration.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  declaration.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  declaration.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // dialog face
  declaration.lpszClassName = L"Access2csvMainWindow";
  state->windowClass = std::make_unique<WindowClass>(declaration);
  if (!state->windowClass->atom()) return nullptr;

  State& s = *state;
  std::unique_ptr<MainWindow> window(new MainWindow(std::move(state)));
  const std::wstring title = brimvale::toWide(windowTitle);
  CreateWindowExW(0, MAKEINTATOM(s.windowClass->atom()), title.c_str(), windowStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, windowSize.width, windowSize.height, nullptr, nullptr, instance,
                  &s);
  if (!s.window) return nullptr;
  SendMessageW(s.window, WM_SETFONT, reinterpret_cast<WPARAM>(s.font.get()), FALSE);

  // Creation order is the Tab order; the progress a run shows takes no focus.
  s.pathBox =
      s.addControl(L"EDIT", "", WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
                   WS_EX_CLIENTEDGE, pathBoxId);
  s.browse =
      s.addControl(L"BUTTON", browseLabel, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, browseId);
  s.convertButton =
      s.addControl(L"BUTTON", convertLabel, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, convertId);
  s.quit = s.addControl(L"BUTTON", quitLabel, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, quitId);
  s.progressText = s.addControl(
      L"STATIC", "", SS_RIGHT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE, 0, progressTextId);
  s.progressBar = s.addControl(PROGRESS_CLASSW, "", 0, 0, progressBarId);
  if (!s.pathBox || !s.browse || !s.convertButton || !s.quit || !s.progressText || !s.progressBar) {
    return nullptr;
  }
  SendMessageW(s.progressBar, PBM_SETRANGE32, 0, progressSteps);

  s.layOut();
  ShowWindow(s.window, SW_SHOW);
  UpdateWindow(s.window);
  SetFocus(s.pathBox);
  return window;
}

HWND MainWindow::handle() const {
  return state_->window;
}
HWND MainWindow::pathBox() const {
  return state_->pathBox;
}
HWND MainWindow::browseButton() const {
  return state_->browse;
}
HWND MainWindow::convertButton() const {
  return state_->convertButton;
}
HWND MainWindow::quitButton() const {
  return state_->quit;
}
HWND MainWindow::progressBar() const {
  return state_->progressBar;
}
HWND MainWindow::progressText() const {
  return state_->progressText;
}
bool MainWindow::converting() const {
  return state_->running != nullptr;
}
HFONT MainWindow::font() const {
  return state_->font.get();
}
Size MainWindow::minimumOuterSize() const {
  return state_->minimumOuterSize();
}

void placeCentred(HWND window) {
  const Point origin =
      centredOrigin({GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  // The window's minimum size (WM_GETMINMAXINFO) may make it larger; a failure is ignored.
  SetWindowPos(window, nullptr, origin.x, origin.y, windowSize.width, windowSize.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void runEventLoop(HWND window) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace access2csv
