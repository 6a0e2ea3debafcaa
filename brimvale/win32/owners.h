// Owners of the Win32 and COM resources that the conversion and its front ends hold, each
// released exactly once.
#pragma once

#include <windows.h>

#include <objbase.h>
// windows.h first: bcrypt.h takes its types from there.
#include <bcrypt.h>

#include <cwchar>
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

// A CNG algorithm provider, opened with its chaining mode (or none); a failure to open it is
// kept for the caller to report.
class CngAlgorithm {
 public:
  CngAlgorithm(const wchar_t* name, const wchar_t* chaining) noexcept {
    status_ = BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0);
    if (BCRYPT_SUCCESS(status_) && chaining != nullptr) {
      status_ = BCryptSetProperty(
          handle_, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)),
          static_cast<ULONG>((std::wcslen(chaining) + 1) * sizeof(wchar_t)), 0);
    }
  }
  CngAlgorithm(const CngAlgorithm&) = delete;
  CngAlgorithm& operator=(const CngAlgorithm&) = delete;
  ~CngAlgorithm() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }

  BCRYPT_ALG_HANDLE handle() const noexcept { return BCRYPT_SUCCESS(status_) ? handle_ : nullptr; }
  NTSTATUS status() const noexcept { return status_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  NTSTATUS status_ = 0;
};

// A CNG hash or key object, destroyed by its own function; null holds nothing.
template <NTSTATUS(WINAPI* destroy)(BCRYPT_HANDLE)>
class UniqueCngObject {
 public:
  UniqueCngObject() noexcept = default;
  UniqueCngObject(const UniqueCngObject&) = delete;
  UniqueCngObject& operator=(const UniqueCngObject&) = delete;
  ~UniqueCngObject() {
    if (handle_ != nullptr) destroy(handle_);
  }

  // Where the call that creates the object puts its handle.
  BCRYPT_HANDLE* out() noexcept { return &handle_; }
  BCRYPT_HANDLE get() const noexcept { return handle_; }

 private:
  BCRYPT_HANDLE handle_ = nullptr;
};
using UniqueCngHash = UniqueCngObject<BCryptDestroyHash>;
using UniqueCngKey = UniqueCngObject<BCryptDestroyKey>;

}  // namespace brimvale
