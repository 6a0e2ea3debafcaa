// The dialog's one filter entry in the form each toolkit takes.
#pragma once

#include <string>

namespace access2csv {

// GetOpenFileName's list: each '|' becomes NUL and one more NUL closes the list.
std::u16string win32FileFilter();

// QFileDialog's form: "Access Database (*.mdb *.accdb)".
std::string qtFileFilter();

}  // namespace access2csv
