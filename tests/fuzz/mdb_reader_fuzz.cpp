// The libmdb reader, in this process, over mutated databases: the whole run into memory. A
// run either fails with a message or writes a file that the strict reader takes: the mark,
// the header and one record of 16 fields for each record counted, all in valid UTF-8.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "brimvale/core/conversion.h"
#include "brimvale/mdb/mdb_account_table.h"
#include "tests/core/memory_file.h"
#include "tests/fuzz/csv_dialect.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz_support::require;

namespace {

// libmdb reads a database only from a path; tmpfs keeps that cheap.
const std::string& scratchDatabase() {
  static const std::string path = [] {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/mdb-reader-fuzz-" + std::to_string(::getpid()) + ".mdb";
  }();
  return path;
}

// The input as a file for the length of one run.
class ScratchDatabase {
 public:
  ScratchDatabase(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path().c_str(), "wb");
    if (file == nullptr) return;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    written_ = std::fclose(file) == 0 && written;
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;
  ~ScratchDatabase() { ::unlink(path().c_str()); }

  bool written() const { return written_; }
  const std::string& path() const { return scratchDatabase(); }

 private:
  bool written_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ScratchDatabase database(data, size);
  require(database.written(), "cannot write the scratch database", database.path());

  testing_support::MemoryFileLog log;
  const brimvale::ConversionPlatform platform{
      .openAccounts = brimvale::openMdbAccounts,
      .createFile = [&](const std::string&)
          -> std::expected<std::unique_ptr<brimvale::OutputFile>, std::string> {
        return std::make_unique<testing_support::MemoryFile>(log);
      },
      .outputPath = [](std::string_view) { return std::string("brimvale.csv"); },
  };
  const brimvale::Result<brimvale::Exported> records =
      brimvale::convertAccounts(database.path(), platform);
  if (!records) {
    require(!records.error().message.empty(), "a failure without a message");
    return 0;
  }

  std::string_view bytes = log.bytes;
  require(bytes.starts_with(brimvale::byteOrderMark), "output without the byte-order mark");
  bytes.remove_prefix(brimvale::byteOrderMark.size());
  require(fuzz_support::isValidUtf8(bytes), "output is not valid UTF-8");
  const auto parsed = fuzz_support::readStrictCsv(bytes);
  require(parsed.has_value(), "the strict reader rejects the output", parsed ? "" : parsed.error());
  require(parsed->size() == records->records + 1, "record count differs from the run's");
  for (const auto& record : *parsed) require(record.size() == 16, "a record without 16 fields");
  return 0;
}
