// The conversion run: the Accounts table of a database into "brimvale.csv" beside it.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "account_table.h"
#include "error.h"
#include "output_file.h"
#include "output_path.h"

namespace brimvale {

inline constexpr std::string_view csvHeader[] = {
    "ACCOUNT",     "BALANCE", "BONUS",   "GROUP",      "FIRST NAME", "LAST NAME",
    "EXPIRE DATE", "POINTS",  "PHONE",   "COMMENTS",   "BIRTHDAY",   "EMAIL",
    "ID NUMBER",   "SEX",     "ADDRESS", "CENTER NAME"};

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// What a run uses of the platform; each has the host's real one by default.
struct ConversionPlatform {
  AccountTableOpener openAccounts;
  std::function<std::expected<std::unique_ptr<OutputFile>, std::string>(const std::string&)>
      createFile = createOutputFile;
  std::function<std::string(std::string_view)> outputPath = [](std::string_view databasePath) {
    return outputPathFor(databasePath);
  };
};

// The sixteen cells of the current record.
std::array<std::string, 16> recordCells(AccountTable& table);

// The run over any platform. Gives the number of records written.
Result<std::size_t> convertAccounts(const std::string& databasePath,
                                    const ConversionPlatform& platform);

// The run over this build's own database reader and files.
Result<std::size_t> BrimvaleToCSV(const std::string& databasePath);

}  // namespace brimvale
