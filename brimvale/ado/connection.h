// openDB: the database's connection, through the first of two providers that opens it.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/ado/com_owners.h"
#include "brimvale/ado/object.h"
#include "brimvale/core/error.h"

namespace brimvale {

inline constexpr std::string_view engineDownloadPage =
    "https://www.microsoft.com/en-us/download/details.aspx?id=54920";

inline constexpr std::string_view providers[] = {"Microsoft.ACE.OLEDB.12.0",
                                                 "Microsoft.Jet.OLEDB.4.0"};

// "Provider=<provider>;Data Source=<path>;", the path in double quotes when it holds ';', '='
// or '\'' or begins or ends with a blank, so that it can never add a property of its own.
std::string connectionString(std::string_view provider, std::string_view databasePath);

// The open connection, or one of the two fixed messages.
Result<ComRef<IDispatch>> openDB(const std::string& databasePath,
                                 const ObjectFactory& factory = createComInstance);

}  // namespace brimvale
