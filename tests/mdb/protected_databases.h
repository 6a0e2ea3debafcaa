// The databases with a password or encryption that lie beside the repository, in
// ../shared/fixtures/protected (never part of it): each file's name and the password to type,
// from passwords.txt there ("file<TAB>password", an empty password for none).
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProtectedDatabase {
  std::string file;
  std::optional<std::string> password;
};

inline const std::filesystem::path protectedDir = PROTECTED_DIR;

// Empty when the folder is not there.
inline std::vector<ProtectedDatabase> protectedDatabases() {
  std::vector<ProtectedDatabase> databases;
  std::ifstream in(protectedDir / "passwords.txt", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    ProtectedDatabase database{line.substr(0, tab), line.substr(tab + 1)};
    if (database.password->empty()) database.password.reset();
    databases.push_back(std::move(database));
  }
  return databases;
}

inline const char* protectedSkipMessage() {
  return "../shared/fixtures/protected is not there: databases with a password not tested";
}

}  // namespace testing_support
