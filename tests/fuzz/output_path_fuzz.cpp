// Output-path derivation on any path text, in both path styles: no crash, cleaning is
// idempotent, and the derived output path is clean, ends in the file name and derives itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brimvale/core/output_path.h"
#include "tests/fuzz/fuzz_check.h"

using brimvale::PathStyle;
using fuzz_support::require;

namespace {

void check(std::string_view path, PathStyle style) {
  const std::string once = brimvale::cleanPath(path, style);
  require(brimvale::cleanPath(once, style) == once, "cleaning twice differs from once", once);

  const std::string directory = brimvale::directoryOf(path, style);
  require(brimvale::cleanPath(directory, style) == directory, "directory part is not clean",
          directory);

  const std::string output = brimvale::outputPathFor(path, style);
  require(output.ends_with(brimvale::outputFileName), "output path lacks the file name", output);
  require(brimvale::cleanPath(output, style) == output, "output path is not clean", output);
  require(brimvale::outputPathFor(output, style) == output,
          "the output path does not derive itself", output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  check(path, PathStyle::windows);
  check(path, PathStyle::posix);
  return 0;
}
