/*
 * Unmasks the password field of a decoded header and compares it with the password given. An
 * all-zero field means that there is no password, so whatever was given is accepted. Jet 3
 * passwords are compared as UTF-8 after conversion from the code page, Jet 4 ones as UTF-16 units,
 * and the working copies are wiped before returning.
 */
#include "brimvale/mdb/jet_password.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "brimvale/core/utf16.h"
#include "brimvale/mdb/secret.h"
#include "brimvale/mdb/text.h"

namespace brimvale::mdb {
namespace {

constexpr std::size_t passwordOffset = 0x42;
constexpr std::size_t creationDateOffset = 0x72;  // Jet 4: masks the password

// Jet 4 XORs the password with the whole days of the creation date, as a 32-bit integer.
std::array<std::uint8_t, 4> jet4Mask(Bytes header) {
  std::array<std::uint8_t, 4> mask{};
  const double created = std::bit_cast<double>(le64(header, creationDateOffset));
  const double whole = std::floor(created);
  // A date outside what an int holds is no date Jet wrote; it masks nothing then.
  if (std::isfinite(whole) && whole >= -2147483648.0 && whole <= 2147483647.0) {
    // The step through a signed integer lets dates before day 0 wrap, as a negative double cannot
    // be cast to unsigned directly. Day 36526.75 becomes 36526, or 0x8EAE, and gives the mask AE
    // 8E 00 00.
    const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole));
    for (std::size_t i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
  return mask;
}

bool sameJet4Password(std::span<const std::uint8_t, 40> stored, const std::string& given) {
  std::u16string units = utf8ToUtf16(given);
  std::size_t length = 0;
  while (length < 20 && le16(stored, 2 * length) != 0) ++length;
  // Comparing lengths first keeps the loop inside `units`. A password that fills all 20 units has
  // no closing zero.
  bool same = units.size() == length;
  for (std::size_t i = 0; same && i < length; ++i) same = units[i] == le16(stored, 2 * i);
  wipe(units);
  return same;
}

bool sameJet3Password(std::span<const std::uint8_t, 20> stored, std::uint16_t codePage,
                      const std::string& given) {
  // Without a zero byte this is the end of the field, so a full 20-byte password is taken whole.
  const auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
  const Bytes bytes(stored.begin(), end);
  const CodePageText text(codePage);
  std::string decoded;
  if (text.known()) {
    text.toUtf8(bytes, decoded);
  } else {
    // With an unknown code page the raw bytes are compared, which still works for ASCII passwords.
    decoded.assign(bytes.begin(), bytes.end());
  }
  const bool same = decoded == given;
  wipe(decoded);
  return same;
}

}  // namespace

JetPassword matchJetPassword(Bytes header, const Format& format, std::uint16_t codePage,
                             const std::optional<std::string>& given) {
  std::array<std::uint8_t, 40> stored{};
  // For Jet 3 the last 20 bytes of `stored` stay zero, so the test for a password can scan the
  // whole array.
  const std::size_t length = format.jet3 ? 20 : 40;
  const auto mask = format.jet3 ? std::array<std::uint8_t, 4>{} : jet4Mask(header);
  for (std::size_t i = 0; i < length; ++i) {
    stored[i] = header[passwordOffset + i] ^ mask[i % 4];
  }
  JetPassword result = JetPassword::none;
  if (std::any_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b != 0; })) {
    if (!given) {
      result = JetPassword::needed;
    } else {
      const bool same = format.jet3
                            ? sameJet3Password(std::span(stored).first<20>(), codePage, *given)
                            : sameJet4Password(stored, *given);
      result = same ? JetPassword::matches : JetPassword::wrong;
    }
  }
  wipe(std::span(stored));
  return result;
}

}  // namespace brimvale::mdb
