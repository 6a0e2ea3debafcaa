// Every text the window shows, once for both windows.
#pragma once

#include <string_view>

namespace access2csv {

inline constexpr std::string_view windowTitle = "Convert Brimvale Database to Quorlen CSV";
inline constexpr std::string_view browseLabel = "Browse...";
inline constexpr std::string_view convertLabel = "Convert to CSV";
inline constexpr std::string_view quitLabel = "Quit";

inline constexpr std::string_view fileDialogTitle = "Select MDB File";
// One filter entry: "description|patterns", patterns separated by ';'.
inline constexpr std::string_view fileFilter = "Access Database (*.mdb;*.accdb)|*.mdb;*.accdb";

inline constexpr std::string_view errorTitle = "Error";
inline constexpr std::string_view noFileText = "Please select a file first.";
inline constexpr std::string_view successTitle = "Success";
inline constexpr std::string_view successText = "Exported to brimvale.csv!";

// A run's progress: {records} written so far, {count} the table's own count of its records.
inline constexpr std::string_view progressOfCount = "{records} of {count} accounts";
inline constexpr std::string_view progressRecords = "{records} accounts";
inline constexpr std::string_view progressTitleForm = "{progress} - {title}";
inline constexpr char thousandsSeparator = ',';

// The password dialog.
inline constexpr std::string_view passwordTitle = "Password";
inline constexpr std::string_view passwordPrompt =
    "This database is protected with a password. Enter it to convert the database.";
inline constexpr std::string_view passwordLabel = "Password:";
inline constexpr std::string_view okLabel = "OK";
inline constexpr std::string_view cancelLabel = "Cancel";

}  // namespace access2csv
