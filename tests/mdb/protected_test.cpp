// Databases with a password or encryption, read by our reader from the real files: each
// converts byte for byte with its password, a wrong password and a missing one fail with their
// own kinds and write nothing, and a database without a password takes any.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/mdb_reader.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/encrypted_database.h"
#include "tests/mdb/our_reader_run.h"
#include "tests/mdb/protected_databases.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

Result<Exported> convert(const std::string& file, const fs::path& out,
                         const std::optional<std::string>& password) {
  return exportAccounts(utf8(protectedDir / file),
                        OutputTarget{.kind = OutputTarget::Kind::file, .path = utf8(out)},
                        Reader::file, ReadOptions{.password = password});
}

bool hasAccounts(const ProtectedDatabase& database) {
  return fs::exists(protectedDir / (database.file + ".expected.csv"));
}

class ProtectedDatabases : public ::testing::Test {
 protected:
  void SetUp() override {
    databases_ = protectedDatabases();
    if (databases_.empty()) GTEST_SKIP() << protectedSkipMessage();
  }
  std::vector<ProtectedDatabase> databases_;
};

TEST_F(ProtectedDatabases, EachConvertsWithItsPassword) {
  for (const auto& database : databases_) {
    if (!hasAccounts(database)) continue;
    SCOPED_TRACE(database.file);
    const ScratchDir dir;
    const auto result = convert(database.file, dir.path() / "brimvale.csv", database.password);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->records, 40u);
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(protectedDir / (database.file + ".expected.csv")));
  }
}

TEST_F(ProtectedDatabases, AWrongOrMissingPasswordFailsAndWritesNothing) {
  int tried = 0;
  for (const auto& database : databases_) {
    if (!database.password) continue;
    ++tried;
    const struct {
      std::optional<std::string> given;
      Failure kind;
      const char* says;
    } cases[] = {
        {*database.password + "x", Failure::passwordWrong, "The password is wrong."},
        {std::string(), Failure::passwordWrong, "The password is wrong."},
        {std::nullopt, Failure::passwordNeeded, "password; give its password to read it."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(database.file + (c.given ? " with '" + *c.given + "'" : " with none"));
      const ScratchDir dir;
      const auto result = convert(database.file, dir.path() / "brimvale.csv", c.given);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, c.kind);
      EXPECT_NE(result.error().message.find(c.says), std::string::npos) << result.error().message;
      EXPECT_TRUE(fs::is_empty(dir.path()));
    }
  }
  EXPECT_GT(tried, 0);
}

// A database without a password does not ask for one: a password given (for another database
// of the same run) changes nothing.
TEST_F(ProtectedDatabases, OneWithoutAPasswordTakesAny) {
  int tried = 0;
  for (const auto& database : databases_) {
    if (database.password || !hasAccounts(database)) continue;
    ++tried;
    SCOPED_TRACE(database.file);
    const ScratchDir dir;
    const auto result = convert(database.file, dir.path() / "brimvale.csv", "anything");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(protectedDir / (database.file + ".expected.csv")));
  }
  EXPECT_GT(tried, 0);
}

// The Access 97 sample has no Accounts table; its one table is read through the page encoding.
TEST_F(ProtectedDatabases, TheEncodedAccess97FileIsRead) {
  const std::string path = utf8(protectedDir / "enc_jet3_rc4.mdb");
  const ScratchDir dir;
  const auto result = convert("enc_jet3_rc4.mdb", dir.path() / "brimvale.csv", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Failure::noTable) << result.error().message;

  auto table = openMdbTable(path, "Table1", systemFilesHost());
  ASSERT_TRUE(table) << table.error().message;
  const char* const expected[][3] = {{"1", "hello", "0"}, {"2", "world", "42"}};
  std::string text;
  for (const auto& row : expected) {
    const auto eof = (*table)->isEOF();
    ASSERT_TRUE(eof && !*eof);
    for (std::size_t i = 0; i < 3; ++i) {
      const char* column = i == 0 ? "ID" : i == 1 ? "col1" : "col2";
      const auto position = (*table)->fieldPosition(column);
      ASSERT_TRUE(position) << column;
      (*table)->fieldText(*position, text);
      EXPECT_EQ(text, row[i]) << column;
    }
    ASSERT_TRUE((*table)->moveNext());
  }
  const auto eof = (*table)->isEOF();
  ASSERT_TRUE(eof);
  EXPECT_TRUE(*eof);
}

// No Access 97 file with a database password is public: the encoded sample gets one here, in
// the file's code page (1252), behind the header's own obscuring only.
TEST_F(ProtectedDatabases, AnAccess97PasswordIsCompared) {
  const std::string plain = readBytes(protectedDir / "enc_jet3_rc4.mdb");
  ASSERT_FALSE(plain.empty());
  const std::string locked = withJet3Password(plain, "Gr\xFCn-97");
  const struct {
    std::optional<std::string> given;
    std::optional<Failure> kind;
  } cases[] = {
      {"Gr\xC3\xBCn-97", std::nullopt},           {"Grun-97", Failure::passwordWrong},
      {"gr\xC3\xBCn-97", Failure::passwordWrong}, {"Gr\xC3\xBCn-9", Failure::passwordWrong},
      {std::nullopt, Failure::passwordNeeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? *c.given : "none");
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(locked.data()), locked.size());
    const auto opened = mdb::Database::open(std::make_unique<MemoryDatabaseFile>(bytes), c.given);
    if (!c.kind) {
      EXPECT_TRUE(opened) << opened.error().message;
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().kind, *c.kind);
    }
  }
}

// Each kind of encryption, made here from accounts.accdb the way Access makes it (standard AES
// has no public sample): the file converts like the plain one with its password, and not
// without it. The password holds what a connection string or a careless quoting would trip on.
TEST(EncryptedDatabase, EachKindConvertsLikeThePlainOne) {
  const fs::path dataDir = TEST_DATA_DIR;
  const std::string plain = readBytes(dataDir / "accounts.accdb");
  const std::string expected = readBytes(dataDir / "accounts.accdb.expected.csv");
  const std::string password = "S3cret;\"Pwd'=";
  for (const auto kind :
       {Encryption::rc4Base40, Encryption::rc4Strong128, Encryption::aesStandard128,
        Encryption::aesNonstandard256, Encryption::agile}) {
    SCOPED_TRACE(encryptionName(kind));
    const ScratchDir dir;
    const auto database = dir.path() / "accounts.accdb";
    ASSERT_TRUE(writeBytes(database, encryptedDatabase(plain, kind, password)));
    const auto converted =
        exportAccounts(utf8(database), {}, Reader::file, ReadOptions{.password = password});
    ASSERT_TRUE(converted) << converted.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), expected);
    fs::remove(dir.path() / "brimvale.csv");
    const auto wrong = exportAccounts(utf8(database), {}, Reader::file,
                                      ReadOptions{.password = password.substr(1)});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, Failure::passwordWrong);
    EXPECT_FALSE(fs::exists(dir.path() / "brimvale.csv"));
  }
}

}  // namespace
