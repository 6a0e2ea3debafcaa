// An Accounts table given as field texts, that logs what the run asks of it.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "brimvale/core/account_table.h"

namespace testing_support {

using Row = std::map<std::string, std::string>;

struct TableLog {
  std::vector<std::string> calls;  // "fieldText Username", "isEOF", "moveNext", "teardown"
  std::vector<std::string>* shared = nullptr;  // also logs "teardown" into a common event list
};

class ScriptedTable final : public brimvale::AccountTable {
 public:
  // The table's columns are `columns`, then the other names that any of the rows has.
  ScriptedTable(std::vector<Row> rows, TableLog& log, std::vector<std::string> columns = {})
      : rows_(std::move(rows)), columns_(std::move(columns)), log_(log) {
    for (const Row& row : rows_) {
      for (const auto& field : row) {
        if (std::find(columns_.begin(), columns_.end(), field.first) == columns_.end()) {
          columns_.push_back(field.first);
        }
      }
    }
  }
  ~ScriptedTable() override {
    log_.calls.push_back("teardown");
    if (log_.shared) log_.shared->push_back("teardown");
  }

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto found = std::find(columns_.begin(), columns_.end(), name);
    if (found == columns_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - columns_.begin());
  }
  std::vector<std::string> fieldNames() const override { return columns_; }
  void fieldText(std::size_t position, std::string& text) override {
    const std::string& name = columns_.at(position);
    log_.calls.push_back("fieldText " + name);
    const auto field = rows_.at(current_).find(name);
    text = field == rows_[current_].end() ? std::string() : field->second;
  }
  brimvale::Result<bool> isEOF() override {
    log_.calls.push_back("isEOF");
    if (failEOFAt >= 0 && current_ >= static_cast<std::size_t>(failEOFAt)) {
      return brimvale::fail("EOF read failed");
    }
    return current_ >= rows_.size();
  }
  brimvale::Result<void> moveNext() override {
    log_.calls.push_back("moveNext");
    if (failMoveAt >= 0 && current_ >= static_cast<std::size_t>(failMoveAt)) {
      return brimvale::fail("MoveNext failed");
    }
    ++current_;
    return {};
  }

  int failEOFAt = -1;
  int failMoveAt = -1;

 private:
  std::vector<Row> rows_;
  std::vector<std::string> columns_;
  std::size_t current_ = 0;
  TableLog& log_;
};

}  // namespace testing_support
