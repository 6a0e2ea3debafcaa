#include "brimvale/mdb/pages.h"

#include <algorithm>
#include <array>

#include "brimvale/mdb/rc4.h"

namespace brimvale::mdb {

Pages::Pages(DatabaseFile& file, const DatabaseHeader& header)
    : file_(file),
      header_(header),
      count_(static_cast<std::uint32_t>(
          std::min<std::uint64_t>(file.size() / header.format.pageSize, UINT32_MAX))) {}

std::expected<void, std::string> Pages::readRun(std::uint32_t first, std::uint32_t run,
                                                std::vector<std::uint8_t>& to) {
  const std::size_t size = header_.format.pageSize;
  run = std::min(run, count_ - first);
  to.resize(std::size_t{run} * size);
  if (auto read = file_.read(std::uint64_t{first} * size, to); !read) {
    return std::unexpected(read.error());
  }
  // An encrypted database (Access 2007 and later): each page but the first, in memory only.
  if (header_.cipher) {
    for (std::uint32_t i = 0; i < run; ++i) {
      const std::uint32_t number = first + i;
      if (number == 0) continue;
      if (auto decrypted = header_.cipher->decrypt(number, std::span(to).subspan(i * size, size));
          !decrypted) {
        return std::unexpected(decrypted.error());
      }
    }
    return {};
  }
  // An encoded database: each page but the first with the key XOR its own number.
  if (header_.pageKey != 0) {
    for (std::uint32_t i = 0; i < run; ++i) {
      const std::uint32_t number = first + i;
      if (number == 0) continue;
      const std::uint32_t key = header_.pageKey ^ number;
      const std::array<std::uint8_t, 4> keyBytes = {
          static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
          static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
      rc4Apply(keyBytes, std::span(to).subspan(i * size, size));
    }
  }
  return {};
}

PageStream::PageStream(Pages& pages, std::uint32_t readAhead)
    : pages_(pages), readAhead_(std::max<std::uint32_t>(readAhead, 1)) {}

std::expected<Bytes, std::string> PageStream::page(std::uint32_t number) {
  const std::size_t size = pages_.format().pageSize;
  if (number >= pages_.count()) {
    return std::unexpected("page " + std::to_string(number) +
                           " lies beyond the end of the file, which holds " +
                           std::to_string(pages_.count()) + " pages");
  }
  if (number < first_ || number - first_ >= held_) {
    // Read ahead only where the reader goes on forward from where it was; a jump back or far
    // ahead reads one page.
    const bool forward = number >= next_ && number - next_ < readAhead_;
    const std::uint32_t run = forward ? readAhead_ : 1;
    held_ = 0;
    if (auto read = pages_.readRun(number, run, buffer_); !read) {
      return std::unexpected(read.error());
    }
    first_ = number;
    held_ = static_cast<std::uint32_t>(buffer_.size() / size);
  }
  next_ = number + 1;
  return Bytes(buffer_).subspan(std::size_t{number - first_} * size, size);
}

}  // namespace brimvale::mdb
