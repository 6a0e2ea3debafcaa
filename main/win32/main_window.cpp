#include "main/win32/main_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "brimvale/win32/wide.h"
#include "main/win32/window_owners.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

enum ControlId : int { pathBoxId = 100, browseId, convertId, quitId };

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
  Conversion convert;
  Win32Dialogs dialogs;
  GdiFont font;
  ControlSizes sizes;
  std::unique_ptr<WindowClass> windowClass;
  HWND window = nullptr;
  HWND pathBox = nullptr;
  HWND browse = nullptr;
  HWND convertButton = nullptr;
  HWND quit = nullptr;
  HWND lastFocus = nullptr;  // restored when the window is activated again
  HCURSOR cursorBeforeBusy = nullptr;
  bool quitLoopOnDestroy = true;

  State(Conversion c, Win32Dialogs d) : convert(std::move(c)), dialogs(std::move(d)) {}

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
  void setBusy(bool busy) override {
    // The window pumps no messages during a conversion, so nothing resets the cursor meanwhile.
    if (busy) {
      cursorBeforeBusy = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    } else {
      // What the user pressed while the window could not answer was meant for a window that
      // looked stuck: a queued Enter would close the result box before it was seen.
      dropPendingInput();
      SetCursor(cursorBeforeBusy);
    }
  }
  void close() override { SendMessageW(window, WM_CLOSE, 0, 0); }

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
  }

  void click(int id) {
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
        exStyle, className, brimvale::toWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
        0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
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

std::unique_ptr<MainWindow> MainWindow::create(HINSTANCE instance, Conversion convert,
                                               Win32Dialogs dialogs) {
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

  // Creation order is the Tab order.
  s.pathBox = s.addControl(L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
                           WS_EX_CLIENTEDGE, pathBoxId);
  s.browse = s.addControl(L"BUTTON", browseLabel, BS_PUSHBUTTON | WS_TABSTOP, 0, browseId);
  s.convertButton = s.addControl(L"BUTTON", convertLabel, BS_PUSHBUTTON | WS_TABSTOP, 0, convertId);
  s.quit = s.addControl(L"BUTTON", quitLabel, BS_PUSHBUTTON | WS_TABSTOP, 0, quitId);
  if (!s.pathBox || !s.browse || !s.convertButton || !s.quit) return nullptr;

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
