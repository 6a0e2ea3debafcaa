// Pages of the database file by number: bounds-checked, decoded where the database is
// encoded, and read ahead in runs so that a walk over a table costs few system calls.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"

namespace brimvale::mdb {

class Pages {
 public:
  Pages(DatabaseFile& file, const DatabaseHeader& header);

  const Format& format() const { return header_.format; }
  const DatabaseHeader& header() const { return header_; }
  // Whole pages in the file; a page cut short at its end is not one.
  std::uint32_t count() const { return count_; }

  // Reads `run` pages from `first` on (fewer at the end of the file) into `to`, decoded.
  std::expected<void, std::string> readRun(std::uint32_t first, std::uint32_t run,
                                           std::vector<std::uint8_t>& to);

 private:
  DatabaseFile& file_;
  DatabaseHeader header_;
  std::uint32_t count_;
};

// One reader's view of the pages: the page it asked for last stays valid until it asks for
// another. Each walk (the rows, the long values, the usage map) has its own.
class PageStream {
 public:
  explicit PageStream(Pages& pages, std::uint32_t readAhead = 32);

  // Page `number`, or a plain reason: "page N lies beyond the end of the file", or the
  // system's text.
  std::expected<Bytes, std::string> page(std::uint32_t number);

  Pages& pages() const { return pages_; }

 private:
  Pages& pages_;
  std::uint32_t readAhead_;
  std::uint32_t first_ = 0;
  std::uint32_t held_ = 0;  // pages in the buffer, from first_ on
  std::uint32_t next_ = 0;  // the page that follows the last one asked for
  std::vector<std::uint8_t> buffer_;
};

}  // namespace brimvale::mdb
