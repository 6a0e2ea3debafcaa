/*
 * Defines one strict CSV form and reads it back. readStrictCsv accepts input only if each record
 * ends in LF and each field is quoted exactly when dialectQuotes asks for it; otherwise it returns
 * the first problem with its byte offset. The quoting rule and isValidUtf8 both rest on
 * firstCodePoint, which decodes a single character. recordsFromBytes is separate and cuts
 * arbitrary bytes into records of sixteen fields. Nothing is kept between calls.
 */
#include "tests/fuzz/csv_dialect.h"

#include <cstdint>
#include <optional>

namespace fuzz_support {
namespace {

// The first code point of valid UTF-8, with its length; nullopt for anything malformed.
std::optional<char32_t> firstCodePoint(std::string_view bytes, std::size_t* length = nullptr) {
  if (bytes.empty()) return std::nullopt;
  // Char may be signed, so bytes from 0x80 up have to be made unsigned before the range checks.
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = at(0);
  std::size_t n = 0;
  char32_t c = 0;
  char32_t smallest = 0;
  // The lead byte fixes the length. 80 to BF only continue a character, C0 and C1 could only start
  // an overlong form, and F5 and above would pass U+10FFFF, so all of these fall through to
  // nullopt.
  if (lead < 0x80) {
    n = 1;
    c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
    smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    if ((at(i) & 0xC0) != 0x80) return std::nullopt;
    // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    c = (c << 6) | (at(i) & 0x3F);
  }
  // `smallest` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. `length` is written
  // only after this check, so a failure leaves it untouched.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  if (length) *length = n;
  return c;
}

bool isUnicodeWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string at(std::size_t offset) {
  return " at byte " + std::to_string(offset);
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = 0;
    if (!firstCodePoint(bytes, &length)) return false;
    // A decoded length is at least 1, so the loop always ends; empty input counts as valid.
    bytes.remove_prefix(length);
  }
  return true;
}

// White space matters only at the front: " a" needs quotes, "a " does not. The \. rule applies to
// the whole field only, and a malformed first character doesn't call for quotes by itself.
bool dialectQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  const auto first = firstCodePoint(field);
  return first && isUnicodeWhiteSpace(*first);
}

// Empty input gives no records, while a lone LF gives one record with one empty field.
std::expected<std::vector<Record>, std::string> readStrictCsv(std::string_view bytes) {
  std::vector<Record> records;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    Record record;
    for (;;) {
      std::string field;
      const std::size_t start = pos;
      if (pos < bytes.size() && bytes[pos] == '"') {
        ++pos;
        for (;;) {
          const std::size_t quote = bytes.find('"', pos);
          if (quote == std::string_view::npos) return std::unexpected("unclosed quote" + at(start));
          field.append(bytes.substr(pos, quote - pos));
          pos = quote + 1;
          // A doubled quote stands for one quote inside the field, so "a""b" reads as a"b; a
          // single one closes the field.
          if (pos < bytes.size() && bytes[pos] == '"') {
            field += '"';
            ++pos;
            continue;
          }
          break;
        }
        if (pos >= bytes.size()) return std::unexpected("record without its LF" + at(pos));
        if (bytes[pos] != ',' && bytes[pos] != '\n') {
          return std::unexpected("text after a closing quote" + at(pos));
        }
        if (!dialectQuotes(field)) return std::unexpected("needless quotes" + at(start));
      } else {
        const std::size_t end = bytes.find_first_of(",\n\"\r", pos);
        if (end == std::string_view::npos)
          return std::unexpected("record without its LF" + at(pos));
        if (bytes[end] == '"') return std::unexpected("quote in an unquoted field" + at(end));
        if (bytes[end] == '\r') return std::unexpected("CR in an unquoted field" + at(end));
        field = bytes.substr(pos, end - pos);
        pos = end;
        // Separators, quotes and CR are already ruled out here, so only a field of \. or leading
        // white space can fail.
        if (dialectQuotes(field)) return std::unexpected("field needs quotes" + at(start));
      }
      record.push_back(std::move(field));
      // pos is on a comma or LF here. After a comma another field always follows, so "a," and LF
      // gives two fields, the second empty; input that ends at the comma is refused for its
      // missing LF.
      if (bytes[pos++] == '\n') break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<std::array<std::string, 16>> recordsFromBytes(std::string_view bytes) {
  constexpr char recordEnd = '\x1E';
  constexpr char fieldEnd = '\x1F';
  constexpr std::size_t maxRecords = 64;
  std::vector<std::array<std::string, 16>> records;
  while (!bytes.empty() && records.size() < maxRecords) {
    // find returns npos, the largest size_t, when there is no separator, so min turns that into
    // the end of the input.
    const std::size_t end = std::min(bytes.find(recordEnd), bytes.size());
    std::string_view rest = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    std::array<std::string, 16>& record = records.emplace_back();
    // Fills all sixteen fields: missing ones come out empty, and whatever follows the sixteenth is
    // dropped.
    for (std::string& field : record) {
      const std::size_t stop = std::min(rest.find(fieldEnd), rest.size());
      field = rest.substr(0, stop);
      rest.remove_prefix(std::min(stop + 1, rest.size()));
    }
  }
  return records;
}

}  // namespace fuzz_support
