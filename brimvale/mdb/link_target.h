// Where a linked table's back end is looked for: the file that the link names, taken relative
// to the front end's folder when the stored path is relative, and the file of that name beside
// the front end.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "brimvale/core/output_path.h"

namespace brimvale::mdb {

struct LinkTarget {
  std::string named;   // as the link names it
  std::string beside;  // its file name in the front end's folder
};

// The places for the stored path `stored` of a link in the front end at `frontEnd`. A path that
// Access stored is a Windows one: a drive, a share or a leading separator makes it absolute
// on every system, and on POSIX systems its backslashes separate too. Fails with a plain
// reason for a path with a zero character, which names no file anywhere.
std::expected<LinkTarget, std::string> linkTarget(std::string_view stored,
                                                  std::string_view frontEnd, PathStyle style);

}  // namespace brimvale::mdb
