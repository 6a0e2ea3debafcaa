/*
 * Writes the whole text to an output file and commits it last; a failed or short write returns its
 * message before the commit is reached.
 */
#include "brimvale/posix/output_file.h"
#include "cli/report_file.h"

namespace cli {

std::expected<void, std::string> writeReportFile(const std::string& path, std::string_view text) {
  auto file = brimvale::posix::createOutputFile(path);
  if (!file) return std::unexpected(file.error());
  const auto written = (*file)->write(text);
  if (!written) return std::unexpected(written.error());
  if (*written < text.size()) return std::unexpected("write " + path + ": short write");
  return (*file)->commit();
}

}  // namespace cli
