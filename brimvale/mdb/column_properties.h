// A table's properties as Access keeps them in the LvProp value of the table's row in the
// catalog: the names of the properties, then a block of values for the table and one for each
// column that has any. This reader takes from them what a calculated column's value is.
#pragma once

#include <expected>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/table_definition.h"
#include "brimvale/mdb/text.h"

namespace brimvale::mdb {

// Sets the resultType of each calculated column of `table` from its ResultType property.
// Fails with a reason when the properties are not in the form Access writes them.
std::expected<void, std::string> readResultTypes(Bytes properties, bool jet3,
                                                 const CodePageText& codePage,
                                                 TableDefinition& table);

}  // namespace brimvale::mdb
