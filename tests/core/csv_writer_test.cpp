#include "brimvale/core/csv_writer.h"

#include <gtest/gtest.h>

#include "tests/core/memory_file.h"

using namespace brimvale;
using testing_support::MemoryFile;
using testing_support::MemoryFileLog;

namespace {

TEST(CsvField, QuotesOnlyWhereNeeded) {
  const struct {
    std::string field;
    std::string written;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\\.", "\"\\.\""},
      {"\\.net", "\\.net"},
      {"a,b", "\"a,b\""},
      {"says \"hi\"", "\"says \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line1\r\nline2", "\"line1\r\nline2\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {" guest", "\" guest\""},
      {"\tx", "\"\tx\""},
      {"\xC2\xA0x", "\"\xC2\xA0x\""},          // U+00A0
      {"\xC2\x85x", "\"\xC2\x85x\""},          // U+0085
      {"\xE1\x9A\x80x", "\"\xE1\x9A\x80x\""},  // U+1680
      {"\xE2\x80\x8Ax", "\"\xE2\x80\x8Ax\""},  // U+200A
      {"\xE2\x80\xA8x", "\"\xE2\x80\xA8x\""},  // U+2028
      {"\xE3\x80\x80x", "\"\xE3\x80\x80x\""},  // U+3000
      {"\x0Bx", "\"\x0Bx\""},
      {"   ", "\"   \""},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is no white space
      {"\x1Fx", "\x1Fx"},
      {"trailing ", "trailing "},
      {"in side", "in side"},
      {"\xC2", "\xC2"},  // cut short: not white space
      {"\xE3\x80", "\xE3\x80"},
      {"\xC0\xA0x", "\xC0\xA0x"},  // overlong form of a space
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    std::string out;
    appendField(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
}

TEST(CsvWriter, RecordsEndWithLfAndEmptyFieldsAreNothing) {
  MemoryFileLog log;
  MemoryFile file(log);
  CsvWriter csv(file);
  const std::string_view fields[] = {"", "a", "", "b c", ""};
  ASSERT_TRUE(csv.writeRecord(fields));
  ASSERT_TRUE(csv.writeRecord(std::span<const std::string_view>(fields, 1)));
  ASSERT_TRUE(csv.flush());
  EXPECT_EQ(log.bytes, ",a,,b c,\n\n");
}

TEST(CsvWriter, FillsWholeBuffersAndSplitsLongFields) {
  MemoryFileLog log;
  MemoryFile file(log);
  CsvWriter csv(file);
  const std::string big(10000, 'x');
  const std::string quoted = "\"" + std::string(3000, 'y') + "\"";  // doubled to 2 bytes each
  const std::string_view record[] = {big, quoted};
  ASSERT_TRUE(csv.writeRecord(record));
  EXPECT_EQ(log.writes, (std::vector<std::size_t>{4096, 4096, 4096}));
  ASSERT_TRUE(csv.flush());
  const std::string expected = big + ",\"\"\"" + std::string(3000, 'y') + "\"\"\"\n";
  EXPECT_EQ(log.bytes, expected);
  EXPECT_EQ(log.writes.size(), 4u);
  for (std::size_t i = 0; i + 1 < log.writes.size(); ++i) EXPECT_EQ(log.writes[i], 4096u);
}

TEST(CsvWriter, FirstFailureSticks) {
  MemoryFileLog log;
  MemoryFile file(log, /*failAt=*/1);
  CsvWriter csv(file);
  const std::string chunk(3000, 'z');
  const std::string_view record[] = {chunk};
  ASSERT_TRUE(csv.writeRecord(record));         // buffered
  const auto second = csv.writeRecord(record);  // first buffer write succeeds
  ASSERT_TRUE(second);
  const auto third = csv.writeRecord(record);  // second buffer write fails
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "write out.csv: disk full");
  EXPECT_EQ(csv.writeRecord(record).error(), "write out.csv: disk full");
  EXPECT_EQ(csv.flush().error(), "write out.csv: disk full");
  EXPECT_EQ(log.bytes.size(), 4096u);  // nothing reached the file after the failure
}

TEST(CsvWriter, ShortWriteIsAFailure) {
  MemoryFileLog log;
  MemoryFile file(log, -1, /*shortAt=*/0);
  CsvWriter csv(file);
  const std::string_view record[] = {"abc"};
  ASSERT_TRUE(csv.writeRecord(record));
  EXPECT_EQ(csv.flush().error(), "short write");
  EXPECT_EQ(csv.writeRecord(record).error(), "short write");
}

}  // namespace
