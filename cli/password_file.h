// A database password kept in a file, so that it never stands on a command line, where other
// users of the machine see it.
#pragma once

#include <expected>
#include <string>

namespace cli {

// The first line of the file at `path` (UTF-8 text): without its line end (LF, CR LF or CR),
// and without the UTF-8 byte-order mark that some editors put at a file's start. Fails with
// the problem, which never holds any of the file's content.
std::expected<std::string, std::string> passwordFromFile(const std::string& path);

}  // namespace cli
