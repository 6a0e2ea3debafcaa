// The layout of Quorlen's account import, in one table: each column of brimvale.csv in order,
// its header text, and the Accounts fields whose texts make its cell. Everything that writes
// the header, builds a record's cells or names the fields that the conversion reads, reads it
// from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace brimvale {

struct ImportColumn {
  // How the cell is made from its fields' texts.
  enum class Rule {
    // The first field whose text is not empty; the last field's text (perhaps empty) when all
    // are. One field: its text. No field: always empty.
    firstNonEmpty,
    // The fields' texts that are not empty, as they are, joined by single commas.
    joinedByComma,
  };
  static constexpr std::size_t mostFields = 3;

  std::string_view header;
  // Field names, exactly as the table spells them (case included), in the order they are
  // fetched; unused places are empty.
  std::array<std::string_view, mostFields> fields{};
  Rule rule = Rule::firstNonEmpty;

  constexpr std::size_t fieldCount() const {
    std::size_t count = 0;
    while (count < fields.size() && !fields[count].empty()) ++count;
    return count;
  }
};

inline constexpr std::array importLayout = {
    ImportColumn{"ACCOUNT", {"Username"}},
    ImportColumn{"BALANCE", {"LeftCash"}},
    ImportColumn{"BONUS"},
    ImportColumn{"GROUP", {"AccountGroup"}},
    ImportColumn{"FIRST NAME", {"FirstName"}},
    ImportColumn{"LAST NAME", {"LastName"}},
    ImportColumn{"EXPIRE DATE", {"Expires"}},
    ImportColumn{"POINTS", {"Points", "CollectPoints"}},
    ImportColumn{"PHONE", {"Phone", "Mobile"}},
    ImportColumn{"COMMENTS", {"Comment"}},
    ImportColumn{"BIRTHDAY", {"Birthday"}},
    ImportColumn{"EMAIL", {"Email"}},
    ImportColumn{"ID NUMBER"},
    ImportColumn{"SEX", {"Gender"}},
    ImportColumn{"ADDRESS", {"Address", "City", "Country"}, ImportColumn::Rule::joinedByComma},
    ImportColumn{"CENTER NAME"},
};

inline constexpr std::size_t importColumnCount = importLayout.size();

// The header record: every column's header text, in order.
inline constexpr std::array<std::string_view, importColumnCount> csvHeader = [] {
  std::array<std::string_view, importColumnCount> header{};
  for (std::size_t i = 0; i < importColumnCount; ++i) header[i] = importLayout[i].header;
  return header;
}();

inline constexpr std::size_t layoutFieldCount = [] {
  std::size_t count = 0;
  for (const ImportColumn& column : importLayout) count += column.fieldCount();
  return count;
}();

// Every field that the layout reads, in the order in which a record's texts are fetched.
inline constexpr std::array<std::string_view, layoutFieldCount> layoutFields = [] {
  std::array<std::string_view, layoutFieldCount> fields{};
  std::size_t at = 0;
  for (const ImportColumn& column : importLayout) {
    for (std::size_t i = 0; i < column.fieldCount(); ++i) fields[at++] = column.fields[i];
  }
  return fields;
}();

}  // namespace brimvale
