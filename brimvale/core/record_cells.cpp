#include "brimvale/core/record_cells.h"

namespace brimvale {

RecordCells::RecordCells(const AccountTable& table) {
  // A field that the table lacks has an empty text: leaving it out of the plan changes no cell.
  for (std::size_t column = 0; column < importColumnCount; ++column) {
    const ImportColumn& layout = importLayout[column];
    ColumnPlan& plan = plan_[column];
    plan.rule = layout.rule;
    for (std::size_t i = 0; i < layout.fieldCount(); ++i) {
      if (const auto position = table.fieldPosition(layout.fields[i])) {
        plan.positions[plan.count++] = *position;
      } else {
        missing_.emplace_back(layout.fields[i]);
      }
    }
  }
}

std::size_t RecordCells::columnsFound() const {
  std::size_t found = 0;
  for (const ColumnPlan& plan : plan_) found += plan.count;
  return found;
}

std::vector<std::string> RecordCells::missingColumns() const {
  return missing_;
}

PackedRecord RecordCells::read(AccountTable& table) {
  // Columns in order, so the fields are fetched in the layout's order; a fallback is asked only
  // when the texts before it are empty.
  cells_.clear();
  for (std::size_t column = 0; column < importColumnCount; ++column) {
    const ColumnPlan& plan = plan_[column];
    const std::size_t start = cells_.size();
    if (plan.rule == ImportColumn::Rule::firstNonEmpty) {
      for (std::size_t i = 0; i < plan.count && cells_.size() == start; ++i) {
        table.appendFieldText(plan.positions[i], cells_);
      }
    } else {
      for (std::size_t i = 0; i < plan.count; ++i) {
        // A comma before each text but the first; taken back when the text is empty.
        const bool joined = cells_.size() != start;
        if (joined) cells_ += ',';
        const std::size_t before = cells_.size();
        table.appendFieldText(plan.positions[i], cells_);
        if (joined && cells_.size() == before) cells_.pop_back();
      }
    }
    ends_[column] = cells_.size();
  }
  cells_.append(packedRecordPadding, '\0');
  return PackedRecord{.bytes = cells_.data(), .ends = ends_};
}

}  // namespace brimvale
