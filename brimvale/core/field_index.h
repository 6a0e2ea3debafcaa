// fieldIndex: a table's field names to their positions, looked up by string_view without a
// copy of the name. Names match exactly: case-sensitive, byte for byte.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brimvale {

struct FieldNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

template <typename Position>
using FieldIndex = std::unordered_map<std::string, Position, FieldNameHash, std::equal_to<>>;

}  // namespace brimvale
