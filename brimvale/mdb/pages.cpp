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

Pages::Run* Pages::runHolding(std::uint32_t number) {
  for (const auto& run : runs_) {
    if (number >= run->first && number - run->first < run->held) return run.get();
  }
  return nullptr;
}

std::uint32_t Pages::unheldFrom(std::uint32_t first, std::uint32_t run) const {
  for (const auto& held : runs_) {
    if (held->held > 0 && held->first > first && held->first - first < run) {
      run = held->first - first;
    }
  }
  return run;
}

Pages::Run& Pages::freeRun() {
  // One run more than streams: a stream that steps back for a page leaves the run it was on
  // to the others, which are still going through it.
  if (runs_.size() < streams_ + 1) return *runs_.emplace_back(std::make_unique<Run>());
  Run* oldest = nullptr;
  for (const auto& run : runs_) {
    if (run->streams == 0 && (oldest == nullptr || run->lastUsed < oldest->lastUsed)) {
      oldest = run.get();
    }
  }
  return *oldest;  // there is one: each stream is on one run at most
}

PageStream::PageStream(Pages& pages, std::uint32_t readAhead)
    : pages_(pages), readAhead_(std::max<std::uint32_t>(readAhead, 1)) {
  ++pages_.streams_;
}

PageStream::PageStream(PageStream&& other) noexcept
    : pages_(other.pages_), readAhead_(other.readAhead_), next_(other.next_), run_(other.run_) {
  ++pages_.streams_;
  other.run_ = nullptr;
}

PageStream::~PageStream() {
  stayOn(nullptr);
  --pages_.streams_;
}

void PageStream::stayOn(Pages::Run* run) {
  if (run_ == run) return;
  if (run_ != nullptr) --run_->streams;
  run_ = run;
  if (run_ != nullptr) ++run_->streams;
}

std::expected<Bytes, std::string> PageStream::page(std::uint32_t number) {
  const std::size_t size = pages_.format().pageSize;
  if (number >= pages_.count()) {
    return std::unexpected("page " + std::to_string(number) +
                           " lies beyond the end of the file, which holds " +
                           std::to_string(pages_.count()) + " pages");
  }
  if (run_ == nullptr || number < run_->first || number - run_->first >= run_->held) {
    if (Pages::Run* const held = pages_.runHolding(number)) {
      stayOn(held);
    } else {
      // Read ahead only where the reader goes on forward from where it was; a jump back or far
      // ahead reads one page.
      const bool forward = number >= next_ && number - next_ < readAhead_;
      const std::uint32_t run = pages_.unheldFrom(number, forward ? readAhead_ : 1);
      stayOn(nullptr);
      Pages::Run& into = pages_.freeRun();
      into.held = 0;
      if (auto read = pages_.readRun(number, run, into.bytes); !read) {
        return std::unexpected(read.error());
      }
      into.first = number;
      into.held = static_cast<std::uint32_t>(into.bytes.size() / size);
      stayOn(&into);
    }
  }
  run_->lastUsed = ++pages_.clock_;
  next_ = number + 1;
  return Bytes(run_->bytes).subspan(std::size_t{number - run_->first} * size, size);
}

}  // namespace brimvale::mdb
