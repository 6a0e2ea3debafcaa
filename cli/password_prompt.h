// Asking the person at the terminal for a database password, with what they type not shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Shows `prompt` on the terminal and reads one line from standard input with echo off, when
// standard input is a terminal; the terminal is put back as it was afterwards, also when a
// signal (Ctrl+C) ends the process meanwhile. Nothing when standard input is no terminal, or
// when the input ends before anything was typed. The line is UTF-8, without its line end.
std::optional<std::string> askPassword(std::string_view prompt);

}  // namespace cli
