// What the conversion run needs of a database: the Accounts table, record by record. A reader
// (ADO on Windows, libmdb elsewhere, a test double) opens it and sits behind this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "brimvale/core/error.h"

namespace brimvale {

class AccountTable {
 public:
  // Teardown: closes and releases whatever the reader opened, in reverse order.
  virtual ~AccountTable() = default;

  // Text of the current record's field of exactly this name (case-sensitive); empty text
  // for a name the table lacks or a field without a value.
  virtual std::string fieldText(std::string_view name) = 0;

  // Whether no current record remains. A reader that cannot tell, or that finds at the end
  // that it did not deliver every record, fails instead of guessing.
  virtual Result<bool> isEOF() = 0;

  // Makes the next record current, or reaches the end of data.
  virtual Result<void> moveNext() = 0;
};

// openDB, opening Accounts and building the field index, as one step: the table stands on its
// first record (or at end of data) when this returns.
using AccountTableOpener =
    std::function<Result<std::unique_ptr<AccountTable>>(const std::string& databasePath)>;

}  // namespace brimvale
