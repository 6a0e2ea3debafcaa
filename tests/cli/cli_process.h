// access2csv-cli started as a program, with its standard streams in files and an environment of
// the test's choosing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

extern char** environ;

namespace cli_testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The process's environment without the password variable, with `extra` added: a test gives
// the program a password only on purpose.
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "ACCESS2CSV_PASSWORD=", 20) != 0) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

inline std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs the program in `workDir` with its output streams going to files there and its standard
// input from /dev/null (never a terminal, so it never asks for a password).
inline CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const std::map<std::string, std::string>& environment = {}) {
  const auto outPath = workDir / ".stdout";
  const auto errPath = workDir / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argv{CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  auto argPointers = pointersTo(argv);
  auto env = environmentWith(environment);
  auto envPointers = pointersTo(env);

  CliRun run;
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, CLI_PATH, &actions, nullptr, argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << CLI_PATH;
    return run;
  }
  int wait = 0;
  waitpid(child, &wait, 0);
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  run.out = testing_support::readBytes(outPath);
  run.err = testing_support::readBytes(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

// One line of the program about a database.
inline std::string prefixed(const std::filesystem::path& database, const std::string& line) {
  return "access2csv-cli: " + database.string() + ": " + line + "\n";
}

// A message as the program prints it: its lines joined by spaces, the blank ones left out.
inline std::string joined(const std::string& message) {
  std::string text;
  std::size_t start = 0;
  while (start <= message.size()) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    if (end > start) {
      if (!text.empty()) text += ' ';
      text += message.substr(start, end - start);
    }
    start = end + 1;
  }
  return text;
}

inline std::string missingColumnsWarning(const std::string& names, bool several = true) {
  return std::string("warning: the Accounts table has ") +
         (several ? "no columns named " : "no column named ") + names +
         ": the import gets nothing from " + (several ? "them" : "it");
}

// What is wrong and what to do about a table that lacks the import's columns, around the
// reader's words.
inline const std::string columnsLead = "The Accounts table lacks columns that the import reads. ";
inline const std::string columnsAdvice =
    " Convert the Brimvale database itself; where a column was renamed in Access, give it back "
    "its name, spelt as the message shows, upper and lower case included.";

inline const std::string lowercaseFailure =
    columnsLead +
    "none of the columns that the import "
    "needs was found in the Accounts table (Username, "
    "LeftCash, AccountGroup and the others, spelt exactly so, upper and lower case included); "
    "the table has: id, username, leftcash, accountgroup, firstname, lastname, expires, points, "
    "collectpoints, phone, mobile, comment, birthday, email, gender, address, city, country" +
    columnsAdvice;

// A file that is no database, as the program prints it.
inline const std::string notAccessFailure =
    "This file is not an Access database. Convert the Brimvale database itself: an .mdb or .accdb "
    "file.";

}  // namespace cli_testing
