// What the conversion run needs of a database: the Accounts table, record by record. A reader
// (ADO, our own Access file reader, a test double) opens it and sits behind this interface.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/error.h"

namespace brimvale {

class AccountTable {
 public:
  // Teardown: closes and releases whatever the reader opened, in reverse order.
  virtual ~AccountTable() = default;

  // fieldIndex: the position of the field of exactly this name (case-sensitive), or nullopt
  // for a name the table lacks. A later field of the same name wins. Asked once per name and
  // run, before the first record.
  virtual std::optional<std::size_t> fieldPosition(std::string_view name) const = 0;

  // The names of the table's fields in the table's order, for telling the user what the table
  // holds when it is not what the conversion expects.
  virtual std::vector<std::string> fieldNames() const = 0;

  // The text of the current record's field at a position that fieldPosition gave, in place of
  // what `text` held (its storage is reused from record to record); empty for a field
  // without a value. Reports no failure: a reader that finds the record damaged says so at
  // the next moveNext or isEOF.
  virtual void fieldText(std::size_t position, std::string& text) = 0;

  // The same text, appended to `out` rather than in place of what it held: how the conversion
  // reads a record, all of its texts into one buffer. A reader that can write the text there
  // itself overrides this; the default goes through fieldText.
  virtual void appendFieldText(std::size_t position, std::string& out) {
    fieldText(position, scratch_);
    out += scratch_;
  }

  // Whether no current record remains. A reader that cannot tell, or that finds at the end
  // that it did not deliver every record, fails instead of guessing.
  virtual Result<bool> isEOF() = 0;

  // Makes the next record current, or reaches the end of data.
  virtual Result<void> moveNext() = 0;

  // How many records the table says it holds, for showing progress only: a stored count may be
  // stale. Nothing where the reader keeps no count.
  virtual std::optional<std::size_t> countHint() const { return std::nullopt; }

 private:
  std::string scratch_;  // appendFieldText's, reused from field to field
};

// fieldText by name: empty text for a name the table lacks.
inline std::string fieldText(AccountTable& table, std::string_view name) {
  std::string text;
  if (const auto position = table.fieldPosition(name)) table.fieldText(*position, text);
  return text;
}

// openDB, opening Accounts and building the field index, as one step: the table stands on its
// first record (or at end of data) when this returns.
using AccountTableOpener =
    std::function<Result<std::unique_ptr<AccountTable>>(const std::string& databasePath)>;

}  // namespace brimvale
