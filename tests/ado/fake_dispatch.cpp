/*
 * Implements IDispatch on top of a table of scripted members and logs what callers do with it. A
 * call takes two steps: GetIDsOfNames turns a name into a DISPID and remembers the lookup, then
 * Invoke uses up that memory, records the call with its arguments, and runs the member. Objects
 * sharing a Log write to one list of events, so the order of calls and releases across them can be
 * compared. The free functions at the end build the members that fill in replies or failures.
 */
#include "tests/ado/fake_dispatch.h"

#include <algorithm>

#include "brimvale/ado/com_owners.h"
#include "brimvale/core/utf16.h"

namespace fake_com {

// Only flags equal to DISPATCH_PROPERTYGET give "get"; a combination with DISPATCH_METHOD reads as
// "call".
std::string Call::text() const {
  std::string out =
      (flags == DISPATCH_PROPERTYGET ? "get " : "call ") + object + "." + member + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ", ";
    out += arguments[i];
  }
  return out + ")";
}

// Compares addresses and never dereferences the pointer, so it may be given one that belongs to a
// foreign object.
const FakeObject* Log::find(const void* pointer) const {
  for (const FakeObject* object : objects) {
    if (static_cast<const IDispatch*>(object) == pointer) return object;
  }
  return nullptr;
}

// The log keeps a raw pointer to the object and the object a reference to the log, so the log must
// be declared first and outlive it.
FakeObject::FakeObject(Log& log, std::string name) : log_(log), name_(std::move(name)) {
  log_.objects.push_back(this);
}

HRESULT FakeObject::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Both interfaces are answered with the same pointer. Turning dispatchable_ off refuses
  // IDispatch alone; IUnknown is still given out.
  if (IsEqualIID(id, IID_IUnknown) || (dispatchable_ && IsEqualIID(id, IID_IDispatch))) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG FakeObject::AddRef() {
  ++addRefs_;
  return ++references_;
}

// Reaching zero logs an event but deletes nothing, as the test owns the object and reads its
// counters afterwards. A Release past zero is counted and noted as a fault, and the unsigned count
// stays at 0.
ULONG FakeObject::Release() {
  ++releases_;
  if (references_ == 0) {
    log_.faults.push_back("Release past zero on " + name_);
    return 0;
  }
  if (--references_ == 0) log_.events.push_back("release " + name_);
  return references_;
}

HRESULT FakeObject::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT FakeObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT FakeObject::GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                  DISPID* ids) {
  ++log_.lookups;
  if (count != 1) {
    log_.faults.push_back("GetIDsOfNames with " + std::to_string(count) + " names on " + name_);
    return E_INVALIDARG;
  }
  const std::string member = brimvale::utf16ToUtf8(reinterpret_cast<const char16_t*>(names[0]));
  // Cleared before the name is checked, so a failed lookup does not leave an earlier one pending.
  pendingLookup_.reset();
  if (!members_.contains(member)) {
    ids[0] = DISPID_UNKNOWN;
    log_.events.push_back("unknown " + name_ + "." + member);
    return lookupFailure_;
  }
  // DISPIDs are given out from 1 in the order of first lookup: Open, Close, Open gives 1, 2, 1.
  auto known = std::find(dispatchIds_.begin(), dispatchIds_.end(), member);
  if (known == dispatchIds_.end()) known = dispatchIds_.insert(known, member);
  ids[0] = static_cast<DISPID>(known - dispatchIds_.begin()) + 1;
  pendingLookup_ = member;
  pendingNullInterface_ = IsEqualIID(id, IID_NULL);
  pendingUserLocale_ = locale == GetUserDefaultLCID();
  return S_OK;
}

HRESULT FakeObject::Invoke(DISPID id, REFIID interfaceId, LCID locale, WORD flags,
                           DISPPARAMS* parameters, VARIANT* reply, EXCEPINFO* exception,
                           UINT* argumentError) {
  if (id < 1 || static_cast<std::size_t>(id) > dispatchIds_.size()) {
    log_.faults.push_back("Invoke with unknown DISPID on " + name_);
    return DISP_E_MEMBERNOTFOUND;
  }
  Call call{.object = name_, .member = dispatchIds_[id - 1], .flags = flags};
  // An empty pendingLookup_ equals no name, so an Invoke without a lookup of its own, or after a
  // lookup of another member, gives false.
  call.lookedUpJustBefore = pendingLookup_ == call.member;
  call.nullInterface = pendingNullInterface_ && IsEqualIID(interfaceId, IID_NULL);
  call.userLocale = pendingUserLocale_ && locale == GetUserDefaultLCID();
  call.freshReply = reply != nullptr && V_VT(reply) == VT_EMPTY;
  call.exceptionInfo = exception != nullptr;
  call.noArgumentError = argumentError == nullptr;
  call.noNamedArguments = parameters != nullptr && parameters->cNamedArgs == 0 &&
                          parameters->rgdispidNamedArgs == nullptr;
  // One lookup serves one Invoke; a second call with the same DISPID is recorded as not looked up.
  pendingLookup_.reset();

  std::vector<VARIANT> arguments;
  if (parameters != nullptr) {
    // rgvarg holds the last argument first, so counting down restores the caller's order. These
    // are bitwise copies whose strings and objects still belong to the caller, so they are not
    // cleared here.
    for (UINT i = parameters->cArgs; i-- > 0;) arguments.push_back(parameters->rgvarg[i]);
  }
  for (const VARIANT& argument : arguments) {
    switch (V_VT(&argument)) {
      case VT_BSTR:
        call.arguments.push_back(
            "\"" + brimvale::utf16ToUtf8(brimvale::bstrView(V_BSTR(&argument))) + "\"");
        break;
      case VT_I4:
        call.arguments.push_back(std::to_string(V_I4(&argument)));
        break;
      case VT_DISPATCH:
        if (const FakeObject* object = log_.find(V_DISPATCH(&argument))) {
          call.arguments.push_back(object->name());
          break;
        }
        // An object that this log does not know is written by its type number, "vt=9".
        [[fallthrough]];
      default:
        call.arguments.push_back("vt=" + std::to_string(V_VT(&argument)));
    }
  }
  // Recorded before the member runs, so a call that fails is in the log too.
  log_.events.push_back(call.text());
  log_.calls.push_back(call);

  VARIANT ignored;
  VariantInit(&ignored);
  EXCEPINFO unused{};
  const HRESULT result = members_.at(call.member)(arguments, reply != nullptr ? reply : &ignored,
                                                  exception != nullptr ? exception : &unused);
  VariantClear(&ignored);
  return result;
}

Member succeed() {
  return [](const std::vector<VARIANT>&, VARIANT*, EXCEPINFO*) { return S_OK; };
}

Member replyInteger(LONG value) {
  return [value](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_I4;
    V_I4(reply) = value;
    return S_OK;
  };
}

Member replyBoolean(bool value) {
  return [value](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_BOOL;
    // VARIANT_TRUE is -1, so a C++ true is not stored directly.
    V_BOOL(reply) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
}

Member replyText(std::u16string_view text) {
  return [text = std::u16string(text)](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_BSTR;
    // Each call allocates a new BSTR, since the receiver frees the one it gets. Passing the length
    // keeps null characters inside the text.
    V_BSTR(reply) = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                      static_cast<UINT>(text.size()));
    return S_OK;
  };
}

Member replyObject(FakeObject& object) {
  return [&object](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    object.AddRef();
    V_VT(reply) = VT_DISPATCH;
    V_DISPATCH(reply) = &object;
    return S_OK;
  };
}

Member failWith(HRESULT result) {
  return [result](const std::vector<VARIANT>&, VARIANT*, EXCEPINFO*) { return result; };
}

// A nullopt description gives a null BSTR, while an empty string gives an allocated one of length
// 0. The strings are made anew at each call and pass to whoever receives the EXCEPINFO.
Member raise(std::optional<std::u16string> description) {
  return [description](const std::vector<VARIANT>&, VARIANT*, EXCEPINFO* exception) {
    exception->scode = E_FAIL;
    exception->bstrSource = SysAllocString(L"Fake provider");
    exception->bstrDescription =
        description ? SysAllocStringLen(reinterpret_cast<const OLECHAR*>(description->data()),
                                        static_cast<UINT>(description->size()))
                    : nullptr;
    exception->bstrHelpFile = SysAllocString(L"fake.chm");
    return DISP_E_EXCEPTION;
  };
}

}  // namespace fake_com
