// The pages of an Access 2007 and later database encrypted with a password: the password is
// checked with the encryption header's verifier, and each page but the first is decrypted in
// memory as it is read, with a key or vector made from the file's key and the page's number.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "brimvale/core/error.h"
#include "brimvale/mdb/office_encryption.h"

namespace brimvale::mdb {

class PageCipher {
 public:
  virtual ~PageCipher() = default;
  // Decrypts page `number` (not the first, which is never encrypted) in place.
  virtual std::expected<void, std::string> decrypt(std::uint32_t number,
                                                   std::span<std::uint8_t> page) const = 0;
};

// The cipher of the pages, once `password` (UTF-8; Access takes its first 255 characters) has
// passed the header's verifier. `pageKey` is the header's key at 0x3E, which each page's
// number is combined with. Fails with passwordNeeded without a password, passwordWrong, or the
// cryptography library's reason. The cipher holds the file's key, and wipes it when it goes.
Result<std::shared_ptr<const PageCipher>> unlockPages(const OfficeEncryption& encryption,
                                                      std::uint32_t pageKey,
                                                      const std::optional<std::string>& password);

}  // namespace brimvale::mdb
