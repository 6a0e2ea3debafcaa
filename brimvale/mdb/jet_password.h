// The database password of a Jet 3 or Jet 4 file. Jet keeps it in the header, masked (Jet 3 by
// the header's own obscuring alone, Jet 4 also by the creation date), and encrypts nothing
// with it: the pages are plain or encoded with the header's key. Reading with a password is
// only honouring the owner's lock, by comparing the password given with the one stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"

namespace brimvale::mdb {

enum class JetPassword { none, matches, needed, wrong };

// `header`: the first 0x100 bytes of page 0 with the obscured part decoded. `given` is UTF-8.
// Neither the stored password nor the given one is kept anywhere once this returns.
JetPassword matchJetPassword(Bytes header, const Format& format, std::uint16_t codePage,
                             const std::optional<std::string>& given);

}  // namespace brimvale::mdb
