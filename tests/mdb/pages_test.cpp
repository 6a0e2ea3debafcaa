// Streams over one file's pages share what is read: each page is read from the file once while
// the streams go through the same part of it, and the page a stream was given stays as it was
// while the others read.
#include "brimvale/mdb/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using namespace brimvale;
using namespace brimvale::mdb;

namespace {

constexpr std::size_t pageSize = 4096;

// Every byte of a page is its number (mod 256); the file counts how often each page is read.
class CountingFile final : public DatabaseFile {
 public:
  explicit CountingFile(std::uint32_t pages) : reads_(pages, 0) {}
  std::uint64_t size() const override { return reads_.size() * pageSize; }
  std::expected<void, std::string> read(std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override {
    if (offset % pageSize != 0 || bytes.size() % pageSize != 0 || offset + bytes.size() > size()) {
      return std::unexpected("a read that no page stream makes");
    }
    for (std::size_t i = 0; i < bytes.size() / pageSize; ++i) {
      const std::size_t page = offset / pageSize + i;
      ++reads_[page];
      std::memset(bytes.data() + i * pageSize, static_cast<int>(page % 256), pageSize);
    }
    return {};
  }
  int mostReads() const { return *std::max_element(reads_.begin(), reads_.end()); }

 private:
  std::vector<int> reads_;
};

DatabaseHeader plainHeader() {
  DatabaseHeader header;
  header.format.code = 1;
  header.format.pageSize = pageSize;
  return header;
}

bool isPage(const std::expected<Bytes, std::string>& page, std::uint32_t number) {
  return page && page->size() == pageSize &&
         std::all_of(page->begin(), page->end(),
                     [&](std::uint8_t byte) { return byte == number % 256; });
}

TEST(PageStreams, ATableAndItsLongValuesReadEachPageOnce) {
  // A walk forward over the data pages while a second stream reads the long-value pages
  // between them, a little behind and a little ahead of the walk, as a table's memos lie.
  constexpr std::uint32_t count = 400;
  CountingFile file(count);
  Pages pages(file, plainHeader());
  PageStream walk(pages);
  PageStream longValues(pages);
  for (std::uint32_t page = 1; page < count; page += 3) {
    ASSERT_TRUE(isPage(walk.page(page), page)) << page;
    ASSERT_TRUE(isPage(longValues.page(page - 1), page - 1)) << page;
    if (page + 4 < count) {
      ASSERT_TRUE(isPage(longValues.page(page + 4), page + 4)) << page;
    }
  }
  EXPECT_EQ(file.mostReads(), 1);
}

TEST(PageStreams, APageStaysWhileOtherStreamsRead) {
  constexpr std::uint32_t count = 300;
  CountingFile file(count);
  Pages pages(file, plainHeader());
  PageStream held(pages);
  const auto page = held.page(7);
  ASSERT_TRUE(isPage(page, 7));
  const std::uint8_t* const where = page->data();
  // Other streams forward, back and far off, in runs and page by page.
  PageStream forward(pages);
  PageStream single(pages, 1);
  for (std::uint32_t number = 0; number < count; ++number) {
    ASSERT_TRUE(isPage(forward.page(number), number));
    ASSERT_TRUE(isPage(single.page(count - 1 - number), count - 1 - number));
  }
  EXPECT_TRUE(isPage(page, 7));
  EXPECT_EQ(page->data(), where);
  // The held stream goes on where it was, from what it has.
  EXPECT_TRUE(isPage(held.page(8), 8));
}

TEST(PageStreams, AStreamThatEndsLeavesItsPagesToTheOthers) {
  constexpr std::uint32_t count = 100;
  CountingFile file(count);
  Pages pages(file, plainHeader());
  {
    PageStream first(pages);
    ASSERT_TRUE(isPage(first.page(10), 10));
  }
  PageStream source(pages);
  ASSERT_TRUE(isPage(source.page(11), 11));  // read by the stream that ended, not again
  PageStream moved(std::move(source));
  EXPECT_EQ(file.mostReads(), 1);
  EXPECT_FALSE(moved.page(count));  // beyond the end
  EXPECT_TRUE(isPage(moved.page(12), 12));
}

}  // namespace
