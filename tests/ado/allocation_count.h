// Counts the OLE task allocations that are still live, through an IMallocSpy, so that a test
// can see every BSTR that was not freed. The BSTR cache is switched off while it counts.
#pragma once

#include <cstddef>

namespace fake_com {

class AllocationCount {
 public:
  AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  ~AllocationCount();

  bool active() const { return active_; }
  // Allocations made since construction and not yet freed.
  std::ptrdiff_t live() const;

 private:
  bool active_ = false;
};

}  // namespace fake_com
