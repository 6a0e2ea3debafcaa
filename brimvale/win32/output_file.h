// The output file on Windows.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::win32 {

// brimvale.csv beside the database, at `path` (UTF-8). A disk file there, or none, is replaced
// only by a commit, with a file written aside in the same folder (see replacing_file.h); the new
// file has ordinary attributes, hidden when the file it replaces was. A symbolic link there is
// replaced itself, never followed. A device or a named pipe is refused: an export is a file. An
// existing file is refused when it cannot be opened for reading and writing, shared with other
// readers and writers, as an open in place would be (read-only, denied, or held by another
// program without that sharing). Failure text: "open <path>: <system text>", "open <path>: is a
// directory", or "open <path>: is a device, not a file" (a named pipe).
std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path);

// An output file that the user named: as createOutputFile, but a device such as NUL or a named
// pipe is written to as it is, opened for writing only (as a pipe's server that only reads
// allows). A pipe whose every instance is taken is waited for, namedPipeWaitMilliseconds at most.
std::expected<std::unique_ptr<OutputFile>, std::string> createNamedOutputFile(
    const std::string& path);

inline constexpr unsigned long namedPipeWaitMilliseconds = 5000;

// The process's standard output, written straight through, named "standard output" in failure
// texts.
std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput();

}  // namespace brimvale::win32
