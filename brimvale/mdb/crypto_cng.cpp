// The cryptography through Windows' CNG (bcrypt).
#include <windows.h>
// windows.h first: bcrypt.h takes its types from there.
#include <bcrypt.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "brimvale/mdb/crypto.h"
#include "brimvale/mdb/crypto_library.h"
#include "brimvale/win32/owners.h"

namespace brimvale::mdb::crypto {
namespace {

// The status is printed as eight hexadecimal digits, the form in which NTSTATUS codes are listed;
// with the prefix and the final zero that takes 11 of the 16 characters.
std::string failure(std::string_view what, NTSTATUS status) {
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "0x%08lX", static_cast<unsigned long>(status));
  std::string text = "CNG could not ";
  text += what;
  text += " (status ";
  text += code.data();
  text += ')';
  return text;
}

// Algorithm providers are opened once for the process: opening one costs far more than using it.
const CngAlgorithm& hashAlgorithm(Hash hash) {
  // The first call opens all four providers, whichever hash it asks for, and C++ makes that
  // initialisation happen once even when threads race for it. A provider that could not be opened
  // is still returned, so callers test handle() before they use it.
  static const CngAlgorithm sha1(BCRYPT_SHA1_ALGORITHM, nullptr);
  static const CngAlgorithm sha256(BCRYPT_SHA256_ALGORITHM, nullptr);
  static const CngAlgorithm sha384(BCRYPT_SHA384_ALGORITHM, nullptr);
  static const CngAlgorithm sha512(BCRYPT_SHA512_ALGORITHM, nullptr);
  switch (hash) {
    case Hash::sha1:
      return sha1;
    case Hash::sha256:
      return sha256;
    case Hash::sha384:
      return sha384;
    case Hash::sha512:
      break;
  }
  return sha512;
}

const CngAlgorithm& aesAlgorithm(Chaining chaining) {
  // In CNG the chaining mode is a property of the provider, and keys made from it inherit the
  // mode. Two providers therefore stand side by side, and neither has to be switched between
  // calls.
  static const CngAlgorithm ecb(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_ECB);
  static const CngAlgorithm cbc(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
  return chaining == Chaining::cbc ? cbc : ecb;
}

// Hashes `parts` in `hash` into `out`, which leaves a reusable hash object ready for the next.
NTSTATUS hashInto(BCRYPT_HASH_HANDLE hash, std::initializer_list<Bytes> parts,
                  std::span<std::uint8_t> out) {
  // Feeding the parts in turn gives the hash of their concatenation, so a spin needs no joined
  // buffer for its counter and the previous hash.
  for (const Bytes part : parts) {
    // CNG takes at most 4 GB at a time; the parts here are small.
    const NTSTATUS status =
        BCryptHashData(hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(part.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return status;
  }
  // CNG requires the output size to be exactly the digest's length, which callers get from
  // digestSize().
  return BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0);
}

// The spins' hash: one reusable hash object for them all (Windows 8 and later); a new one each
// time where the system has no such thing.
class CngSpinHash final : public library::SpinHash {
 public:
  // A refusal of the reusable flag is no error: it leaves `reuse_` false, and hash() then creates
  // an object per call. Other causes of failure take the same path and show up, if they last, when
  // hash() creates its own.
  explicit CngSpinHash(BCRYPT_ALG_HANDLE algorithm) : algorithm_(algorithm) {
    reuse_ = BCRYPT_SUCCESS(BCryptCreateHash(algorithm_, reusable_.out(), nullptr, 0, nullptr, 0,
                                             BCRYPT_HASH_REUSABLE_FLAG));
  }

  std::expected<void, std::string> hash(std::initializer_list<Bytes> parts,
                                        std::span<std::uint8_t> out) override {
    NTSTATUS status = 0;
    if (reuse_) {
      status = hashInto(reusable_.get(), parts, out);
    } else {
      // Without the reusable flag, an object accepts no more data once it is finished, so it
      // serves a single hash.
      UniqueCngHash once;
      status = BCryptCreateHash(algorithm_, once.out(), nullptr, 0, nullptr, 0, 0);
      if (BCRYPT_SUCCESS(status)) status = hashInto(once.get(), parts, out);
    }
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(failure("hash", status));
    return {};
  }

 private:
  // Borrowed from the static provider in hashAlgorithm(), which outlives the loop of spins; this
  // class does not close it.
  BCRYPT_ALG_HANDLE algorithm_;
  UniqueCngHash reusable_;
  bool reuse_ = false;
};

}  // namespace

std::expected<void, std::string> library::aes(bool decrypt, Chaining chaining, Bytes key, Bytes iv,
                                              std::span<std::uint8_t> data) {
  const CngAlgorithm& algorithm = aesAlgorithm(chaining);
  if (algorithm.handle() == nullptr)
    return std::unexpected(failure("open AES", algorithm.status()));
  UniqueCngKey keyHandle;
  NTSTATUS status =
      BCryptGenerateSymmetricKey(algorithm.handle(), keyHandle.out(), nullptr, 0,
                                 const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(failure("make an AES key", status));
  // CNG changes the vector it is given as it goes, so it gets a copy.
  std::array<std::uint8_t, 16> vector{};
  // The copy is made for CBC alone. In ECB the vector pointer stays null and its size 0, so `iv`
  // is never read.
  if (chaining == Chaining::cbc) std::copy(iv.begin(), iv.end(), vector.begin());
  PUCHAR vectorData = chaining == Chaining::cbc ? vector.data() : nullptr;
  const ULONG vectorSize = chaining == Chaining::cbc ? static_cast<ULONG>(vector.size()) : 0;
  // A ULONG bounds the size of one call, so long data goes in steps of 1 GiB: 2.5 GiB takes two
  // full steps and one of half a GiB. The step is a multiple of 16, which keeps blocks whole, and
  // `vector` carries the chaining state from one step to the next. Empty data skips the loop and
  // succeeds.
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t step = std::min<std::size_t>(data.size() - done, 1 << 30);
    ULONG written = 0;
    const auto at = data.data() + done;
    const auto size = static_cast<ULONG>(step);
    // Input and output are the same address, which CNG allows. The flags are 0, so no padding is
    // added or removed and the output is as long as the input.
    status = decrypt ? BCryptDecrypt(keyHandle.get(), at, size, nullptr, vectorData, vectorSize, at,
                                     size, &written, 0)
                     : BCryptEncrypt(keyHandle.get(), at, size, nullptr, vectorData, vectorSize, at,
                                     size, &written, 0);
    if (!BCRYPT_SUCCESS(status) || written != size) {
      return std::unexpected(failure("run AES", status));
    }
    done += step;
  }
  return {};
}

std::expected<std::unique_ptr<library::SpinHash>, std::string> library::SpinHash::open(Hash hash) {
  const CngAlgorithm& algorithm = hashAlgorithm(hash);
  // Testing the provider here means that CngSpinHash is constructed with an open handle, and the
  // caller learns of the failure before the first spin.
  if (algorithm.handle() == nullptr) {
    return std::unexpected(failure("open a hash", algorithm.status()));
  }
  return std::make_unique<CngSpinHash>(algorithm.handle());
}

std::string_view libraryName() {
  return "CNG";
}

std::expected<Digest, std::string> digest(Hash hash, std::initializer_list<Bytes> parts) {
  const CngAlgorithm& algorithm = hashAlgorithm(hash);
  if (algorithm.handle() == nullptr) {
    return std::unexpected(failure("open a hash", algorithm.status()));
  }
  // A plain object is enough here, since it is finished once; the reusable kind pays off over many
  // spins.
  UniqueCngHash hashHandle;
  NTSTATUS status =
      BCryptCreateHash(algorithm.handle(), hashHandle.out(), nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(failure("set up a hash", status));
  Digest result;
  // writable() sets the digest's size before the bytes are written, and a failed hash returns the
  // error instead of the half-made result.
  status = hashInto(hashHandle.get(), parts, result.writable(digestSize(hash)));
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(failure("hash", status));
  return result;
}

}  // namespace brimvale::mdb::crypto
