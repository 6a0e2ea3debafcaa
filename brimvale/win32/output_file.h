// The output file on Windows.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::win32 {

// The output file at `path` (UTF-8). A disk file there, or none, is replaced only by a commit,
// with a file written aside in the same folder (see replacing_file.h); the new file has ordinary
// attributes, hidden when the file it replaces was. A device such as NUL is written straight
// through. An existing file is refused when it cannot be opened for reading and writing, shared
// with other readers and writers, as an open in place would be (read-only, denied, or held by
// another program without that sharing). Failure text: "open <path>: <system text>", or
// "open <path>: is a directory".
std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path);

// The process's standard output, written straight through, named "standard output" in failure
// texts.
std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput();

}  // namespace brimvale::win32
