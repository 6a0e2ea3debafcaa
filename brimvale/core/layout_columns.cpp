#include "brimvale/core/layout_columns.h"

#include "brimvale/core/import_layout.h"

namespace brimvale {
namespace {

// "A", "A and B", "A, B and C".
std::string listed(std::span<const std::string> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// "no column named A", "no columns named A and B".
std::string noColumnsNamed(std::span<const std::string> missing) {
  return (missing.size() == 1 ? "no column named " : "no columns named ") + listed(missing);
}

}  // namespace

Error noLayoutColumnsError(std::span<const std::string> tableColumns) {
  std::string text = "none of the columns that the import needs was found in the Accounts table (";
  text += layoutFields[0];
  text += ", ";
  text += layoutFields[1];
  text += ", ";
  text += layoutFields[2];
  text += " and the others, spelt exactly so, upper and lower case included); ";
  if (tableColumns.empty()) {
    text += "the table has no columns";
  } else {
    // Every name as the table spells it, so that a difference of case or spelling shows.
    text += "the table has: ";
    for (std::size_t i = 0; i < tableColumns.size(); ++i) {
      if (i > 0) text += ", ";
      text += tableColumns[i];
    }
  }
  return Error{std::move(text), Failure::missingColumns};
}

std::string missingColumnsWarning(std::span<const std::string> missing) {
  return "the Accounts table has " + noColumnsNamed(missing) + ": the import gets nothing from " +
         (missing.size() == 1 ? "it" : "them");
}

Error missingColumnsError(std::span<const std::string> missing) {
  return Error{"the Accounts table has " + noColumnsNamed(missing) +
                   " (a strict conversion needs every column that the import reads)",
               Failure::missingColumns};
}

}  // namespace brimvale
