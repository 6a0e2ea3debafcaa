// The late-bound automation call through IDispatch, and the text of its failures.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "brimvale/ado/variant_view.h"
#include "brimvale/win32/error_text.h"

namespace brimvale {

struct AutomationFailure {
  HRESULT code = S_OK;
  // Invoke itself failed; only then does the description belong to the text.
  bool fromInvoke = false;
  // EXCEPINFO's description; nullopt when it was null.
  std::optional<std::string> description;
};

// The system's text for the code; after a failed Invoke also " (description)", " (<nil>)" for
// a null description, nothing for an empty one.
std::string failureText(const AutomationFailure& failure,
                        const MessageSource& source = systemMessage);

enum class CallKind : WORD { method = DISPATCH_METHOD, property = DISPATCH_PROPERTYGET };

// A text goes as VT_BSTR, an integer as VT_I4, an object as VT_DISPATCH without a reference
// of its own.
using Argument = std::variant<std::u16string_view, std::int32_t, IDispatch*>;

// Resolves `member` anew (no caching), then invokes it with the arguments in the order given.
std::expected<VariantReply, AutomationFailure> automationCall(
    IDispatch& object, std::u16string_view member, CallKind kind,
    std::initializer_list<Argument> arguments = {});

}  // namespace brimvale
