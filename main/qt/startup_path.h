// The database that the window starts with: the one argument that a file manager or the desktop
// entry ("access2csv %f") hands over.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace access2csv {

// `args` excludes the program name. With exactly one argument, that path made absolute (as the
// file dialog gives paths); otherwise none. Nothing about the file is tested: the conversion
// reports what is wrong with it once the user presses the button.
std::optional<std::string> startupDatabasePath(std::span<const std::string> args);

}  // namespace access2csv
