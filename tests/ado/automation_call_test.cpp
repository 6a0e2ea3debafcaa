// The automation call against a fake object: what reaches Invoke, what comes back, and the
// text of each kind of failure.
#include <gtest/gtest.h>

#include "brimvale/ado/automation_call.h"
#include "tests/ado/fake_dispatch.h"

using namespace brimvale;
using namespace fake_com;

namespace {

// Invoke takes its arguments last first, while the expected list below reads in the order in which
// they were passed.
TEST(AutomationCall, PassesArgumentsLastFirstWithTheCallProtocol) {
  Log log;
  FakeObject recordset(log, "Recordset");
  FakeObject connection(log, "Connection");
  recordset.define("Open", succeed());
  // The test holds one reference to each fake, as a real caller would, and gives it back at the
  // end.
  recordset.AddRef();
  connection.AddRef();

  // The explicit length keeps the zero inside the text. The logged form is five bytes long: two
  // quotes, two letters and the zero.
  const std::u16string text(u"a\0b", 3);
  const auto reply = automationCall(recordset, u"Open", CallKind::method,
                                    {std::u16string_view(text), 7, &connection});
  ASSERT_TRUE(reply);
  ASSERT_EQ(log.calls.size(), 1u);
  const Call& call = log.calls[0];
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_EQ(call.arguments,
            (std::vector<std::string>{std::string("\"a\0b\"", 5), "7", "Connection"}));
  EXPECT_TRUE(call.lookedUpJustBefore);
  EXPECT_TRUE(call.nullInterface);
  EXPECT_TRUE(call.userLocale);
  EXPECT_TRUE(call.freshReply);
  EXPECT_TRUE(call.exceptionInfo);
  EXPECT_TRUE(call.noArgumentError);
  EXPECT_TRUE(call.noNamedArguments);
  // The object goes in without a reference of its own.
  EXPECT_EQ(connection.addRefs(), 1);
  // The single AddRef is the test's own. A release here would mean that the call had cleared an
  // argument it merely borrowed.
  EXPECT_EQ(connection.releases(), 0);
  recordset.Release();
  connection.Release();
  EXPECT_TRUE(log.faults.empty());
}

// Three calls give three name lookups, so an id is not kept from one call to the next. An
// optimisation that caches ids would break this test.
TEST(AutomationCall, ResolvesTheNameOnEveryCall) {
  Log log;
  FakeObject recordset(log, "Recordset");
  recordset.define("EOF", replyBoolean(false));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(automationCall(recordset, u"EOF", CallKind::property));
  EXPECT_EQ(log.lookups, 3);
  ASSERT_EQ(log.calls.size(), 3u);
  for (const Call& call : log.calls) {
    EXPECT_TRUE(call.lookedUpJustBefore);
    EXPECT_EQ(call.flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(call.arguments.empty());
  }
}

TEST(AutomationCall, HandsOverTheReply) {
  Log log;
  FakeObject field(log, "Field0");
  FakeObject fields(log, "Fields");
  // The fake adds a reference to the object it replies with, and whoever receives the reply has to
  // give it back.
  fields.define("Item", replyObject(field));
  field.define("Name", replyText(u"Username"));
  {
    auto item = automationCall(fields, u"Item", CallKind::property, {0});
    ASSERT_TRUE(item);
    ASSERT_EQ(V_VT(&item->get()), VT_DISPATCH);
    // One reference means that the reply was handed over as it came, neither copied with a second
    // AddRef nor released too early.
    EXPECT_EQ(field.references(), 1u);
    const auto name = automationCall(field, u"Name", CallKind::property);
    ASSERT_TRUE(name);
    EXPECT_EQ(variantView(name->get()).text, u"Username");
  }
  // Clearing the reply gave its reference back.
  EXPECT_EQ(field.references(), 0u);
  EXPECT_TRUE(log.faults.empty());
}

// The callee fills the reply and then reports E_FAIL. The caller sees just the failure, so the
// call itself has to clear the reply: one AddRef, and no reference left.
TEST(AutomationCall, ClearsAReplyFilledByAFailingCall) {
  Log log;
  FakeObject field(log, "Field0");
  FakeObject fields(log, "Fields");
  fields.define("Item",
                [&](const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) {
                  replyObject(field)(arguments, reply, exception);
                  return E_FAIL;
                });
  EXPECT_FALSE(automationCall(fields, u"Item", CallKind::property, {0}));
  EXPECT_EQ(field.addRefs(), 1);
  EXPECT_EQ(field.references(), 0u);
}

// One failing call and what the error must carry. `fromInvoke` tells a failure of the call itself
// from a name that could not be resolved.
struct FailureCase {
  const char* name;
  Member member;  // nullptr: the member is unknown
  HRESULT code;
  bool fromInvoke;
  std::optional<std::string> description;
};

// Test names show the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class AutomationFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AutomationFailures, CarryTheCodeAndTheDescription) {
  const FailureCase& c = GetParam();
  Log log;
  FakeObject recordset(log, "Recordset");
  // Sets the code that a failed name lookup returns. It is not the usual DISP_E_UNKNOWNNAME, so
  // the check shows that the code is passed on and not assumed.
  recordset.lookupFailure(TYPE_E_LIBNOTREGISTERED);
  if (c.member) recordset.define("Open", c.member);
  const auto reply = automationCall(recordset, u"Open", CallKind::method, {u"SELECT 1"});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, c.code);
  EXPECT_EQ(reply.error().fromInvoke, c.fromInvoke);
  EXPECT_EQ(reply.error().description, c.description);
  // If the name lookup fails, Invoke must not be reached, so no call is logged.
  EXPECT_EQ(log.calls.size(), c.fromInvoke ? 1u : 0u);
}

// A null description stays apart from an empty one, because the message texts differ. S_FALSE
// passes the SUCCEEDED test, yet the call treats it as a failure. The é must arrive as the UTF-8
// bytes C3 A9.
INSTANTIATE_TEST_SUITE_P(
    All, AutomationFailures,
    ::testing::Values(
        FailureCase{"UnknownName", nullptr, TYPE_E_LIBNOTREGISTERED, false, std::nullopt},
        FailureCase{"Description", raise(u"Table \u00e9 missing"), DISP_E_EXCEPTION, true,
                    "Table \xc3\xa9 missing"},
        FailureCase{"NullDescription", raise(std::nullopt), DISP_E_EXCEPTION, true, std::nullopt},
        FailureCase{"EmptyDescription", raise(u""), DISP_E_EXCEPTION, true, ""},
        FailureCase{"NoExceptionInfo", failWith(E_FAIL), E_FAIL, true, std::nullopt},
        FailureCase{"FalseIsAFailure", failWith(S_FALSE), S_FALSE, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands in for a callee that supplies its description on request, through the function pointer in
// EXCEPINFO.
HRESULT STDAPICALLTYPE fillInLater(EXCEPINFO* exception) {
  exception->bstrDescription = SysAllocString(L"filled in later");
  return S_OK;
}

TEST(AutomationCall, ReadsADeferredDescription) {
  Log log;
  FakeObject recordset(log, "Recordset");
  // The description is still null when Invoke returns. It can be read only after the call has run
  // the deferred function.
  recordset.define("MoveNext", [](const std::vector<VARIANT>&, VARIANT*, EXCEPINFO* exception) {
    exception->pfnDeferredFillIn = fillInLater;
    return DISP_E_EXCEPTION;
  });
  const auto reply = automationCall(recordset, u"MoveNext", CallKind::method);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, "filled in later");
}

// A message source that knows the texts of a few codes only.
MessageSource knowing(std::map<unsigned long, std::string> texts) {
  // The map is captured by copy, since the returned source outlives this function's parameter.
  return [texts](unsigned long code, unsigned long) -> std::expected<std::string, unsigned long> {
    if (const auto found = texts.find(code); found != texts.end()) return found->second;
    // The error is the lookup's own code, not the one asked about. failureText then looks up 317
    // in turn.
    return std::unexpected(317ul);
  };
}

// One failure and its full message, with a source of texts that does not depend on the system's
// language.
struct TextCase {
  const char* name;
  HRESULT code;
  bool fromInvoke;
  const char* description;  // nullptr: a null description
  MessageSource source;
  std::string text;
};

// Test names show the case, not its bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

class AutomationFailureText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AutomationFailureText, ReadsAsTheUserSeesIt) {
  const TextCase& c = GetParam();
  AutomationFailure failure{.code = c.code, .fromInvoke = c.fromInvoke};
  if (c.description != nullptr) failure.description = c.description;
  EXPECT_EQ(failureText(failure, c.source), c.text);
}

// Knows 317 as well, so the reason for a missing text can itself be put into words.
const auto withText = knowing(
    {{DISP_E_EXCEPTION, "Exception occurred."}, {317, "The system cannot find message text."}});

// E_FAIL is unknown to the source, so its code is printed as an unsigned number: 0x80004005 is
// 2147500037. With an empty source the text for 317 is missing too, and the bare number appears.
// <nil> is shown just for failures from Invoke.
INSTANTIATE_TEST_SUITE_P(
    All, AutomationFailureText,
    ::testing::Values(
        TextCase{"Description", DISP_E_EXCEPTION, true, "no such table", withText,
                 "Exception occurred. (no such table)"},
        TextCase{"NullDescription", DISP_E_EXCEPTION, true, nullptr, withText,
                 "Exception occurred. (<nil>)"},
        TextCase{"EmptyDescription", DISP_E_EXCEPTION, true, "", withText, "Exception occurred."},
        TextCase{"NotFromInvoke", DISP_E_EXCEPTION, false, nullptr, withText,
                 "Exception occurred."},
        TextCase{"NoTextForTheCode", E_FAIL, true, "broken", withText,
                 "error 2147500037 (FormatMessage failed with: The system cannot find message "
                 "text.) (broken)"},
        TextCase{"NoTextAtAll", REGDB_E_CLASSNOTREG, false, nullptr, knowing({}),
                 "error 2147746132 (FormatMessage failed with: winapi error #317)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
