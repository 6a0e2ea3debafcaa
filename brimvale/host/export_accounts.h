// The conversion as the front ends call it: the Accounts table of an Access database into
// brimvale.csv beside it, through this build's own reader and files.
#pragma once

#include <optional>
#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"
#include "brimvale/core/run_control.h"

namespace brimvale {

// Where the CSV goes: brimvale.csv beside the database, a file of the caller's choosing, or the
// process's standard output.
struct OutputTarget {
  enum class Kind { besideDatabase, file, standardOutput };
  Kind kind = Kind::besideDatabase;
  std::string path;  // for Kind::file, used as given
};

// How the database is read. On Windows, automatic is ADO with the installed Access providers,
// and our own reader where neither provider opens the file; ado and file are each alone. Other
// systems have our own reader only, so there automatic is file.
enum class Reader { automatic, ado, file };

// What the user told the reader about the database, beyond its path.
struct ReadOptions {
  // The database password, tried on a database that needs one. Never shown, stored or logged.
  std::optional<std::string> password;
  // The code page of an Access 97 database's text, in place of the one its header names (for
  // files whose text is in another code page than the header says).
  std::optional<unsigned> codePage;
  // A table that lacks some of the columns that the import reads fails, before the output is
  // touched, as one without any of them does.
  bool requireEveryColumn = false;
};

// Whether this build can read through `reader`.
constexpr bool readerAvailable(Reader reader) {
#ifdef _WIN32
  (void)reader;
  return true;
#else
  return reader != Reader::ado;
#endif
}

// The conversion into `target`, on the calling thread. A failure carries the reason as the
// reader or the files give it, and its kind; shownFailureText (failure_text.h) words it for the
// user. On Windows it initialises COM on that thread for as long as it runs (unless the reader
// is file alone, which needs none). A window that runs it on a thread of its own watches and
// stops it through `control` (run_control.h).
Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target,
                                Reader reader = Reader::automatic, const ReadOptions& options = {},
                                RunControl* control = nullptr);

// The conversion into brimvale.csv beside the database, as the windows run it: by its path
// alone, or with the password that the user gave (if any) and the control through which the
// window watches the run and stops it. A failure's message is the one the user reads
// (shownFailureText), of the failure's kind.
struct WindowConversion {
  Result<Exported> operator()(const std::string& databasePath) const;
  Result<Exported> operator()(const std::string& databasePath,
                              const std::optional<std::string>& password,
                              RunControl& control) const;
};
inline constexpr WindowConversion BrimvaleToCSV{};

}  // namespace brimvale
