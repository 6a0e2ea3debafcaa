// Owners of the Win32 and COM resources that the conversion and its front ends hold, each
// released exactly once.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace brimvale {

// A kernel handle (a file); INVALID_HANDLE_VALUE holds nothing.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~UniqueHandle() { reset(); }

  void reset() noexcept {
    if (valid()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }
  bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const noexcept { return handle_; }

 private:
  HANDLE handle_;
};

// COM for this thread, in a single-threaded apartment. Every successful CoInitialize (S_FALSE
// included) is paired with one CoUninitialize; a failed one is not, since it initialised
// nothing. A failure is not reported here: the conversion's COM calls report their own.
class ComApartment {
 public:
  ComApartment() noexcept : result_(CoInitialize(nullptr)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  bool ok() const noexcept { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

}  // namespace brimvale
