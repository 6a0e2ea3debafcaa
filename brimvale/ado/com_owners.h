// Every COM owner the ADO reader holds, each releasing its resource exactly once: an object
// reference, a BSTR, a reply VARIANT and the strings of an EXCEPINFO.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brimvale {

template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference that the caller already holds; adds none.
  explicit ComRef(Interface* adopted) noexcept : pointer_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  void reset() noexcept {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }
  Interface* get() const noexcept { return pointer_; }
  Interface* operator->() const noexcept { return pointer_; }
  Interface& operator*() const noexcept { return *pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // For an out parameter that hands over a reference: releases what was held first.
  Interface** receive() noexcept {
    reset();
    return &pointer_;
  }

 private:
  Interface* pointer_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  // A copy of `text` with its own length, so zero units stay part of it.
  explicit Bstr(std::u16string_view text)
      : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                static_cast<UINT>(text.size()))) {}
  static Bstr adopt(BSTR owned) noexcept {
    Bstr bstr;
    bstr.text_ = owned;
    return bstr;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  ~Bstr() { SysFreeString(text_); }

  BSTR get() const noexcept { return text_; }
  bool isNull() const noexcept { return text_ == nullptr; }

 private:
  BSTR text_ = nullptr;
};

// The units of a BSTR by its length prefix; a null BSTR is empty.
inline std::u16string_view bstrView(BSTR text) noexcept {
  if (text == nullptr) return {};
  return std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

class VariantReply {
 public:
  VariantReply() noexcept { VariantInit(&value_); }
  VariantReply(const VariantReply&) = delete;
  VariantReply& operator=(const VariantReply&) = delete;
  VariantReply(VariantReply&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  VariantReply& operator=(VariantReply&&) = delete;
  ~VariantReply() { VariantClear(&value_); }

  const VARIANT& get() const noexcept { return value_; }
  VARIANT* receive() noexcept { return &value_; }

  // The object of a VT_DISPATCH reply, whose reference moves to the caller; an empty
  // reference for any other reply.
  ComRef<IDispatch> takeDispatch() noexcept;

 private:
  VARIANT value_;
};

class ExcepInfo {
 public:
  ExcepInfo() noexcept : info_{} {}
  ExcepInfo(const ExcepInfo&) = delete;
  ExcepInfo& operator=(const ExcepInfo&) = delete;
  ~ExcepInfo() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
  }

  EXCEPINFO* receive() noexcept { return &info_; }

  // The description as UTF-8, after the object has filled in what it deferred; nullopt for
  // a null description.
  std::optional<std::string> description();

 private:
  EXCEPINFO info_;
};

}  // namespace brimvale
