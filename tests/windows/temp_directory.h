// A fresh directory under the system's temporary directory, removed again at the end.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/file_bytes.h"

namespace fake_com {

class TempDirectory {
 public:
  TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();

  const std::filesystem::path& path() const { return path_; }
  // A path inside it, as UTF-8 text with backslashes, the way the run is given paths.
  std::string text(const std::filesystem::path& relative = {}) const;

 private:
  std::filesystem::path path_;
};

std::string utf8(const std::filesystem::path& path);
using testing_support::readBytes;
using testing_support::writeBytes;

}  // namespace fake_com
