// The sixteen cells of a data record, built from the current record's field texts: the
// fallbacks, the address join and the three cells that stay empty.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/core/account_table.h"

namespace brimvale {

// The columns that the layout reads, in the order in which a record's texts are fetched.
inline constexpr std::array<std::string_view, 17> layoutColumns = {
    "Username", "LeftCash",      "AccountGroup", "FirstName", "LastName", "Expires",
    "Points",   "CollectPoints", "Phone",        "Mobile",    "Comment",  "Birthday",
    "Email",    "Gender",        "Address",      "City",      "Country"};

class RecordCells {
 public:
  // Resolves the layout's column names to the table's positions, once.
  explicit RecordCells(const AccountTable& table);

  // How many of the layout's columns the table has.
  std::size_t columnsFound() const;

  // The cells of the table's current record. They stay valid until the next call, which
  // reuses their storage.
  const std::array<std::string, 16>& read(AccountTable& table);

 private:
  // The text of one layout column, empty for a column the table lacks.
  void fetch(AccountTable& table, std::size_t column, std::string& text);

  std::array<std::optional<std::size_t>, layoutColumns.size()> positions_;
  std::array<std::string, 16> cells_;
  std::string part_;
};

}  // namespace brimvale
