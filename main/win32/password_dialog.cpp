/*
 * Asks for a password in a modal dialog that is built in code. askPassword keeps a Dialog on its
 * stack and passes its address to dialogProc, which stores it in the window and has build add the
 * controls when WM_INITDIALOG arrives. A click on OK runs takePassword, which writes through the
 * state's reference into askPassword's own optional; only then is the box emptied and the dialog
 * ended. A result other than IDOK leaves the caller with nothing.
 */
#include "main/win32/password_dialog.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "brimvale/win32/wide.h"
#include "main/win32/secret_text.h"
#include "main/win32/window_owners.h"
#include "main/window_layout.h"
#include "main/window_texts.h"

namespace access2csv {
namespace {

// The buttons take the system's IDOK and IDCANCEL instead, because Enter and Esc reach dialogProc
// under those ids.
enum ControlId : int { promptId = 200, problemId, labelId, passwordBoxId };

constexpr int textWidth = 420;  // the prompt wraps within it; logical units
constexpr int lineSpacing = 10;

// A dialog made at run time, without resources: no controls of its own (the procedure adds
// them, in the owner's font) and its title set once it is there.
struct alignas(4) EmptyDialogTemplate {
  // The dialog manager reads the three words straight after this header, so their order and
  // adjacency matter. Zeros mean no menu, the standard dialog class and an empty title; the
  // template must start on a four-byte boundary.
  DLGTEMPLATE dialog;
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

// Shared by askPassword and the window procedure for the length of the modal call, which keeps
// both references valid. `font` is borrowed from the owner; `bold` is owned here because a control
// does not take over the font it is given.
struct Dialog {
  const brimvale::Error& failure;
  std::optional<std::string>& password;
  HFONT font = nullptr;
  GdiFont bold;  // for the reason a password was refused
  HWND passwordBox = nullptr;
};

// `place` is in the dialog's client coordinates. Null means failure, which build passes on to end
// the dialog.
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

// Only the weight changes, so face and size match the dialog's font. An empty result makes build
// fall back to the normal font.
GdiFont boldOf(HFONT font) {
  LOGFONTW logical{};
  if (!GetObjectW(font, sizeof logical, &logical)) return GdiFont();
  logical.lfWeight = FW_BOLD;
  return GdiFont(CreateFontIndirectW(&logical));
}

// How high a text runs when it wraps at `width`.
int wrappedHeight(HFONT font, std::string_view text, int width) {
  const ScreenDC screen(font);
  const std::wstring wide = brimvale::toWide(text);
  RECT bounds{0, 0, width, 0};
  // DT_CALCRECT measures without drawing. The other flags mirror the SS_EDITCONTROL and
  // SS_NOPREFIX styles of the wrapped texts; with different ones the lines could break elsewhere
  // and the last be cut off.
  DrawTextW(screen.get(), wide.c_str(), static_cast<int>(wide.size()), &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  return static_cast<int>(bounds.bottom - bounds.top);
}

// What a one-line text needs, and a button with that text (the window's buttons' rule).
Size lineSize(HFONT font, std::string_view text) {
  const ScreenDC screen(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.get(), &metrics);
  const std::wstring wide = brimvale::toWide(text);
  SIZE extent{};
  GetTextExtentPoint32W(screen.get(), wide.c_str(), static_cast<int>(wide.size()), &extent);
  return {static_cast<int>(extent.cx), static_cast<int>(metrics.tmHeight)};
}
Size buttonFor(HFONT font, std::string_view label) {
  const Size text = lineSize(font, label);
  // A text of 40 by 16 needs 60 by 26; width and height are then raised separately to quitMinimum
  // where they fall short.
  return buttonSize(quitMinimum, {text.width + 20, text.height + 10});
}

// Centred on the owner's window, and whole on the owner's screen.
void placeOverOwner(HWND dialog, int width, int height) {
  RECT owner{};
  GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
  int left = static_cast<int>(owner.left + owner.right) / 2 - width / 2;
  int top = static_cast<int>(owner.top + owner.bottom) / 2 - height / 2;
  MONITORINFO screen{.cbSize = sizeof(MONITORINFO)};
  if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &screen)) {
    const RECT& work = screen.rcWork;
    // The left and top limits are applied last, so a dialog larger than the work area keeps its
    // top-left corner visible. With a work area from 0 to 1920 and a width of 480, a left of 1600
    // becomes 1440.
    left =
        std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - width));
    top =
        std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - height));
  }
  SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER);
}

// From the top down: the prompt, why the last password was refused, the password's row, the
// buttons; then the dialog sized around them.
bool build(HWND dialog, Dialog& state) {
  SetWindowTextW(dialog, brimvale::toWide(passwordTitle).c_str());
  const HFONT font = state.font;
  const DWORD wrapped = SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX;
  int y = windowMargin;
  // Hands out the next full-width strip and moves y past it, so it must be called once per row,
  // from the top down. With y at 20, a height of 30 gives 20 to 50 and leaves y at 60.
  const auto below = [&](int height) {
    const RECT rect{windowMargin, y, windowMargin + textWidth, y + height};
    y += height + lineSpacing;
    return rect;
  };
  if (!addControl(dialog, font, L"STATIC", passwordPrompt, wrapped, 0, promptId,
                  below(wrappedHeight(font, passwordPrompt, textWidth)))) {
    return false;
  }
  if (state.failure.kind == brimvale::Failure::passwordWrong) {
    state.bold = boldOf(font);
    // The text is measured in the font it will be drawn in, since bold letters run wider and may
    // need another line.
    const HFONT problemFont = state.bold.get() ? state.bold.get() : font;
    if (!addControl(dialog, problemFont, L"STATIC", state.failure.message, wrapped, 0, problemId,
                    below(wrappedHeight(problemFont, state.failure.message, textWidth)))) {
      return false;
    }
  }

  // "Password:" and the box beside it, taking the rest of the width.
  const Size label = lineSize(font, passwordLabel);
  // One line of text, the sunken edge above and below, and 4 spare. A 16-high line with an edge of
  // 2 gives 24, and the label then starts 4 below the row's top.
  const int boxHeight = label.height + 2 * GetSystemMetrics(SM_CYEDGE) + 4;
  const RECT row = below(boxHeight);
  const int labelTop = static_cast<int>(row.top) + (boxHeight - label.height) / 2;
  if (!addControl(dialog, font, L"STATIC", passwordLabel, SS_LEFT | SS_NOPREFIX, 0, labelId,
                  {row.left, labelTop, row.left + label.width, labelTop + label.height})) {
    return false;
  }
  state.passwordBox =
      addControl(dialog, font, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP,
                 WS_EX_CLIENTEDGE, passwordBoxId,
                 {row.left + label.width + pathRowSpacing, row.top, row.right, row.bottom});
  if (!state.passwordBox) return false;

  // below has already added lineSpacing after the password's row; this turns that gap into
  // rowSpacing.
  y += rowSpacing - lineSpacing;
  const Size ok = buttonFor(font, okLabel);
  const Size cancel = buttonFor(font, cancelLabel);
  const int right = windowMargin + textWidth;
  const RECT cancelPlace{right - cancel.width, y, right, y + cancel.height};
  const RECT okPlace{cancelPlace.left - buttonRowSpacing - ok.width, y,
                     cancelPlace.left - buttonRowSpacing, y + ok.height};
  // Creation order is the Tab order: password box, OK, Cancel.
  if (!addControl(dialog, font, L"BUTTON", okLabel, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, IDOK,
                  okPlace) ||
      !addControl(dialog, font, L"BUTTON", cancelLabel, BS_PUSHBUTTON | WS_TABSTOP, 0, IDCANCEL,
                  cancelPlace)) {
    return false;
  }
  y += std::max(ok.height, cancel.height) + windowMargin;

  // y is now the full client height. The adjustment adds caption and frame around it and can make
  // left and top negative, hence the differences below.
  RECT outer{0, 0, right + windowMargin, y};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  placeOverOwner(dialog, static_cast<int>(outer.right - outer.left),
                 static_cast<int>(outer.bottom - outer.top));
  return true;
}

// The typed text as UTF-8 in `password`, made at its size; the other copies are wiped or
// cleared.
void takePassword(Dialog& state) {
  const int length = GetWindowTextLengthW(state.passwordBox);
  std::vector<wchar_t> typed(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(state.passwordBox, typed.data(), length + 1);
  // This first call only measures. Passing `copied` leaves the terminator out of the size. An
  // empty box gives 0 and so an empty password, which differs from the nothing that Cancel
  // returns.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, typed.data(), copied, nullptr, 0, nullptr, nullptr);
  wipeSecret(state.password);
  // Full size from the start, so the string never reallocates and wipeSecret can reach its only
  // buffer.
  state.password.emplace(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), copied, state.password->data(), size, nullptr,
                        nullptr);
  }
  SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<Dialog*>(lParam);
      // The pointer comes only with this message; later ones read it back from the window.
      // Messages that arrive earlier find null.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!build(dialog, *state)) {
        // Differs from IDOK, so askPassword returns nothing.
        EndDialog(dialog, -1);
        return TRUE;
      }
      SetFocus(state->passwordBox);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // Enter, Esc and the close box also arrive here, with a zero high word, which equals
      // BN_CLICKED. The edit box's own notifications carry other codes and are passed over.
      if (!state || HIWORD(wParam) != BN_CLICKED) break;
      // Must come before the box is emptied below.
      if (LOWORD(wParam) == IDOK) takePassword(*state);
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        SetWindowTextW(state->passwordBox, L"");
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<std::string> askPassword(HWND owner, const brimvale::Error& failure) {
  std::optional<std::string> password;
  Dialog state{.failure = failure,
               .password = password,
               .font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0)),
               .bold = GdiFont(),
               .passwordBox = nullptr};
  EmptyDialogTemplate form{};
  form.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  // Returns only once the dialog has ended, so `form` and `state` can live on this stack.
  if (DialogBoxIndirectParamW(instance, &form.dialog, owner, dialogProc,
                              reinterpret_cast<LPARAM>(&state)) != IDOK) {
    wipeSecret(password);
  }
  return password;
}

}  // namespace access2csv
