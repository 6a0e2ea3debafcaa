// The plain view of a VARIANT that the value text works on.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "brimvale/ado/com_owners.h"
#include "brimvale/core/variant.h"

namespace brimvale {

// Borrows from `value`: a BSTR's text stays valid only as long as `value` does.
Variant variantView(const VARIANT& value) noexcept;

// The value of an integer reply of any width; nullopt for other types.
std::optional<std::int64_t> integerValue(const VARIANT& value) noexcept;

}  // namespace brimvale
