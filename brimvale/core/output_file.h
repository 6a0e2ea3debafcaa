// The file that the CSV goes to, as the run sees it. Platform code opens it; tests put their own
// behind it to make writes fail or come back short.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace brimvale {

class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes the file; a failure to close is not reported
  // How many bytes the system took, or the failure text: "write <path>: <system text>".
  virtual std::expected<std::size_t, std::string> write(std::string_view bytes) = 0;
};

}  // namespace brimvale
