// The host's own output file, for tests that run the core against the real file system.
#pragma once

#include <expected>
#include <memory>
#include <string>

#ifdef _WIN32
#include "brimvale/win32/output_file.h"
#else
#include "brimvale/posix/output_file.h"
#endif

namespace testing_support {

inline std::expected<std::unique_ptr<brimvale::OutputFile>, std::string> createHostFile(
    const std::string& path) {
#ifdef _WIN32
  return brimvale::win32::createOutputFile(path);
#else
  return brimvale::posix::createOutputFile(path);
#endif
}

}  // namespace testing_support
