/*
 * Presents a libmdb table as an AccountTable that stands on one record at a time. The first record
 * is loaded on construction, so callers test isEOF, read fields by position, then call moveNext.
 * Reading a field has no way to return an error, so a failure is stored and comes out of the next
 * moveNext. Rows that were skipped silently show up only at the end, when isEOF compares the rows
 * read with the table's count.
 */
#include "brimvale/mdb/mdb_account_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "brimvale/core/field_index.h"
#include "brimvale/core/variant_text.h"
#include "brimvale/mdb/mdb_open.h"
#include "brimvale/mdb/mdb_rows.h"
#include "brimvale/mdb/mdb_value.h"

namespace brimvale {
namespace {

using PositionIndex = FieldIndex<std::size_t>;

// The positions are indexes into the table's column array, the same numbers that the row cursor
// and textAt take.
PositionIndex buildFieldIndex(const MdbTableDef& table) {
  PositionIndex index;
  for (guint i = 0; i < table.columns->len; ++i) {
    const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table.columns, i));
    index[column->name] = i;
  }
  return index;
}

class MdbAccountTable final : public AccountTable {
 public:
  // Members are initialized in the order of their declaration. The later ones use `*table_` and
  // `*database_` because the parameters are already moved from, and `atEnd_` comes last because it
  // fetches the first row.
  MdbAccountTable(MdbDatabase database, MdbTable table)
      : database_(std::move(database)),
        table_(std::move(table)),
        fieldIndex_(buildFieldIndex(*table_)),
        rows_(*table_),
        decoder_(*database_),
        atEnd_(!rows_.next()) {}

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto found = fieldIndex_.find(name);
    if (found == fieldIndex_.end()) return std::nullopt;
    return found->second;
  }

  void fieldText(std::size_t position, std::string& text) override { text = textAt(position); }

  // `position` is not checked against the number of columns, so it must come from fieldPosition.
  // Past the last record the text is empty.
  std::string textAt(std::size_t position) {
    if (atEnd_) return {};
    const std::string_view name =
        static_cast<const MdbColumn*>(g_ptr_array_index(table_->columns, position))->name;
    const auto* column =
        static_cast<const MdbColumn*>(g_ptr_array_index(table_->columns, position));
    const auto field = rows_.field(position);
    // A failure to find the field is put in the same type as a failure to decode it, so both are
    // handled once below.
    const auto value = field ? decoder_.decode(*column, *field)
                             : std::expected<Variant, std::string>(std::unexpected(field.error()));
    if (value) return variantText(*value);
    // The record is written without this value; moving on reports it, so the run fails.
    if (!damage_) {
      // Only the first failure is kept; later ones, in this record or another, do not replace it.
      damage_ = Error{"the value of " + std::string(name) + " in record " +
                      std::to_string(rows_.rowsRead()) + " cannot be read (" + value.error() +
                      "): the database is damaged; repair it with Access's Compact and Repair"};
    }
    return {};
  }

  Result<bool> isEOF() override {
    if (!atEnd_) return false;
    // libmdb passes over rows it cannot take apart without a word; the table's own count
    // tells whether any record was left behind.
    const std::size_t expected = table_->num_rows;
    // With 100 records in the definition and 98 read, the end is reported as an error instead of
    // `true`.
    if (rows_.rowsRead() < expected) {
      return fail("only " + std::to_string(rows_.rowsRead()) + " of " + std::to_string(expected) +
                  " records could be read: the database is damaged; repair it with Access's "
                  "Compact and Repair");
    }
    return true;
  }

  // Damage is checked before advancing, so the cursor stays on the bad record. It is never
  // cleared, so every later call fails as well. At the end without damage, the call does nothing.
  Result<void> moveNext() override {
    if (damage_) return std::unexpected(*damage_);
    if (!atEnd_) atEnd_ = !rows_.next();
    return {};
  }

 private:
  // Declared in the order of acquisition, so that they are released in reverse.
  MdbDatabase database_;
  MdbTable table_;
  PositionIndex fieldIndex_;
  // The cursor and the decoder are built on the objects that the two handles own, so they must be
  // declared after them.
  MdbRowCursor rows_;
  MdbValueDecoder decoder_;
  bool atEnd_;
  std::optional<Error> damage_;
};

}  // namespace

// If the table cannot be opened, the database handle closes itself on return.
Result<std::unique_ptr<AccountTable>> openMdbTableByName(const std::string& databasePath,
                                                         std::string_view tableName) {
  auto database = openMdbDatabase(databasePath);
  if (!database) return std::unexpected(database.error());
  auto table = openMdbTable(**database, tableName);
  if (!table) {
    return std::unexpected(
        wrapError("failed to open " + std::string(tableName) + " table", table.error().message));
  }
  // Moving the handles leaves the database and the table at their addresses, so the table's
  // pointers into the catalogue stay valid.
  return std::make_unique<MdbAccountTable>(std::move(*database), std::move(*table));
}

Result<std::unique_ptr<AccountTable>> openMdbAccounts(const std::string& databasePath) {
  return openMdbTableByName(databasePath, "Accounts");
}

}  // namespace brimvale
