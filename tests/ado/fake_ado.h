// A connection, a recordset on Accounts, its Fields collection and one Field per column, made
// of fake automation objects that play the parts ADO plays, over a scripted table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brimvale/ado/object.h"
#include "tests/ado/fake_dispatch.h"

namespace fake_com {

struct Column {
  Member name;                // the reply of Field.Name
  std::vector<Member> cells;  // the reply of Field.Value in each row
};

// Replies for cells and names.
Member nullValue();
Member currencyValue(LONGLONG tenThousandths);
Member dateValue(double dayNumber);
Member decimalValue(ULONG high, ULONGLONG low, BYTE scale, bool negative);
Member doubleValue(double value);
Member named(std::u16string_view name);

class FakeAdo {
 public:
  explicit FakeAdo(std::vector<Column> columns);
  FakeAdo(const FakeAdo&) = delete;
  FakeAdo& operator=(const FakeAdo&) = delete;

  // Creates "ADODB.Connection" and "ADODB.Recordset" (with one reference each), unless
  // `creationFailures` names the ProgID.
  brimvale::ObjectFactory factory();
  std::vector<std::pair<std::u16string, HRESULT>> creationFailures;

  // The events from `from` on.
  std::vector<std::string> eventsSince(std::size_t from) const;
  // Whether every object is back to zero references with none released too often.
  ::testing::AssertionResult allReleased() const;

  Log log;
  FakeObject connection{log, "Connection"};
  FakeObject recordset{log, "Recordset"};
  FakeObject fields{log, "Fields"};
  std::vector<std::unique_ptr<FakeObject>> field;  // "Field0", "Field1", ...
  std::size_t row = 0;                             // the current record
  std::vector<Column> columns;
};

}  // namespace fake_com
