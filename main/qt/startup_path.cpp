/*
 * Makes a lone argument an absolute path by text alone, leaving symbolic links unresolved.
 */
#include "main/qt/startup_path.h"

#include <filesystem>
#include <system_error>

namespace access2csv {

std::optional<std::string> startupDatabasePath(std::span<const std::string> args) {
  if (args.size() != 1 || args.front().empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(args.front(), error);
  if (error) return args.front();
  // From /home/u, "../db/a.mdb" becomes "/home/db/a.mdb".
  return absolute.lexically_normal().string();
}

}  // namespace access2csv
