// The output file on POSIX systems.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::posix {

// brimvale.csv beside the database. A regular file there, or none, is replaced only by a commit,
// with a file written aside in the same folder (see replacing_file.h). A named pipe, a device or
// a socket there is refused: an export is a file. A symbolic link is followed only when it
// belongs to the user running this (or to the system, uid 0) and what it leads to belongs to
// that user; then the file it leads to is replaced and the link kept. Any other link is itself
// replaced, never followed: a link that another user planted in a shared folder must not have
// the export overwrite a file of the user's. An existing file is refused when this process may
// not open it for reading and writing, as an open in place would be. Failure text: "open
// <path>: <system text>", "open <path>: is a directory", or "open <path>: is a named pipe, not a
// file" (a device, a socket).
std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path);

// An output file that the user named: as createOutputFile, but a named pipe or a device there
// (or where a link that is followed leads) is written to as it is, opened for writing only. A
// pipe that no program reads yet is waited for (namedPipeReaderWaitSeconds); then the open fails
// with "open <path>: no program opened the named pipe for reading within 5 seconds".
std::expected<std::unique_ptr<OutputFile>, std::string> createNamedOutputFile(
    const std::string& path);

inline constexpr int namedPipeReaderWaitSeconds = 5;

// The process's standard output, written straight through, named "standard output" in failure
// texts.
std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput();

}  // namespace brimvale::posix
