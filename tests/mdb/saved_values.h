// Another reader's reading of every table of a database saved by Access (<file>.values.jsonl in
// the shared fixtures; format in their README), and the text that our reader must give for
// each of its values: the value as the engine hands it over, written by the conversion's rules.
#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/core/variant.h"
#include "brimvale/core/variant_text.h"

namespace testing_support {

struct SavedColumn {
  std::string name;
  int type = 0;  // a calculated column's result type
  bool calculated = false;
  std::size_t index = 0;  // its place in the rows
};

struct SavedTable {
  std::string name;
  std::uint32_t rowCount = 0;  // as the table's definition stores it
  std::vector<SavedColumn> columns;
  std::vector<nlohmann::json> rows;
};

inline std::vector<SavedTable> readSavedTables(const std::filesystem::path& path) {
  std::vector<SavedTable> tables;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the file's format
  while (std::getline(in, line)) {
    nlohmann::json value = nlohmann::json::parse(line);
    if (value.is_object()) {
      SavedTable& table = tables.emplace_back();
      table.name = value["t"];
      table.rowCount = value["rowCount"];
      for (const auto& column : value["cols"]) {
        table.columns.push_back({.name = column[0],
                                 .type = column[1],
                                 .calculated = column[2],
                                 .index = table.columns.size()});
      }
    } else if (!tables.empty()) {
      tables.back().rows.push_back(std::move(value));
    }
  }
  return tables;
}

// What our reader must give for a value.
struct SavedValue {
  std::string text;
  bool unsupported = false;        // reading it fails: a type that no reader knows
  std::optional<std::string> raw;  // the stored bytes, for a value without a text of its own
};

inline std::string hexBytes(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return bytes;
}

// A decimal's text as the engine writes it ("50.325000", "0E-8", "2.78E-7") as the plain
// amount that the conversion writes ("50.325", "0", "0.000000278").
inline std::string plainDecimal(const std::string& text) {
  const std::size_t e = text.find_first_of("Ee");
  std::string mantissa = text.substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  const std::size_t point = mantissa.find('.');
  std::string digits = mantissa;
  int scale = 0;
  if (point != std::string::npos) {
    digits.erase(point, 1);
    scale = static_cast<int>(mantissa.size() - point - 1);
  }
  scale -= exponent;
  if (scale < 0) {
    digits.append(static_cast<std::size_t>(-scale), '0');
    scale = 0;
  }
  if (digits.size() <= static_cast<std::size_t>(scale)) {
    digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
  std::string fraction = digits.substr(whole.size());
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

// "2021-06-14T22:45:12.345678900" as the Date/Time of the same moment: rounded to the nearest
// second, half a second up.
inline std::string extendedDateText(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char fraction[16] = "";
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%15[0-9]", &year, &month, &day, &hour, &minute,
              &second, fraction);
  using namespace std::chrono;
  sys_seconds moment = sys_days(std::chrono::year(year) / month / day) + hours(hour) +
                       minutes(minute) + seconds(second);
  if (fraction[0] >= '5') moment += seconds(1);
  const auto days = floor<std::chrono::days>(moment);
  const year_month_day date(days);
  const hh_mm_ss time(moment - days);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d +0000 UTC", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()));
  return out;
}

inline SavedValue expectedValue(const SavedColumn& column, const nlohmann::json& value) {
  using brimvale::variantText;
  const brimvale::Variant bytesVariant{.vt = brimvale::vt::array | brimvale::vt::ui1};
  const bool unknownType = column.type == 254 || column.type == 255;
  const bool withoutText = column.type == 9 || column.type == 11 || column.type == 18;
  if (value.is_null()) {
    SavedValue none{.unsupported = unknownType};
    if (unknownType || withoutText) none.raw = "";
    return none;
  }
  if (value.is_boolean()) return {.text = value.get<bool>() ? "true" : "false"};
  if (value.is_number()) return {.text = value.dump()};
  const std::string text = value.get<std::string>();
  const auto bits = [&] { return std::stoull(text.substr(2), nullptr, 16); };
  switch (column.type) {
    case 5:  // Currency: "M" and ten-thousandths
      return {.text = variantText(brimvale::currencyVariant(std::stoll(text.substr(1))))};
    case 6:
      return {.text =
                  brimvale::floatText(std::bit_cast<float>(static_cast<std::uint32_t>(bits())))};
    case 7:
      return {.text = brimvale::floatText(std::bit_cast<double>(bits()))};
    case 8:
      return {.text = variantText(brimvale::dateVariant(std::bit_cast<double>(bits())))};
    case 9:
    case 11:  // binary and OLE: "X" and hex
      return {.text = variantText(bytesVariant), .raw = hexBytes(text.substr(1))};
    case 15:  // "G{...}"
      return {.text = text.substr(1)};
    case 16:  // "N" and the decimal's text
      return {.text = plainDecimal(text.substr(1))};
    case 18: {  // "C" and the key of the complex column's rows
      const auto key = static_cast<std::uint32_t>(std::stoul(text.substr(1)));
      return {.text = variantText(bytesVariant),
              .raw = std::string{static_cast<char>(key), static_cast<char>(key >> 8),
                                 static_cast<char>(key >> 16), static_cast<char>(key >> 24)}};
    }
    case 20:  // "OEXT_DATE_TIME:2020-06-17T00:00"
      return {.text = extendedDateText(text.substr(text.find(':') + 1))};
    case 254:
    case 255: {  // "OUNSUPPORTED_VARLEN:RawData[(10) FF FE 73 ...]"
      const std::size_t from = text.find(')') + 1;
      return {.unsupported = true, .raw = hexBytes(text.substr(from, text.rfind(']') - from))};
    }
    default:
      return {.text = text};
  }
}

}  // namespace testing_support
