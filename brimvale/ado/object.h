// Creation of an automation object by ProgID, with the creating step replaceable for tests.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <expected>
#include <functional>
#include <string_view>

#include "brimvale/ado/automation_call.h"
#include "brimvale/ado/com_owners.h"

namespace brimvale {

// Makes a new object of the class named by `progId` and hands over its IUnknown, or the
// HRESULT of the step that failed.
using ObjectFactory =
    std::function<std::expected<ComRef<IUnknown>, HRESULT>(std::u16string_view progId)>;

// The system's: CLSIDFromProgID, else CLSIDFromString; then CoCreateInstance for IUnknown,
// in process, local or remote.
std::expected<ComRef<IUnknown>, HRESULT> createComInstance(std::u16string_view progId);

// The object's IDispatch, the one reference held to it.
std::expected<ComRef<IDispatch>, AutomationFailure> createAutomationObject(
    std::u16string_view progId, const ObjectFactory& factory = createComInstance);

}  // namespace brimvale
