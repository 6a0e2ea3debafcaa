// access2csv-cli: the arguments, the conversions, and what the user is told.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "brimvale/host/export_accounts.h"

namespace cli {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// exportAccounts, wrapped in whatever the platform needs around it.
using Converter = std::function<brimvale::Result<brimvale::Exported>(
    const std::string& databasePath, const brimvale::OutputTarget& target,
    brimvale::Reader reader, const brimvale::ReadOptions& options)>;

// `args` excludes the program name; all texts are UTF-8. Returns the exit status. When the CSV
// goes to standard output, nothing is written to `out`: the messages go to `err`.
int runCli(std::span<const std::string> args, const Converter& convert, std::ostream& out,
           std::ostream& err);

}  // namespace cli
