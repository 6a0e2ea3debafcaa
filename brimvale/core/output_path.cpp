#include "brimvale/core/output_path.h"

#include <algorithm>

namespace brimvale {
namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

char separatorOf(PathStyle style) {
  return style == PathStyle::windows ? '\\' : '/';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "C:" or "\\server\share" at the start of a Windows path; nothing on POSIX. The device and
// verbatim forms ("\\.\C:", "\\?\C:") have the same shape, and any name may begin with a dot.
std::size_t volumeLength(std::string_view path, PathStyle style) {
  if (style != PathStyle::windows) return 0;
  if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return 2;
  const auto sep = [&](std::size_t i) { return isSeparator(path[i], style); };
  if (path.size() >= 5 && sep(0) && sep(1) && !sep(2)) {
    // \\server\share: the server runs to the next separator, the share to the one after.
    std::size_t n = 3;
    while (n < path.size() - 1 && !sep(n)) ++n;
    if (n < path.size() - 1 && sep(n) && !sep(n + 1)) {
      ++n;
      while (n < path.size() && !sep(n)) ++n;
      return n;
    }
  }
  return 0;
}

std::string withNativeSeparators(std::string text, PathStyle style) {
  if (style == PathStyle::windows) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

}  // namespace

std::string cleanPath(std::string_view path, PathStyle style) {
  const std::size_t volume = volumeLength(path, style);
  const std::string_view head = path.substr(0, volume);
  const std::string_view rest = path.substr(volume);
  if (rest.empty()) {
    // A UNC volume stands for its own root; a drive alone for the drive's current directory.
    if (volume > 2) return withNativeSeparators(std::string(head), style);
    return std::string(head) + ".";
  }

  const char separator = separatorOf(style);
  const bool rooted = isSeparator(rest[0], style);
  std::string out;
  if (rooted) out += separator;
  // Everything before `floor` is the root or leading ".." segments, which ".." cannot remove.
  std::size_t floor = out.size();
  for (std::size_t r = 0; r < rest.size();) {
    std::size_t end = r;
    while (end < rest.size() && !isSeparator(rest[end], style)) ++end;
    const std::string_view segment = rest.substr(r, end - r);
    r = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (out.size() > floor) {
        auto cut = out.find_last_of(separator);
        if (cut == std::string::npos || cut < floor) cut = floor;
        out.resize(cut);
      } else if (!rooted) {
        if (!out.empty()) out += separator;
        out += "..";
        floor = out.size();
      }
      continue;
    }
    if (out.size() != (rooted ? 1u : 0u)) out += separator;
    out += segment;
  }
  if (out.empty()) out += '.';
  // A segment that ".." left in front must not read as a drive on the next cleaning.
  if (volume == 0 && volumeLength(out, style) > 0) out.insert(0, ".\\");
  return withNativeSeparators(std::string(head), style) + out;
}

std::string directoryOf(std::string_view path, PathStyle style) {
  const std::size_t volume = volumeLength(path, style);
  std::size_t end = path.size();
  while (end > volume && !isSeparator(path[end - 1], style)) --end;
  // Cleaned with its volume, so that a run of separators after a drive is not taken for the
  // start of a share name.
  return cleanPath(path.substr(0, end), style);
}

std::string joinPath(std::string_view directory, std::string_view name, PathStyle style) {
  std::string joined(directory);
  if (joined.empty() || !isSeparator(joined.back(), style)) joined += separatorOf(style);
  joined += name;
  return cleanPath(joined, style);
}

std::string outputPathFor(std::string_view databasePath, PathStyle style) {
  return joinPath(directoryOf(databasePath, style), outputFileName, style);
}

}  // namespace brimvale
