#pragma once
// Translated messages with named placeholders written {name}.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_i18n::message {

struct Literal {
  std::string text;  // escapes resolved
  bool operator==(const Literal&) const = default;
};

struct Placeholder {
  std::string name;  // whatever stood between the braces
  bool operator==(const Placeholder&) const = default;
};

using Piece = std::variant<Literal, Placeholder>;

struct Template {
  std::vector<Piece> pieces;  // two placeholders are never adjacent
  std::string source;         // the message as given
  std::size_t literal_len = 0;  // bytes of literal text; never 0

  // Nothing when the message makes no template: no literal text at all, or two placeholders
  // with nothing between them, which a translation could not tell apart.
  static std::optional<Template> parse(std::string_view message);
};

// One named value: (name, text).
using Value = std::pair<std::string_view, std::string_view>;

// Puts the values into the template. With `isolate`, a sentence holding right-to-left letters
// or a value holding bidi controls gets every value isolated; without, values that are one
// isolate lose their wrapping. Placeholders without a value stay as written.
std::string fill(std::string_view text, std::span<const Value> values, bool isolate, bool brace_escapes);
std::string fill(std::string_view text, std::initializer_list<Value> values, bool isolate, bool brace_escapes);
// The same, written over `out`: a caller that keeps `out` reuses its room.
void fill_into(std::string& out, std::string_view text, std::span<const Value> values, bool isolate,
               bool brace_escapes);

}  // namespace tovrin_i18n::message
