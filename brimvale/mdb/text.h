// Stored Access text as UTF-8, the way ADO's UTF-16 text becomes UTF-8: a surrogate pair is
// one character, an unpaired surrogate U+FFFD, a zero unit a zero byte.
#pragma once

#include <array>
#include <string>

#include "brimvale/mdb/bytes.h"

namespace brimvale::mdb {

// Jet 4 and later: UTF-16LE, or the compressed form, which starts with FF FE and then switches
// at each zero byte between one byte per character (whose high byte is zero) and two. A
// trailing odd byte is dropped. Replaces `out`.
void unicodeTextToUtf8(Bytes stored, std::string& out);
// The same, appended to `out`.
void appendUnicodeText(Bytes stored, std::string& out);

// The upper half of a single-byte Windows code page, or null for one this reader does not
// hold (the double-byte code pages of East Asia among them).
const std::array<char16_t, 128>* singleByteUpperHalf(unsigned codePage);

// Access 97: one code page for all the text of the file.
class CodePageText {
 public:
  // 0 is the machine's default, taken as Windows-1252.
  explicit CodePageText(unsigned codePage);
  bool known() const { return upper_ != nullptr; }
  // Replaces `out`. Needs known().
  void toUtf8(Bytes stored, std::string& out) const;
  // The same, appended to `out`.
  void appendUtf8(Bytes stored, std::string& out) const;

 private:
  const std::array<char16_t, 128>* upper_;
};

}  // namespace brimvale::mdb
