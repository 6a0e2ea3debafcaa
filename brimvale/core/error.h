// The one failure result of a conversion: a message text and nothing else.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace brimvale {

struct Error {
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

// "phrase: lower text", the way every layer puts its context in front of a failure.
inline Error wrapError(std::string_view phrase, std::string_view lower) {
  std::string text(phrase);
  text += ": ";
  text += lower;
  return Error{std::move(text)};
}

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace brimvale
