// access2csv-cli on the databases with a password or encryption that lie beside the repository
// (../shared/fixtures/protected, never part of it): each way of giving a password, right, wrong
// or none, on every database there. The expected CSVs are the fixtures'.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/cli_process.h"
#include "tests/mdb/protected_databases.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;
using namespace cli_testing;

namespace {

namespace fs = std::filesystem;

enum class Given { file, environment, nothing };

struct PasswordCase {
  const char* name;
  Given given;
  bool right;  // the database's own password, else another
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string hint =
    " Give the password in a file with --password-file FILE or in the ACCESS2CSV_PASSWORD "
    "environment variable, or run access2csv-cli from a terminal, which asks for it.";

// What the program must print on standard error about `database` in this case; empty when the
// database converts.
std::string expectedError(const fs::path& database, const ProtectedDatabase& fixture,
                          const PasswordCase& c, bool hasAccounts) {
  if (fixture.password && c.given == Given::nothing) {
    const bool encrypted = database.extension() == ".accdb";
    return prefixed(database, std::string("The database is ") +
                                  (encrypted ? "encrypted" : "protected") +
                                  " with a password; give its password to read it." + hint);
  }
  if (fixture.password && !c.right) {
    return prefixed(database, "The password is wrong. Upper and lower case count.");
  }
  if (!hasAccounts) {
    return prefixed(database,
                    "The database has no Accounts table that access2csv can read. failed to open "
                    "Accounts table: the database has no table named Accounts Convert the "
                    "Brimvale database that holds the accounts.");
  }
  return "";
}

class ProtectedOnTheCommandLine : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ProtectedOnTheCommandLine, ConvertsWithTheRightPasswordOnly) {
  const auto databases = protectedDatabases();
  if (databases.empty()) GTEST_SKIP() << protectedSkipMessage();
  const PasswordCase& c = GetParam();
  for (const ProtectedDatabase& fixture : databases) {
    SCOPED_TRACE(fixture.file);
    const ScratchDir dir;
    const ScratchDir secrets;  // apart, so that the database's folder holds only what is written
    const fs::path database = dir.copy(protectedDir / fixture.file, fixture.file);
    const fs::path expectedCsv = protectedDir / (fixture.file + ".expected.csv");
    const bool hasAccounts = fs::exists(expectedCsv);
    // A database without a password is given one anyway: it must take any.
    const std::string password = c.right ? fixture.password.value_or("unused") : "Wrong-1";

    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    if (c.given == Given::file) {
      ASSERT_TRUE(writeBytes(secrets.path() / "password.txt", password + "\n"));
      args = {"--password-file", (secrets.path() / "password.txt").string()};
    } else if (c.given == Given::environment) {
      environment["ACCESS2CSV_PASSWORD"] = password;
    }
    args.push_back(database.string());
    const CliRun run = runCli(args, dir.path(), environment);

    const std::string error = expectedError(database, fixture, c, hasAccounts);
    const fs::path written = dir.path() / "brimvale.csv";
    if (error.empty()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "Exported 40 accounts to " + written.string() + "\n");
      EXPECT_EQ(readBytes(written), readBytes(expectedCsv));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, error);
      EXPECT_EQ(run.out, "");
      EXPECT_FALSE(fs::exists(written));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, ProtectedOnTheCommandLine,
    ::testing::Values(PasswordCase{"RightInAFile", Given::file, true},
                      PasswordCase{"RightInTheEnvironment", Given::environment, true},
                      PasswordCase{"WrongInAFile", Given::file, false},
                      PasswordCase{"WrongInTheEnvironment", Given::environment, false},
                      PasswordCase{"None", Given::nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
