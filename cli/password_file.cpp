#include "cli/password_file.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>

#include "cli/paths.h"

namespace cli {
namespace {

// Longer than any password that Access takes (20 characters in an .mdb, 255 in an .accdb),
// short enough that a file of another kind (a device that never ends) is not read on and on.
constexpr std::size_t longestLine = 4096;

}  // namespace

std::expected<std::string, std::string> passwordFromFile(const std::string& path) {
  errno = 0;
  std::ifstream file(pathOf(path), std::ios::binary);
  if (!file) {
    const int error = errno;
    return std::unexpected(
        "cannot read the password file " + path + ": " +
        (error != 0 ? std::generic_category().message(error) : std::string("it cannot be opened")));
  }
  std::string line;
  char c = 0;
  while (line.size() <= longestLine && file.get(c) && c != '\n' && c != '\r') line += c;
  if (file.bad()) return std::unexpected("cannot read the password file " + path);
  if (line.size() > longestLine) {
    return std::unexpected("the first line of the password file " + path + " is longer than " +
                           std::to_string(longestLine) + " bytes: no password is that long");
  }
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (line.starts_with(byteOrderMark)) line.erase(0, byteOrderMark.size());
  if (line.empty()) {
    return std::unexpected("the password file " + path + " has no password on its first line");
  }
  return line;
}

}  // namespace cli
