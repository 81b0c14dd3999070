/*
 * Settles which theme and which light or dark mode hold at the root. A library theme comes before
 * a theme id, and the theme's variants have the last word over the mode asked for. A context
 * without its own root gets a copy of one fallback, made at the first request.
 */
#include "tovrin_ui_contract/runtime/env/root.hpp"

#include <tovrin_theme/builtins.hpp>

#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env::root {

namespace {

constexpr std::string_view DEFAULT_THEME = "tovrin.palevo";

struct Fallback {
  std::optional<RootEnv> root;
};

}  // namespace

std::shared_ptr<const tovrin_theme::app_sizes::AppSizes> default_app_sizes() {
  auto sizes = std::make_shared<tovrin_theme::app_sizes::AppSizes>();
  sizes->text_factors = {0.8333333F, 1.0F, 1.1666666F, 1.3333334F};
  return sizes;
}

SharedText default_theme_id() { return std::make_shared<const std::string>(DEFAULT_THEME); }

RootEnv& RootEnv::set_library_theme(std::shared_ptr<const tovrin_theme::theme::ThemeDef> theme) {
  // The id is read before the move below. A null theme clears the library theme but leaves the id,
  // which then picks among the built-ins.
  if (theme) theme_id = std::make_shared<const std::string>(theme->id.text());
  library_theme = std::move(theme);
  return *this;
}

RootEnv RootEnv::fallback(const gui::Context& ctx) {
  return toolkit::memory::Service<Fallback>::run(ctx, [](Fallback& f) noexcept {
    if (!f.root) f.root.emplace();
    return *f.root;
  });
}

// The result refers to the caller's library theme or to a built-in, so the library theme must
// outlive its use. An unknown id ends at the default theme, or at the first built-in if that is
// not there either.
const tovrin_theme::theme::ThemeDef& chosen_theme(const tovrin_theme::theme::ThemeDef* library, std::string_view theme_id) {
  if (library != nullptr) return *library;
  const auto& all = tovrin_theme::builtins::BUILTINS.get();
  for (const auto& t : all) {
    if (t.id.text() == theme_id) return t;
  }
  for (const auto& t : all) {
    if (t.id.text() == DEFAULT_THEME) return t;
  }
  return all.front();
}

bool RootEnv::effective_mode(const gui::Context& ctx) const {
  bool dark = mode == Appearance::Dark;
  // A system that reports nothing counts as light.
  if (mode == Appearance::System) dark = system::system_appearance(ctx).dark.value_or(false);
  using tovrin_theme::theme::Variants;
  switch (chosen_theme(library_theme.get(), theme_id ? std::string_view(*theme_id) : std::string_view()).variants) {
    case Variants::Light: return false;
    case Variants::Dark: return true;
    case Variants::Both: break;
  }
  return dark;
}

}  // namespace tovrin_ui_contract::runtime::env::root
