// The conversion as the front ends call it: the Accounts table of an Access database into
// brimvale.csv beside it, through this build's own reader and files.
#pragma once

#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"

namespace brimvale {

// Where the CSV goes: brimvale.csv beside the database, a file of the caller's choosing, or the
// process's standard output.
struct OutputTarget {
  enum class Kind { besideDatabase, file, standardOutput };
  Kind kind = Kind::besideDatabase;
  std::string path;  // for Kind::file, used as given
};

// The conversion into `target`. On Windows, COM must be initialised on the calling thread.
Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target);

// The conversion into brimvale.csv beside the database, as the window runs it.
inline Result<Exported> BrimvaleToCSV(const std::string& databasePath) {
  return exportAccounts(databasePath, OutputTarget{});
}

}  // namespace brimvale
