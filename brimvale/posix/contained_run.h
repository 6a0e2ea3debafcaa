// Runs the reading part of a conversion in a child process, so that a reader that crashes, loops
// or eats memory on a damaged database ends the run with a clear error instead of ending the
// program. The caller still waits for the result, as for a conversion in the same process.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "brimvale/core/error.h"

namespace brimvale {

struct ContainmentOptions {
  // A child that shows no progress for this long is stopped.
  std::chrono::milliseconds noProgressLimit = std::chrono::seconds(60);
  // Growth of this file (the run's output file) counts as progress; empty for none.
  std::string watchedFile;
  // How much data memory (RLIMIT_DATA) the child may add to what it inherits, in bytes; 0 for
  // no cap. The run holds one record at a time, so a reader that needs this much is looping.
  std::uint64_t memoryLimit = std::uint64_t{1} << 30;
};

// The start of every error that the containment itself reports.
inline constexpr std::string_view damagedDatabaseMessage =
    "failed to read database file: the file is damaged or not a supported Access database";

// Runs `work` in a child process and returns its result. A child that dies on a signal, runs
// out of memory, shows no progress for the limit, or ends without handing back a result gives
// an error; success comes only from `work` itself. Files the child wrote stay as they are.
Result<std::size_t> runContained(const std::function<Result<std::size_t>()>& work,
                                 const ContainmentOptions& options = {});

// Tells the waiting parent that the contained work is still moving. Cheap enough to call per
// record; does nothing outside a contained child.
void reportContainedProgress();

}  // namespace brimvale
