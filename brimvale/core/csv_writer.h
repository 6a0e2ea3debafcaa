// The CSV dialect of the import file: comma, LF, quotes only where needed, through a 64 KiB
// buffer whose first failed write sticks. The file takes whole buffers, so a large export costs
// few system calls; what a failed run wrote never takes an earlier export's place, so the size
// of the buffer decides nothing about what a failure leaves behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brimvale/core/output_file.h"

namespace brimvale {

bool fieldNeedsQuotes(std::string_view field);
void appendField(std::string& out, std::string_view field);

// A record's fields one after another in one piece of memory, as the conversion reads them:
// field i runs from ends[i - 1] (0 for the first) to ends[i]. At least packedRecordPadding
// readable bytes follow the last field, so that the writer looks at every field sixteen bytes
// at a time without a check for where it ends.
struct PackedRecord {
  const char* bytes = nullptr;
  std::span<const std::size_t> ends;
};
inline constexpr std::size_t packedRecordPadding = 16;

class CsvWriter {
 public:
  static constexpr std::size_t bufferSize = 64 * 1024;

  explicit CsvWriter(OutputFile& file) : file_(file), buffer_(new char[bufferSize + bufferSlack]) {}
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // Fails when a write of the buffer fails during it, or when an earlier one already failed.
  std::expected<void, std::string> writeRecord(std::span<const std::string_view> fields);
  // The same for a packed record: the bytes that reach the file are the same.
  std::expected<void, std::string> writeRecord(const PackedRecord& record);
  std::expected<void, std::string> flush();

 private:
  // Most pieces fit into the buffer's free room; only the rest takes the loop that writes it.
  void put(std::string_view bytes) {
    if (bytes.size() < bufferSize - used_ && !error_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      putSlow(bytes);
    }
  }
  void put(char byte) {
    if (used_ + 1 < bufferSize && !error_) {
      buffer_[used_++] = byte;
    } else {
      putSlow(std::string_view(&byte, 1));
    }
  }
  void putSlow(std::string_view bytes);
  // One field in its written form, through put: a comma before it unless it is the first.
  void putField(std::string_view field, bool first);
  void putQuoted(std::string_view field);
  std::expected<void, std::string> result() const;
  void writeBuffer();

  OutputFile& file_;
  // Room for a sixteen-byte store past the last byte copied; only the first bufferSize bytes
  // are ever written to the file. On the heap, and not cleared: a page of it counts towards the
  // process's memory only once output reaches it.
  static constexpr std::size_t bufferSlack = 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::optional<std::string> error_;
};

}  // namespace brimvale
