// access2csv-cli: the arguments, the one conversion, and what the user is told.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"

namespace cli {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// BrimvaleToCSV, wrapped in whatever the platform needs around it.
using Converter =
    std::function<brimvale::Result<brimvale::Exported>(const std::string& databasePath)>;

// `args` excludes the program name; all texts are UTF-8. Returns the exit status.
int runCli(std::span<const std::string> args, const Converter& convert, std::ostream& out,
           std::ostream& err);

}  // namespace cli
