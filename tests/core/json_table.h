// An Accounts table read from a fixture's JSON description (the typed values that were written
// into the database), each value handed over as the Variant that ADO gives for its Access type.
#pragma once

#include <memory>
#include <string>

#include "brimvale/core/account_table.h"

namespace testing_support {

// Fails with the file's problem when it cannot be read.
brimvale::Result<std::unique_ptr<brimvale::AccountTable>> openJsonTable(const std::string& path);

}  // namespace testing_support
