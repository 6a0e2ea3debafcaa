// The report file, written whole when the batch ends: through a file written aside that takes
// the place of an earlier report in one step, as an export does.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace cli {

// Failure text: "open <path>: <system text>" or "write <path>: <system text>".
std::expected<void, std::string> writeReportFile(const std::string& path, std::string_view text);

}  // namespace cli
