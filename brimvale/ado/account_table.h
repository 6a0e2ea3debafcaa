// The Accounts table through ADO: opened on a connection from openDB, read through its Fields
// collection, torn down in a fixed order on every way out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "brimvale/ado/com_owners.h"
#include "brimvale/ado/object.h"
#include "brimvale/core/account_table.h"
#include "brimvale/core/error.h"

namespace brimvale {

inline constexpr std::u16string_view accountsQuery = u"SELECT * FROM [Accounts]";

// openDB (with the database password, if one is given), the recordset on Accounts and the
// field index, in that order.
Result<std::unique_ptr<AccountTable>> openAdoAccountTable(
    const std::string& databasePath, const ObjectFactory& factory = createComInstance,
    const std::optional<std::string>& password = std::nullopt);

// The recordset on Accounts and the field index, on a connection that openDB opened; the table
// closes and releases the connection at its teardown.
Result<std::unique_ptr<AccountTable>> openAdoAccountTable(
    ComRef<IDispatch> connection, const ObjectFactory& factory = createComInstance);

}  // namespace brimvale
