// The output file on POSIX systems.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::posix {

// The output file at `path`. A regular file there, or none, is replaced only by a commit, with a
// file written aside in the same folder (see replacing_file.h); a link to a regular file keeps
// pointing at it, and the file it names is replaced. A device or a pipe is written straight
// through. An existing file is refused when this process may not open it for reading and
// writing, as an open in place would be. Failure text: "open <path>: <system text>", or
// "open <path>: is a directory".
std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path);

// The process's standard output, written straight through, named "standard output" in failure
// texts.
std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput();

}  // namespace brimvale::posix
