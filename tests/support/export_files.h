// What the tests of the output side look at in a folder: the names of the files in it, and an
// earlier export that a failed or interrupted run must leave exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace testing_support {

// The file names in `dir`, as UTF-8, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline const std::string csvHeaderLine =
    "\xEF\xBB\xBF"
    "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
    "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n";

inline const std::string earlierExport = csvHeaderLine + "earlier,,,,,,,,,,,,,,,\n";

// The name of the file a run writes aside before it replaces brimvale.csv.
inline bool isAsideName(const std::string& name) {
  return std::regex_match(name, std::regex(R"(\.brimvale\.csv\.[0-9a-f]{16}\.tmp)"));
}

// The run that the interrupt tests pause: records of 1.5 KB (1516 bytes with their commas and
// LF), each all of one letter, paused once two of the CSV writer's buffers have reached the disk
// (after the 132 bytes of the header), half-way through.
// The CSV writer's buffer (CsvWriter::bufferSize, which the run tests check it against).
constexpr std::size_t csvWriterBufferSize = 64 * 1024;
constexpr int pausedRunPauseAt = static_cast<int>((2 * csvWriterBufferSize - 132) / 1516 + 1);
constexpr int pausedRunRecords = 2 * pausedRunPauseAt;

// The whole export of that run when it is let go.
inline std::string pausedRunExport(char letter) {
  std::string bytes = csvHeaderLine;
  for (int i = 0; i < pausedRunRecords; ++i) {
    bytes += std::string(1500, letter) + std::string(15, ',') + "\n";
  }
  return bytes;
}

// A run paused half-way, or killed there: the earlier export as it was, and beside it the file
// it was writing, named for what it is.
inline void expectHalfWay(const ScratchDir& dir) {
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  const auto names = namesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(isAsideName(names.front())) << names.front();
  EXPECT_GE(std::filesystem::file_size(dir.path() / names.front()), 2 * csvWriterBufferSize);
}

}  // namespace testing_support
