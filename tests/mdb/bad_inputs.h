// Databases that cannot be converted, each made for real on disk, with the exact error text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brimvale/core/error.h"
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "brimvale/win32/error_text.h"
#endif

namespace testing_support {

// The host's texts for a file or a folder that is not there.
#ifdef _WIN32
inline std::string noSuchFile() {
  return brimvale::fileErrorText(ERROR_FILE_NOT_FOUND);
}
inline std::string noSuchFolder() {
  return brimvale::fileErrorText(ERROR_PATH_NOT_FOUND);
}
#else
inline std::string noSuchFile() {
  return "No such file or directory";
}
inline std::string noSuchFolder() {
  return "No such file or directory";
}
#endif

struct BadInput {
  std::string name;
  // Makes the database path inside the scratch directory.
  std::function<std::filesystem::path(const ScratchDir&)> make;
  // Our reader's reason, and its kind.
  std::string message;
  brimvale::Failure kind;
};

inline std::vector<BadInput> badInputs(const std::filesystem::path& dataDir) {
  using brimvale::Failure;
  const std::string notAccess = "This file is not an Access database.";
  return {
      {"MissingFile", [](const ScratchDir& dir) { return dir.path() / "missing.mdb"; },
       noSuchFile(), Failure::fileAccess},
      {"DirectoryAsDatabase",
       [](const ScratchDir& dir) {
         std::filesystem::create_directory(dir.path() / "folder.mdb");
         return dir.path() / "folder.mdb";
       },
#ifdef _WIN32
       "It is a folder, not a file.", Failure::fileAccess},
#else
       "Is a directory", Failure::fileAccess},
#endif
      {"EmptyFile",
       [](const ScratchDir& dir) {
         writeBytes(dir.path() / "empty.accdb", "");
         return dir.path() / "empty.accdb";
       },
       notAccess, Failure::notDatabase},
      {"TextFile",
       [dataDir](const ScratchDir& dir) {
         return dir.copy(dataDir / "not_a_database.mdb", "not_a_database.mdb");
       },
       notAccess, Failure::notDatabase},
      {"TruncatedFile",
       [dataDir](const ScratchDir& dir) {
         return dir.copy(dataDir / "truncated.accdb", "truncated.accdb");
       },
       "The database is damaged: its list of tables cannot be read (the table definition on page "
       "2 lies beyond the end of the file, which holds 2 pages). Repair it with Access's Compact "
       "and Repair.",
       Failure::damaged},
      {"NoAccountsTable",
       [dataDir](const ScratchDir& dir) {
         return dir.copy(dataDir / "no_accounts.mdb", "no_accounts.mdb");
       },
       "failed to open Accounts table: the database has no table named Accounts", Failure::noTable},
      {"NoAccountsTableInFolderWithSemicolonAndSpaces",
       [dataDir](const ScratchDir& dir) {
         return dir.copy(dataDir / "no_accounts.mdb", "shop; old data/no_accounts.mdb");
       },
       "failed to open Accounts table: the database has no table named Accounts", Failure::noTable},
  };
}

}  // namespace testing_support
