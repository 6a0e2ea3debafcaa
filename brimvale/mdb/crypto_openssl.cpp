// The cryptography through OpenSSL's libcrypto (EVP).
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <utility>

#include "brimvale/mdb/crypto.h"
#include "brimvale/mdb/crypto_library.h"

namespace brimvale::mdb::crypto {
namespace {

// One deleter with two overloads serves the owners of both digest and cipher contexts.
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::string failure(std::string_view what) {
  std::string text = "OpenSSL could not ";
  text += what;
  // This takes the oldest queued error, then empties the queue, so that a later failure does not
  // report a reason left over from this one. The code is 0 when OpenSSL queued nothing, as for a
  // null cipher from cipherOf(), and the message then has no parentheses.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code != 0) {
    std::array<char, 256> reason{};
    ERR_error_string_n(code, reason.data(), reason.size());
    text += " (";
    text += reason.data();
    text += ')';
  }
  return text;
}

// Fetched once: OpenSSL 3 would otherwise look the algorithm up at every use, which costs more
// than hashing the few bytes of a spin.
struct FetchedDigest {
  // The fetch gives null when no loaded provider offers the algorithm. That is kept as it is, and
  // hashInto() turns it into a failure.
  explicit FetchedDigest(const char* name) : md(EVP_MD_fetch(nullptr, name, nullptr)) {}
  // A copy would free the same EVP_MD twice.
  FetchedDigest(const FetchedDigest&) = delete;
  FetchedDigest& operator=(const FetchedDigest&) = delete;
  ~FetchedDigest() { EVP_MD_free(md); }
  EVP_MD* md;
};

const EVP_MD* digestOf(Hash hash) {
  // The first call fetches all four, and they stay until the process ends, so the pointers
  // returned here can be held without owning them.
  static const FetchedDigest sha1("SHA1");
  static const FetchedDigest sha256("SHA256");
  static const FetchedDigest sha384("SHA384");
  static const FetchedDigest sha512("SHA512");
  switch (hash) {
    case Hash::sha1:
      return sha1.md;
    case Hash::sha256:
      return sha256.md;
    case Hash::sha384:
      return sha384.md;
    case Hash::sha512:
      break;
  }
  return sha512.md;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// One hash of `parts` in `context`, into `out`.
bool hashInto(EVP_MD_CTX* context, const EVP_MD* md, std::initializer_list<Bytes> parts,
              std::span<std::uint8_t> out) {
  // Initialising again resets the context, which is what lets one context run through all spins.
  // The null test comes first because OpenSSL reads a null type as a request to keep the digest
  // set earlier.
  if (md == nullptr || EVP_DigestInit_ex2(context, md, nullptr) != 1) return false;
  for (const Bytes part : parts) {
    if (EVP_DigestUpdate(context, part.data(), part.size()) != 1) return false;
  }
  // EVP_DigestFinal_ex is not told how long `out` is, so callers must pass the full digestSize()
  // of the same hash; the comparison confirms that the two agree.
  unsigned int size = 0;
  return EVP_DigestFinal_ex(context, out.data(), &size) == 1 && size == out.size();
}

// OpenSSL has a separate cipher for each key size and mode: 32 bytes with CBC gives
// EVP_aes_256_cbc. Another size gives null, which aes() reports as a failed set-up.
const EVP_CIPHER* cipherOf(Chaining chaining, std::size_t keySize) {
  const bool cbc = chaining == Chaining::cbc;
  switch (keySize) {
    case 16:
      return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32:
      return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// The spins' hash: one context for them all.
class OpenSslSpinHash final : public library::SpinHash {
 public:
  // Takes over the context but merely borrows `md` from digestOf(). A null `md` is accepted here
  // and makes the first hash() fail.
  OpenSslSpinHash(DigestContext context, const EVP_MD* md)
      : context_(std::move(context)), md_(md) {}

  std::expected<void, std::string> hash(std::initializer_list<Bytes> parts,
                                        std::span<std::uint8_t> out) override {
    if (!hashInto(context_.get(), md_, parts, out)) return std::unexpected(failure("hash"));
    return {};
  }

 private:
  DigestContext context_;
  const EVP_MD* md_;
};

}  // namespace

std::expected<void, std::string> library::aes(bool decrypt, Chaining chaining, Bytes key, Bytes iv,
                                              std::span<std::uint8_t> data) {
  const EVP_CIPHER* cipher = cipherOf(chaining, key.size());
  const std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  // The order matters: the context and cipher are tested before use, and padding is turned off
  // after the cipher is set. With padding on, decryption would hold back the last block for a
  // final call; without it, every update returns as many bytes as it was given, and no final call
  // is needed.
  if (!context || cipher == nullptr ||
      EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(),
                        chaining == Chaining::cbc ? iv.data() : nullptr, decrypt ? 0 : 1) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    return std::unexpected(failure("set up AES"));
  }
  // OpenSSL works in place when the input and the output are the same buffer; an int takes at
  // most 2 GB at a time.
  for (std::size_t done = 0; done < data.size();) {
    // 1 GiB fits an int and is a multiple of 16, so no step splits a block. The context keeps the
    // CBC chain between steps.
    const std::size_t step = std::min<std::size_t>(data.size() - done, 1 << 30);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), data.data() + done, &written, data.data() + done,
                         static_cast<int>(step)) != 1 ||
        static_cast<std::size_t>(written) != step) {
      return std::unexpected(failure("run AES"));
    }
    done += step;
  }
  return {};
}

std::expected<std::unique_ptr<library::SpinHash>, std::string> library::SpinHash::open(Hash hash) {
  DigestContext context(EVP_MD_CTX_new());
  // Only a missing context fails here; a digest that could not be fetched shows at the first spin.
  if (!context) return std::unexpected(failure("set up a hash"));
  return std::make_unique<OpenSslSpinHash>(std::move(context), digestOf(hash));
}

std::string_view libraryName() {
  return "OpenSSL";
}

std::expected<Digest, std::string> digest(Hash hash, std::initializer_list<Bytes> parts) {
  const DigestContext context(EVP_MD_CTX_new());
  Digest result;
  if (!context ||
      !hashInto(context.get(), digestOf(hash), parts, result.writable(digestSize(hash)))) {
    return std::unexpected(failure("hash"));
  }
  return result;
}

}  // namespace brimvale::mdb::crypto
