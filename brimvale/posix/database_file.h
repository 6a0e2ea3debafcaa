// Database files on POSIX systems: regular files only, read with pread.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/database_file.h"

namespace brimvale::posix {

// Fails with the system's text, or with "Is a directory" or a plain reason for anything that
// is not a regular file (a named pipe would block until a writer came, a device never ends).
// The path is looked at before it is opened, so that a device or a pipe is never opened, and
// what was opened is looked at again; a path with a zero byte is "Invalid argument".
std::expected<std::unique_ptr<DatabaseFile>, std::string> openDatabaseFile(const std::string& path);

}  // namespace brimvale::posix
