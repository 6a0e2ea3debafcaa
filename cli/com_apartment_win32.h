// COM for the conversion's thread (a single-threaded apartment), and a console that shows UTF-8,
// each held for as long as its owner lives.
#pragma once

#include <windows.h>

namespace cli {

class ComApartment {
 public:
  ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment();
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

class Utf8Console {
 public:
  Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;
  ~Utf8Console();

 private:
  UINT previous_;
};

}  // namespace cli
