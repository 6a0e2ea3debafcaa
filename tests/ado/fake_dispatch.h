// Automation objects written for the tests: each answers GetIDsOfNames and Invoke from a script
// of members and records every call and every AddRef and Release in a shared log, so that all
// of the reader's code above IDispatch runs against them.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fake_com {

// One Invoke as the object received it.
struct Call {
  std::string object;
  std::string member;
  WORD flags = 0;
  // In the caller's order (DISPPARAMS holds them last first): "\"text\"" for a BSTR, the number
  // for a VT_I4, the object's name for one of these objects, "vt=N" for anything else.
  std::vector<std::string> arguments;
  // What the protocol asks of every call.
  bool lookedUpJustBefore = false;  // a GetIDsOfNames for this member came right before
  bool nullInterface = false;       // IID_NULL in both calls
  bool userLocale = false;          // GetUserDefaultLCID in both calls
  bool freshReply = false;          // a reply VARIANT, VT_EMPTY on entry
  bool exceptionInfo = false;       // an EXCEPINFO to fill
  bool noArgumentError = false;     // no argument-error index asked for
  bool noNamedArguments = false;

  // "Recordset.Open(\"SELECT * FROM [Accounts]\", Connection)", "get Fields.Item(3)".
  std::string text() const;
};

class FakeObject;

struct Log {
  // Calls, failed lookups ("unknown Fields.Bogus") and last releases ("release Connection"),
  // in the order they happened.
  std::vector<std::string> events;
  std::vector<Call> calls;
  int lookups = 0;
  std::vector<FakeObject*> objects;  // every object made for this log
  std::vector<std::string> faults;   // releases past zero and other misuse

  const FakeObject* find(const void* pointer) const;
};

// What a member does when invoked: fill the reply (and the EXCEPINFO), return the HRESULT.
// `arguments` are in the caller's order.
using Member = std::function<HRESULT(const std::vector<VARIANT>& arguments, VARIANT* reply,
                                     EXCEPINFO* exception)>;

class FakeObject final : public IDispatch {
 public:
  // Starts with no references: whoever hands it out adds the first.
  FakeObject(Log& log, std::string name);
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;
  virtual ~FakeObject() = default;

  const std::string& name() const { return name_; }
  ULONG references() const { return references_; }
  int addRefs() const { return addRefs_; }
  int releases() const { return releases_; }

  void define(const std::string& member, Member behaviour) {
    members_[member] = std::move(behaviour);
  }
  void remove(const std::string& member) { members_.erase(member); }
  // What GetIDsOfNames says for a member that is not defined.
  void lookupFailure(HRESULT result) { lookupFailure_ = result; }
  // Whether QueryInterface gives out IDispatch.
  void dispatchable(bool yes) { dispatchable_ = yes; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* reply, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  Log& log_;
  std::string name_;
  std::map<std::string, Member> members_;
  HRESULT lookupFailure_ = DISP_E_UNKNOWNNAME;
  bool dispatchable_ = true;
  ULONG references_ = 0;
  int addRefs_ = 0;
  int releases_ = 0;
  std::vector<std::string> dispatchIds_;  // DISPID n names member dispatchIds_[n - 1]
  // The member of the lookup that came last and has not yet been invoked, and whether that
  // lookup asked with IID_NULL and the user's locale.
  std::optional<std::string> pendingLookup_;
  bool pendingNullInterface_ = false;
  bool pendingUserLocale_ = false;
};

// Members for scripts.
Member succeed();
Member replyInteger(LONG value);
Member replyBoolean(bool value);
Member replyText(std::u16string_view text);
// Adds a reference for the reply, as a real object would.
Member replyObject(FakeObject& object);
// Fails with `result` and leaves the EXCEPINFO alone.
Member failWith(HRESULT result);
// Raises DISP_E_EXCEPTION with this description (nullopt: a null one) and a source and help file.
Member raise(std::optional<std::u16string> description);

}  // namespace fake_com
