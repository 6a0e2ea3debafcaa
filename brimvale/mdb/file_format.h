// The database definition page (page 0): which engine wrote the file, where each structure
// keeps its fields in that engine's format, the code page, and whether the pages are encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "brimvale/core/database_file.h"
#include "brimvale/core/error.h"
#include "brimvale/mdb/page_cipher.h"

namespace brimvale::mdb {

// Offsets of the fields this reader uses, per format: Jet 3 (Access 97) and Jet 4, which the
// Access 2007 and later formats (ACE) share.
struct Format {
  std::uint8_t code = 0;  // 0 Jet 3, 1 Jet 4, 2 to 6 ACE
  bool jet3 = false;
  std::size_t pageSize = 0;

  std::size_t dataRowCount = 0;  // data page: number of rows, then the row table

  std::size_t tableRowCount = 0;  // table definition
  std::size_t tableType = 0;
  std::size_t tableMaxColumns = 0;
  std::size_t tableVarColumns = 0;
  std::size_t tableColumns = 0;
  std::size_t tableRealIndexes = 0;
  std::size_t tableUsageMap = 0;
  std::size_t tableRealIndexStart = 0;
  std::size_t realIndexEntry = 0;

  std::size_t columnEntry = 0;  // column definition
  std::size_t columnNumber = 0;
  std::size_t columnVarIndex = 0;
  std::size_t columnFlags = 0;
  std::size_t columnExtraFlags = 0;  // Jet 4 and later only
  std::size_t columnFixedOffset = 0;
  std::size_t columnLength = 0;
  std::size_t columnPrecision = 11;
  std::size_t columnScale = 12;
  std::size_t columnNameLength = 0;  // bytes of a name's length

  std::size_t rowColumnCount = 0;  // bytes of a row's column count (and its offsets)
};

// The format of a format code (0 Jet 3, 1 Jet 4, 2 to 6 ACE), or nullopt for one not known.
std::optional<Format> formatOf(std::uint8_t code);

struct DatabaseHeader {
  Format format;
  std::uint16_t codePage = 0;  // of Jet 3 text
  std::uint32_t pageKey = 0;   // not zero: every page but the first is RC4-encoded with it
  // Access 2007 and later, encrypted with a password: every page but the first is encrypted,
  // and this decrypts it (the page key above is only combined with each page's number then).
  std::shared_ptr<const PageCipher> cipher;
};

// Fails with a reason for the user, of its kind: not an Access database (notDatabase), a format
// or an encryption this reader does not know (unsupported), a damaged encryption header
// (damaged), a password needed and not given (passwordNeeded) or not the database's
// (passwordWrong), or the system's text. `password` (UTF-8) is compared with a Jet database's
// own, or unlocks an encrypted one; a database without a password takes any.
Result<DatabaseHeader> readDatabaseHeader(DatabaseFile& file,
                                          const std::optional<std::string>& password = {});

}  // namespace brimvale::mdb
