/*
 * Turns a record count into the title, text and bar position shown during a run.
 */
#include "main/win32/run_progress.h"

#include "main/win32/filled_in.h"
#include "main/window_texts.h"

namespace access2csv {
std::string groupedNumber(std::size_t number) {
  std::string digits = std::to_string(number);
  // Commas go in from the right, so positions further left stay valid: 1234567 becomes 1234,567,
  // then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

RunProgress runProgress(std::size_t records, std::optional<std::size_t> countHint) {
  const std::string afterward = " - " + std::string(windowTitle);
  if (!countHint || *countHint == 0 || records > *countHint) {
    // Without a count, or past a stale one: how many so far, and no share.
    std::string text = filledIn(progressCount, groupedNumber(records));
    return {text + afterward, text, std::nullopt};
  }
  // Rounds down, so 1999 of 2000 gives 999 and "99%"; 100% needs the full count.
  const auto thousandths = static_cast<int>(records * 1000 / *countHint);
  return {std::to_string(thousandths / 10) + "%" + afterward,
          filledIn(progressOfCount, groupedNumber(records), groupedNumber(*countHint)),
          thousandths};
}

}  // namespace access2csv
