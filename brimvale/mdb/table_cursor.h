// The records of one table in table order: its data pages as its usage map lists them (or, when
// the map is damaged, every data page of the file that the table owns), each page's rows in
// order. Deleted rows are passed over; a row that holds a pointer is read where the pointer
// leads, and the copy there is never read on its own.
//
// The row count that a table's definition gives is no judge of the walk: Access leaves it
// behind, above and below the rows there are. The walk checks itself instead, as it goes: each
// page's free space is the room its rows leave; no page repeats another of the table byte for
// byte (a page copied over another); no row is reached twice (in its own place and through a
// pointer, or through two pointers); and where the count and the rows differ, no page that
// holds rows of the table is one that its usage map leaves out, and where there are fewer rows
// than counted, every page that the map lists is a data page and the map could be read whole.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "brimvale/mdb/pages.h"
#include "brimvale/mdb/row.h"
#include "brimvale/mdb/seen_numbers.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/mdb/usage_map.h"

namespace brimvale::mdb {

class TableCursor {
 public:
  TableCursor(Pages& pages, const TableDefinition& table);

  // Moves to the next record: false after the last, once the walk has been found whole. Fails
  // with a plain reason where the table's pages are damaged.
  std::expected<bool, std::string> next();

  // The current record, after next() gave true; valid until the next call.
  const Row& row() const { return row_; }

  // Records delivered so far.
  std::size_t delivered() const { return delivered_; }

 private:
  // The next page of the table after page_, or nullopt after the last.
  std::expected<std::optional<std::uint32_t>, std::string> nextPage();
  // Takes page_ for the walk (its bytes in `page`): whether it holds rows of the table.
  std::expected<bool, std::string> enter(Bytes page);
  // The record a pointer leads to.
  std::expected<Bytes, std::string> follow(Bytes pointer);
  // The checks that only the end of the walk can make.
  std::expected<void, std::string> finish();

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
  bool finished_ = false;
  std::optional<std::uint32_t> listedNoDataPage_;  // the first page the map lists that is none
  std::optional<std::string> mapLost_;             // why the map could not be read, or failed
  SeenNumbers contents_;  // a fingerprint of each page with rows, and the page
  SeenNumbers movedTo_;   // the rows that pointers led to
};

}  // namespace brimvale::mdb
