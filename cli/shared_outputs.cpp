/*
 * Compares the output folder of each database with those of the others, and for each clash builds
 * a message that names every rival.
 */
#include "cli/shared_outputs.h"

#include <filesystem>

#include "brimvale/core/output_path.h"
#include "cli/paths.h"

namespace cli {

std::vector<std::optional<std::string>> sharedOutputs(const std::vector<std::string>& databases) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& database : databases) {
    folders.push_back(folderOf(brimvale::outputPathFor(database)));
  }
  std::vector<std::optional<std::string>> reasons(databases.size());
  for (std::size_t i = 0; i < databases.size(); ++i) {
    std::vector<std::size_t> others;
    for (std::size_t j = 0; j < databases.size(); ++j) {
      // Told apart by position, not by name: a database listed twice is its own rival, and both
      // entries get a reason.
      if (j != i && samePlace(folders[j], folders[i])) others.push_back(j);
    }
    if (others.empty()) continue;
    std::string text = "not converted: it";
    for (std::size_t k = 0; k < others.size(); ++k) {
      // With rivals b and c the text reads "it, b and c"; with b alone, "it and b".
      text += k + 1 == others.size() ? " and " : ", ";
      text += databases[others[k]];
    }
    text += others.size() == 1 ? " would both write " : " would all write ";
    text += brimvale::outputPathFor(databases[i]);
    text += "; convert them one at a time with -o FILE";
    reasons[i] = std::move(text);
  }
  return reasons;
}

}  // namespace cli
