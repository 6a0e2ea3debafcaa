#include "brimvale/core/csv_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brimvale {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first character of a field, when its first bytes are valid UTF-8 of at most 3 bytes
// (every white space character is below U+10000); anything else counts as no white space.
char32_t leadingCharacter(std::string_view field) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(field[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  const auto continuation = [&](std::size_t i) {
    return i < field.size() && (byte(i) & 0xC0) == 0x80;
  };
  if ((lead & 0xE0) == 0xC0 && continuation(1)) {
    const char32_t c = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return c >= 0x80 ? c : 0;
  }
  if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
    const char32_t c = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return c >= 0x800 ? c : 0;
  }
  return 0;
}

}  // namespace

bool fieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  // One table look-up per byte: the texts are long and this runs for every cell.
  static constexpr auto special = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
    return table;
  }();
  for (const char c : field) {
    if (special[static_cast<unsigned char>(c)]) return true;
  }
  return isWhiteSpace(leadingCharacter(field));
}

void appendField(std::string& out, std::string_view field) {
  if (!fieldNeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::expected<void, std::string> CsvWriter::writeRecord(std::span<const std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) put(',');
    first = false;
    if (!fieldNeedsQuotes(field)) {
      put(field);
      continue;
    }
    put('"');
    for (std::size_t start = 0; start < field.size();) {
      const auto quote = std::min(field.find('"', start), field.size());
      put(field.substr(start, quote - start));
      if (quote < field.size()) put("\"\"");
      start = quote + 1;
    }
    put('"');
  }
  put('\n');
  if (error_) return std::unexpected(*error_);
  return {};
}

std::expected<void, std::string> CsvWriter::flush() {
  if (!error_ && used_ > 0) writeBuffer();
  if (error_) return std::unexpected(*error_);
  return {};
}

void CsvWriter::putSlow(std::string_view bytes) {
  while (!bytes.empty() && !error_) {
    const std::size_t room = buffer_.size() - used_;
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == buffer_.size()) writeBuffer();
  }
}

void CsvWriter::writeBuffer() {
  const auto written = file_.write(std::string_view(buffer_.data(), used_));
  if (!written) {
    error_ = written.error();
  } else if (*written < used_) {
    error_ = "short write";
  }
  used_ = 0;
}

}  // namespace brimvale
