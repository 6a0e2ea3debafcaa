// The encryption header of an Access 2007 and later database, from bytes that libFuzzer
// mutates: the input's first byte picks the binary structure of page 0 (the rest of the input
// is the page from offset 0x299 on, its length field included) or the agile descriptor alone.
// Every input gives a header or a message of the two kinds a header can fail with; a header
// that is read goes through the password check, and where the check passes a page is
// decrypted. The spin count is held low before the check: only the cost depends on it, and its
// bound has its own tests.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "brimvale/mdb/office_encryption.h"
#include "brimvale/mdb/page_cipher.h"
#include "tests/fuzz/fuzz_check.h"

using namespace brimvale;
using namespace brimvale::mdb;
using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span input(data + 1, size - 1);
  Result<OfficeEncryption> read = std::unexpected(Error{});
  if (data[0] % 2 == 0) {
    std::array<std::uint8_t, 4096> page{};
    const std::size_t fits = std::min(input.size(), page.size() - 0x299);
    std::copy_n(input.begin(), fits, page.begin() + 0x299);
    read = readOfficeEncryption(page);
  } else {
    const auto agile = readAgileDescriptor(
        std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
    read = agile ? Result<OfficeEncryption>(*agile) : std::unexpected(agile.error());
  }
  if (!read) {
    require(!read.error().message.empty(), "a failure without a message");
    require(read.error().kind == Failure::damaged || read.error().kind == Failure::unsupported,
            "a header's failure of another kind", read.error().message);
    return 0;
  }
  if (auto* agile = std::get_if<AgileEncryption>(&*read)) {
    require(agile->spinCount <= maxSpinCount, "a spin count over the bound");
    agile->spinCount = std::min<std::uint32_t>(agile->spinCount, 3);
  }
  const auto unlocked = unlockPages(*read, 0x5A17C3E1, "password");
  if (!unlocked) {
    require(unlocked.error().kind == Failure::passwordWrong, "a refusal of another kind",
            unlocked.error().message);
    return 0;
  }
  std::array<std::uint8_t, 4096> page{};
  const auto decrypted = (*unlocked)->decrypt(7, page);
  require(decrypted.has_value(), "a page that cannot be decrypted",
          decrypted ? "" : decrypted.error());
  return 0;
}
