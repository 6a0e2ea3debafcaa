// access2csv-cli: the arguments, the conversions, and what the user is told.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace cli {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// `args` excludes the program name; all texts are UTF-8. Returns the exit status. When the CSV
// goes to standard output, nothing is written to `out`: the messages go to `err`.
int runCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace cli
