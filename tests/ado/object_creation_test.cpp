// Creating automation objects by ProgID: the reference bookkeeping against fake objects, the
// lookup order against the system's registry, and what wine's own ADO says.
#include <gtest/gtest.h>

#include <iostream>

#include "brimvale/ado/automation_call.h"
#include "brimvale/ado/object.h"
#include "tests/ado/fake_dispatch.h"
#include "tests/support/wine_detection.h"

using namespace brimvale;
using namespace fake_com;
using testing_support::runningUnderWine;

namespace {

ObjectFactory handingOut(FakeObject& object) {
  return [&object](std::u16string_view) -> std::expected<ComRef<IUnknown>, HRESULT> {
    object.AddRef();
    return ComRef<IUnknown>(static_cast<IUnknown*>(&object));
  };
}

TEST(ObjectCreation, HoldsExactlyTheDispatchReference) {
  Log log;
  FakeObject connection(log, "Connection");
  {
    auto created = createAutomationObject(u"ADODB.Connection", handingOut(connection));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->get(), static_cast<IDispatch*>(&connection));
    EXPECT_EQ(connection.references(), 1u);
  }
  EXPECT_EQ(connection.references(), 0u);
  EXPECT_EQ(connection.addRefs(), 2);  // the creation's and QueryInterface's
  EXPECT_EQ(log.events, (std::vector<std::string>{"release Connection"}));
  EXPECT_TRUE(log.faults.empty());
}

TEST(ObjectCreation, GivesTheFailureOfTheCreatingStep) {
  const auto created = createAutomationObject(
      u"ADODB.Connection", [](std::u16string_view) -> std::expected<ComRef<IUnknown>, HRESULT> {
        return std::unexpected(REGDB_E_CLASSNOTREG);
      });
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(created.error().fromInvoke);
}

TEST(ObjectCreation, ReleasesAnObjectWithoutIDispatch) {
  Log log;
  FakeObject connection(log, "Connection");
  connection.dispatchable(false);
  const auto created = createAutomationObject(u"ADODB.Connection", handingOut(connection));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, E_NOINTERFACE);
  EXPECT_FALSE(created.error().fromInvoke);
  EXPECT_EQ(connection.references(), 0u);
  EXPECT_TRUE(log.faults.empty());
}

TEST(SystemObjectCreation, FallsBackToTheClassIdText) {
  // Not a ProgID, so only CLSIDFromString can read it; no such class is registered.
  const auto created = createComInstance(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), REGDB_E_CLASSNOTREG);
}

TEST(SystemObjectCreation, ReportsCLSIDFromStringForAnUnknownName) {
  CLSID unused;
  const HRESULT expected = CLSIDFromString(L"Brimvale.NoSuchObject", &unused);
  ASSERT_TRUE(FAILED(expected));
  const auto created = createComInstance(u"Brimvale.NoSuchObject");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), expected);
}

// ADO is part of Windows, and wine has its own.
TEST(SystemObjectCreation, MakesAConnectionWithOneReference) {
  auto connection = createAutomationObject(u"ADODB.Connection");
  ASSERT_TRUE(connection) << failureText(connection.error());
  // AddRef and Release answer with the count: the one reference held, plus this one.
  EXPECT_EQ((*connection)->AddRef(), 2u);
  EXPECT_EQ((*connection)->Release(), 1u);

  const auto created = createAutomationObject(u"{00000514-0000-0010-8000-00AA006D2EA4}");
  EXPECT_TRUE(created) << "the connection's class id as text";
}

TEST(SystemObjectCreation, WhatWineSays) {
  if (!runningUnderWine()) GTEST_SKIP() << "wine's answers only";
  for (const std::u16string_view progId : {u"ADODB.Connection", u"ADODB.Recordset"}) {
    auto object = createAutomationObject(progId);
    ASSERT_TRUE(object) << failureText(object.error());
    const auto open = automationCall(**object, u"Open", CallKind::method, {u"Provider=x;"});
    ASSERT_FALSE(open);
    // Wine registers the type library of its ADO under another version than its objects ask
    // for, so every name lookup fails.
    EXPECT_EQ(open.error().code, TYPE_E_LIBNOTREGISTERED);
    EXPECT_FALSE(open.error().fromInvoke);
    std::cout << "wine: " << std::string(progId.begin(), progId.end())
              << " created; GetIDsOfNames(Open) gives 0x" << std::hex
              << static_cast<unsigned long>(open.error().code) << std::dec << ": "
              << failureText(open.error()) << "\n";
  }
}

}  // namespace
