// Long values (Long Text and OLE Object): a 12-byte header in the row, then the data inline,
// in one row of a long value page, or in a chain of such rows.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/pages.h"

namespace brimvale::mdb {

class LongValues {
 public:
  explicit LongValues(Pages& pages);

  // The value's bytes: inside `field` when stored inline, else in a buffer of this reader's
  // that lasts until the next call. A field without even a header is an empty value. Fails
  // with a reason when the header or the rows it leads to do not hold what it says.
  std::expected<Bytes, std::string> read(Bytes field);

 private:
  // The bytes of the row at `where` on a long value page.
  std::expected<Bytes, std::string> piece(RowPointer where);

  Pages& pages_;
  PageStream stream_;
  std::vector<std::uint8_t> value_;
};

}  // namespace brimvale::mdb
