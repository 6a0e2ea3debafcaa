// Owns one VARIANT (a reply of an automation call) and clears it exactly once; and the plain
// view of it that the value text works on.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "com_ref.h"
#include "variant.h"

namespace brimvale {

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

// Borrows from `value`: a BSTR's text stays valid only as long as `value` does.
Variant variantView(const VARIANT& value) noexcept;

// The value of an integer reply of any width; nullopt for other types.
std::optional<std::int64_t> integerValue(const VARIANT& value) noexcept;

}  // namespace brimvale
