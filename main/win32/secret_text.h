// A password held for a run: wiped from memory before it goes, never shown or written anywhere.
#pragma once

#include <optional>
#include <string>

namespace access2csv {

// Overwrites the text in place, then lets it go. The text must have been made at its final size
// (never grown), so that no earlier copy of it is left behind in a freed buffer.
void wipeSecret(std::optional<std::string>& secret);

}  // namespace access2csv
