// A fresh directory per test, removed with everything in it afterwards, and file helpers.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_bytes.h"

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "access2csv-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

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
