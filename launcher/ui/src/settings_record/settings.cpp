/*
 * Turns stored settings into what the launcher shows and keeps the lists inside them in order. A
 * stored language code is resolved against the system's language and the fonts at hand, older
 * values are brought up to date by `migrate`, and the pinned apps are edited as an ordered list
 * without repeats. The methods change the record in memory; saving it is left to the caller.
 */
#include "palevo_launcher_ui/settings.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/release.hpp>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::settings {

using i18n::lang::Lang;

// A language with a `script` shows its native name only when the installed font is for that
// language, since the name might not be drawable otherwise. An unknown code, the empty one
// included, reads as "Auto".
std::string language_label(std::string_view code, std::optional<Lang> installed_font_lang) {
  auto lang = Lang::from_code(code);
  if (!lang) return std::string{i18n::translate::t("Auto")};
  if (!(*lang)->script) return std::string{(*lang)->native_name};
  if (installed_font_lang && *installed_font_lang == *lang) {
    return fmt::format("{} ({})", (*lang)->english_name, (*lang)->native_name);
  }
  return std::string{(*lang)->english_name};
}

// The second value is true when the chosen language was given up because no font for its script
// was found.
Effective effective_language(std::string_view stored, Lang system, const std::function<bool(Lang)>& has_script_font) {
  Lang chosen = Lang::from_code(stored).value_or(system);
  if (chosen->script && !has_script_font(chosen)) return {Lang{}, true};
  return {chosen, false};
}

Effective effective_language(std::string_view stored, Lang system) {
  return effective_language(stored, system, [](Lang lang) { return theme::cjk_font(lang) != nullptr; });
}

void Settings::migrate() {
  if (filter == Filter::Installed || filter == Filter::Updates || filter == Filter::NotInstalled) filter = Filter::All;
  using palevo_launcher_core::catalog::TovrinApp;
  // Drops the nightly track from known apps that are neither community apps nor the launcher
  // itself. Ids the catalog doesn't know keep their entry.
  std::erase_if(versions, [](const auto& entry) {
    const TovrinApp* app = TovrinApp::by_id(entry.first);
    return app != nullptr && !app->community && app->id != palevo_launcher_core::catalog::LAUNCHER_APP_ID &&
           palevo_launcher_core::release::is_nightly_track(entry.second);
  });
}

void Settings::pin_app(std::string_view id) {
  if (id.empty() || std::ranges::find(pinned, id) != pinned.end()) return;
  pinned.emplace_back(id);
}

void Settings::unpin_app(std::string_view id) {
  std::erase_if(pinned, [&](const std::string& entry) { return entry == id; });
}

// `to` is a gap counted before the move, from 0 to the list's size, and larger values mean the
// end. The gaps on either side of the entry leave it in place.
void Settings::reorder_pinned_to(std::string_view id, std::size_t to) {
  const auto found = std::ranges::find(pinned, id);
  if (found == pinned.end()) return;
  const auto i = static_cast<std::size_t>(std::distance(pinned.begin(), found));
  std::size_t gap = std::min(to, pinned.size());
  if (to == i || gap == i + 1) return;
  std::string moved = std::move(*found);
  pinned.erase(found);
  // Erasing shifts later gaps down by one: in [A, B, C, D], moving A to gap 3 inserts at 2 and
  // gives [B, C, A, D].
  if (i < to) --gap;
  pinned.insert(pinned.begin() + static_cast<std::ptrdiff_t>(gap), std::move(moved));
}

std::optional<std::size_t> Settings::pinned_neighbor(std::string_view id, std::ptrdiff_t step,
                                                     const std::function<bool(std::string_view)>& keep) const {
  const auto found = std::ranges::find(pinned, id);
  // A step of 0 would never leave the loop below, so it is turned away here.
  if (found == pinned.end() || step == 0) return std::nullopt;
  const auto size = static_cast<std::ptrdiff_t>(pinned.size());
  for (std::ptrdiff_t j = std::distance(pinned.begin(), found) + step; j >= 0 && j < size; j += step) {
    if (keep(pinned[static_cast<std::size_t>(j)])) return static_cast<std::size_t>(j);
  }
  return std::nullopt;
}

void Settings::forget_notices_not_in(const std::set<std::string>& published) {
  // An empty list says nothing about what was read: the announcements may just not have arrived.
  if (published.empty()) return;
  const auto unpublished = [&](const std::string& id) { return !published.contains(id); };
  std::erase_if(read_notices, unpublished);
  std::erase_if(dismissed_notices, unpublished);
}

// The three intervals share one label; only `Never` reads differently.
std::string_view label(CheckEvery value) {
  return i18n::translate::t(value == CheckEvery::Never ? "Only when I ask" : "Automatically");
}

}  // namespace palevo_launcher_ui::settings
