/*
 * Turns the arguments into a CommandLine, or into the text of the first problem found. Each
 * argument is a database or is looked up in the options table, which says whether a value belongs
 * to it; take() then stores the option and refuses a second value for the same one. Checks that
 * compare arguments with each other wait until all are read, because options and databases may
 * come in any order. The output is settled before the report is checked, as that check reads where
 * the CSV goes. Nothing here opens a database.
 */
#include "cli/command_line.h"

#include <charconv>
#include <string_view>

#include "brimvale/core/output_path.h"
#include "cli/paths.h"

namespace cli {
namespace {

using brimvale::OutputTarget;

// Gives the bare error, which converts to std::expected of whatever value type the caller returns.
std::unexpected<std::string> problem(std::string text) {
  return std::unexpected(std::move(text));
}

constexpr std::string_view readerChoices =
    brimvale::readerAvailable(brimvale::Reader::ado) ? "auto, ado or file" : "auto or file";

enum class Option { help, version, quiet, output, reader, report, strict, passwordFile, codePage };

struct OptionName {
  Option option;
  std::string_view longName;
  char shortName;          // 0: none
  std::string_view value;  // what its value is called; empty: it takes none
};

// Both lookups and the value rules read this table. A new option needs a row here, a case in
// take() and its lines in helpText(), which is written by hand.
constexpr OptionName options[] = {
    {Option::help, "help", 'h', {}},         {Option::version, "version", 0, {}},
    {Option::quiet, "quiet", 'q', {}},       {Option::output, "output", 'o', "FILE"},
    {Option::reader, "reader", 0, "HOW"},    {Option::report, "report", 0, "FILE"},
    {Option::strict, "strict", 0, {}},       {Option::passwordFile, "password-file", 0, "FILE"},
    {Option::codePage, "code-page", 0, "N"},
};

// Matches whole names only, so --out is not taken for --output. The pointer leads into the
// constant table and stays valid.
const OptionName* longOption(std::string_view name) {
  for (const OptionName& option : options) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const OptionName* shortOption(char name) {
  for (const OptionName& option : options) {
    // Rows without a short name hold 0, which must not match a zero character in an argument.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

// The value of -o: "-" is standard output, anything else a file used as given.
OutputTarget outputTarget(const std::string& value) {
  if (value == "-") return {.kind = OutputTarget::Kind::standardOutput};
  return {.kind = OutputTarget::Kind::file, .path = value};
}

// The value of --reader, where this build has that reader.
std::expected<brimvale::Reader, std::string> readerNamed(std::string_view value) {
  using brimvale::Reader;
  Reader reader;
  if (value == "auto") {
    reader = Reader::automatic;
  } else if (value == "ado") {
    reader = Reader::ado;
  } else if (value == "file") {
    reader = Reader::file;
  } else {
    return problem("unknown reader: " + std::string(value) + " (" + std::string(readerChoices) +
                   ")");
  }
  if (!brimvale::readerAvailable(reader)) {
    return problem("--reader=" + std::string(value) +
                   " reads through ADO, which only Windows has; here the reader is auto or file");
  }
  return reader;
}

// The value of --code-page: a Windows code page number.
std::expected<unsigned, std::string> codePageNumbered(std::string_view value) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The end check refuses trailing text: 1252x parses as 1252 but stops at the x. An empty value
  // or a minus sign is an error of from_chars itself, and 70000 fits the type but not the range.
  if (error != std::errc() || end != value.data() + value.size() || number == 0 || number > 65535) {
    return problem(
        "--code-page takes the number of a Windows code page, such as 1252 or 936, "
        "not " +
        std::string(value));
  }
  return number;
}

// The options given so far, before the checks that look at the whole line.
struct Given {
  CommandLine line;
  // Kept as typed until every argument is read, because its checks need the number of databases
  // and the first one's path.
  std::optional<std::string> output;
  // line.reader has a default, so its value cannot show whether --reader was given; this flag can.
  bool readerGiven = false;
};

// Fills an empty slot and refuses a filled one, even for an equal value: --code-page=1252 twice is
// an error.
template <typename T>
std::expected<void, std::string> once(std::optional<T>& slot, T value, std::string_view name) {
  if (slot) return problem(std::string(name) + " can be given only once");
  slot = std::move(value);
  return {};
}

// One option with its value (empty for one that takes none).
std::expected<void, std::string> take(Given& given, const OptionName& option,
                                      const std::string& value) {
  CommandLine& line = given.line;
  switch (option.option) {
    case Option::help:
    case Option::version:
      break;  // answered as soon as they are read
    // Repeating -q or --strict only sets the same flag again, so neither is refused.
    case Option::quiet:
      line.quiet = true;
      break;
    case Option::strict:
      line.strict = true;
      break;
    case Option::output:
      if (value.empty()) return problem("the FILE of -o is empty");
      return once(given.output, value, "-o");
    case Option::reader: {
      // --reader= arrives here with an empty value; naming the choices says more than an unknown
      // reader without a name.
      if (value.empty()) {
        return problem("option --reader needs one of " + std::string(readerChoices));
      }
      if (given.readerGiven) return problem("--reader can be given only once");
      given.readerGiven = true;
      const auto reader = readerNamed(value);
      if (!reader) return std::unexpected(reader.error());
      line.reader = *reader;
      break;
    }
    case Option::report:
      if (value.empty()) return problem("the FILE of --report is empty");
      return once(line.report, value, "--report");
    case Option::passwordFile:
      if (value.empty()) return problem("the FILE of --password-file is empty");
      return once(line.passwordFile, value, "--password-file");
    case Option::codePage: {
      const auto number = codePageNumbered(value);
      if (!number) return std::unexpected(number.error());
      return once(line.codePage, *number, "--code-page");
    }
  }
  return {};
}

// "option -o needs a FILE"; --reader names its choices.
std::string missingValue(const OptionName& option, const std::string& spelled) {
  if (option.option == Option::reader) {
    return "option --reader needs one of " + std::string(readerChoices);
  }
  // The article follows the value's name: "needs an N", but "needs a FILE".
  return "option " + spelled + " needs a" + (option.value == "N" ? "n " : " ") +
         std::string(option.value);
}

// Where the report may not go: over a database, or over a CSV that the run writes.
std::expected<void, std::string> checkReport(const CommandLine& line) {
  if (!line.report) return {};
  const std::string& report = *line.report;
  if (report == "-") {
    return problem("--report writes a FILE; standard output (-) is not one");
  }
  const auto reportPath = pathOf(report);
  for (const std::string& database : line.databases) {
    if (samePlace(reportPath, pathOf(database))) {
      return problem("the report FILE " + report + " is the database " + database);
    }
    // Stays empty when the CSV goes to standard output, which leaves no path to compare with the
    // report's.
    std::string output;
    if (line.output.kind == OutputTarget::Kind::file) {
      output = line.output.path;
    } else if (line.output.kind == OutputTarget::Kind::besideDatabase) {
      output = brimvale::outputPathFor(database);
    }
    if (!output.empty() && samePlace(reportPath, pathOf(output))) {
      return problem("the report FILE " + report + " is where the CSV of " + database + " goes");
    }
  }
  return {};
}

}  // namespace

std::expected<CommandLine, std::string> parseCommandLine(std::span<const std::string> args) {
  Given given;
  CommandLine& line = given.line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and counts as a database, as does an empty argument,
    // which is refused once all are read.
    const bool option = !optionsEnded && arg.size() > 1 && arg.front() == '-';
    if (!option) {
      line.databases.push_back(arg);
      continue;
    }
    // Only the first -- is dropped; a later one is taken as a database.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The options of this argument, each with its value: one long option, or several short
    // ones, the last of which may take a value (the rest of the argument, or the next one).
    std::vector<std::pair<const OptionName*, std::string>> found;
    if (arg.starts_with("--")) {
      // Only the first equals sign divides: --output=a=b.csv gives --output and a=b.csv. Without
      // one, find returns npos and substr keeps the whole argument.
      const std::size_t equals = arg.find('=');
      const std::string spelled = arg.substr(0, equals);
      const OptionName* known = longOption(std::string_view(spelled).substr(2));
      if (known == nullptr) return problem("unknown option: " + arg);
      std::string value;
      if (equals != std::string::npos) {
        // Refuses --quiet= as well, although nothing follows the sign.
        if (known->value.empty()) return problem("option " + spelled + " takes no value");
        value = arg.substr(equals + 1);
      } else if (!known->value.empty()) {
        if (i + 1 >= args.size()) return problem(missingValue(*known, spelled));
        // Takes the next argument whatever it looks like, so --output -q names a file called -q.
        // Advancing i keeps the loop from reading it again.
        value = args[++i];
      }
      found.emplace_back(known, std::move(value));
    } else {
      // In -qo - the q takes no value, and o, being last, takes the next argument. In -oq the q is
      // the value of o. An equals sign is not special here: -o=x gives the value =x.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const OptionName* known = shortOption(arg[at]);
        const std::string spelled = std::string("-") + arg[at];
        // A bad first letter shows the whole argument, as it may be a mistyped long option; a
        // later one shows only itself, so -qx reports -x.
        if (known == nullptr) return problem("unknown option: " + (at == 1 ? arg : spelled));
        if (known->value.empty()) {
          found.emplace_back(known, std::string());
          continue;
        }
        if (at + 1 < arg.size()) {
          found.emplace_back(known, arg.substr(at + 1));
        } else if (i + 1 < args.size()) {
          found.emplace_back(known, args[++i]);
        } else {
          return problem(missingValue(*known, spelled));
        }
        // The value used up the rest of the argument, so its characters must not be read as
        // options.
        break;
      }
    }
    for (const auto& [known, value] : found) {
      // Help and version answer at once, whatever else the line holds.
      if (known->option == Option::help) return CommandLine{.request = Request::help};
      // A fresh CommandLine carries the request alone and drops the databases and options gathered
      // so far.
      if (known->option == Option::version) return CommandLine{.request = Request::version};
      if (auto taken = take(given, *known, value); !taken) return std::unexpected(taken.error());
    }
  }

  // Must come before the output check, which reads the first database.
  if (line.databases.empty()) return problem("missing DATABASE");
  for (const std::string& database : line.databases) {
    if (database.empty()) return problem("DATABASE is empty");
  }
  if (given.output) {
    const std::string& output = *given.output;
    if (line.databases.size() > 1) {
      return problem(
          "-o FILE takes one DATABASE; without -o each database's brimvale.csv goes "
          "beside it");
    }
    // "-" means standard output here, not a path, so it is kept out of the comparison.
    if (output != "-" && samePlace(pathOf(output), pathOf(line.databases.front()))) {
      return problem("the output FILE " + output + " is the database itself");
    }
    line.output = outputTarget(output);
  }
  // Runs after line.output is set; earlier it would compare the report with the default place
  // beside the database instead of the -o file.
  if (auto report = checkReport(line); !report) return std::unexpected(report.error());
  return line;
}

}  // namespace cli
