// The system's converter from a double-byte Windows code page (the Japanese, Chinese and Korean
// ones that Access 97 text can be stored in) to UTF-8: iconv on POSIX systems, the Windows API
// on Windows. CMake builds the one file of the two that the system has.
#pragma once

#include <memory>
#include <string>

#include "brimvale/mdb/bytes.h"

namespace brimvale::mdb {

class CodePageConverter {
 public:
  // The converter for `codePage`, or null where the system has none.
  static std::unique_ptr<CodePageConverter> open(unsigned codePage);

  virtual ~CodePageConverter() = default;

  // Appends `stored` to `out` in UTF-8 when every byte of it belongs to a character that the
  // code page defines; otherwise returns false with `out` as it was. Work in proportion to the
  // bytes.
  virtual bool appendUtf8(Bytes stored, std::string& out) = 0;
};

}  // namespace brimvale::mdb
