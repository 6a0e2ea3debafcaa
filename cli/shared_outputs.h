// Databases given together that would write one brimvale.csv: each would overwrite what the
// other wrote, so none of them is converted, and each says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// For each database in `databases` (each to go into the brimvale.csv beside it), in order: why
// it is not converted, when another database given would write the same file; nullopt for
// the others.
std::vector<std::optional<std::string>> sharedOutputs(const std::vector<std::string>& databases);

}  // namespace cli
