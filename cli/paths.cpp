/*
 * Turns UTF-8 text into paths and compares paths by what they resolve to, falling back to a
 * plainer form where the file system cannot resolve one.
 */
#include "cli/paths.h"

#include <string_view>
#include <system_error>

namespace cli {
namespace {

// The file that a path names; the path itself where it cannot be resolved.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  // Resolves the part that exists and only normalizes the rest, so an output file not yet written
  // still gets a comparable path.
  const auto canonical = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : canonical;
}

}  // namespace

std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return resolved(a) == resolved(b);
}

std::filesystem::path folderOf(const std::string& filePath) {
  return resolved(pathOf(filePath)).parent_path();
}

}  // namespace cli
