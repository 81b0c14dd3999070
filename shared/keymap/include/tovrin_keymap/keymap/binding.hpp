#pragma once
// A binding ties a trigger to a scope; its text form is "[scope: ]trigger".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin_keymap/chord.hpp"
#include "tovrin_keymap/scope.hpp"

namespace tovrin_keymap::keymap::binding {

inline constexpr std::size_t BINDING_TEXT_LIMIT = 128;

struct BindingError {
  enum class Kind : std::uint8_t { Parse, TextTooLong, BadScope };
  Kind kind = Kind::Parse;
  chord::ParseError parse{};  // meaningful for Parse only

  bool operator==(const BindingError&) const = default;
  std::string to_string() const;
};

struct Binding {
  std::optional<scope::Scope> scope;  // absent: the scope of the command it belongs to
  chord::Trigger trigger;

  bool operator==(const Binding&) const = default;

  static std::expected<Binding, BindingError> parse(std::string_view text);
};

}  // namespace tovrin_keymap::keymap::binding
