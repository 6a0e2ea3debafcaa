// Paths as the command line compares them.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// A path from our UTF-8 text, whatever the system's narrow code page is.
std::filesystem::path pathOf(const std::string& text);

// Whether two paths name one file or folder: the same object on disk where both exist (which
// sees through links, and through case where the file system ignores it), the same resolved
// path otherwise.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder that a file path lies in, resolved as far as it can be, for telling whether two
// files lie in one folder.
std::filesystem::path folderOf(const std::string& filePath);

}  // namespace cli
