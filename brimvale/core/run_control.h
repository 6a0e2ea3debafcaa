// How another thread watches a conversion run and stops it.
//
// A window runs the conversion on a thread of its own and keeps one RunControl beside it:
//
//   brimvale::RunControl control;
//   std::thread worker([&] { result = exportAccounts(path, {}, Reader::automatic, {}, &control);
//   });
//   // now and then, on the window's thread:
//   //   control.recordsWritten()  records written so far
//   //   control.countHint()       the table's own count of its records, when the reader has one
//   // the user closes the window:
//   //   control.cancel();         the run stops before its next record
//   worker.join();
//
// A cancelled run ends with Failure::cancelled before its output replaces anything: an earlier
// brimvale.csv stays as it was and nothing written aside is left behind. A run that has already
// put its file in place ends as it would have. One control serves one run.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <optional>

namespace brimvale {

class RunControl {
 public:
  // Asks the run to stop; any thread, any time, more than once.
  void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelRequested() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

  // Records written into the output so far.
  std::size_t recordsWritten() const noexcept { return records_.load(std::memory_order_relaxed); }

  // How many records the table says it holds, once it is open. A hint for showing progress and
  // nothing more: a reader may keep none (nothing then), and a stored count may be stale, so the
  // run can write more records than this, or fewer.
  std::optional<std::size_t> countHint() const noexcept {
    const std::size_t hint = hint_.load(std::memory_order_relaxed);
    if (hint == noHint) return std::nullopt;
    return hint;
  }

  // For the run itself.
  void setRecordsWritten(std::size_t records) noexcept {
    records_.store(records, std::memory_order_relaxed);
  }
  void setCountHint(std::optional<std::size_t> hint) noexcept {
    hint_.store(hint.value_or(noHint), std::memory_order_relaxed);
  }

 private:
  static constexpr std::size_t noHint = std::numeric_limits<std::size_t>::max();
  std::atomic<bool> cancelled_{false};
  std::atomic<std::size_t> records_{0};
  std::atomic<std::size_t> hint_{noHint};
};

}  // namespace brimvale
