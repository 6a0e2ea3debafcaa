// The records of one table in table order: its data pages as its usage map lists them (or, when
// the map is damaged, every data page of the file that the table owns), each page's rows in
// order. Deleted rows are passed over; a row that holds a pointer is read where the pointer
// leads, and the copy there is never read on its own.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "brimvale/mdb/pages.h"
#include "brimvale/mdb/row.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/mdb/usage_map.h"

namespace brimvale::mdb {

class TableCursor {
 public:
  TableCursor(Pages& pages, const TableDefinition& table);

  // Moves to the next record: false after the last. Fails with a plain reason where the table's
  // pages are damaged.
  std::expected<bool, std::string> next();

  // The current record, after next() gave true; valid until the next call.
  const Row& row() const { return row_; }

  // Records delivered so far.
  std::size_t delivered() const { return delivered_; }

  // The first data page of the file that names this table as its owner, or nullopt: a table
  // that holds no records has none, so finding one means its definition is not its own.
  std::expected<std::optional<std::uint32_t>, std::string> firstOwnedPage();

 private:
  // The next page of the table after page_, or nullopt after the last.
  std::expected<std::optional<std::uint32_t>, std::string> nextPage();
  // The record a pointer leads to.
  std::expected<Bytes, std::string> follow(Bytes pointer);

  Pages& pages_;
  const TableDefinition& table_;
  std::optional<UsageMap> map_;  // none: every page of the file is looked at
  PageStream walk_;
  PageStream moved_;
  std::uint32_t page_ = 0;  // the page whose rows are being read; 0 before the first
  Bytes pageBytes_;
  std::uint16_t rowsOnPage_ = 0;
  std::uint16_t nextRow_ = 0;
  Row row_;
  std::size_t delivered_ = 0;
};

}  // namespace brimvale::mdb
