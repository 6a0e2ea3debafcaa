// The cells of a data record, built from the current record's field texts by the rules of the
// import layout: the fallbacks, the address join and the cells that stay empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brimvale/core/account_table.h"
#include "brimvale/core/csv_writer.h"
#include "brimvale/core/import_layout.h"

namespace brimvale {

class RecordCells {
 public:
  // Resolves the layout's field names to the table's positions, once: for each column, the
  // fields that the table has, in the order they are fetched.
  explicit RecordCells(const AccountTable& table);

  // How many of the layout's fields the table has.
  std::size_t columnsFound() const;
  // The layout's fields that the table lacks, in the layout's order.
  std::vector<std::string> missingColumns() const;

  // The cells of the table's current record, packed one after another. They stay valid until
  // the next call, which reuses their storage.
  PackedRecord read(AccountTable& table);

 private:
  struct ColumnPlan {
    ImportColumn::Rule rule = ImportColumn::Rule::firstNonEmpty;
    std::uint8_t count = 0;  // the fields that the table has; none: the cell stays empty
    std::array<std::size_t, ImportColumn::mostFields> positions{};
  };

  std::array<ColumnPlan, importColumnCount> plan_;
  std::string cells_;
  std::array<std::size_t, importColumnCount> ends_{};
  std::vector<std::string> missing_;  // the layout's fields that the table lacks, in order
};

}  // namespace brimvale
