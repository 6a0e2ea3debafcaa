// Names for the Windows file API at any length. The plain API takes a full name of fewer than
// MAX_PATH units (unless the system and the program's manifest both allow long paths); every
// Windows takes the full name at any length in the \\?\ spelling.
#pragma once

#include <string>
#include <string_view>

namespace brimvale::win32 {

// The name that a file function is given for `path`: the path itself, or where its full form
// reaches MAX_PATH, that full form as \\?\C:\... or \\?\UNC\server\share\.... A name already in
// the \\?\ or \\.\ spelling is taken as it is. Every name the program hands to the file API goes
// through here.
std::wstring fileApiPath(std::wstring_view path);

// The same for a UTF-8 path.
std::wstring fileApiPath(std::string_view path);

}  // namespace brimvale::win32
