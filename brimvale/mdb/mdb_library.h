// libmdb (mdbtools) for C++. mdbtools.h includes <glib.h> inside its extern "C" block, where
// glib's C++ templates do not compile; included first, glib's guard makes that inner include
// a no-op.
#pragma once

// clang-format off
#include <glib.h>
#include <mdbtools.h>
// clang-format on

#include <memory>

namespace brimvale {

struct MdbHandleClose {
  void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
// An open database file; closing it also frees its catalogue.
using MdbDatabase = std::unique_ptr<MdbHandle, MdbHandleClose>;

struct MdbTableFree {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
// A table definition with its columns. Points into its database's catalogue, so it must go
// before the database does.
using MdbTable = std::unique_ptr<MdbTableDef, MdbTableFree>;

}  // namespace brimvale
