// An Accounts table that passes everything through and keeps the texts it handed out, one map
// per record, so that a test can tell which texts a CSV file must hold.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brimvale/core/account_table.h"

namespace fuzz_support {

using FieldTexts = std::map<std::string, std::string>;

class RecordingTable final : public brimvale::AccountTable {
 public:
  // `records` gets one entry per record; the last one stands for the position past the end.
  RecordingTable(std::unique_ptr<brimvale::AccountTable> table, std::vector<FieldTexts>& records)
      : table_(std::move(table)), records_(records) {
    records_.emplace_back();
  }

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto position = table_->fieldPosition(name);
    if (position) names_[*position] = name;
    return position;
  }
  std::vector<std::string> fieldNames() const override { return table_->fieldNames(); }
  void fieldText(std::size_t position, std::string& text) override {
    table_->fieldText(position, text);
    records_.back()[names_.at(position)] = text;
  }
  brimvale::Result<bool> isEOF() override { return table_->isEOF(); }
  brimvale::Result<void> moveNext() override {
    auto moved = table_->moveNext();
    records_.emplace_back();
    return moved;
  }

 private:
  std::unique_ptr<brimvale::AccountTable> table_;
  std::vector<FieldTexts>& records_;
  mutable std::map<std::size_t, std::string> names_;
};

}  // namespace fuzz_support
