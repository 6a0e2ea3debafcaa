// The agile encryption descriptor: an XML document whose elements keyData and, under the
// password's keyEncryptor, encryptedKey carry everything in attributes. A small scanner of
// tags and attributes reads it; nothing else of XML is needed, and anything it cannot place is
// a damaged header.
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "brimvale/mdb/office_encryption.h"

namespace brimvale::mdb {
namespace {

// Compared byte for byte with the uri attribute: prefixes are dropped from tag names, so this URI
// is what tells the password's encryptor from one of another kind.
constexpr std::string_view passwordEncryptor =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// For a descriptor that contradicts itself or lacks something; unsupported below is for one that
// is well formed but asks for what this reader does not do.
std::unexpected<Error> damaged(std::string_view what) {
  return std::unexpected(encryptionDamaged(what));
}

std::unexpected<Error> unsupported(std::string_view what) {
  return std::unexpected(encryptionUnsupported(what));
}

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

// The views point into the scanned text, so a tag and any copy of its attributes are valid only as
// long as that text.
struct Tag {
  std::string_view name;  // without its namespace prefix
  bool closing = false;
  Attributes attributes;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The tags of `xml` one after the other; declarations, comments and text are skipped.
class TagScanner {
 public:
  explicit TagScanner(std::string_view xml) : xml_(xml) {}

  // The next tag, nullopt at the end; false in `ok` where the text is no XML.
  std::optional<Tag> next(bool& ok) {
    // Set afresh on each call, so after a nullopt it alone tells the end of the text from a fault.
    ok = true;
    for (;;) {
      const std::size_t open = xml_.find('<', at_);
      if (open == std::string_view::npos) return std::nullopt;
      at_ = open + 1;
      // Tested before the general '!' case, because a comment may contain '>' and ends only at
      // "-->". The search starts after "!--", so the opening dashes cannot serve as the closing
      // ones.
      if (xml_.substr(at_).starts_with("!--")) {
        const std::size_t end = xml_.find("-->", at_ + 3);
        if (end == std::string_view::npos) return fault(ok);
        at_ = end + 3;
        continue;
      }
      if (at_ < xml_.size() && (xml_[at_] == '?' || xml_[at_] == '!')) {
        const std::size_t end = xml_.find('>', at_);
        if (end == std::string_view::npos) return fault(ok);
        at_ = end + 1;
        continue;
      }
      return tag(ok);
    }
  }

 private:
  std::optional<Tag> fault(bool& ok) {
    ok = false;
    return std::nullopt;
  }

  // Entered with at_ just past '<'; on success it leaves at_ just past '>', where next() goes on.
  std::optional<Tag> tag(bool& ok) {
    Tag tag;
    if (at_ < xml_.size() && xml_[at_] == '/') {
      tag.closing = true;
      ++at_;
    }
    const std::size_t nameStart = at_;
    while (at_ < xml_.size() && !isSpace(xml_[at_]) && xml_[at_] != '/' && xml_[at_] != '>') {
      ++at_;
    }
    std::string_view name = xml_.substr(nameStart, at_ - nameStart);
    if (name.empty()) return fault(ok);
    // "p:encryptedKey" becomes "encryptedKey". Attribute names below keep their prefix.
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
      name.remove_prefix(colon + 1);
    }
    tag.name = name;
    for (;;) {
      while (at_ < xml_.size() && isSpace(xml_[at_])) ++at_;
      if (at_ >= xml_.size()) return fault(ok);
      if (xml_[at_] == '>') {
        ++at_;
        return tag;
      }
      // A self-closing tag is returned once, with closing false; no closing tag follows it.
      if (xml_[at_] == '/') {
        if (at_ + 1 >= xml_.size() || xml_[at_ + 1] != '>') return fault(ok);
        at_ += 2;
        return tag;
      }
      const std::size_t attributeStart = at_;
      while (at_ < xml_.size() && xml_[at_] != '=' && !isSpace(xml_[at_]) && xml_[at_] != '>') {
        ++at_;
      }
      const std::string_view attribute = xml_.substr(attributeStart, at_ - attributeStart);
      while (at_ < xml_.size() && isSpace(xml_[at_])) ++at_;
      if (attribute.empty() || at_ >= xml_.size() || xml_[at_] != '=') return fault(ok);
      ++at_;
      while (at_ < xml_.size() && isSpace(xml_[at_])) ++at_;
      if (at_ >= xml_.size() || (xml_[at_] != '"' && xml_[at_] != '\'')) return fault(ok);
      // Only the same quote ends the value, so a '>' or the other kind of quote inside it does not
      // end the tag.
      const char quote = xml_[at_++];
      const std::size_t end = xml_.find(quote, at_);
      if (end == std::string_view::npos) return fault(ok);
      tag.attributes.emplace_back(attribute, xml_.substr(at_, end - at_));
      at_ = end + 1;
    }
  }

  std::string_view xml_;
  std::size_t at_ = 0;
};

// Names match exactly, case included, and the first of any duplicates wins.
std::optional<std::string_view> attribute(const Attributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> number(const Attributes& attributes, std::string_view name) {
  const auto text = attribute(attributes, name);
  if (!text || text->empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole value must be decimal digits that fit 32 bits: "128x", "-1" and 4294967296 all give
  // nullopt, not a partial or wrapped number.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Base64 as the descriptor holds it; blanks and line ends between the characters are allowed.
std::optional<std::vector<std::uint8_t>> base64(const Attributes& attributes,
                                                std::string_view name) {
  const auto text = attribute(attributes, name);
  if (!text) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  bool padded = false;
  for (const char c : *text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    // Blanks and '=' have no value of their own, so both are dealt with before the test that
    // rejects characters outside the alphabet.
    if (isSpace(c)) continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    // After the first '=' only blanks and further '=' may follow.
    if (value < 0 || padded) return std::nullopt;
    // Each character adds six bits at the low end, and a byte is taken once eight are waiting. For
    // "TWFu", T (19) and W (22) give 1238 with 12 bits waiting; shifted right by 4 that is 77, the
    // byte 'M', and 4 bits stay. Older bits remain above them, but the cast to a byte drops them,
    // and unsigned shifts may lose them off the top.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return bytes;
}

std::optional<crypto::Hash> hashNamed(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return crypto::Hash::sha1;
  if (name == "SHA256") return crypto::Hash::sha256;
  if (name == "SHA384") return crypto::Hash::sha384;
  if (name == "SHA512") return crypto::Hash::sha512;
  return std::nullopt;
}

// The cipher and hash attributes that keyData and encryptedKey share: AES in CBC, a hash of the
// SHA family, a salt of its stated size.
Result<AgileEncryption::Cipher> cipherOf(const Attributes& attributes, std::string_view element) {
  const std::string in = " in " + std::string(element);
  const auto algorithm = attribute(attributes, "cipherAlgorithm");
  const auto chaining = attribute(attributes, "cipherChaining");
  const auto hashName = attribute(attributes, "hashAlgorithm");
  const auto keyBits = number(attributes, "keyBits");
  const auto blockSize = number(attributes, "blockSize");
  const auto hashSize = number(attributes, "hashSize");
  const auto saltSize = number(attributes, "saltSize");
  auto salt = base64(attributes, "saltValue");
  // Presence comes first, since every test below dereferences these values.
  if (!algorithm || !chaining || !hashName || !keyBits || !blockSize || !hashSize || !saltSize ||
      !salt) {
    return damaged("an attribute missing or unreadable" + in);
  }
  if (*algorithm != "AES") return unsupported("cipher " + std::string(*algorithm));
  if (*chaining != "ChainingModeCBC") return unsupported("chaining " + std::string(*chaining));
  const auto hash = hashNamed(*hashName);
  if (!hash) return unsupported("hash " + std::string(*hashName));
  if (*keyBits != 128 && *keyBits != 192 && *keyBits != 256) return damaged("key size" + in);
  if (*blockSize != 16) return damaged("block size" + in);
  // The size is implied by the hash, so a stated one must agree: SHA512 goes only with 64.
  if (*hashSize != crypto::digestSize(*hash)) return damaged("hash size" + in);
  if (*saltSize == 0 || *saltSize > maxSaltSize || salt->size() != *saltSize) {
    return damaged("salt" + in);
  }
  // keyBytes is 16, 24 or 32 from here on, which the length check of the encrypted key relies on.
  return AgileEncryption::Cipher{.hash = *hash, .keyBytes = *keyBits / 8, .salt = std::move(*salt)};
}

}  // namespace

Result<AgileEncryption> readAgileDescriptor(std::string_view xml) {
  if (xml.size() > maxDescriptorSize) return damaged("a descriptor too long");
  TagScanner scanner(xml);
  std::optional<Attributes> keyData;
  std::optional<Attributes> encryptedKey;
  // The uri of the keyEncryptor being read, emptied at its closing tag, so an encryptedKey outside
  // the password's encryptor is passed over.
  std::string_view encryptorUri;
  bool ok = true;
  while (const auto tag = scanner.next(ok)) {
    if (tag->name == "keyEncryptor") {
      encryptorUri = tag->closing ? std::string_view()
                                  : attribute(tag->attributes, "uri").value_or(std::string_view());
    } else if (!tag->closing && tag->name == "keyData" && !keyData) {
      // The first keyData wins. The copied attributes outlive the tag because their views point
      // into xml.
      keyData = tag->attributes;
    } else if (!tag->closing && tag->name == "encryptedKey" && !encryptedKey &&
               encryptorUri == passwordEncryptor) {
      encryptedKey = tag->attributes;
    }
  }
  // The loop ends alike at the end and at a fault, so this is asked before a missing element is
  // reported.
  if (!ok) return damaged("its descriptor is no XML");
  if (!keyData) return damaged("its descriptor has no keyData");
  // Not damage: a file may be encrypted for other kinds of key only.
  if (!encryptedKey) return unsupported("no password key encryptor");

  AgileEncryption encryption;
  auto data = cipherOf(*keyData, "keyData");
  if (!data) return std::unexpected(data.error());
  auto password = cipherOf(*encryptedKey, "encryptedKey");
  if (!password) return std::unexpected(password.error());
  encryption.keyData = std::move(*data);
  encryption.password = std::move(*password);

  const auto spinCount = number(*encryptedKey, "spinCount");
  auto input = base64(*encryptedKey, "encryptedVerifierHashInput");
  auto value = base64(*encryptedKey, "encryptedVerifierHashValue");
  auto key = base64(*encryptedKey, "encryptedKeyValue");
  if (!spinCount || !input || !value || !key) {
    return damaged("an attribute missing or unreadable in encryptedKey");
  }
  // The count comes from the file and sets how many hash rounds a password costs, so it is capped
  // before use.
  if (*spinCount > maxSpinCount) {
    return damaged("a spin count of " + std::to_string(*spinCount) + ", more than " +
                   std::to_string(maxSpinCount));
  }
  // AES in CBC yields whole 16-byte blocks, so the plain length is rounded up: a 20-byte SHA1
  // digest needs at least 32 bytes here.
  const auto wholeBlocks = [](const std::vector<std::uint8_t>& bytes, std::size_t least,
                              std::size_t most) {
    return bytes.size() % 16 == 0 && bytes.size() >= least && bytes.size() <= most;
  };
  if (!wholeBlocks(*input, encryption.password.salt.size(), maxSaltSize + 16)) {
    return damaged("the encrypted verifier");
  }
  // 64 is the longest digest that hashNamed can give; one block more is tolerated.
  if (!wholeBlocks(*value, crypto::digestSize(encryption.password.hash), 64 + 16)) {
    return damaged("the encrypted verifier hash");
  }
  // The key unwrapped here decrypts the data, so its least length comes from keyData's cipher, not
  // the password's.
  if (!wholeBlocks(*key, encryption.keyData.keyBytes, 64)) return damaged("the encrypted key");
  encryption.spinCount = *spinCount;
  encryption.verifierHashInput = std::move(*input);
  encryption.verifierHashValue = std::move(*value);
  encryption.keyValue = std::move(*key);
  return encryption;
}

}  // namespace brimvale::mdb
