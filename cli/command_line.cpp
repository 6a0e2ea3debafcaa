#include "cli/command_line.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace cli {
namespace {

using brimvale::OutputTarget;

std::unexpected<std::string> problem(std::string text) {
  return std::unexpected(std::move(text));
}

constexpr std::string_view readerChoices =
    brimvale::readerAvailable(brimvale::Reader::ado) ? "auto, ado or file" : "auto or file";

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

// Our texts are UTF-8 on every platform, whatever the system's narrow code page is.
std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The file that a path names, for telling whether two paths meet; the path itself where it
// cannot be resolved.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  const auto canonical = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : canonical;
}

// Whether two paths name one file or folder: the same object on disk where both exist (which
// sees through links, and through case where the file system ignores it), the same resolved
// path otherwise.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return resolved(a) == resolved(b);
}

// Each database writes brimvale.csv beside itself: two in one folder would overwrite each
// other's, so such a call is refused before anything is converted.
std::optional<std::string> sharedOutput(const std::vector<std::string>& databases) {
  std::vector<std::filesystem::path> folders;
  for (std::size_t i = 0; i < databases.size(); ++i) {
    const std::string output = brimvale::outputPathFor(databases[i]);
    folders.push_back(resolved(pathOf(output)).parent_path());
    for (std::size_t j = 0; j < i; ++j) {
      if (!samePlace(folders[j], folders[i])) continue;
      return databases[j] + " and " + databases[i] + " would both write " + output +
             "; convert them one at a time with -o FILE";
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<CommandLine, std::string> parseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  std::optional<std::string> output;
  bool readerGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool option = !optionsEnded && arg.size() > 1 && arg.front() == '-';
    if (!option) {
      line.databases.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help and version answer at once, whatever else the line holds.
      return CommandLine{.request = Request::help};
    } else if (arg == "--version") {
      return CommandLine{.request = Request::version};
    } else if (arg == "-q" || arg == "--quiet") {
      line.quiet = true;
    } else if (arg == "-o" || arg == "--output" || arg.starts_with("--output=") ||
               (arg.starts_with("-o") && !arg.starts_with("--"))) {
      std::string value;
      if (arg.starts_with("--output=")) {
        value = arg.substr(std::string_view("--output=").size());
      } else if (arg.starts_with("-o") && arg.size() > 2) {
        value = arg.substr(2);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return problem("option " + arg + " needs a FILE");
      }
      if (value.empty()) return problem("the FILE of -o is empty");
      if (output) return problem("-o can be given only once");
      output = value;
    } else if (arg == "--reader" || arg.starts_with("--reader=")) {
      std::string value;
      if (arg.starts_with("--reader=")) {
        value = arg.substr(std::string_view("--reader=").size());
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (value.empty()) {
        return problem("option --reader needs one of " + std::string(readerChoices));
      }
      if (readerGiven) return problem("--reader can be given only once");
      readerGiven = true;
      const auto reader = readerNamed(value);
      if (!reader) return std::unexpected(reader.error());
      line.reader = *reader;
    } else {
      return problem("unknown option: " + arg);
    }
  }

  if (line.databases.empty()) return problem("missing DATABASE");
  for (const std::string& database : line.databases) {
    if (database.empty()) return problem("DATABASE is empty");
  }
  if (output) {
    if (line.databases.size() > 1) {
      return problem(
          "-o FILE takes one DATABASE; without -o each database's brimvale.csv goes "
          "beside it");
    }
    if (*output != "-" && samePlace(pathOf(*output), pathOf(line.databases.front()))) {
      return problem("the output FILE " + *output + " is the database itself");
    }
    line.output = outputTarget(*output);
  } else if (const auto shared = sharedOutput(line.databases)) {
    return problem(*shared);
  }
  return line;
}

}  // namespace cli
