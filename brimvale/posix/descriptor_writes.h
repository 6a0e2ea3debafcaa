// Writes to a file descriptor, with the failure texts of the output file.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace brimvale::posix {

// The system's text for an errno value.
std::string systemText(int error);

// Writes all of `bytes`, retrying partial writes so that a full disk is reported by its own
// error text. How many bytes the system took (fewer only when a write took none), or
// "write <shownPath>: <system text>".
std::expected<std::size_t, std::string> writeAll(int fd, std::string_view bytes,
                                                 const std::string& shownPath);

}  // namespace brimvale::posix
