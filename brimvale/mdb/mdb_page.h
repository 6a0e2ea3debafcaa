// Pages of the open database file, read straight into a buffer of the caller's.
#pragma once

#include <cstdint>

#include "brimvale/mdb/mdb_library.h"

namespace brimvale {

class MdbPageReader {
 public:
  explicit MdbPageReader(MdbHandle& database);

  // Reads page `number` into `to`, which holds the format's page size. A last page cut short
  // is filled up with zeros, as libmdb fills it; false for a page beyond the end of the file.
  bool read(std::uint32_t number, unsigned char* to);

  std::uint64_t fileSize() const { return fileSize_; }

 private:
  MdbHandle& database_;
  int fd_;
  std::uint64_t fileSize_;
  bool encoded_;
};

}  // namespace brimvale
