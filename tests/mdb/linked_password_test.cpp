// A front end linked to a back end that has a password: the link's connection text keeps the
// password ("MS Access;PWD=..."), and the back end is opened with it, as Access opens it. A
// password in a link's connection text is never shown in a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brimvale/host/export_accounts.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/relinked_front_end.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path dataDir = TEST_DATA_DIR;

constexpr const char* backEndPassword = "Sh0p-Lock";

// A front end beside `back.mdb` (accounts.mdb with a database password), its Accounts linked to
// it with the connection text `connect`.
fs::path frontEnd(const ScratchDir& dir, std::string_view connect) {
  std::u16string password;
  for (const char c : std::string_view(backEndPassword)) password += static_cast<char16_t>(c);
  writeBytes(dir.path() / "back.mdb",
             withJet4Password(readBytes(dataDir / "accounts.mdb"), password));
  const std::string front = relinkedFrontEnd(readBytes(dataDir / "linked_front.accdb"), "Accounts",
                                             "back.mdb", "Accounts", connect);
  EXPECT_FALSE(front.empty());
  writeBytes(dir.path() / "front.accdb", front);
  return dir.path() / "front.accdb";
}

Result<Exported> convert(const fs::path& front, const std::optional<std::string>& password) {
  return exportAccounts(utf8(front), {}, Reader::file, ReadOptions{.password = password});
}

struct LinkCase {
  const char* name;
  std::string connect;
  std::optional<std::string> given;  // the password the user gave
  const char* failure;               // nullptr: converts
};

class LinkToAProtectedBackEnd : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkToAProtectedBackEnd, OpensItWithTheLinksPassword) {
  const LinkCase& c = GetParam();
  const ScratchDir dir;
  const auto result = convert(frontEnd(dir, c.connect), c.given);
  if (c.failure == nullptr) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(dataDir / "accounts.mdb.expected.csv"));
    return;
  }
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find(c.failure), std::string::npos) << result.error().message;
  EXPECT_EQ(result.error().message.find(backEndPassword), std::string::npos);
  EXPECT_EQ(result.error().message.find("Wr0ng"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    All, LinkToAProtectedBackEnd,
    ::testing::Values(
        LinkCase{
            "AsAccessWritesIt", std::string("MS Access;PWD=") + backEndPassword + ";", {}, nullptr},
        LinkCase{"WithoutTheKind", std::string(";pwd=") + backEndPassword, {}, nullptr},
        LinkCase{"TheLinksPasswordBeforeTheUsers", std::string("MS Access;PWD=") + backEndPassword,
                 "Wr0ng", nullptr},
        LinkCase{"NoneKeptTheUsersGiven", "", backEndPassword, nullptr},
        LinkCase{"NoneKeptNoneGiven", "", {}, "give its password"},
        LinkCase{"AWrongOneKept", "MS Access;PWD=Wr0ng;", {}, "The password is wrong."}),
    [](const auto& info) { return info.param.name; });

// An ODBC link says where it leads, without the password of its connection text.
TEST(OdbcLink, IsNamedWithoutItsPassword) {
  const ScratchDir dir;
  std::string front = relinkedFrontEnd(readBytes(dataDir / "linked_front.accdb"), "Accounts", "",
                                       "Accounts", "ODBC;DSN=Shop;UID=sa;PWD=Wr0ng;APP=Till");
  ASSERT_FALSE(front.empty());
  const std::size_t type = catalogFieldOffset(front, "Accounts", "Type");
  ASSERT_NE(type, 0u);
  front[type] = 4;  // a link to an ODBC data source
  writeBytes(dir.path() / "front.accdb", front);
  const auto result = convert(dir.path() / "front.accdb", {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to open Accounts table: Accounts is a link to an ODBC data source "
            "(ODBC;DSN=Shop;UID=sa;PWD=;APP=Till), not a table of an Access file");
}

}  // namespace
