// The run into the target asked for, with the reader and files of the system it runs on.
#include "brimvale/host/export_accounts.h"

#include "brimvale/host/failure_text.h"
#include "brimvale/host/host_parts.h"

namespace brimvale {

Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target,
                                Reader reader, const ReadOptions& options, RunControl* control) {
  if (!readerAvailable(reader)) return fail("ADO is there only on Windows");
  // The engine reads Access 97 text in the code page that the file names: a code page given
  // in its place is for our own reader, which automatic then takes at once.
  if (options.codePage && reader == Reader::ado) {
    return fail(
        "The Access Database Engine reads a database's text in the code page that the file "
        "names; a code page given for it is read by access2csv's own reader only.");
  }
  if (options.codePage && reader == Reader::automatic) reader = Reader::file;
  const auto setUp = hostThreadSetUp(reader);
  if (!setUp) return fail(setUp.error());
  ConversionPlatform platform = hostPlatform(reader, options);
  if (target.kind == OutputTarget::Kind::file) {
    platform.outputPath = [&](std::string_view) { return target.path; };
    platform.createFile = hostNamedOutputFile;
  } else if (target.kind == OutputTarget::Kind::standardOutput) {
    platform.outputPath = [](std::string_view) { return std::string("standard output"); };
    platform.createFile = [](const std::string&) { return hostStandardOutput(); };
  }
  return convertAccounts(databasePath, platform, control,
                         ConversionRules{.requireEveryColumn = options.requireEveryColumn});
}

namespace {

Result<Exported> inTheWindowsWords(Result<Exported> exported) {
  if (exported) return exported;
  return fail(shownFailureText(exported.error(), Reader::automatic), exported.error().kind);
}

}  // namespace

Result<Exported> WindowConversion::operator()(const std::string& databasePath) const {
  return inTheWindowsWords(exportAccounts(databasePath, OutputTarget{}));
}

Result<Exported> WindowConversion::operator()(const std::string& databasePath,
                                              const std::optional<std::string>& password,
                                              RunControl& control) const {
  return inTheWindowsWords(exportAccounts(databasePath, OutputTarget{}, Reader::automatic,
                                          ReadOptions{.password = password}, &control));
}

}  // namespace brimvale
