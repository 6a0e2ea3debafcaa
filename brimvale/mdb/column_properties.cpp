/*
 * Walks a table's property data block by block and copies one property, ResultType, onto the
 * calculated columns it belongs to. After the signature check, a names block fills a list, and the
 * values in column blocks refer to that list by number, so the names have to come before the
 * values that use them. The walk stops at the first malformed block, and columns set before that
 * point keep their new value.
 */
#include "brimvale/mdb/column_properties.h"

#include <string_view>
#include <vector>

#include "brimvale/mdb/database.h"

namespace brimvale::mdb {
namespace {

// The length is spelled out because the signature includes the zero byte, at which a plain literal
// would end.
constexpr std::string_view jet4Signature("MR2\0", 4);
constexpr std::string_view jet3Signature("KKD\0", 4);
constexpr std::uint16_t namesBlock = 0x80;
constexpr std::uint16_t columnBlock = 0x01;
constexpr std::size_t blockHeader = 6;  // its length (with this header), its kind
constexpr std::size_t valueHeader = 8;  // length, flags, type, name's number, data's length

std::unexpected<std::string> malformed(const std::string& why) {
  return std::unexpected("the table's properties " + why);
}

class PropertyReader {
 public:
  PropertyReader(bool jet3, const CodePageText& codePage) : jet3_(jet3), codePage_(codePage) {}

  // A name: its length in bytes, then its text (UTF-16, or Jet 3's code page).
  bool name(Bytes bytes, std::size_t& at, std::string& out) const {
    // The second test reads the length, so it may run only once the first has shown those two
    // bytes to be there. With `at` 10 and a length of 6, the text is bytes 12 to 17 and `at`
    // becomes 18; on failure `at` stays put.
    if (!fits(bytes, at, 2) || !fits(bytes, at + 2, le16(bytes, at))) return false;
    const Bytes text = bytes.subspan(at + 2, le16(bytes, at));
    at += 2 + text.size();
    if (jet3_) {
      codePage_.toUtf8(text, out);
    } else {
      unicodeTextToUtf8(text, out);
    }
    return true;
  }

 private:
  bool jet3_;
  const CodePageText& codePage_;
};

}  // namespace

std::expected<void, std::string> readResultTypes(Bytes properties, bool jet3,
                                                 const CodePageText& codePage,
                                                 TableDefinition& table) {
  const std::string_view signature = jet3 ? jet3Signature : jet4Signature;
  if (properties.size() < signature.size() ||
      std::string_view(reinterpret_cast<const char*>(properties.data()), signature.size()) !=
          signature) {
    return malformed("are of no known kind");
  }
  const PropertyReader reader(jet3, codePage);
  std::vector<std::string> names;
  std::string text;
  for (std::size_t at = signature.size(); at < properties.size();) {
    if (!fits(properties, at, blockHeader)) return malformed("are cut short");
    const std::uint32_t length = le32(properties, at);
    const std::uint16_t kind = le16(properties, at + 4);
    if (length < blockHeader || !fits(properties, at, length)) {
      return malformed("have a block that does not fit them");
    }
    const Bytes block = properties.subspan(at + blockHeader, length - blockHeader);
    // Moving on before the block is looked at lets every `continue` below go straight to the next
    // block. The length is at least 6 here, so the loop ends.
    at += length;
    if (kind == namesBlock) {
      // A later names block replaces the list, and numbers then count from its first name.
      names.clear();
      for (std::size_t n = 0; n < block.size();) {
        if (!reader.name(block, n, names.emplace_back())) return malformed("have a name cut short");
      }
      continue;
    }
    if (kind != columnBlock || block.empty()) continue;
    // Whose values these are: a length (with its own four bytes), then the column's name.
    if (!fits(block, 0, 4) || le32(block, 0) < 4 || !fits(block, 0, le32(block, 0))) {
      return malformed("have a column block without its column's name");
    }
    std::size_t nameAt = 4;
    Column* column = nullptr;
    // A length of 6 covers just the two length fields, so a name needs more than that.
    if (le32(block, 0) > 6 && reader.name(block, nameAt, text)) {
      for (Column& c : table.columns) {
        if (c.calculated && sameObjectName(c.name, text)) column = &c;
      }
    }
    if (column == nullptr) continue;
    // Values begin where the stated length ends, not where the name stopped.
    for (std::size_t v = le32(block, 0); v < block.size();) {
      if (!fits(block, v, valueHeader) || le16(block, v) < valueHeader ||
          !fits(block, v, le16(block, v))) {
        return malformed("have a value that does not fit its block");
      }
      const std::size_t end = v + le16(block, v);
      const std::uint16_t nameNumber = le16(block, v + 4);
      const std::uint16_t dataSize = le16(block, v + 6);
      // `end - v` is the value's own length: a value of 9 bytes has room for 1 byte of data after
      // its header, and a data size of 2 is refused.
      if (nameNumber >= names.size() || valueHeader + dataSize > end - v) {
        return malformed("have a value that does not fit its block");
      }
      if (dataSize >= 1 && sameObjectName(names[nameNumber], "ResultType")) {
        column->resultType = block[v + valueHeader];
      }
      v = end;
    }
  }
  return {};
}

}  // namespace brimvale::mdb
