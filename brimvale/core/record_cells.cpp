#include "brimvale/core/record_cells.h"

namespace brimvale {

RecordCells::RecordCells(const AccountTable& table) {
  for (std::size_t column = 0; column < importColumnCount; ++column) {
    const ImportColumn& layout = importLayout[column];
    for (std::size_t i = 0; i < layout.fieldCount(); ++i) {
      positions_[column][i] = table.fieldPosition(layout.fields[i]);
    }
  }
}

std::size_t RecordCells::columnsFound() const {
  std::size_t found = 0;
  for (const Positions& positions : positions_) {
    for (const auto& position : positions) found += position.has_value() ? 1 : 0;
  }
  return found;
}

std::vector<std::string> RecordCells::missingColumns() const {
  std::vector<std::string> missing;
  for (std::size_t column = 0; column < importColumnCount; ++column) {
    for (std::size_t i = 0; i < importLayout[column].fieldCount(); ++i) {
      if (!positions_[column][i]) missing.emplace_back(importLayout[column].fields[i]);
    }
  }
  return missing;
}

const RecordTexts& RecordCells::read(AccountTable& table) {
  // Columns in order, so the fields are fetched in the layout's order; a fallback is asked only
  // when the texts before it are empty.
  for (std::size_t column = 0; column < importColumnCount; ++column) {
    const ImportColumn& layout = importLayout[column];
    const Positions& positions = positions_[column];
    std::string& cell = cells_[column];
    cell.clear();
    const std::size_t fields = layout.fieldCount();
    if (layout.rule == ImportColumn::Rule::firstNonEmpty) {
      for (std::size_t i = 0; i < fields && cell.empty(); ++i) {
        if (positions[i]) table.fieldText(*positions[i], cell);
      }
      continue;
    }
    for (std::size_t i = 0; i < fields; ++i) {
      if (!positions[i]) continue;
      table.fieldText(*positions[i], part_);
      if (part_.empty()) continue;
      if (!cell.empty()) cell += ',';
      cell += part_;
    }
  }
  return cells_;
}

}  // namespace brimvale
