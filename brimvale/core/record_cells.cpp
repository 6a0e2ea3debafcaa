#include "brimvale/core/record_cells.h"

#include <algorithm>

namespace brimvale {
namespace {

// Positions in layoutColumns.
enum Column : std::size_t {
  username,
  leftCash,
  accountGroup,
  firstName,
  lastName,
  expires,
  points,
  collectPoints,
  phone,
  mobile,
  comment,
  birthday,
  email,
  gender,
  address,
  city,
  country
};

}  // namespace

RecordCells::RecordCells(const AccountTable& table) {
  for (std::size_t i = 0; i < layoutColumns.size(); ++i) {
    positions_[i] = table.fieldPosition(layoutColumns[i]);
  }
}

std::size_t RecordCells::columnsFound() const {
  return static_cast<std::size_t>(std::count_if(positions_.begin(), positions_.end(),
                                                [](const auto& p) { return p.has_value(); }));
}

void RecordCells::fetch(AccountTable& table, std::size_t column, std::string& text) {
  if (const auto position = positions_[column]) {
    table.fieldText(*position, text);
  } else {
    text.clear();
  }
}

const std::array<std::string, 16>& RecordCells::read(AccountTable& table) {
  // Fetched in this order; a fallback is asked only when the first text is empty, and its own
  // text is used even when it is empty too.
  fetch(table, username, cells_[0]);
  fetch(table, leftCash, cells_[1]);
  fetch(table, accountGroup, cells_[3]);
  fetch(table, firstName, cells_[4]);
  fetch(table, lastName, cells_[5]);
  fetch(table, expires, cells_[6]);
  fetch(table, points, cells_[7]);
  if (cells_[7].empty()) fetch(table, collectPoints, cells_[7]);
  fetch(table, phone, cells_[8]);
  if (cells_[8].empty()) fetch(table, mobile, cells_[8]);
  fetch(table, comment, cells_[9]);
  fetch(table, birthday, cells_[10]);
  fetch(table, email, cells_[11]);
  fetch(table, gender, cells_[13]);
  // The address join: the non-empty parts, as they are, with a single comma between them.
  std::string& joined = cells_[14];
  joined.clear();
  for (const Column part : {address, city, country}) {
    fetch(table, part, part_);
    if (part_.empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += part_;
  }
  return cells_;
}

}  // namespace brimvale
