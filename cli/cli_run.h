// access2csv-cli: the arguments, the conversions, and what the user is told.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// What a run takes from its process beside the arguments.
struct Surroundings {
  // The ACCESS2CSV_PASSWORD environment variable (UTF-8), when it is set and not empty.
  std::optional<std::string> passwordVariable;
  // Asks the person at the terminal for the password (see password_prompt.h): nothing when
  // there is none.
  std::function<std::optional<std::string>(std::string_view prompt)> askPassword;
};

// `args` excludes the program name; all texts are UTF-8. Returns the exit status. When the CSV
// goes to standard output, nothing is written to `out`: the messages go to `err`.
int runCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Surroundings& surroundings);

}  // namespace cli
