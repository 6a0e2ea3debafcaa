// The output file on Windows.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::win32 {

// Creates or truncates `path` (UTF-8) for reading and writing, shared with other readers and
// writers. Failure text: "open <path>: <system text>", or "open <path>: is a directory".
std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path);

// The process's standard output, named "standard output" in failure texts.
std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput();

}  // namespace brimvale::win32
