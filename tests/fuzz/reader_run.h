// A whole conversion of a database held in memory by our reader, into memory, with the
// properties every run must have: it fails with a message, or it writes a file that the strict
// reader takes (the mark, the header and one record of 16 fields for each record counted, all
// in valid UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/mdb/mdb_reader.h"
#include "tests/core/memory_file.h"
#include "tests/fuzz/csv_dialect.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzz_support {

inline void checkReaderRun(std::span<const std::uint8_t> database) {
  using fuzz_support::require;
  testing_support::MemoryFileLog log;
  const brimvale::ConversionPlatform platform{
      .openAccounts =
          [&](const std::string&) {
            return brimvale::openMdbTable(std::make_unique<brimvale::MemoryDatabaseFile>(database),
                                          "Accounts");
          },
      .createFile = [&](const std::string&)
          -> std::expected<std::unique_ptr<brimvale::OutputFile>, std::string> {
        return std::make_unique<testing_support::MemoryFile>(log);
      },
      .outputPath = [](std::string_view) { return std::string("brimvale.csv"); },
  };
  const auto exported = brimvale::convertAccounts("accounts.mdb", platform);
  if (!exported) {
    require(!exported.error().message.empty(), "a failure without a message");
    return;
  }
  std::string_view bytes = log.bytes;
  require(bytes.starts_with(brimvale::byteOrderMark), "output without the byte-order mark");
  bytes.remove_prefix(brimvale::byteOrderMark.size());
  require(isValidUtf8(bytes), "output is not valid UTF-8");
  const auto parsed = readStrictCsv(bytes);
  require(parsed.has_value(), "the strict reader rejects the output", parsed ? "" : parsed.error());
  require(parsed->size() == exported->records + 1, "record count differs from the run's");
  for (const auto& record : *parsed) require(record.size() == 16, "a record without 16 fields");
}

}  // namespace fuzz_support
