// The cells of a data record, built from the current record's field texts by the rules of the
// import layout: the fallbacks, the address join and the cells that stay empty.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/account_table.h"
#include "brimvale/core/import_layout.h"

namespace brimvale {

using RecordTexts = std::array<std::string, importColumnCount>;

class RecordCells {
 public:
  // Resolves the layout's field names to the table's positions, once.
  explicit RecordCells(const AccountTable& table);

  // How many of the layout's fields the table has.
  std::size_t columnsFound() const;
  // The layout's fields that the table lacks, in the layout's order.
  std::vector<std::string> missingColumns() const;

  // The cells of the table's current record. They stay valid until the next call, which
  // reuses their storage.
  const RecordTexts& read(AccountTable& table);

 private:
  using Positions = std::array<std::optional<std::size_t>, ImportColumn::mostFields>;

  std::array<Positions, importColumnCount> positions_;
  RecordTexts cells_;
  std::string part_;
};

}  // namespace brimvale
