// The system's message texts for Windows error codes and HRESULTs, in the forms that reach the
// user: file errors and automation failures ask for them differently.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace brimvale {

// FormatMessage's text for `code` in `language` (0: FormatMessage's own order of languages),
// without its trailing CR and LF; or FormatMessage's own error code when it has no text.
using MessageSource = std::function<std::expected<std::string, unsigned long>(
    unsigned long code, unsigned long language)>;

std::expected<std::string, unsigned long> systemMessage(unsigned long code, unsigned long language);

// For file errors: US English where the system has the text, else its default language,
// else "winapi error #<code>".
std::string fileErrorText(unsigned long code, const MessageSource& source = systemMessage);

// For automation failures: the text in FormatMessage's own order of languages, else
// "error <code as unsigned> (FormatMessage failed with: <text of FormatMessage's error>)",
// where an error of FormatMessage's without text of its own reads "winapi error #<code>".
std::string hresultText(long result, const MessageSource& source = systemMessage);

}  // namespace brimvale
