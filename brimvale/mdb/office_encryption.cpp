/*
 * Turns the encryption structure stored in a database's first page into the settings for unlocking
 * it: cipher kind, key size, salt and encrypted verifier. Control enters at readOfficeEncryption,
 * which cuts the structure out by its length prefix and goes by its version pair: 4.4 is handed on
 * as XML text to readAgileDescriptor, while 2.2, 3.2 and 4.2 are parsed here by readBinary. No key
 * is derived and no password is tried here. Every size is checked before the bytes behind it are
 * read, and a failure is either damaged data or a form this reader does not support.
 */
#include "brimvale/mdb/office_encryption.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace brimvale::mdb {
namespace {

constexpr std::size_t infoOffset = 0x299;  // in page 0: the length, then the structure

// EncryptionHeader.Flags
constexpr std::uint32_t flagCryptoApi = 0x04;
constexpr std::uint32_t flagExternal = 0x10;
constexpr std::uint32_t flagAes = 0x20;

constexpr std::uint32_t algorithmFromFlags = 0;
constexpr std::uint32_t algorithmRc4 = 0x6801;
constexpr std::uint32_t algorithmAes128 = 0x660E;
constexpr std::uint32_t algorithmAes192 = 0x660F;
constexpr std::uint32_t algorithmAes256 = 0x6610;
constexpr std::uint32_t hashFromFlags = 0;
constexpr std::uint32_t hashSha1 = 0x8004;

constexpr std::size_t sha1Size = 20;

std::unexpected<Error> damaged(std::string_view what) {
  return std::unexpected(encryptionDamaged(what));
}

std::unexpected<Error> unsupported(std::string_view what) {
  return std::unexpected(encryptionUnsupported(what));
}

// The provider's name from the CryptoAPI, which decides RC4's key size where the header gives
// none: a "base" provider's key has 40 bits, a stronger one's 128.
bool baseProvider(Bytes name) {
  // The name is UTF-16LE, ended by a zero unit or the end of the header. Units beyond ASCII become
  // '?', which keeps tolower within the range it is defined for.
  std::string lower;
  for (std::size_t i = 0; i + 1 < name.size(); i += 2) {
    const std::uint16_t unit = le16(name, i);
    if (unit == 0) break;
    lower += unit < 0x80 ? static_cast<char>(std::tolower(unit)) : '?';
  }
  const auto first = lower.find_first_not_of(' ');
  // An empty or blank name counts as a base provider, so its key has 40 bits. The spaces make
  // "base" match only as a word inside the name, not at its start or end.
  return first == std::string::npos || lower.find(" base ") != std::string::npos;
}

Result<OfficeEncryption> readBinary(Bytes info) {
  if (!fits(info, 8, 4)) return damaged("it ends before its header's size");
  const std::uint32_t headerSize = le32(info, 8);
  // The fixed fields take 32 bytes and the provider's name follows them, so this minimum covers
  // the reads below and the subspan at 32.
  if (headerSize < 32 || !fits(info, 12, headerSize)) return damaged("its header's size");
  const Bytes header = info.subspan(12, headerSize);
  const std::uint32_t flags = le32(header, 0);
  const std::uint32_t algorithm = le32(header, 8);
  const std::uint32_t hash = le32(header, 12);
  const std::uint32_t keyBits = le32(header, 16);

  if ((flags & flagCryptoApi) == 0 || (flags & flagExternal) != 0) {
    return unsupported("an encryption provider of its own");
  }
  if (hash != hashFromFlags && hash != hashSha1) return unsupported("a hash other than SHA-1");

  BinaryEncryption encryption;
  // Zero means RC4 from here on: it selects the key rules, the kind and the length of the
  // encrypted hash.
  std::size_t aesBits = 0;
  switch (algorithm) {
    case algorithmFromFlags:
      aesBits = (flags & flagAes) != 0 ? 128 : 0;
      break;
    case algorithmRc4:
      break;
    case algorithmAes128:
      aesBits = 128;
      break;
    case algorithmAes192:
      aesBits = 192;
      break;
    case algorithmAes256:
      aesBits = 256;
      break;
    default:
      return unsupported("cipher " + std::to_string(algorithm));
  }
  if (aesBits == 0) {
    // Only a header that names RC4 outright gets here with the flag set; with algorithm 0 the flag
    // has already chosen AES-128.
    if ((flags & flagAes) != 0) return damaged("the AES flag on RC4");
    const std::uint32_t bits =
        keyBits != 0 ? keyBits : (baseProvider(header.subspan(32)) ? 40 : 128);
    // The key must be whole bytes: 56 bits give 7 bytes, 60 bits are refused.
    if (bits < 40 || bits > 128 || bits % 8 != 0) return damaged("RC4's key size");
    encryption.kind = BinaryEncryption::Kind::rc4CryptoApi;
    encryption.keyBytes = bits / 8;
  } else {
    if (keyBits != 0 && keyBits != aesBits) return damaged("AES's key size");
    // Without the AES flag, AES is Access's own non-compatible mode.
    encryption.kind = (flags & flagAes) != 0 ? BinaryEncryption::Kind::aesStandard
                                             : BinaryEncryption::Kind::aesNonstandard;
    encryption.keyBytes = aesBits / 8;
  }

  // The verifier: the salt's size (16), the salt, the encrypted verifier, the size of its hash
  // (20, SHA-1's) and the encrypted hash.
  const std::size_t at = 12 + std::size_t{headerSize};
  // AES encrypts whole 16-byte blocks, so the 20-byte hash takes 32 bytes; RC4 keeps its length.
  // The size field reads 20 in both cases.
  const std::size_t hashBytes = aesBits == 0 ? sha1Size : 32;
  // This one check covers all the reads below. With a 32-byte header, `at` is 44: the salt starts
  // at 48, the verifier at 64, the hash's size at 80 and the hash at 84.
  if (!fits(info, at, 4 + 16 + 16 + 4 + hashBytes)) return damaged("it ends in its verifier");
  if (le32(info, at) != 16) return damaged("the salt's size");
  if (le32(info, at + 36) != sha1Size) return damaged("the verifier's hash size");
  std::copy_n(info.begin() + static_cast<std::ptrdiff_t>(at + 4), 16, encryption.salt.begin());
  std::copy_n(info.begin() + static_cast<std::ptrdiff_t>(at + 20), 16, encryption.verifier.begin());
  const Bytes verifierHash = info.subspan(at + 40, hashBytes);
  encryption.verifierHash.assign(verifierHash.begin(), verifierHash.end());
  return encryption;
}

}  // namespace

// `what` lands inside the parentheses, so it should be a short phrase without a full stop.
Error encryptionDamaged(std::string_view what) {
  return Error{"The database's encryption header is damaged (" + std::string(what) +
                   "). Repair the database with Access, or use a backup.",
               Failure::damaged};
}

Error encryptionUnsupported(std::string_view what) {
  return Error{"The database is encrypted in a way that this program cannot read (" +
                   std::string(what) +
                   "). Open it in Access, remove the password (File, Info, Decrypt Database) "
                   "and convert it again.",
               Failure::unsupported};
}

Result<OfficeEncryption> readOfficeEncryption(Bytes page0) {
  if (!fits(page0, infoOffset, 2)) return damaged("the first page ends before it");
  const std::size_t length = le16(page0, infoOffset);
  if (!fits(page0, infoOffset + 2, length)) return damaged("it runs past the first page");
  const Bytes info = page0.subspan(infoOffset + 2, length);
  // A stored length of zero passes the check above and ends here.
  if (info.size() < 4) return damaged("it has no version");
  const std::uint16_t major = le16(info, 0);
  const std::uint16_t minor = le16(info, 2);
  if (major == 4 && minor == 4) {
    if (info.size() < 8 || le32(info, 4) != 0x40) return damaged("the agile version's flags");
    const Bytes xml = info.subspan(8);
    auto agile = readAgileDescriptor(
        std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    if (!agile) return std::unexpected(agile.error());
    return std::move(*agile);
  }
  if ((major == 3 || major == 4) && minor == 3) return unsupported("extensible encryption");
  // readBinary gets the whole structure, version included, because its offsets count from there.
  if (major >= 2 && major <= 4 && minor == 2) return readBinary(info);
  return unsupported("version " + std::to_string(major) + "." + std::to_string(minor));
}

}  // namespace brimvale::mdb
