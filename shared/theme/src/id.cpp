/*
 * Checks the form of a theme id and puts the reason for a refusal into words. check_form tests the
 * length, then the first character, then the others, and returns the first fault it meets.
 */
#include "tovrin_theme/id.hpp"

#include <fmt/format.h>

#include "escape.hpp"

namespace tovrin_theme::id {

namespace {

// Plain ASCII ranges, so capitals and accented letters fail.
bool lower_or_digit(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::expected<void, IdError> check_form(std::string_view text) {
  // The length is counted in bytes, before any character is decoded.
  if (text.size() < ID_MIN_BYTES || text.size() > ID_MAX_BYTES) return std::unexpected(IdError::length());
  std::size_t pos = 0;
  // The first character follows a stricter rule than the rest: "a-b" passes this test and "-ab"
  // doesn't.
  if (!lower_or_digit(detail::next_char(text, pos))) return std::unexpected(IdError::start());
  while (pos < text.size()) {
    // next_char moves pos past the character it read, so the error can carry a whole character and
    // not a lone byte.
    char32_t c = detail::next_char(text, pos);
    if (lower_or_digit(c) || c == '-' || c == '.' || c == '_') continue;
    return std::unexpected(IdError::bad_char(c));
  }
  return {};
}

std::string IdError::message() const {
  switch (kind) {
    case Kind::Length:
      return fmt::format("a theme id has 2 to {} characters", ID_MAX_BYTES);
    case Kind::Start:
      return "a theme id starts with a-z or 0-9";
    case Kind::BadChar:
      return fmt::format("a theme id can't contain {}; use a-z, 0-9, '.', '_' or '-'", detail::debug_char(ch));
  }
  return "a theme id is malformed";
}

std::ostream& operator<<(std::ostream& os, const IdError& e) { return os << e.message(); }

}  // namespace tovrin_theme::id
