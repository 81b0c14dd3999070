/*
 * Finds colour references in a theme that can't be resolved to a colour. Check::references first
 * overlays the pin layers for each combination of app, mode and contrast and follows the
 * references from token to token to find circles. Only if there are none does it let
 * resolve::settle_references try the theme, and it reports the pins that still change when that
 * gives up. Both steps drop repeats of a fault they have already reported.
 * ThemeDef::reference_errors runs the check with an empty path, so its errors start at the theme
 * itself.
 */
#include "format_validate.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "tovrin_theme/resolve.hpp"

namespace tovrin_theme::format::validate {

namespace {

using theme::ModePins;
using theme::PinLayer;
using theme::ThemeDef;
using tokens::color::ColorToken;
using Path = std::vector<std::string>;

// One set of pins and the path at which it is written. The pins are borrowed from the theme, which
// must outlive the layer.
struct Layer {
  Path prefix;
  const ModePins* pins;
};

// A token's winning pin in one combination of layers: fixed, or a reference with where it is written.
struct Effective {
  std::optional<ColorToken> target;
  Path path;
};

const char* mode_name(bool dark) { return dark ? "dark" : "light"; }

std::string token_path(ColorToken t) { return std::string(tokens::color::path(t)); }

Path join(const Path& a, const Path& b) {
  Path out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Gives the stacks of layers that can apply together, weakest first, because references lets a
// later layer replace an earlier one. The order must match the one in settle_references. There are
// two lists for the theme and two for each app, so a theme with 3 apps gives 8.
std::vector<std::vector<Layer>> layer_lists(const ThemeDef& theme) {
  std::vector<std::vector<Layer>> lists;
  lists.push_back({{{}, &theme.pins}});
  lists.push_back({{{}, &theme.pins}, {{"high_contrast"}, &theme.high_contrast}});
  for (const auto& [id, app] : theme.apps) {
    std::string name(id.text());
    lists.push_back({{{}, &theme.pins}, {{"apps", name}, &app.pins}});
    lists.push_back({{{}, &theme.pins},
                     {{"apps", name}, &app.pins},
                     {{"high_contrast"}, &theme.high_contrast},
                     {{"apps", name, "high_contrast"}, &app.high_contrast}});
  }
  return lists;
}

bool has_references(const ThemeDef& theme) {
  auto any = [](const ModePins& p) { return !p.light.refs.empty() || !p.dark.refs.empty(); };
  if (any(theme.pins) || any(theme.high_contrast)) return true;
  return std::any_of(theme.apps.begin(), theme.apps.end(),
                     [&](const auto& e) { return any(e.second.pins) || any(e.second.high_contrast); });
}

Path layer_prefix(PinLayer layer, const std::optional<std::string>& app) {
  switch (layer) {
    case PinLayer::Theme:
      return {};
    case PinLayer::App:
      return {"apps", app.value_or("")};
    case PinLayer::ThemeHighContrast:
      return {"high_contrast"};
    case PinLayer::AppHighContrast:
      return {"apps", app.value_or(""), "high_contrast"};
  }
  return {};
}

}  // namespace

void Check::references(const ThemeDef& theme) {
  std::vector<std::vector<std::string>> cycles;
  bool found_cycle = false;
  for (const auto& list : layer_lists(theme)) {
    for (bool dark : {false, true}) {
      std::map<ColorToken, Effective> effective;
      for (const Layer& layer : list) {
        const theme::Pins& pins = layer.pins->mode(dark);
        // A fixed colour has no target, so it also cancels a reference from a weaker layer. Within
        // one layer the references are applied second and win over a colour for the same token.
        for (const auto& [token, colour] : pins.colours) effective.insert_or_assign(token, Effective{});
        for (const auto& [token, target] : pins.refs) {
          effective.insert_or_assign(token, Effective{target, join(layer.prefix, {mode_name(dark), token_path(token)})});
        }
      }
      for (const auto& [start, entry] : effective) {
        if (!entry.target) continue;
        std::vector<ColorToken> chain{start};
        bool circle = false;
        // Each token has at most one target, so this follows a single line. It ends at a token
        // that is fixed or not pinned, or back at the start, which is a circle. A token that
        // points at itself is a circle of one.
        for (ColorToken current = start;;) {
          auto it = effective.find(current);
          if (it == effective.end() || !it->second.target) break;
          ColorToken next = *it->second.target;
          if (next == start) {
            circle = true;
            break;
          }
          // The start leads into a circle that it isn't part of. With A to B, B to C and C to B,
          // the walk from A stops here, and the circle is reported from B. Without this test the
          // loop would never end.
          if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
          chain.push_back(next);
          current = next;
        }
        if (!circle) continue;
        std::vector<std::string> members;
        for (ColorToken t : chain) members.push_back(token_path(t));
        // The error lists the circle in the order followed, with the start repeated at the end.
        // The sorted names only serve to recognise it again: a circle of A and B is met from both
        // tokens, and perhaps in several layer lists, but is reported once.
        std::vector<std::string> listed = members;
        listed.push_back(token_path(start));
        std::sort(members.begin(), members.end());
        if (std::find(cycles.begin(), cycles.end(), members) != cycles.end()) continue;
        cycles.push_back(members);
        found_cycle = true;
        errors.push_back(FormatError{join(path, entry.path), ErrorKind::ReferenceCycle{listed}});
      }
    }
  }
  // Settling is costly, since it derives the colours several times for each combination, so it is
  // skipped when there is nothing to settle.
  if (found_cycle || !has_references(theme)) return;

  resolve::AppSizes sizes;
  sizes.text_factors = {0.8333333f, 1.0f, 1.1666666f, 1.3333334f};
  std::vector<std::optional<std::string>> app_choices{std::nullopt};
  for (const auto& [id, app] : theme.apps) app_choices.emplace_back(std::string(id.text()));
  std::vector<bool> modes;
  // A theme with one variant is tried only in that mode, because effective_dark would override the
  // other. The circle check above covers both modes regardless.
  if (theme.variants != theme::Variants::Dark) modes.push_back(false);
  if (theme.variants != theme::Variants::Light) modes.push_back(true);

  std::vector<std::vector<std::string>> reported;
  for (const auto& app : app_choices) {
    for (bool dark : modes) {
      for (theme::Contrast contrast : {theme::Contrast::Standard, theme::Contrast::High}) {
        // Size, motion and text step are fixed because derive::colors takes none of them, so they
        // can't change whether the references settle.
        resolve::ResolveOptions options{dark, contrast, theme::Size::Compact, false, 1};
        std::optional<std::string_view> app_view;
        if (app) app_view = *app;
        auto settled = resolve::settle_references(theme, options, app_view, sizes);
        // No result means that this combination has no references in force; an empty list means
        // that they settled.
        if (!settled || settled->unsettled.empty()) continue;
        std::vector<std::string> tokens;
        for (const auto& pin : settled->unsettled) tokens.push_back(token_path(pin.token));
        std::sort(tokens.begin(), tokens.end());
        if (std::find(reported.begin(), reported.end(), tokens) != reported.end()) continue;
        reported.push_back(tokens);
        // The error is placed at the first unsettled pin, while its text names all of them.
        const auto& first = settled->unsettled.front();
        Path at = join(path, join(layer_prefix(first.layer, app), {mode_name(dark), token_path(first.token)}));
        errors.push_back(FormatError{at, ErrorKind::NeverSettles{tokens}});
      }
    }
  }
}

}  // namespace tovrin_theme::format::validate

namespace tovrin_theme::theme {

format::FormatErrors ThemeDef::reference_errors() const {
  format::validate::Check check;
  check.references(*this);
  // The move is needed to avoid a copy, as a member of a local variable isn't moved on return by
  // itself.
  return std::move(check.errors);
}

}  // namespace tovrin_theme::theme
