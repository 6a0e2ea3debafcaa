/*
 * Builds two candidate paths for a linked file, one following the stored path and one keeping only
 * its file name, without looking at the disk.
 */
#include "brimvale/mdb/link_target.h"

#include <algorithm>

namespace brimvale::mdb {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Any path starting with a letter and a colon counts, even `C:back.mdb` with no separator after
// the drive.
bool isAbsolute(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || (!path.empty() && isSeparator(path[0]));
}

}  // namespace

std::expected<LinkTarget, std::string> linkTarget(std::string_view stored,
                                                  std::string_view frontEnd, PathStyle style) {
  if (stored.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("its path holds a zero character, which no file name has"));
  }
  std::string path(stored);
  // `data\back.mdb` becomes `data/back.mdb`; absolute paths keep their backslashes.
  if (style == PathStyle::posix && !isAbsolute(path)) {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  const std::string folder = directoryOf(frontEnd, style);
  // Both separators are searched on every system, so `C:\data\back.mdb` yields `back.mdb` on POSIX
  // too.
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  return LinkTarget{.named = isAbsolute(path) ? path : joinPath(folder, path, style),
                    .beside = joinPath(folder, name, style)};
}

}  // namespace brimvale::mdb
