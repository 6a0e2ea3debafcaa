// An output file written aside, beside the file it is to replace, under a name of its own, that
// takes that file's place in one step once complete. Until then the file it replaces stays as it
// was; one that is dropped without a commit is removed, and so is one whose process a signal ends.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::posix {

// What an existing file passes on to the one that replaces it.
struct ReplacedFile {
  mode_t mode = 0;  // only the permission bits are kept
  uid_t owner = 0;  // kept where the system lets this process give the file away
  gid_t group = 0;
};

// Creates the new file in `directory`, exclusively, as asideFileName(name). A commit writes it to
// disk (fsync), renames it to `name` and writes the folder to disk. The new file has the mode of
// `replaced` when given, else 0666 less the umask, as a newly created file has. Failure texts name
// `shownPath`: "open <shownPath>: <system text>" when the file cannot be created, "write
// <shownPath>: <system text>" when a write or the commit fails.
std::expected<std::unique_ptr<OutputFile>, std::string> createReplacingFile(
    const std::string& shownPath, const std::string& directory, const std::string& name,
    const std::optional<ReplacedFile>& replaced);

}  // namespace brimvale::posix
