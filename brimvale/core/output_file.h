// The file that the CSV goes to, as the run sees it. Platform code opens it; tests put their own
// behind it to make writes fail or come back short.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace brimvale {

class OutputFile {
 public:
  // Closes the file; a failure to close is not reported. Output written aside that was never
  // committed is removed, so that the file it was to replace stays as it was.
  virtual ~OutputFile() = default;
  // How many bytes the system took, or the failure text: "write <path>: <system text>".
  virtual std::expected<std::size_t, std::string> write(std::string_view bytes) = 0;
  // Called once, after the last write has succeeded: output written aside takes the place of
  // the file it replaces, in one step. Failure text: "write <path>: <system text>". Output
  // written straight through has nothing left to do.
  virtual std::expected<void, std::string> commit() { return {}; }
};

// The name of the file that a run writes aside, in the folder of `fileName`, until it replaces
// it: ".brimvale.csv.<16 hex digits>.tmp". A long name is cut (between UTF-8 characters) so that
// the whole stays well within the 255 units that file systems allow for a name.
inline std::string asideFileName(std::string_view fileName, std::uint64_t unique) {
  constexpr std::size_t longestKept = 200;
  std::size_t kept = std::min(fileName.size(), longestKept);
  while (kept > 0 && kept < fileName.size() &&
         (static_cast<unsigned char>(fileName[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  std::string name = ".";
  name += fileName.substr(0, kept);
  name += '.';
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(unique >> shift) & 0xF];
  name += ".tmp";
  return name;
}

}  // namespace brimvale
