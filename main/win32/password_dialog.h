// The modal dialog that asks for a database's password.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "brimvale/core/error.h"

namespace access2csv {

// Asks for the password over `owner` (disabled meanwhile), centred on it and in its font.
// `failure` says why: after a refused password (Failure::passwordWrong) its message shows above
// the box. OK or Enter: the typed text in UTF-8, made at its size (wipeSecret it after use).
// Cancel, Esc, the close box, or a dialog that could not be shown: nothing. The box masks what
// is typed.
std::optional<std::string> askPassword(HWND owner, const brimvale::Error& failure);

}  // namespace access2csv
