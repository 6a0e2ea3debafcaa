// The one failure result of a conversion: a message text, and what kind of failure it reports.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brimvale {

// What kind of failure a message reports, for the callers that act on a failure (the Windows
// reader choice, the window's password dialog, the advice that goes with a message) rather
// than only show it. The message alone is what the user reads.
enum class Failure : std::uint8_t {
  other,           // the message says it all
  fileAccess,      // the system refused the database file: missing, no rights, in use, no file
  notDatabase,     // the file is no Access database
  damaged,         // the database is damaged
  unsupported,     // a file or feature that our reader does not read, and an Access engine may
  passwordNeeded,  // the database needs a password, and none was given
  passwordWrong,   // the password given is not the database's
  noTable,         // the database has no table of that name (or a query or link that is none)
  missingColumns,  // the table lacks the columns that the import reads (all, or some when asked)
  cancelled,       // the user stopped the run
};

struct Error {
  std::string message;
  Failure kind = Failure::other;
};

template <typename T>
using Result = std::expected<T, Error>;

// "phrase: lower text", the way every layer puts its context in front of a failure.
inline Error wrapError(std::string_view phrase, std::string_view lower,
                       Failure kind = Failure::other) {
  std::string text(phrase);
  text += ": ";
  text += lower;
  return Error{std::move(text), kind};
}

// The same, keeping the kind of the lower failure.
inline Error wrapError(std::string_view phrase, const Error& lower) {
  return wrapError(phrase, lower.message, lower.kind);
}

inline std::unexpected<Error> fail(std::string message, Failure kind = Failure::other) {
  return std::unexpected(Error{std::move(message), kind});
}

}  // namespace brimvale
