// What the run takes from the system it runs on: one definition of each per system.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/output_file.h"
#include "brimvale/host/export_accounts.h"

namespace brimvale {

// The Accounts table through `reader`, which this system has, with what the user told it
// (`options`, which outlives the platform), and brimvale.csv through this system's files.
ConversionPlatform hostPlatform(Reader reader, const ReadOptions& options);

// What a run through `reader` needs of this system on its own thread for as long as it lasts
// (on Windows, COM for ADO; nothing elsewhere), held by the pointer; or why it cannot have it.
std::expected<std::shared_ptr<void>, std::string> hostThreadSetUp(Reader reader);

// What the user is told where an Access Database Engine could read what our reader cannot: on
// Windows where to get one (and which bitness this build can use, when none of its bitness is
// registered); elsewhere that access2csv on Windows reads it through one.
std::string hostEngineOffer();

// The file that the user named as the output (-o FILE): as the run's own output file, but a named
// pipe or a device there is written to as it is.
std::expected<std::unique_ptr<OutputFile>, std::string> hostNamedOutputFile(
    const std::string& path);

// The process's standard output as the file the run writes.
std::expected<std::unique_ptr<OutputFile>, std::string> hostStandardOutput();

}  // namespace brimvale
