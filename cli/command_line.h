// What the user asked access2csv-cli for: the databases, where their CSV goes, how they are
// read, what is reported and how much to say.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brimvale/host/export_accounts.h"

namespace cli {

enum class Request { convert, help, version };

struct CommandLine {
  Request request = Request::convert;
  std::vector<std::string> databases;
  // Set by -o: one database, written to a file of the user's choosing or to standard output.
  brimvale::OutputTarget output;
  // Set by --reader: how each database is read.
  brimvale::Reader reader = brimvale::Reader::automatic;
  bool quiet = false;
  // Set by --strict: a warning fails its database, before its output is touched.
  bool strict = false;
  // Set by --report: the file that lists what became of each database.
  std::optional<std::string> report;
  // Set by --password-file: the file whose first line is the password.
  std::optional<std::string> passwordFile;
  // Set by --code-page: the code page of an Access 97 database's text.
  std::optional<unsigned> codePage;
};

// `args` excludes the program name. Fails with the problem, for a usage error. Every check that
// needs no database runs here, so that a wrong command line converts nothing.
std::expected<CommandLine, std::string> parseCommandLine(std::span<const std::string> args);

}  // namespace cli
