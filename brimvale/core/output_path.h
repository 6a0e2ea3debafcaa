// Where "brimvale.csv" goes: the directory of the database path, joined with that name.
#pragma once

#include <string>
#include <string_view>

namespace brimvale {

enum class PathStyle { windows, posix };

inline constexpr std::string_view outputFileName = "brimvale.csv";

// Purely lexical: "." and ".." resolved, separators collapsed; on Windows both slashes
// separate, a drive or a UNC share is the volume, and the result uses backslashes.
std::string cleanPath(std::string_view path, PathStyle style);
std::string directoryOf(std::string_view path, PathStyle style);
std::string joinPath(std::string_view directory, std::string_view name, PathStyle style);

std::string outputPathFor(std::string_view databasePath, PathStyle style);

// The rules of the host this is built for.
#ifdef _WIN32
inline constexpr PathStyle hostPathStyle = PathStyle::windows;
#else
inline constexpr PathStyle hostPathStyle = PathStyle::posix;
#endif

inline std::string outputPathFor(std::string_view databasePath) {
  return outputPathFor(databasePath, hostPathStyle);
}

}  // namespace brimvale
