// What the window shows of a run that takes a while: records written so far against the table's
// own count, which is only a hint (a run may write more records than it, or fewer).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace access2csv {

struct RunProgress {
  std::string title;  // the window's title meanwhile
  std::string text;   // beside the progress bar
  // How far, in thousandths of the count; nothing when there is no count to measure by.
  std::optional<int> thousandths;
};

RunProgress runProgress(std::size_t records, std::optional<std::size_t> countHint);

// 1234567 as "1,234,567", whatever the machine's regional settings.
std::string groupedNumber(std::size_t number);

}  // namespace access2csv
