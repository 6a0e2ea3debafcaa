// The modal dialog that asks for a database's password.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace access2csv {

struct PasswordRequest {
  std::string databaseName;  // the file's name, as the dialog names the database
  std::string error;         // why the password given before did not open it; empty at first
};

enum class PasswordAnswer { given, cancelled, failed };

// Asks for the password over `owner` (disabled meanwhile), centred on it and in its font. OK or
// Enter: `given`, with the typed text in `password` as UTF-8, made at its size (wipeSecret it
// after use). Cancel, Esc or the close box: `cancelled`. `failed` when the dialog could not be
// shown. The typed text is never shown: the box masks it.
PasswordAnswer askPassword(HWND owner, const PasswordRequest& request,
                           std::optional<std::string>& password);

}  // namespace access2csv
