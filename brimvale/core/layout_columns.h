// Whether a table has the columns that the import layout reads. One without any of them has
// nothing to import: the run fails before it touches the output. One that lacks some is converted
// with what those columns would have given left empty, and the user is told which they are.
#pragma once

#include <span>
#include <string>

#include "brimvale/core/error.h"

namespace brimvale {

// The failure of a run over a table that has none of the layout's columns; it names the columns
// that the table has, in its order.
Error noLayoutColumnsError(std::span<const std::string> tableColumns);

// What the user is told about a table that lacks some of the layout's columns (`missing`, in the
// layout's order) and was converted all the same:
// "the Accounts table has no column named Expires: the import gets nothing from it".
std::string missingColumnsWarning(std::span<const std::string> missing);

// The failure of a run that was asked to convert only a table with every column of the layout.
Error missingColumnsError(std::span<const std::string> missing);

}  // namespace brimvale
