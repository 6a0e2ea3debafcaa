// Numbers that a walk has met, each with where it first met it: how a walk over a structure of
// the file tells that it comes back to a page or a row, in constant time per step and 24 to 48
// bytes per number, whatever the file holds.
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
    // Zero marks a free slot, so the number zero is kept beside the table.
    if (number == 0) {
      if (zeroPlace_) return zeroPlace_;
      zeroPlace_ = place;
      ++size_;
      return std::nullopt;
    }
    if (2 * (size_ + 1) > numbers_.size()) grow();
    const std::size_t slot = find(number);
    if (numbers_[slot] != 0) return places_[slot];
    numbers_[slot] = number;
    places_[slot] = place;
    ++size_;
    return std::nullopt;
  }

  std::size_t size() const { return size_; }

 private:
  // The slot that holds `number`, or the free one where it belongs. The table is at most half
  // full, so a free slot is always near.
  std::size_t find(std::uint64_t number) const {
    const std::size_t mask = numbers_.size() - 1;
    // A 64-bit mix, so that numbers that differ only in high bits spread too.
    std::uint64_t h = number * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      if (numbers_[i] == 0 || numbers_[i] == number) return i;
    }
  }

  void grow() {
    // Numbers and places in two arrays: twelve bytes a slot, where one array of both would pad
    // each slot to sixteen.
    const std::vector<std::uint64_t> oldNumbers = std::move(numbers_);
    const std::vector<std::uint32_t> oldPlaces = std::move(places_);
    const std::size_t slots = oldNumbers.empty() ? 16 : 2 * oldNumbers.size();
    numbers_.assign(slots, 0);
    places_.assign(slots, 0);
    for (std::size_t i = 0; i < oldNumbers.size(); ++i) {
      if (oldNumbers[i] == 0) continue;
      const std::size_t slot = find(oldNumbers[i]);
      numbers_[slot] = oldNumbers[i];
      places_[slot] = oldPlaces[i];
    }
  }

  std::vector<std::uint64_t> numbers_;
  std::vector<std::uint32_t> places_;
  std::optional<std::uint32_t> zeroPlace_;
  std::size_t size_ = 0;
};

}  // namespace brimvale::mdb
