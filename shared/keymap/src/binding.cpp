/*
 * Parses binding text by trying all of it as a trigger first and, when that fails, splitting it at
 * the first ": " into a scope name and a trigger.
 */
#include "tovrin_keymap/keymap/binding.hpp"

#include <fmt/format.h>

#include "text.hpp"

namespace tovrin_keymap::keymap::binding {

std::string BindingError::to_string() const {
  switch (kind) {
    case Kind::Parse: return parse.to_string();
    case Kind::TextTooLong: return fmt::format("binding text over {} bytes", BINDING_TEXT_LIMIT);
    case Kind::BadScope: break;
  }
  return "bad scope name";
}

std::expected<Binding, BindingError> Binding::parse(std::string_view input) {
  if (input.size() > BINDING_TEXT_LIMIT) return std::unexpected(BindingError{BindingError::Kind::TextTooLong, {}});
  auto whole = chord::Trigger::parse(text::trim(input));
  if (whole) return Binding{std::nullopt, *whole};
  // A scope is split off only when the whole text is no trigger, so "Ctrl+K" never names a scope.
  const auto colon = input.find(": ");
  // With nothing to split off, the error of the first attempt is the useful one: "Ctrl+Foo"
  // reports the unknown key Foo.
  if (colon == std::string_view::npos) {
    return std::unexpected(BindingError{BindingError::Kind::Parse, std::move(whole.error())});
  }
  auto scope = scope::Scope::make(text::trim(input.substr(0, colon)));
  if (!scope) return std::unexpected(BindingError{BindingError::Kind::BadScope, {}});
  // The 2 steps over the colon and its space, so "Canvas: Ctrl+K" leaves "Ctrl+K" for the trigger.
  auto trigger = chord::Trigger::parse(text::trim(input.substr(colon + 2)));
  if (!trigger) return std::unexpected(BindingError{BindingError::Kind::Parse, std::move(trigger.error())});
  return Binding{std::move(scope), *trigger};
}

}  // namespace tovrin_keymap::keymap::binding
