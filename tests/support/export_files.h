// What the tests of the output side look at in a folder: the names of the files in it, and an
// earlier export that a failed or interrupted run must leave exactly as it was.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace testing_support {

// The file names in `dir`, as UTF-8, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline const std::string csvHeaderLine =
    "\xEF\xBB\xBF"
    "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
    "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n";

inline const std::string earlierExport = csvHeaderLine + "earlier,,,,,,,,,,,,,,,\n";

}  // namespace testing_support
