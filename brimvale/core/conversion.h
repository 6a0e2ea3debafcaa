// The conversion run: the Accounts table of a database into "brimvale.csv" beside it.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/account_table.h"
#include "brimvale/core/error.h"
#include "brimvale/core/import_layout.h"
#include "brimvale/core/output_file.h"
#include "brimvale/core/output_path.h"
#include "brimvale/core/run_control.h"

namespace brimvale {

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Opens the output file at a path: "open <path>: <system text>" when it cannot. A file that may
// hold an earlier export is written aside and replaces it only when committed.
using OutputFileCreator =
    std::function<std::expected<std::unique_ptr<OutputFile>, std::string>(const std::string&)>;

// What a run uses of the platform: the reader, the file system, and where the output goes
// (beside the database, by the host's path rules, unless told otherwise).
struct ConversionPlatform {
  AccountTableOpener openAccounts;
  OutputFileCreator createFile;
  std::function<std::string(std::string_view)> outputPath = [](std::string_view databasePath) {
    return outputPathFor(databasePath);
  };
};

// What a run accepts of a table beyond the least that it needs (one of the layout's columns).
struct ConversionRules {
  // A table that lacks some of the layout's columns fails the run as well, before the output is
  // touched, instead of leaving empty what they would have given.
  bool requireEveryColumn = false;
};

// What a successful run wrote.
struct Exported {
  std::size_t records = 0;
  std::string outputPath;
  // How many of the columns that the layout reads the table has (at least one: a table without
  // any fails the run).
  std::size_t columnsFound = 0;
  // The columns of the layout that the table lacks, in the layout's order: what they would have
  // given is empty. The user is told (missingColumnsWarning, layout_columns.h).
  std::vector<std::string> missingColumns;
};

// The run over any platform; `control`, when given, is kept up to date with the run's progress
// and can stop it (see run_control.h).
Result<Exported> convertAccounts(const std::string& databasePath,
                                 const ConversionPlatform& platform, RunControl* control = nullptr,
                                 const ConversionRules& rules = {});

}  // namespace brimvale
