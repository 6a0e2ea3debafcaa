#include "brimvale/mdb/mdb_text.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace brimvale {
namespace {

constexpr char16_t replacement = 0xFFFD;

// Windows-1252's 0x80..0x9F; the rest of the code page is Latin-1. Its five undefined bytes
// map to the C1 controls, as Windows' own conversion does.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void decodeWindows1252(std::span<const std::uint8_t> stored, std::u16string& out) {
  out.resize(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::uint8_t byte = stored[i];
    out[i] = byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : char16_t{byte};
  }
}

char16_t unitAt(const std::uint8_t* bytes) {
  return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
}

// The compressed form after its FF FE mark; gives the number of characters written to `to`,
// which has room for one per byte.
std::size_t decodeCompressed(const std::uint8_t* at, const std::uint8_t* end, char16_t* to) {
  char16_t* const start = to;
  bool oneByte = true;
  while (at < end) {
    if (*at == 0) {
      oneByte = !oneByte;
      ++at;
    } else if (oneByte) {
      while (at < end && *at != 0) *to++ = *at++;
    } else if (end - at >= 2) {
      *to++ = unitAt(at);
      at += 2;
    } else {
      break;  // an odd byte at the end
    }
  }
  return static_cast<std::size_t>(to - start);
}

}  // namespace

void decodeUnicodeText(std::span<const std::uint8_t> stored, std::u16string& out) {
  const std::uint8_t* const begin = stored.data();
  const bool compressed = stored.size() >= 2 && begin[0] == 0xFF && begin[1] == 0xFE;
  if (compressed) {
    out.resize(stored.size());
    out.resize(decodeCompressed(begin + 2, begin + stored.size(), out.data()));
    return;
  }
  const std::size_t units = stored.size() / 2;
  out.resize(units);
  if constexpr (std::endian::native == std::endian::little) {
    if (units != 0) std::memcpy(out.data(), begin, 2 * units);
  } else {
    for (std::size_t i = 0; i < units; ++i) out[i] = unitAt(begin + 2 * i);
  }
}

CodePageText::CodePageText(unsigned codePage) : converter_(nullptr) {
  if (codePage == 0 || codePage == 1252) return;
  const std::string name = "CP" + std::to_string(codePage);
  const iconv_t converter = iconv_open("UTF-16LE", name.c_str());
  if (converter != reinterpret_cast<iconv_t>(-1)) converter_ = converter;
}

CodePageText::~CodePageText() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

void CodePageText::decode(std::span<const std::uint8_t> stored, std::u16string& out) const {
  if (converter_ == nullptr) {
    decodeWindows1252(stored, out);
    return;
  }
  const auto converter = static_cast<iconv_t>(converter_);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // No code page needs more than one UTF-16 unit per byte, plus room for a replacement.
  std::string utf16le(2 * stored.size() + 2, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(stored.data()));
  std::size_t inLeft = stored.size();
  char* to = utf16le.data();
  std::size_t toLeft = utf16le.size();
  out.clear();
  auto flush = [&] {
    const std::size_t produced = utf16le.size() - toLeft;
    for (std::size_t i = 0; i + 1 < produced; i += 2) {
      out += static_cast<char16_t>(static_cast<std::uint8_t>(utf16le[i]) |
                                   (static_cast<std::uint8_t>(utf16le[i + 1]) << 8));
    }
    to = utf16le.data();
    toLeft = utf16le.size();
  };
  while (inLeft > 0) {
    if (iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
    flush();
    if (errno == E2BIG) continue;
    // An invalid or cut-off sequence: one byte becomes U+FFFD and decoding goes on after it.
    out += replacement;
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  flush();
}

}  // namespace brimvale
