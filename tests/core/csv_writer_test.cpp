#include "brimvale/core/csv_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// Fields one after another in one buffer, with the padding that a packed record promises.
struct Packed {
  explicit Packed(std::span<const std::string> fields) {
    for (const std::string& field : fields) {
      bytes += field;
      ends.push_back(bytes.size());
    }
    bytes.append(packedRecordPadding, '\0');
  }
  PackedRecord record() const { return PackedRecord{.bytes = bytes.data(), .ends = ends}; }

  std::string bytes;
  std::vector<std::size_t> ends;
};

// The packed form of a record reaches the file as the same bytes, in the same whole buffers, as
// the record field by field: every quoting case, at every place in a buffer (a record near the
// buffer's end goes piece by piece).
TEST(CsvWriter, PackedRecordsAreWrittenAsFieldByField) {
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          "\\.",
                                          "\\.net",
                                          "a,b",
                                          "says \"hi\"",
                                          "\"",
                                          "line1\r\nline2",
                                          "a\nb",
                                          "a\rb",
                                          " guest",
                                          "\tx",
                                          "\xC2\xA0x",
                                          "\xE2\x80\x8Ax",
                                          "\xE3\x80\x80x",
                                          "\x1Fx",
                                          "trailing ",
                                          "\xC2",
                                          std::string("a\0b", 3),
                                          std::string(15, 'f'),
                                          std::string(16, 's'),
                                          std::string(17, 's') + ",",
                                          std::string(31, 'q') + "\"",
                                          std::string(700, 'm')};
  MemoryFileLog viewsLog;
  MemoryFileLog packedLog;
  {
    MemoryFile viewsFile(viewsLog);
    MemoryFile packedFile(packedLog);
    CsvWriter views(viewsFile);
    CsvWriter packed(packedFile);
    std::vector<std::string> fields(16);
    for (std::size_t row = 0; row < 3000; ++row) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = texts[(row * 7 + i * 3 + row / texts.size()) % texts.size()];
      }
      const std::vector<std::string_view> record(fields.begin(), fields.end());
      ASSERT_TRUE(views.writeRecord(record));
      ASSERT_TRUE(packed.writeRecord(Packed(fields).record()));
    }
    ASSERT_TRUE(views.flush());
    ASSERT_TRUE(packed.flush());
  }
  ASSERT_GT(viewsLog.writes.size(), 3u);
  EXPECT_EQ(packedLog.writes, viewsLog.writes);
  EXPECT_TRUE(packedLog.bytes == viewsLog.bytes);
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

constexpr std::size_t bufferSize = CsvWriter::bufferSize;

TEST(CsvWriter, FillsWholeBuffersAndSplitsLongFields) {
  MemoryFileLog log;
  MemoryFile file(log);
  CsvWriter csv(file);
  // The quoted field, 3006 bytes with its doubled quotes, straddles the third buffer's end.
  const std::string big(3 * bufferSize - 1000, 'x');
  const std::string quoted = "\"" + std::string(3000, 'y') + "\"";
  const std::string_view record[] = {big, quoted};
  ASSERT_TRUE(csv.writeRecord(record));
  EXPECT_EQ(log.writes, (std::vector<std::size_t>{bufferSize, bufferSize, bufferSize}));
  ASSERT_TRUE(csv.flush());
  const std::string expected = big + ",\"\"\"" + std::string(3000, 'y') + "\"\"\"\n";
  EXPECT_EQ(log.bytes, expected);
  EXPECT_EQ(log.writes, (std::vector<std::size_t>{bufferSize, bufferSize, bufferSize,
                                                  expected.size() - 3 * bufferSize}));
}

TEST(CsvWriter, FirstFailureSticks) {
  MemoryFileLog log;
  MemoryFile file(log, /*failAt=*/1);
  CsvWriter csv(file);
  const std::string chunk(bufferSize / 4 * 3, 'z');
  const std::string_view record[] = {chunk};
  ASSERT_TRUE(csv.writeRecord(record));         // buffered
  const auto second = csv.writeRecord(record);  // first buffer write succeeds
  ASSERT_TRUE(second);
  const auto third = csv.writeRecord(record);  // second buffer write fails
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "write out.csv: disk full");
  EXPECT_EQ(csv.writeRecord(record).error(), "write out.csv: disk full");
  EXPECT_EQ(csv.flush().error(), "write out.csv: disk full");
  EXPECT_EQ(log.bytes.size(), bufferSize);  // nothing reached the file after the failure
}

// Takes the writer's output without keeping it: how many writes of which size, and a hash of
// the bytes.
class CountingFile final : public OutputFile {
 public:
  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    writes.push_back(bytes.size());
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return bytes.size();
  }
  std::vector<std::size_t> writes;
  std::uint64_t hash = 0xCBF29CE484222325u;
};

// An export the size of a shop's 200,000 accounts (55 MB) reaches the file in whole buffers of
// at least 64 KB: fewer than a thousand writes, not one per record or per 4 KB.
TEST(CsvWriter, ALargeExportGoesOutInPiecesOfAtLeast64KB) {
  CountingFile file;
  CountingFile expected;
  std::size_t total = 0;
  {
    CsvWriter csv(file);
    std::array<std::string, 16> texts;
    std::array<std::string_view, 16> record;
    std::string line;
    for (std::size_t row = 0; row < 200'000; ++row) {
      // Fields of several lengths, some quoted, some empty, as accounts have.
      texts[0] = "user" + std::to_string(row);
      texts[1] = std::to_string(row % 9973) + ".25";
      texts[4] = row % 3 == 0 ? "" : "Dvo\xC5\x99\xC3\xA1k";
      texts[5] = "\xE5\xB1\xB1\xE7\x94\xB0";
      texts[6] = row % 4 == 0 ? "" : "2027-04-20 00:00:00 +0000 UTC";
      texts[8] = "+93 638 " + std::to_string(1000 + row % 9000);
      texts[9] = std::string(row % 7 == 0 ? 600 : 40, 'c') + (row % 5 == 0 ? ", \"noted\"" : "");
      texts[10] = "1945-12-05 00:00:00 +0000 UTC";
      texts[11] = "user" + std::to_string(row) + "@example.com";
      texts[14] = row % 2 == 0 ? "12 Main St,Springfield" : "";
      line.clear();
      for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = texts[i];
        if (i > 0) line += ',';
        appendField(line, texts[i]);
      }
      line += '\n';
      total += line.size();
      ASSERT_TRUE(expected.write(line));
      ASSERT_TRUE(csv.writeRecord(record));
    }
    ASSERT_TRUE(csv.flush());
  }
  EXPECT_EQ(file.hash, expected.hash);
  ASSERT_GT(total, 50'000'000u);
  EXPECT_EQ(file.writes.size(), (total + bufferSize - 1) / bufferSize);
  EXPECT_GE(bufferSize, 64u * 1024);
  for (std::size_t i = 0; i + 1 < file.writes.size(); ++i) {
    ASSERT_EQ(file.writes[i], bufferSize) << "write " << i;
  }
  EXPECT_EQ(file.writes.back(), total - (file.writes.size() - 1) * bufferSize);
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
