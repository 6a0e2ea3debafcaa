// Writes to a Win32 file handle, with the failure texts of the output file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace brimvale::win32 {

// Writes all of `bytes`. How many bytes the system took (fewer only when a write took none), or
// "write <shownPath>: <system text>".
std::expected<std::size_t, std::string> writeAll(HANDLE file, std::string_view bytes,
                                                 const std::string& shownPath);

}  // namespace brimvale::win32
