// A fresh directory per test under the system's temporary directory, removed with everything in
// it afterwards (read-only files included).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "tests/support/file_bytes.h"

namespace testing_support {

// A path as UTF-8 text, with the platform's own separators.
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

class ScratchDir {
 public:
  ScratchDir() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base / ("access2csv-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) return;
    }
    std::abort();
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // A path inside it as UTF-8 text, the way the conversion is given paths.
  std::string text(const std::filesystem::path& relative = {}) const {
    return utf8(path_ / relative);
  }

  // Copies `source` to `relative` (creating its folders) and gives the copy's path.
  std::filesystem::path copy(const std::filesystem::path& source,
                             const std::filesystem::path& relative) const {
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return target;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
