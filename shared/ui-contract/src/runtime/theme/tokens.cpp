/*
 * Resolves a theme and mode into one UiTokens value that holds shared tokens and groups, the icon
 * pack and a key hashed from that content. of_theme drives the rest: it resolves the theme,
 * chooses the pack, warns through report_once about an unknown one and then takes the key from
 * fingerprint.
 */
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

#include <limits>
#include <mutex>
#include <sstream>
#include <unordered_set>
#include <utility>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>

namespace tovrin_ui_contract::runtime::theme::tokens {

namespace {

constexpr std::string_view TOKENS_TARGET = "tovrin_ui_contract::style::tokens";

struct ReportedKeys {
  std::mutex mutex;
  std::unordered_set<std::string> keys;
};

ReportedKeys& reported_keys() {
  static ReportedKeys* keys = new ReportedKeys();  // never destroyed: reporters may run at exit
  return *keys;
}

}  // namespace

// True for the first caller with this key and false afterwards; insert tests and adds in one step
// under the lock, so two threads cannot both get true.
bool report_once(std::string key) {
  auto& r = reported_keys();
  // std::mutex is not poisoned by a holder that failed, so the set stays usable.
  std::lock_guard lock(r.mutex);
  return r.keys.insert(std::move(key)).second;
}

std::uint64_t fingerprint(const Tokens& tokens, const GroupValues& groups, Contrast contrast, Size density,
                          IconSet icons) {
  // Every float printed with enough digits to tell any two values apart.
  std::ostringstream text;
  text.precision(std::numeric_limits<float>::max_digits10);
  text << tokens << groups;
  tovrin_hash::siphash13::Hasher h;
  h.write(text.view());
  // Marks where the text ends and the fixed-width numbers begin; the byte 0xFF does not occur in
  // valid UTF-8.
  h.write(std::string_view("\xFF", 1));
  h.write_u64(static_cast<std::uint64_t>(contrast));
  h.write_u64(static_cast<std::uint64_t>(density));
  h.write_u64(static_cast<std::uint8_t>(icons.pack));
  return h.finish();
}

UiTokens UiTokens::of_theme(const tovrin_theme::theme::ThemeDef& theme, Mode mode, std::optional<std::string_view> app,
                            const tovrin_theme::app_sizes::AppSizes& sizes) {
  auto resolved = tovrin_theme::resolve::resolve_core(theme, mode, app, sizes);
  auto shared = std::make_shared<const Tokens>(std::move(resolved.first.tokens));

  // Stays the default pack when the theme names none or an unknown one.
  IconSet icons{};
  if (theme.icon_pack) {
    const std::string_view pack = theme.icon_pack->text();
    if (auto found = IconSet::of_pack(pack)) {
      icons = *found;
    } else if (report_once("pack:" + std::string(pack))) {
      tovrin_log::warn(TOKENS_TARGET, "icon pack \"{}\" is not installed; the default icons are drawn", pack);
    }
  }
  auto groups = std::make_shared<const GroupValues>();
  UiTokens out;
  // Has to come before the moves below, which leave shared and groups null.
  out.key = fingerprint(*shared, *groups, mode.contrast, mode.size, icons);
  out.tokens = std::move(shared);
  out.groups = std::move(groups);
  out.contrast = mode.contrast;
  out.density = mode.size;
  out.icons = icons;
  return out;
}

}  // namespace tovrin_ui_contract::runtime::theme::tokens
