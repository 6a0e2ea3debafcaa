// Window texts with a value put in for their %1 and %2.
#pragma once

#include <string>
#include <string_view>

namespace access2csv {

// `text` with "%1" (the first one) replaced by `first` and "%2" by `second`.
inline std::string filledIn(std::string_view text, std::string_view first,
                            std::string_view second = {}) {
  std::string filled;
  filled.reserve(text.size() + first.size() + second.size());
  bool firstDone = false, secondDone = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 1 < text.size()) {
      if (text[at + 1] == '1' && !firstDone) {
        filled.append(first);
        firstDone = true;
        ++at;
        continue;
      }
      if (text[at + 1] == '2' && !secondDone) {
        filled.append(second);
        secondDone = true;
        ++at;
        continue;
      }
    }
    filled.push_back(text[at]);
  }
  return filled;
}

}  // namespace access2csv
