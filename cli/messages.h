// Everything access2csv-cli says, apart from the CSV itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "brimvale/core/error.h"
#include "brimvale/host/export_accounts.h"

namespace cli {

inline constexpr std::string_view programName = "access2csv-cli";

std::string helpText();
std::string versionText();

// "access2csv-cli: <problem>" and a line on how to get help.
std::string usageErrorText(std::string_view problem);

// One line per line of `message`, each starting "access2csv-cli: <database>: ", so that every
// line of a failure names its database even among the lines of other databases or in a log.
// The blank lines that set a hint apart in a message box are left out.
std::string databaseLines(std::string_view database, std::string_view message);

// A failed conversion through `reader`, worded as the window words it (what is wrong and what
// to do first, where the run's own reader found it), as databaseLines.
std::string failureLines(std::string_view database, const brimvale::Error& failure,
                         brimvale::Reader reader);

// For a table none of whose column names the layout reads: its CSV holds nothing but commas.
std::string noColumnsWarning(std::string_view database);

std::string exportedText(std::size_t records, std::string_view outputPath);

// After several databases: how many were converted, or how many failed.
std::string summaryText(std::size_t converted, std::size_t total);

}  // namespace cli
