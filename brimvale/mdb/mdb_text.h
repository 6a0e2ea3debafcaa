// Stored Access text to UTF-16, the form ADO hands it over in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brimvale {

// Access 2000 and later: UTF-16LE, or Access's compressed form, which starts with FF FE and
// then switches at each zero byte between one byte per character (the high byte being zero)
// and two. A trailing odd byte is dropped. Replaces `out`.
void decodeUnicodeText(std::span<const std::uint8_t> stored, std::u16string& out);

// Access 97: one code page for the whole file.
class CodePageText {
 public:
  // Windows-1252 is built in; any other code page goes through iconv, and falls back to 1252
  // where iconv does not know it.
  explicit CodePageText(unsigned codePage);
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;
  ~CodePageText();

  // Replaces `out`. A byte sequence the code page does not define becomes U+FFFD.
  void decode(std::span<const std::uint8_t> stored, std::u16string& out) const;

 private:
  void* converter_;  // an iconv_t, or null for Windows-1252
};

}  // namespace brimvale
