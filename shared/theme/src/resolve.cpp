/*
 * Turns a theme, the options, an app and its sizes into the final design tokens. resolve_core is
 * the way in. It calls settle_references, which replaces colour references with fixed colours in a
 * copy of the theme, running resolve_concrete on that copy until no pin changes. resolve_concrete
 * does one full pass: it derives the colours, applies the size overrides, then builds the shape
 * and the scaled text sizes from both. When there are no references, resolve_concrete runs on the
 * theme itself.
 */
#include "tovrin_theme/resolve.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "sizes.hpp"

namespace tovrin_theme::resolve {

namespace {

using theme::AppOverrides;
using theme::ModePins;
using theme::PinLayer;
using theme::Pins;
using tokens::color::ColorToken;

// The app's entry, compared byte for byte; the key is returned too, for derivation.
std::pair<const theme::AppId*, const AppOverrides*> app_entry(const ThemeDef& theme,
                                                              std::optional<std::string_view> app) {
  // Both pointers are null without an app or an entry for it. Otherwise they point into the theme
  // and are valid only as long as its app list is.
  if (!app) return {nullptr, nullptr};
  for (const auto& [id, overrides] : theme.apps) {
    if (id.text() == *app) return {&id, &overrides};
  }
  return {nullptr, nullptr};
}

ModePins* app_pins(ThemeDef& theme, std::optional<std::string_view> app, bool high) {
  for (auto& [id, overrides] : theme.apps) {
    if (app && id.text() == *app) return high ? &overrides.high_contrast : &overrides.pins;
  }
  return nullptr;
}

// The pins of one layer in a (possibly settled) copy of the theme; null when the app has no entry.
ModePins* layer_pins(ThemeDef& theme, PinLayer layer, std::optional<std::string_view> app) {
  switch (layer) {
    case PinLayer::Theme:
      return &theme.pins;
    case PinLayer::App:
      return app_pins(theme, app, false);
    case PinLayer::ThemeHighContrast:
      return &theme.high_contrast;
    case PinLayer::AppHighContrast:
      return app_pins(theme, app, true);
  }
  return nullptr;
}

// A reference in force. The layer is kept so that the colour found for the target is written back
// where the reference stood, with the same priority.
struct Reference {
  PinLayer layer;
  ColorToken token;
  ColorToken target;
};

// The size keys that borrow another key's override when they have none of their own.
const std::map<std::string_view, std::string_view>& fallbacks() {
  // Links can be chained: "size.dialog.button_height" leads to "size.button" and on to
  // "size.control.md". A new entry must not close a loop, or the lookup in apply_overrides would
  // never end.
  static const std::map<std::string_view, std::string_view> table = {
      {"size.button", "size.control.md"},
      {"size.row.menu", "size.control.md"},
      {"size.dialog.button_height", "size.button"},
      {"space.pad.dialog", "space.pad.regular"},
      {"size.page.button", "size.button"},
      {"size.page.gap.title", "space.gap.tight"},
      {"size.page.gap.lead", "space.gap.section"},
      {"size.page.gap.actions", "space.gap.stack"},
      {"size.page.gap.section", "space.gap.section"},
      {"size.page.gap.heading", "space.gap.stack"},
      {"size.page.gap.link", "space.gap.stack"},
  };
  return table;
}

// Halves go away from zero, so 2.5 becomes 3.
float round_half_away(double v) { return static_cast<float>(std::round(v)); }

void apply_overrides(sizes::SizeBase& base, const std::map<std::string, app_sizes::SizeValue>& overrides) {
  if (overrides.empty()) return;
  // The leaves point into the caller's base, so writing through them changes it in place. Values
  // are looked up in the overrides and not in base, so the order of the leaves doesn't matter.
  for (const sizes::Leaf& leaf : sizes::leaves(base)) {
    constexpr std::string_view PREFIX = "base.";
    if (!leaf.path.starts_with(PREFIX)) continue;
    std::string_view key = leaf.path.substr(PREFIX.size());
    std::optional<float> value;
    // The table has no loops, so the chain ends.
    for (std::optional<std::string_view> k = key; k && !value;) {
      if (auto it = overrides.find(std::string(*k)); it != overrides.end()) {
        value = it->second;
      } else if (auto fb = fallbacks().find(*k); fb != fallbacks().end()) {
        k = fb->second;
      } else {
        k.reset();
      }
    }
    // A leaf with no override anywhere on its chain keeps its base value. Font and edge leaves are
    // passed over below, since an override is a number.
    if (!value) continue;
    if (auto n = std::get_if<sizes::LeafSlot::Number>(&leaf.slot.kind)) {
      *n->field = *value;
    } else if (auto l = std::get_if<sizes::LeafSlot::Length>(&leaf.slot.kind)) {
      *l->field = *value;
    }
  }
}

// Fills the shape from the seed where it has a value and from the sizes or a fixed default
// elsewhere. The seed may be null. The colours must be final, because a bevel takes its two edge
// colours from them.
tokens::ShapeTokens shape_of(const sizes::SizeBase& base, const theme::ShapeSeed* seed,
                             const tokens::color::ColorTokens& colours) {
  tokens::ShapeTokens shape;
  shape.radius = seed && seed->radius ? *seed->radius : base.radius;
  if (seed && seed->radius_offset) {
    auto offset = [](float& radius, float by) {
      // A full radius isn't shifted, so it stays full. Any other stops at 0: a radius of 4 with an
      // offset of -6 gives 0.
      if (radius < tokens::FULL_RADIUS) radius = std::max(radius + by, 0.0f);
    };
    offset(shape.radius.control, seed->radius_offset->control);
    offset(shape.radius.surface, seed->radius_offset->surface);
    offset(shape.radius.window, seed->radius_offset->window);
  }
  // Set after the offsets, so the button's own radius is taken as written.
  if (seed && seed->button_radius) shape.radius.button = *seed->button_radius;
  // The small radius is derived from the control radius once that is final, replacing whatever was
  // there: 5 gives 3.
  shape.radius.sm = round_half_away(static_cast<double>(shape.radius.control) * 0.5);

  shape.edge = base.edge;
  if (seed && seed->edge) {
    if (auto bevel = std::get_if<theme::EdgeSeed::Bevel>(&seed->edge->kind)) {
      shape.edge = tokens::Edge{tokens::Edge::Bevel{colours.edge.light, colours.edge.dark, bevel->width}};
    } else {
      shape.edge = tokens::Edge{tokens::Edge::Flat{}};
    }
  }
  shape.knob = seed && seed->knob ? *seed->knob : tokens::KnobShape::Round;
  shape.wells = seed && seed->wells ? *seed->wells : tokens::WellShape::Square;

  const theme::GripSeed* grip = seed && seed->grip ? &*seed->grip : nullptr;
  // Each field falls back by itself, so a seed may set only some of them.
  shape.grip = tokens::GripShape{
      grip && grip->mark ? *grip->mark : tokens::GripMark::Ticks,
      grip && grip->count ? *grip->count : std::uint16_t{11},
      grip && grip->length ? *grip->length : 5.0f,
      grip && grip->width ? *grip->width : 1.0f,
      grip && grip->gap ? *grip->gap : 1.0f,
  };
  const theme::LocatorSeed* locator = seed && seed->locator ? &*seed->locator : nullptr;
  // The defaults come from the handle sizes after the app's overrides, so changing those moves the
  // locator too.
  shape.locator = tokens::LocatorShape{
      locator && locator->cell ? *locator->cell : base.size.handle.md,
      locator && locator->square ? *locator->square : base.size.handle.sm,
  };
  return shape;
}

}  // namespace

// A theme with a single variant decides the mode itself; the option counts only when it has both.
bool effective_dark(const ThemeDef& theme, ResolveOptions options) {
  switch (theme.variants) {
    case theme::Variants::Light:
      return false;
    case theme::Variants::Dark:
      return true;
    case theme::Variants::Both:
      break;
  }
  return options.dark;
}

// Expects pins without references, as settle_references leaves them, or a theme where none are in
// force. The order matters: colours and overridden sizes feed the shape, and the shape's edge
// feeds the elevation.
Core resolve_concrete(const ThemeDef& theme, ResolveOptions options, std::optional<std::string_view> app,
                      const AppSizes& app_size) {
  bool dark = effective_dark(theme, options);
  auto [app_id, entry] = app_entry(theme, app);
  auto [colours, steps] = derive::colors(theme, app_id, dark, options.contrast);

  Core core;
  core.dark = dark;
  core.contrast_intent = theme.contrast_intent;
  for (const auto& check : steps.checks_after) {
    if (check.fails()) core.failed.push_back(check);
  }

  // This is a copy, so the overrides below don't alter the shared size set.
  sizes::SizeBase base =
      options.size == theme::Size::Comfortable ? sizes::COMFORTABLE->base : sizes::COMPACT->base;
  std::map<std::string, app_sizes::SizeValue> overrides = app_size.general;
  // An override for the chosen size replaces a general one with the same key. Fallbacks are
  // followed on the merged map: a general "size.button" of 28 still beats a compact
  // "size.control.md" of 32 for buttons.
  for (const auto& [key, value] : options.size == theme::Size::Comfortable ? app_size.comfortable : app_size.compact) {
    overrides.insert_or_assign(key, value);
  }
  apply_overrides(base, overrides);

  // The app's shape replaces the theme's as a whole; fields that it leaves out aren't filled from
  // the theme.
  const theme::ShapeSeed* seed = nullptr;
  if (entry && entry->shape) {
    seed = &*entry->shape;
  } else if (theme.shape) {
    seed = &*theme.shape;
  }

  // A text step above 3 uses the last factor and so stays inside the table.
  double factor = app_size.text_factors[std::min<std::size_t>(options.text_step, 3)];
  tokens::Tokens& t = core.tokens;
  t.color = colours;
  t.shape = shape_of(base, seed, colours);
  t.space = base.space;
  t.size = base.size;
  t.stroke = base.stroke;
  t.typography = tokens::type_motion::scaled(base.typography, factor);
  // These lengths grow with the text and are rounded to whole numbers: 120 at a factor of
  // 1.1666666 becomes 140. The other sizes keep their values.
  auto scale = [&](float& v) { v = round_half_away(static_cast<double>(v) * factor); };
  scale(t.size.length.field.sm);
  scale(t.size.length.field.md);
  scale(t.size.length.number.sm);
  scale(t.size.length.number.md);
  scale(t.size.length.short_);
  t.elevation = tokens::elevation(colours.surface.shadow, t.shape.edge);
  t.motion = tokens::type_motion::motion(options.reduced_motion);
  // The steps are moved only now, after their checks have been read above.
  core.steps = std::move(steps);
  return core;
}

// Returns nothing when no reference is in force for these options, even if the theme has some in
// other layers or the other mode. Otherwise the result holds a theme without references and either
// the finished core or the pins that never came to rest.
std::optional<Settled> settle_references(const ThemeDef& theme, ResolveOptions options,
                                         std::optional<std::string_view> app, const AppSizes& app_size) {
  bool dark = effective_dark(theme, options);
  bool high = options.contrast == theme::Contrast::High;
  auto [app_id, entry] = app_entry(theme, app);

  // Weakest layer first; the loop below depends on this order.
  std::vector<std::pair<PinLayer, const ModePins*>> layers{{PinLayer::Theme, &theme.pins}};
  if (entry) layers.emplace_back(PinLayer::App, &entry->pins);
  if (high) layers.emplace_back(PinLayer::ThemeHighContrast, &theme.high_contrast);
  if (high && entry) layers.emplace_back(PinLayer::AppHighContrast, &entry->high_contrast);

  std::vector<Reference> refs;
  for (const auto& [layer, mode_pins] : layers) {
    const Pins& pins = mode_pins->mode(dark);
    // A pin in a stronger layer, fixed or a reference, drops the weaker reference to the same
    // token. At most one reference per token is left.
    std::erase_if(refs, [&](const Reference& r) {
      return pins.colours.contains(r.token) || pins.refs.contains(r.token);
    });
    for (const auto& [token, target] : pins.refs) refs.push_back({layer, token, target});
  }
  if (refs.empty()) return std::nullopt;

  // The caller's theme stays unchanged. References are removed from every layer and mode of the
  // copy, so each pass sees fixed colours only.
  Settled out{theme, {}, std::nullopt};
  auto strip = [](ModePins& p) {
    p.light.refs.clear();
    p.dark.refs.clear();
  };
  strip(out.theme.pins);
  strip(out.theme.high_contrast);
  for (auto& [id, overrides] : out.theme.apps) {
    strip(overrides.pins);
    strip(overrides.high_contrast);
  }

  // With 3 references the limit is 4, which allows five derivations, counted from pass 0.
  const std::size_t limit = refs.size() + 1;
  for (std::size_t pass = 0;; ++pass) {
    // All references in a pass read the same core, so a change moves one link per pass. With A to
    // B and B to C, the first pass gives B the colour of C, the second hands it on to A, and a
    // third finds nothing to change if derivation stays still.
    Core core = resolve_concrete(out.theme, options, app, app_size);
    std::vector<UnsettledPin> changed;
    for (const Reference& r : refs) {
      color::Rgba colour = core.tokens.color.get(r.target);
      ModePins* target = layer_pins(out.theme, r.layer, app);
      if (target == nullptr) continue;  // unreachable: the layer was found above
      auto& colours = target->mode(dark).colours;
      auto it = colours.find(r.token);
      // Compared exactly: a pin that is new or differs at all calls for another pass, because
      // other colours may be derived from it.
      if (it == colours.end() || it->second != colour) {
        colours.insert_or_assign(r.token, colour);
        changed.push_back({r.layer, r.token});
      }
    }
    // Nothing was written in this pass, so the core still matches the theme and can be handed on
    // without another derivation.
    if (changed.empty()) {
      out.core = std::move(core);
      return out;
    }
    // The last changes are already in the theme, so the core of this pass no longer matches it and
    // is left out.
    if (pass == limit) {
      out.unsettled = std::move(changed);
      return out;
    }
  }
}

// The second value is the settled theme, or empty when there was nothing to settle and the
// caller's theme applies as it is.
std::pair<Core, std::optional<ThemeDef>> resolve_core(const ThemeDef& theme, ResolveOptions options,
                                                      std::optional<std::string_view> app, const AppSizes& app_size) {
  auto settled = settle_references(theme, options, app, app_size);
  if (!settled) return {resolve_concrete(theme, options, app, app_size), std::nullopt};
  if (settled->core) return {std::move(*settled->core), std::move(settled->theme)};
  // The references didn't settle, so the tokens are derived once more from the pins as the last
  // pass left them.
  Core core = resolve_concrete(settled->theme, options, app, app_size);
  return {std::move(core), std::move(settled->theme)};
}

}  // namespace tovrin_theme::resolve
