// Database files on Windows: disk files only, opened through the UTF-16 API and shared with the
// programs that have the database open, Access included.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/database_file.h"

namespace brimvale::win32 {

// Opens `path` (UTF-8) for reading while others may read, write, rename or delete it. Fails
// with the system's text (a missing or locked file), or with a plain reason for a folder or
// for anything that is not a file on a disk (a device, a named pipe).
std::expected<std::unique_ptr<DatabaseFile>, std::string> openDatabaseFile(const std::string& path);

// The name that CreateFileW is given for `path`: the path itself, or where its full form is too
// long for the plain API, that full form in the \\?\ spelling.
std::wstring fileApiPath(const std::string& path);

}  // namespace brimvale::win32
