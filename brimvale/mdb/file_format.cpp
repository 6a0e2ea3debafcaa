/*
 * Reads the start of the first page, checks its signature, and lets the format code choose the
 * table of offsets that describes the rest of the file. The obscured part of the header is then
 * decoded in place, and the code page, page key and any Jet password are taken from it. Format
 * codes below 2 have their password compared here, while from code 2 on a nonzero page key leads
 * to a second read of the page and a cipher built from it. The order matters: the code must be
 * known before decoding, and decoding must come before any field from 0x18 on is read.
 */
#include "brimvale/mdb/file_format.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/jet_password.h"
#include "brimvale/mdb/office_encryption.h"
#include "brimvale/mdb/rc4.h"
#include "brimvale/mdb/secret.h"

namespace brimvale::mdb {
namespace {

constexpr std::string_view notAccess = "This file is not an Access database.";

// The offset of the extra column flags is not set, so it stays 0 and means that this format has no
// such field. Precision and scale keep their defaults of 11 and 12, here and in the Jet 4 table.
constexpr Format jet3Format{.code = 0,
                            .jet3 = true,
                            .pageSize = 2048,
                            .dataRowCount = 8,
                            .tableRowCount = 12,
                            .tableType = 20,
                            .tableMaxColumns = 21,
                            .tableVarColumns = 23,
                            .tableColumns = 25,
                            .tableRealIndexes = 31,
                            .tableUsageMap = 35,
                            .tableRealIndexStart = 43,
                            .realIndexEntry = 8,
                            .columnEntry = 18,
                            .columnNumber = 1,
                            .columnVarIndex = 3,
                            .columnFlags = 13,
                            .columnFixedOffset = 14,
                            .columnLength = 16,
                            .columnNameLength = 1,
                            .rowColumnCount = 1};

// The code given here holds for Jet 4 alone; formatOf overwrites it in its copy for codes 2 to 6.
constexpr Format jet4Format{.code = 1,
                            .jet3 = false,
                            .pageSize = 4096,
                            .dataRowCount = 12,
                            .tableRowCount = 16,
                            .tableType = 40,
                            .tableMaxColumns = 41,
                            .tableVarColumns = 43,
                            .tableColumns = 45,
                            .tableRealIndexes = 51,
                            .tableUsageMap = 55,
                            .tableRealIndexStart = 63,
                            .realIndexEntry = 12,
                            .columnEntry = 25,
                            .columnNumber = 5,
                            .columnVarIndex = 7,
                            .columnFlags = 15,
                            .columnExtraFlags = 16,
                            .columnFixedOffset = 21,
                            .columnLength = 23,
                            .columnNameLength = 2,
                            .rowColumnCount = 2};

// The header's own obscuring: RC4 with a fixed key over the bytes from 0x18 on.
constexpr std::array<std::uint8_t, 4> headerKey = {0xC7, 0xDA, 0x39, 0x6B};
// The signature (bytes 0 to 0x13) and the format code (0x14) lie before this point, so they can be
// read without decoding.
constexpr std::size_t headerObscuredStart = 0x18;
constexpr std::size_t codePageOffset = 0x3C;
// Counted from the start of the page, like the code page's offset, and meaningful only once the
// header is decoded.
constexpr std::size_t pageKeyOffset = 0x3E;

// Needs at least 20 bytes in `head`: 4 of magic and 16 of engine name, including its closing zero.
bool hasSignature(Bytes head) {
  // The explicit length is needed because the text starts with a zero; without it the view would
  // be empty and no file would match.
  constexpr std::string_view magic("\0\1\0\0", 4);
  constexpr std::string_view jet("Standard Jet DB\0", 16);
  constexpr std::string_view ace("Standard ACE DB\0", 16);
  const std::string_view seen(reinterpret_cast<const char*>(head.data()), 20);
  return seen.substr(0, 4) == magic && (seen.substr(4) == jet || seen.substr(4) == ace);
}

}  // namespace

std::optional<Format> formatOf(std::uint8_t code) {
  if (code == 0) return jet3Format;
  if (code > 6) return std::nullopt;
  // A copy, so that code 5, for example, gets the Jet 4 offsets and page size but still reports
  // itself as 5.
  Format format = jet4Format;
  format.code = code;
  return format;
}

Result<DatabaseHeader> readDatabaseHeader(DatabaseFile& file,
                                          const std::optional<std::string>& password) {
  // The page size is not known yet, and 256 bytes cover every field read before it is.
  std::array<std::uint8_t, 0x100> page{};
  if (file.size() < page.size()) return fail(std::string(notAccess), Failure::notDatabase);
  if (auto read = file.read(0, page); !read) return fail(read.error(), Failure::fileAccess);
  if (!hasSignature(page)) return fail(std::string(notAccess), Failure::notDatabase);

  DatabaseHeader header;
  const std::uint8_t code = page[0x14];
  if (const auto format = formatOf(code)) {
    header.format = *format;
  } else {
    return fail("The database is in a format that this program does not know (format code " +
                    std::to_string(code) + "), newer than Access 2019.",
                Failure::unsupported);
  }
  const Format& format = header.format;
  // RC4 is its own inverse, so applying it decodes. The range ends before 0x96 for Jet 3 and
  // before 0x98 for later formats, which takes in the password and the creation date.
  rc4Apply(headerKey, std::span(page).subspan(headerObscuredStart, format.jet3 ? 126 : 128));
  header.codePage = le16(page, codePageOffset);
  header.pageKey = le32(page, pageKeyOffset);
  // The verdict is kept rather than returned at once, so that the page is wiped whatever it is.
  const JetPassword jetPassword = format.code < 2
                                      ? matchJetPassword(page, format, header.codePage, password)
                                      : JetPassword::none;
  // The decoded page holds the stored password, so it is cleared before any of the returns below.
  // `format` refers to the header, not to this buffer, and stays valid.
  wipe(std::span(page));

  // A file of 3000 bytes passes the earlier size check but cannot hold one 4096-byte page.
  if (file.size() < format.pageSize) return fail(std::string(notAccess), Failure::notDatabase);
  // From Access 2007 on, a key means the whole file is encrypted with the password, as the
  // encryption header in the rest of the first page says.
  if (format.code >= 2 && header.pageKey != 0) {
    // Read afresh because the first buffer held only 256 bytes and is now wiped; these bytes are
    // as the file has them, not decoded.
    std::vector<std::uint8_t> first(format.pageSize);
    if (auto read = file.read(0, first); !read) return fail(read.error());
    const auto encryption = readOfficeEncryption(first);
    if (!encryption) return std::unexpected(encryption.error());
    auto cipher = unlockPages(*encryption, header.pageKey, password);
    if (!cipher) return std::unexpected(cipher.error());
    header.cipher = std::move(*cipher);
  }
  if (jetPassword == JetPassword::needed) {
    return fail("The database is protected with a password; give its password to read it.",
                Failure::passwordNeeded);
  }
  if (jetPassword == JetPassword::wrong) {
    return fail("The password is wrong.", Failure::passwordWrong);
  }
  return header;
}

}  // namespace brimvale::mdb
