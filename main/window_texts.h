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

}  // namespace access2csv
