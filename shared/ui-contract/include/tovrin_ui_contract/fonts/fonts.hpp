#pragma once
// Font definitions and providers reach a toolkit context through `load_with`, which also measures
// the stack facts that text layout applies.

#include <memory>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace tovrin_ui_contract::fonts {

// A font family by kind, named families by name.
struct FontRef {
  enum class Kind : std::uint8_t { Proportional, Monospace, Named };
  Kind kind = Kind::Proportional;
  std::shared_ptr<const std::string> name{};

  static FontRef proportional() { return {}; }
  static FontRef monospace() { return {Kind::Monospace, nullptr}; }
  static FontRef named(std::string n) { return {Kind::Named, std::make_shared<const std::string>(std::move(n))}; }
  static FontRef of(const gui::FontFamily& family);

  // Whether this names the toolkit family.
  bool names(const gui::FontFamily& family) const;
  friend bool operator==(const FontRef& a, const FontRef& b);
};

// Hands the definitions to the context (in effect from its next layout) after measuring the stack
// facts with the providers, which serve only that measurement. The first call on a context also
// installs the context's provider list. Inside a pass it asks for the pass to be run again.
void load_with(const gui::Context& ctx, gui::FontDefinitions definitions,
               std::vector<std::shared_ptr<gui::FontProvider>> providers);

}  // namespace tovrin_ui_contract::fonts
