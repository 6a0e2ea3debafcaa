// Opening a database file and one of its tables with libmdb.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/core/error.h"
#include "brimvale/mdb/mdb_library.h"

namespace brimvale {

// The file opened for reading. Fails with "failed to open database file." and, after a blank
// line, why: the system's text, or that the file is no Access database or cannot be read.
Result<MdbDatabase> openMdbDatabase(const std::string& path);

// The user table of that name, matched without regard to ASCII case as Access matches table
// names, with its columns read. Fails with a plain reason.
Result<MdbTable> openMdbTable(MdbHandle& database, std::string_view name);

}  // namespace brimvale
