#include "temp_directory.h"

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <fstream>
#include <sstream>

namespace fake_com {

TempDirectory::TempDirectory() {
  static int made = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("brimvale-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // Read-only files left by a test must not stop the clean-up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDirectory::text(const std::filesystem::path& relative) const {
  return utf8((path_ / relative).make_preferred());
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace fake_com
