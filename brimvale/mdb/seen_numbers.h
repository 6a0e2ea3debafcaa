// Numbers that a walk has met, each with where it first met it: how a walk over a structure of
// the file tells that it comes back to a page or a row, in constant time per step and eight to
// sixteen bytes per number, whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brimvale::mdb {

class SeenNumbers {
 public:
  // Records `number`, met at `place`; or, when it was met before, gives that first place and
  // keeps it.
  std::optional<std::uint32_t> see(std::uint64_t number, std::uint32_t place = 0) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    Slot& slot = find(number);
    if (slot.used) return slot.place;
    slot = Slot{.number = number, .place = place, .used = true};
    ++size_;
    return std::nullopt;
  }

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t number = 0;
    std::uint32_t place = 0;
    bool used = false;
  };

  // The slot that holds `number`, or the empty one where it belongs. The table is at most half
  // full, so a free slot is always near.
  Slot& find(std::uint64_t number) {
    const std::size_t mask = slots_.size() - 1;
    // A 64-bit mix, so that numbers that differ only in high bits spread too.
    std::uint64_t h = number * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      if (!slots_[i].used || slots_[i].number == number) return slots_[i];
    }
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
    for (const Slot& slot : old) {
      if (slot.used) find(slot.number) = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace brimvale::mdb
