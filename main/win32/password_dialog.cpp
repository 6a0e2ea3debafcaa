#include "main/win32/password_dialog.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "brimvale/win32/wide.h"
#include "main/win32/filled_in.h"
#include "main/win32/secret_text.h"
#include "main/win32/window_owners.h"
#include "main/window_layout.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

enum ControlId : int { errorTextId = 200, promptId, passwordBoxId };

constexpr int textWidth = 400;  // the width of the dialog's texts, in logical units
constexpr int lineSpacing = 10;

// A dialog made at run time, without resources: no controls of its own (the procedure adds
// them in the window's font) and no title until it has one.
struct alignas(4) EmptyDialogTemplate {
  DLGTEMPLATE dialog;
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

struct Dialog {
  const PasswordRequest& request;
  std::optional<std::string>& password;
  HFONT font = nullptr;
  HWND passwordBox = nullptr;
};

HWND addControl(HWND dialog, HFONT font, const wchar_t* className, std::string_view text,
                DWORD style, DWORD exStyle, int id, const RECT& place) {
  const HWND control = CreateWindowExW(
      exStyle, className, brimvale::toWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
      place.top, place.right - place.left, place.bottom - place.top, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// How high a text runs when it wraps at `width`.
int wrappedHeight(HFONT font, std::string_view text, int width) {
  const ScreenDC screen(font);
  const std::wstring wide = brimvale::toWide(text);
  RECT bounds{0, 0, width, 0};
  DrawTextW(screen.get(), wide.c_str(), static_cast<int>(wide.size()), &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  return static_cast<int>(bounds.bottom - bounds.top);
}

Size buttonFor(HFONT font, std::string_view label) {
  const ScreenDC screen(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.get(), &metrics);
  const std::wstring text = brimvale::toWide(label);
  SIZE extent{};
  GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  return buttonSize(quitMinimum,
                    {static_cast<int>(extent.cx) + 20, static_cast<int>(metrics.tmHeight) + 10});
}

// The controls from the top down, then the dialog sized around them and centred on its owner.
bool build(HWND dialog, Dialog& state) {
  SetWindowTextW(dialog, brimvale::toWide(passwordTitle).c_str());
  const HFONT font = state.font;
  const DWORD text = SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX;
  int y = windowMargin;
  const auto place = [&](int height, int left = windowMargin, int width = textWidth) {
    const RECT rect{left, y, left + width, y + height};
    y += height + lineSpacing;
    return rect;
  };
  if (!state.request.error.empty()) {
    const int height = wrappedHeight(font, state.request.error, textWidth);
    if (!addControl(dialog, font, L"STATIC", state.request.error, text, 0, errorTextId,
                    place(height))) {
      return false;
    }
  }
  const std::string prompt = filledIn(passwordPrompt, state.request.databaseName);
  if (!addControl(dialog, font, L"STATIC", prompt, text, 0, promptId,
                  place(wrappedHeight(font, prompt, textWidth)))) {
    return false;
  }
  TEXTMETRICW metrics{};
  {
    const ScreenDC screen(font);
    GetTextMetricsW(screen.get(), &metrics);
  }
  const int boxHeight = static_cast<int>(metrics.tmHeight) + 2 * GetSystemMetrics(SM_CYEDGE) + 4;
  state.passwordBox =
      addControl(dialog, font, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP,
                 WS_EX_CLIENTEDGE, passwordBoxId, place(boxHeight));
  if (!state.passwordBox) return false;

  y += rowSpacing - lineSpacing;
  const Size ok = buttonFor(font, okLabel);
  const Size cancel = buttonFor(font, cancelLabel);
  const int right = windowMargin + textWidth;
  const RECT cancelPlace{right - cancel.width, y, right, y + cancel.height};
  const RECT okPlace{cancelPlace.left - buttonRowSpacing - ok.width, y,
                     cancelPlace.left - buttonRowSpacing, y + ok.height};
  if (!addControl(dialog, font, L"BUTTON", okLabel, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, IDOK,
                  okPlace) ||
      !addControl(dialog, font, L"BUTTON", cancelLabel, BS_PUSHBUTTON | WS_TABSTOP, 0, IDCANCEL,
                  cancelPlace)) {
    return false;
  }
  y += std::max(ok.height, cancel.height) + windowMargin;

  RECT outer{0, 0, right + windowMargin, y};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = static_cast<int>(outer.right - outer.left);
  const int height = static_cast<int>(outer.bottom - outer.top);
  RECT owner{};
  GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
  int left = static_cast<int>(owner.left + owner.right) / 2 - width / 2;
  int top = static_cast<int>(owner.top + owner.bottom) / 2 - height / 2;
  // Whole on the owner's screen, even when the owner is partly off it.
  MONITORINFO screen{.cbSize = sizeof(MONITORINFO)};
  if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &screen)) {
    const RECT& work = screen.rcWork;
    left =
        std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - width));
    top =
        std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - height));
  }
  SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER);
  return true;
}

// The typed text as UTF-8 in `password`, made at its size; the wide copy is wiped.
void takePassword(Dialog& state) {
  const int length = GetWindowTextLengthW(state.passwordBox);
  std::vector<wchar_t> typed(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(state.passwordBox, typed.data(), length + 1);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, typed.data(), copied, nullptr, 0, nullptr, nullptr);
  wipeSecret(state.password);
  state.password.emplace(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), copied, state.password->data(), size, nullptr,
                        nullptr);
  }
  SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
  SetWindowTextW(state.passwordBox, L"");
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<Dialog*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!build(dialog, *state)) {
        EndDialog(dialog, -1);
        return TRUE;
      }
      SetFocus(state->passwordBox);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (!state) break;
      if (LOWORD(wParam) == IDOK) {
        takePassword(*state);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        SetWindowTextW(state->passwordBox, L"");
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

PasswordAnswer askPassword(HWND owner, const PasswordRequest& request,
                           std::optional<std::string>& password) {
  wipeSecret(password);
  Dialog state{request, password, reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0))};
  EmptyDialogTemplate form{};
  form.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  const INT_PTR answer = DialogBoxIndirectParamW(instance, &form.dialog, owner, dialogProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (answer == IDOK) return PasswordAnswer::given;
  return answer == IDCANCEL ? PasswordAnswer::cancelled : PasswordAnswer::failed;
}

}  // namespace access2csv
