// A console that shows UTF-8 for as long as its owner lives.
#pragma once

#include <windows.h>

namespace cli {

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
