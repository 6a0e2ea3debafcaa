// The import file's CSV dialect as a reader sees it, written apart from the writer so that the
// two check each other, and the byte layout that the fuzz inputs for records use.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

using Record = std::vector<std::string>;

// Whether the dialect encloses this field in quotes: it is "\.", holds a comma, a quote, a CR or
// an LF, or starts with a Unicode White_Space character in valid UTF-8.
bool dialectQuotes(std::string_view field);

// Reads records strictly: comma between fields, LF after every record (the last included), a
// field quoted exactly when the dialect quotes it, quotes inside doubled, nothing after a
// closing quote but a comma or the LF. Anything else is an error naming its byte offset.
std::expected<std::vector<Record>, std::string> readStrictCsv(std::string_view bytes);

// Fuzz input to records of 16 fields: records end at byte 0x1E, fields at byte 0x1F; missing
// fields are empty, surplus ones dropped; at most 64 records.
std::vector<std::array<std::string, 16>> recordsFromBytes(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace fuzz_support
