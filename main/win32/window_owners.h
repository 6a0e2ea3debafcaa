// Owners of the GDI and window-class resources the window holds, each released exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace access2csv {

class GdiFont {
 public:
  explicit GdiFont(HFONT font = nullptr) : font_(font) {}
  ~GdiFont() {
    if (font_) DeleteObject(font_);
  }
  GdiFont(GdiFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
  GdiFont& operator=(GdiFont other) noexcept {
    std::swap(font_, other.font_);
    return *this;
  }
  HFONT get() const { return font_; }

 private:
  HFONT font_;
};

// The screen's device context, with a font selected into it for measuring.
class ScreenDC {
 public:
  explicit ScreenDC(HFONT font) : dc_(GetDC(nullptr)) {
    if (dc_ && font) previous_ = SelectObject(dc_, font);
  }
  ~ScreenDC() {
    if (!dc_) return;
    if (previous_) SelectObject(dc_, previous_);
    ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

class WindowClass {
 public:
  WindowClass(const WNDCLASSEXW& declaration)
      : atom_(RegisterClassExW(&declaration)), instance_(declaration.hInstance) {}
  ~WindowClass() {
    if (atom_) UnregisterClassW(MAKEINTATOM(atom_), instance_);
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  ATOM atom() const { return atom_; }

 private:
  ATOM atom_;
  HINSTANCE instance_;
};

}  // namespace access2csv
