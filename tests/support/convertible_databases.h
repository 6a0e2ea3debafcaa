// The test databases that convert, with what a conversion of each gives: one list for every test
// that converts them all, whichever reader or program it goes through. (lowercase.accdb does
// not convert: none of its column names is one that the import reads.)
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
  // The layout's columns that the table lacks, as the warning names them; nullptr: none.
  const char* missingColumns = nullptr;
};

inline const ConvertibleDatabase convertibleDatabases[] = {
    {"accounts.mdb", 13},
    {"accounts.accdb", 13},
    {"empty.mdb", 0},
    {"types.accdb", 17},
    {"bigint.accdb", 5, nullptr, nullptr,
     "LeftCash, AccountGroup, FirstName, LastName, Expires, Comment, Birthday, Email, Gender, "
     "Address, City and Country"},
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
