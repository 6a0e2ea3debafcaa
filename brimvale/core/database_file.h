// The database file as a reader sees it: bytes at offsets, read-only. Platform code opens it;
// tests and the fuzz targets put a file in memory behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace brimvale {

class DatabaseFile {
 public:
  virtual ~DatabaseFile() = default;  // closes the file

  // The file's size when it was opened.
  virtual std::uint64_t size() const = 0;

  // Fills `bytes` from `offset` on, or fails with the system's text. Reading past the size
  // is the caller's mistake and fails too.
  virtual std::expected<void, std::string> read(std::uint64_t offset,
                                                std::span<std::uint8_t> bytes) = 0;
};

// Opens a regular file for reading, or fails with a plain reason: the system's text ("No such
// file or directory"), or why the path is not a file that can be read.
using DatabaseFileOpener = std::function<std::expected<std::unique_ptr<DatabaseFile>, std::string>(
    const std::string& path)>;

// A file held in memory, for tests and fuzzing.
class MemoryDatabaseFile final : public DatabaseFile {
 public:
  explicit MemoryDatabaseFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::expected<void, std::string> read(std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace brimvale
