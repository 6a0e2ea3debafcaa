// The field texts of a run as JSON for the round-trip check: a list with one object per
// record, field name to text.
#pragma once

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fuzz_support {

inline bool writeFieldTextsJson(const std::string& path,
                                const std::vector<std::map<std::string, std::string>>& records) {
  const nlohmann::json json = records;
  std::ofstream out(path, std::ios::binary);
  // Text that is not UTF-8 goes in replaced, and the check then finds it differs from the CSV.
  out << json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  return static_cast<bool>(out.flush());
}

}  // namespace fuzz_support
