// Pages of the database file by number: bounds-checked, decoded where the database is
// encoded, and read ahead in runs so that a walk over a table costs few system calls.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/file_format.h"

namespace brimvale::mdb {

class PageStream;

class Pages {
 public:
  Pages(DatabaseFile& file, const DatabaseHeader& header);
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  const Format& format() const { return header_.format; }
  const DatabaseHeader& header() const { return header_; }
  // Whole pages in the file; a page cut short at its end is not one.
  std::uint32_t count() const { return count_; }

  // Reads `run` pages from `first` on (fewer at the end of the file) into `to`, decoded.
  std::expected<void, std::string> readRun(std::uint32_t first, std::uint32_t run,
                                           std::vector<std::uint8_t>& to);

 private:
  friend class PageStream;

  // Pages read together, shared by every stream: the walk over a table and the reading of its
  // long values go through the same part of the file, and each page is read (and decoded)
  // once for both. A run that a stream is on stays as it is until that stream moves on.
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t held = 0;     // pages in `bytes`, from `first` on
    std::uint32_t streams = 0;  // the streams on this run
    std::uint64_t lastUsed = 0;
    std::vector<std::uint8_t> bytes;
  };

  // The run that holds page `number`, if any.
  Run* runHolding(std::uint32_t number);
  // How many of the `run` pages from `first` on no run holds yet before one does: a stream
  // reads no page that another already has.
  std::uint32_t unheldFrom(std::uint32_t first, std::uint32_t run) const;
  // A new run while there are fewer runs than streams, plus one; then the run that no stream
  // is on that was used longest ago.
  Run& freeRun();

  DatabaseFile& file_;
  DatabaseHeader header_;
  std::uint32_t count_;
  std::vector<std::unique_ptr<Run>> runs_;  // each run at its own address, for the streams
  std::size_t streams_ = 0;
  std::uint64_t clock_ = 0;
};

// One reader's view of the pages: the page it asked for last stays valid until it asks for
// another. Each walk (the rows, the long values, the usage map) has its own, and they share
// what is read.
class PageStream {
 public:
  explicit PageStream(Pages& pages, std::uint32_t readAhead = 16);
  PageStream(PageStream&& other) noexcept;
  PageStream& operator=(PageStream&&) = delete;
  PageStream(const PageStream&) = delete;
  PageStream& operator=(const PageStream&) = delete;
  ~PageStream();

  // Page `number`, or a plain reason: "page N lies beyond the end of the file", or the
  // system's text.
  std::expected<Bytes, std::string> page(std::uint32_t number);

  Pages& pages() const { return pages_; }

 private:
  // Moves this stream onto `run` (or off every run).
  void stayOn(Pages::Run* run);

  Pages& pages_;
  std::uint32_t readAhead_;
  std::uint32_t next_ = 0;  // the page that follows the last one asked for
  Pages::Run* run_ = nullptr;
};

}  // namespace brimvale::mdb
