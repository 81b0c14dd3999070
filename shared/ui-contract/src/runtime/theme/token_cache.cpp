/*
 * Keeps finished UI tokens with the context and rebuilds them when their inputs change. tokens_for
 * first looks for an entry whose inputs compare equal and stamps it with the current frame; on a
 * miss it resolves the theme, stores the result and hands it out. The stamps decide which entry
 * gives way once the cache is full. TokenInputs is the key, so a new input that affects the tokens
 * also has to be compared in matches().
 */
#include "tovrin_ui_contract/runtime/theme/token_cache.hpp"

#include <gui/context.hpp>

#include <string_view>

#include "tovrin_ui_contract/runtime/env/root.hpp"

namespace tovrin_ui_contract::runtime::theme::tokens {

namespace {

constexpr gui::ViewportId ROOT_VIEWPORT_OF_TOKENS = gui::ViewportId::ROOT;

bool same_text(const SharedText& a, const SharedText& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

bool matches(const TokenInputs& held, const TokenInputs& in) {
  return held.app_sizes == in.app_sizes && same_text(held.theme_id, in.theme_id) &&
         same_def(held.library_theme.get(), in.library_theme.get()) && held.accent == in.accent &&
         held.dark == in.dark && held.contrast == in.contrast && held.comfortable == in.comfortable &&
         held.token_option == in.token_option && same_text(held.app_id, in.app_id);
}

}  // namespace

bool same_def(const tovrin_theme::theme::ThemeDef* a, const tovrin_theme::theme::ThemeDef* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // Every field: the high-contrast pins too, which change the tokens as much as the others.
  return *a == *b;
}

Mode mode_of_options(std::uint64_t options) {
  Mode m;
  // One byte per setting from the low end up: 0x200000101 reads as dark, high contrast, compact
  // size and text step 2.
  m.dark = (options & 0xFFU) != 0;
  m.contrast = ((options >> 8) & 0xFFU) != 0 ? tovrin_theme::theme::Contrast::High : tovrin_theme::theme::Contrast::Standard;
  m.size = ((options >> 16) & 0xFFU) != 0 ? tovrin_theme::theme::Size::Comfortable : tovrin_theme::theme::Size::Compact;
  m.reduced_motion = ((options >> 24) & 0xFFU) != 0;
  m.text_step = static_cast<std::uint8_t>((options >> 32) & 0xFFU);
  return m;
}

std::shared_ptr<const UiTokens> tokens_for(const gui::Context& ctx, const TokenInputs& inputs) {
  const std::uint64_t stamp = ctx.cumulative_frame_nr_for(ROOT_VIEWPORT_OF_TOKENS);
  auto hit = pass_state::with<RootTokenCache>(ctx, [&](RootTokenCache& c) noexcept {
    for (auto& e : c.entries) {
      if (!matches(e.inputs, inputs)) continue;
      e.stamp = stamp;
      // Equal content may sit behind a newer pointer. Holding that one lets the next lookup end at
      // the pointer test in same_def instead of comparing the fields.
      if (e.inputs.library_theme != inputs.library_theme) e.inputs.library_theme = inputs.library_theme;
      return e.tokens;
    }
    return std::shared_ptr<const UiTokens>();
  });
  if (hit) return hit;

  const tovrin_theme::theme::ThemeDef& chosen =
      env::root::chosen_theme(inputs.library_theme.get(), inputs.theme_id ? std::string_view(*inputs.theme_id) : std::string_view());
  // Declared out here because of_theme below may be given a reference to its content.
  std::optional<tovrin_theme::theme::ThemeDef> accented;
  if (inputs.accent) accented.emplace(chosen.with_accent(*inputs.accent));
  const std::uint64_t options = static_cast<std::uint64_t>(inputs.dark) | (static_cast<std::uint64_t>(inputs.contrast) << 8) |
                                (static_cast<std::uint64_t>(inputs.comfortable) << 16) |
                                (static_cast<std::uint64_t>(inputs.token_option) << 32);
  std::optional<std::string_view> app;
  if (inputs.app_id) app = *inputs.app_id;
  static const auto NO_SIZES = std::make_shared<const tovrin_theme::app_sizes::AppSizes>();
  // Built between the two cache calls, because an exception escaping their noexcept callbacks
  // would end the program.
  auto made = std::make_shared<const UiTokens>(UiTokens::of_theme(
      accented ? *accented : chosen, mode_of_options(options), app, inputs.app_sizes ? *inputs.app_sizes : *NO_SIZES));

  pass_state::with<RootTokenCache>(ctx, [&](RootTokenCache& c) noexcept {
    if (c.entries.size() >= RootTokenCache::CAPACITY) {
      auto oldest = c.entries.end();
      for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        // Entries used this frame stay, so the list may grow past CAPACITY while all are in use.
        // At frame 9 with stamps 9, 5 and 7, the entry stamped 5 goes.
        if (it->stamp == stamp) continue;
        if (oldest == c.entries.end() || it->stamp < oldest->stamp) oldest = it;
      }
      if (oldest != c.entries.end()) c.entries.erase(oldest);
    }
    c.entries.push_back(RootTokens{stamp, made, inputs});
  });
  return made;
}

}  // namespace tovrin_ui_contract::runtime::theme::tokens
