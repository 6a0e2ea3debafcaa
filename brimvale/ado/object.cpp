/*
 * Creates a COM object from its ProgID and narrows it to IDispatch for automation calls.
 * createAutomationObject gets an IUnknown from the factory, createComInstance by default, and
 * queries it; each failing step ends as an AutomationFailure with that step's HRESULT.
 */
#include "brimvale/ado/object.h"

#include <string>

namespace brimvale {

std::expected<ComRef<IUnknown>, HRESULT> createComInstance(std::u16string_view progId) {
  const std::wstring name(progId.begin(), progId.end());
  CLSID classId{};
  if (FAILED(CLSIDFromProgID(name.c_str(), &classId))) {
    // The name may also be a class ID in braces. If both readings fail, the error reported is the
    // one from this second attempt.
    if (const HRESULT parsed = CLSIDFromString(name.c_str(), &classId); FAILED(parsed)) {
      return std::unexpected(parsed);
    }
  }
  ComRef<IUnknown> object;
  constexpr DWORD anyServer = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
  // The three flags are 1, 4 and 16.
  static_assert(anyServer == 21);
  const HRESULT created = CoCreateInstance(classId, nullptr, anyServer, IID_IUnknown,
                                           reinterpret_cast<void**>(object.receive()));
  if (FAILED(created)) return std::unexpected(created);
  return object;
}

std::expected<ComRef<IDispatch>, AutomationFailure> createAutomationObject(
    std::u16string_view progId, const ObjectFactory& factory) {
  auto object = factory(progId);
  if (!object) return std::unexpected(AutomationFailure{.code = object.error()});
  // A replaced factory can report success and still hand over a null reference, which must not
  // reach QueryInterface.
  if (!*object) return std::unexpected(AutomationFailure{.code = E_POINTER});
  ComRef<IDispatch> dispatch;
  const HRESULT queried =
      (*object)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.receive()));
  if (FAILED(queried)) return std::unexpected(AutomationFailure{.code = queried});
  if (!dispatch) return std::unexpected(AutomationFailure{.code = E_NOINTERFACE});
  // The IUnknown reference goes when `object` does, leaving only the IDispatch one.
  return dispatch;
}

}  // namespace brimvale
