// Stored Access text as UTF-8, the way ADO's UTF-16 text becomes UTF-8: a surrogate pair is
// one character, an unpaired surrogate U+FFFD, a zero unit a zero byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "brimvale/mdb/bytes.h"

namespace brimvale::mdb {

class CodePageConverter;

// Jet 4 and later: UTF-16LE, or the compressed form, which starts with FF FE and then switches
// at each zero byte between one byte per character (whose high byte is zero) and two. A
// trailing odd byte is dropped. Replaces `out`.
void unicodeTextToUtf8(Bytes stored, std::string& out);
// The same, appended to `out`.
void appendUnicodeText(Bytes stored, std::string& out);

// The upper half of a single-byte Windows code page, or null for one this reader does not
// hold (the double-byte code pages of East Asia among them).
const std::array<char16_t, 128>* singleByteUpperHalf(unsigned codePage);

// Which bytes of a double-byte Windows code page begin a character of two bytes, and which may
// be its second byte. Every other byte is a character of its own.
struct DoubleByteLayout {
  struct Range {
    std::uint8_t first = 1;
    std::uint8_t last = 0;  // empty unless first <= last
  };
  std::array<Range, 2> lead;
  std::array<Range, 3> trail;

  bool isLead(std::uint8_t byte) const { return within(lead, byte); }
  bool isTrail(std::uint8_t byte) const { return within(trail, byte); }

 private:
  template <std::size_t n>
  static bool within(const std::array<Range, n>& ranges, std::uint8_t byte) {
    for (const Range& range : ranges) {
      if (byte >= range.first && byte <= range.last) return true;
    }
    return false;
  }
};

// The layout of 932 (Japanese), 936 (Simplified Chinese), 949 (Korean) or 950 (Traditional
// Chinese); null for any other code page.
const DoubleByteLayout* doubleByteLayout(unsigned codePage);

// Access 97: one code page for all the text of the file. A single-byte code page is read from
// this reader's own tables; a double-byte one through the system's converter, which this
// object owns.
class CodePageText {
 public:
  // 0 is the machine's default, taken as Windows-1252.
  explicit CodePageText(unsigned codePage);
  CodePageText(CodePageText&&) noexcept;
  CodePageText& operator=(CodePageText&&) noexcept;
  ~CodePageText();

  // Whether this reader can read text in the code page (on this system, for a double-byte
  // one).
  bool known() const { return upper_ != nullptr || converter_ != nullptr; }
  // Replaces `out`. Needs known(). In a double-byte code page, a byte that begins a character
  // that the code page lacks, or a first byte with no second byte after it, gives U+FFFD, and
  // the byte after a lone first byte is read on its own.
  void toUtf8(Bytes stored, std::string& out) const;
  // The same, appended to `out`.
  void appendUtf8(Bytes stored, std::string& out) const;

 private:
  void appendDoubleByte(Bytes stored, std::string& out) const;

  const std::array<char16_t, 128>* upper_ = nullptr;
  const DoubleByteLayout* layout_ = nullptr;
  std::unique_ptr<CodePageConverter> converter_;
};

}  // namespace brimvale::mdb
