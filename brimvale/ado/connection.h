// openDB: the database's connection, through the first of two providers that opens it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/ado/com_owners.h"
#include "brimvale/ado/object.h"

namespace brimvale {

inline constexpr std::string_view engineDownloadPage =
    "https://www.microsoft.com/en-us/download/details.aspx?id=54920";

inline constexpr std::string_view providers[] = {"Microsoft.ACE.OLEDB.12.0",
                                                 "Microsoft.Jet.OLEDB.4.0"};

// "Provider=<provider>;Data Source=<path>;", then, only when a password is given, "Jet
// OLEDB:Database Password=<password>;". Each value is in double quotes (a double quote in it
// doubled) when it holds ';', '=', '\'' or '"' or begins or ends with a blank, so that it can
// never add or end a property of its own.
std::string connectionString(std::string_view provider, std::string_view databasePath,
                             const std::optional<std::string>& password = std::nullopt);

// "Please install Microsoft Access Database Engine:", a line feed and the download page.
std::string engineDownloadText();

// Why openDB gives no connection. Only the second leaves the file to another reader: ADO
// itself works, but neither provider opens the file.
enum class OpenDBFailure { connectionNotCreated, noProviderOpened };

// The fixed message of each: "failed to create database connection object." or "failed to
// open database file.", then where to get the Access Database Engine.
std::string openDBMessage(OpenDBFailure failure);

// The open connection. A provider that fails leaves no trace but the failure's kind. The
// password, if any, goes to the provider as the database password and is wiped from the
// connection strings once they were passed.
std::expected<ComRef<IDispatch>, OpenDBFailure> openDB(
    const std::string& databasePath, const ObjectFactory& factory = createComInstance,
    const std::optional<std::string>& password = std::nullopt);

// Whether a provider's ProgID is registered for programs of this build's bitness.
bool providerRegistered(std::string_view provider);

}  // namespace brimvale
