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
// for anything that is not a file on a disk (a device, a named pipe). A folder or a device is
// refused by its attributes before it is opened; a named pipe is opened without letting its
// server act as the user, and refused.
std::expected<std::unique_ptr<DatabaseFile>, std::string> openDatabaseFile(const std::string& path);

// The flags that CreateFileW opens a database with: a pipe's server may identify the user but
// not impersonate them.
inline constexpr unsigned long databaseOpenFlags = 0x00000080 /* FILE_ATTRIBUTE_NORMAL */ |
                                                   0x00100000 /* SECURITY_SQOS_PRESENT */ |
                                                   0x00010000 /* SECURITY_IDENTIFICATION */;

}  // namespace brimvale::win32
