// Any 16 fields, written by the CSV writer, read back by the strict reader of the same dialect,
// are the same 16 fields, written field by field or packed; the writer hands the file one full
// buffer at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brimvale/core/csv_writer.h"
#include "tests/core/memory_file.h"
#include "tests/fuzz/csv_dialect.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz_support::require;

// Each input is encoded three ways side by side: field by field through one writer, packed through
// a second, and with appendField into a plain string. The three are compared first, so the strict
// reader needs to parse only one of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records =
      fuzz_support::recordsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));

  testing_support::MemoryFileLog log;
  testing_support::MemoryFileLog packedLog;
  std::string fieldByField;
  {
    // The logs live outside this block, so they can still be read once the writers and files are
    // gone.
    testing_support::MemoryFile file(log);
    testing_support::MemoryFile packedFile(packedLog);
    brimvale::CsvWriter csv(file);
    brimvale::CsvWriter packed(packedFile);
    std::string packedBytes;
    std::array<std::size_t, 16> ends;
    for (const auto& record : records) {
      std::array<std::string_view, 16> fields;
      packedBytes.clear();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = record[i];
        if (i > 0) fieldByField += ',';
        brimvale::appendField(fieldByField, record[i]);
        packedBytes += record[i];
        // Each end is the offset just past its field, so "ab", "", "c" give 2, 2, 3: an empty
        // field repeats the end before it.
        ends[i] = packedBytes.size();
      }
      fieldByField += '\n';
      // Added after the last end is taken, so the padding belongs to no field, and before data()
      // is called, since growing the string may move its bytes.
      packedBytes.append(brimvale::packedRecordPadding, '\0');
      require(csv.writeRecord(fields).has_value(), "a record write to memory fails");
      require(packed.writeRecord(brimvale::PackedRecord{.bytes = packedBytes.data(), .ends = ends})
                  .has_value(),
              "a packed record write to memory fails");
    }
    require(csv.flush().has_value(), "the final write to memory fails");
    require(packed.flush().has_value(), "the final packed write to memory fails");
  }

  require(log.bytes == fieldByField, "the writer and appendField disagree");
  require(packedLog.bytes == log.bytes, "a packed record is written otherwise");
  require(packedLog.writes == log.writes, "a packed record goes out in other writes");
  // Written as i + 1 < size() because size() - 1 would wrap around when nothing was written.
  for (std::size_t i = 0; i + 1 < log.writes.size(); ++i) {
    require(log.writes[i] == brimvale::CsvWriter::bufferSize,
            "a write before the last is not full");
  }
  if (!log.writes.empty()) require(log.writes.back() > 0, "an empty write");

  const auto parsed = fuzz_support::readStrictCsv(log.bytes);
  require(parsed.has_value(), "the strict reader rejects the output", parsed ? "" : parsed.error());
  // Equal counts keep the index r below within the parsed records.
  require(parsed->size() == records.size(), "record count differs");
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto& back = (*parsed)[r];
    require(back.size() == 16, "a record read back without 16 fields");
    for (std::size_t i = 0; i < 16; ++i) {
      require(back[i] == records[r][i], "a field reads back changed", records[r][i]);
    }
  }
  return 0;
}
