// An output file in memory that can be told to fail, to take fewer bytes than it is given, or to
// fail its commit.
#pragma once

#include <string>
#include <vector>

#include "brimvale/core/output_file.h"

namespace testing_support {

struct MemoryFileLog {
  std::string bytes;                // everything the file took
  std::vector<std::size_t> writes;  // the size of each write call
  bool closed = false;
  int commits = 0;                // commit calls, the failed one included
  std::size_t bytesAtCommit = 0;  // what the file held when it was committed
  std::string commitFailure;      // when set, the commit fails with this text
};

class MemoryFile final : public brimvale::OutputFile {
 public:
  // Write call number `failAt` (0-based) and every later one fail; `shortAt` takes one byte less.
  explicit MemoryFile(MemoryFileLog& log, int failAt = -1, int shortAt = -1)
      : log_(log), failAt_(failAt), shortAt_(shortAt) {}
  ~MemoryFile() override { log_.closed = true; }

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    const int call = calls_++;
    if (failAt_ >= 0 && call >= failAt_) return std::unexpected("write out.csv: disk full");
    log_.writes.push_back(bytes.size());
    const std::size_t taken = call == shortAt_ ? bytes.size() - 1 : bytes.size();
    log_.bytes.append(bytes.substr(0, taken));
    return taken;
  }

  std::expected<void, std::string> commit() override {
    ++log_.commits;
    log_.bytesAtCommit = log_.bytes.size();
    if (!log_.commitFailure.empty()) return std::unexpected(log_.commitFailure);
    return {};
  }

 private:
  MemoryFileLog& log_;
  int failAt_;
  int shortAt_;
  int calls_ = 0;
};

}  // namespace testing_support
