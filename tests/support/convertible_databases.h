// The test databases that convert, with what a conversion of each gives: one list for every test
// that converts them all, whichever reader or program it goes through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>

namespace testing_support {

struct ConvertibleDatabase {
  const char* file;  // in the test data, beside file + ".expected.csv"
  std::size_t records;
  // The file its linked Accounts table lies in, copied beside it under that name from the test
  // data's file backEndSource.
  const char* backEnd = nullptr;
  const char* backEndSource = nullptr;
  bool noLayoutColumns = false;   // every column name differs from the layout's
};

inline const ConvertibleDatabase convertibleDatabases[] = {
    {"accounts.mdb", 13},
    {"accounts.accdb", 13},
    {"empty.mdb", 0},
    {"lowercase.accdb", 2, nullptr, nullptr, true},
    {"types.accdb", 17},
    {"bigint.accdb", 5},
    {"moved_rows.mdb", 3},
    {"moved_rows.accdb", 3},
    // The back ends are copies of accounts.*, under the name the links give.
    {"linked_front.mdb", 13, "linked_back.mdb", "accounts.mdb"},
    {"linked_front.accdb", 13, "linked_back.accdb", "accounts.accdb"},
};

inline void PrintTo(const ConvertibleDatabase& database, std::ostream* out) {
  *out << database.file;
}

// The database's file name as a test's name: "accounts_mdb".
inline std::string testNameOf(const ConvertibleDatabase& database) {
  std::string name = database.file;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

}  // namespace testing_support
