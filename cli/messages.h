// Everything access2csv-cli says, apart from the CSV itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::string_view programName = "access2csv-cli";

std::string helpText();
std::string versionText();

// "access2csv-cli: <problem>" and a line on how to get help.
std::string usageErrorText(std::string_view problem);

// A message on one line: its lines joined by single spaces, the blank lines that set a hint
// apart in a message box left out, so that a script reads one line per failure.
std::string oneLine(std::string_view message);

// "access2csv-cli: <database>: <message on one line>", so that every failure names its
// database even among the lines of other databases or in a log.
std::string databaseLine(std::string_view database, std::string_view message);

// The same for what the user should see about a database that was converted.
std::string warningLine(std::string_view database, std::string_view warning);

// Appended to the message of a database that needs a password when none was given.
std::string_view passwordHint();

// What the terminal shows when it asks for the password.
std::string passwordPrompt(std::string_view database);

std::string exportedText(std::size_t records, std::string_view outputPath);

// After several databases: how many were converted, or how many failed.
std::string summaryText(std::size_t converted, std::size_t total);

// "access2csv-cli: <problem>" for a failure that concerns no one database.
std::string programLine(std::string_view problem);

}  // namespace cli
