/*
 * Turns Windows error numbers into text for messages. systemMessage does the lookup; the other two
 * functions reach it through a replaceable source and add their own fallbacks, so a failed lookup
 * still yields a text with the number in it.
 */
#include "brimvale/win32/error_text.h"

#include <windows.h>

#include <cstdint>

#include "brimvale/win32/wide.h"

namespace brimvale {
namespace {

constexpr unsigned long anyLanguage = 0;
constexpr unsigned long usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::string winapiErrorText(unsigned long code) {
  return "winapi error #" + std::to_string(code);
}

}  // namespace

std::expected<std::string, unsigned long> systemMessage(unsigned long code,
                                                        unsigned long language) {
  wchar_t buffer[300];
  // Inserts such as %1 stay in the text, since no arguments are passed to fill them. A message too
  // long for the buffer makes the call return 0 and counts as a failure.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      nullptr, code, language, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  if (length == 0) return std::unexpected(GetLastError());
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
  return fromWide(text);
}

std::string fileErrorText(unsigned long code, const MessageSource& source) {
  if (auto text = source(code, usEnglish)) return *text;
  if (auto text = source(code, anyLanguage)) return *text;
  return winapiErrorText(code);
}

std::string hresultText(long result, const MessageSource& source) {
  const auto text = source(static_cast<unsigned long>(result), anyLanguage);
  if (text) return *text;
  const auto own = source(text.error(), anyLanguage);
  // The cast prints a negative HRESULT as unsigned: -2147467259 (0x80004005) reads 2147500037.
  return "error " + std::to_string(static_cast<std::uint32_t>(result)) +
         " (FormatMessage failed with: " + (own ? *own : winapiErrorText(text.error())) + ")";
}

}  // namespace brimvale
