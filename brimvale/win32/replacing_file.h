// An output file written aside, beside the file it is to replace, under a name of its own, that
// takes that file's place in one step once complete. Until then the file it replaces stays as it
// was; one that is dropped without a commit is deleted, and so is one whose process a console
// event ends.
#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <string>

#include "brimvale/core/output_file.h"

namespace brimvale::win32 {

// Creates the new file (CREATE_NEW) beside `target` (a name for the file API, fileApiPath), as
// asideFileName of its name, in the \\?\ spelling where that name reaches MAX_PATH, with
// `attributes`. A commit flushes it (FlushFileBuffers), closes it and moves it over `target`
// (MoveFileExW, replacing an existing file, written through). Failure texts name `shownPath`:
// "open <shownPath>: <system text>" when the file cannot be created, "write <shownPath>: <system
// text>" when a write or the commit fails.
std::expected<std::unique_ptr<OutputFile>, std::string> createReplacingFile(
    const std::string& shownPath, const std::wstring& target, DWORD attributes);

// The part of `path` up to and including its last separator (or a drive's colon): the folder in
// which a file beside it is named.
std::wstring folderPrefixOf(const std::wstring& path);

}  // namespace brimvale::win32
