#include "palevo_launcher_ui/theme.hpp"

#include <array>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gui/context.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>

namespace palevo_launcher_ui::theme {

namespace embedded {
// The built-in font files by name (generated from assets/fonts).
std::span<const std::uint8_t> font_file(std::string_view name);
}  // namespace embedded

namespace {

gui::WidgetVisuals widget(gui::Color32 fill, gui::Color32 border, gui::Color32 foreground) {
  return {.bg_fill = fill,
          .weak_bg_fill = fill,
          .bg_stroke = {1.0F, border},
          .corner_radius = gui::CornerRadius::same(0),
          .fg_stroke = {1.0F, foreground},
          .expansion = 0.0F};
}

// One built-in face: a file pinned to one point of its axes, heading a family.
struct FaceSpec {
  std::string_view name;
  std::string_view file;
  std::array<std::pair<std::string_view, float>, 2> axes;
  gui::FontFamily family;
};

const std::vector<FaceSpec>& face_specs() {
  static const std::vector<FaceSpec> SPECS = {
      {"Inter", "Inter.ttf", {{{"wght", 400}, {"opsz", 14}}}, gui::FontFamily::proportional()},
      {"Inter-Medium", "Inter.ttf", {{{"wght", 500}, {"opsz", 14}}}, family(MEDIUM)},
      {"Inter-SemiBold", "Inter.ttf", {{{"wght", 600}, {"opsz", 14}}}, family(SEMIBOLD)},
      {"Inter-Bold", "Inter.ttf", {{{"wght", 700}, {"opsz", 14}}}, family(BOLD)},
      // Archivo comes as two subsets with the same coordinates; latin-ext follows latin.
      {"Archivo-Display", "Archivo-Latin.ttf", {{{"wght", 620}, {"wdth", 118}}}, family(DISPLAY)},
      {"Archivo-Display-Ext", "Archivo-LatinExt.ttf", {{{"wght", 620}, {"wdth", 118}}}, family(DISPLAY)},
      {"GeistMono", "GeistMono.ttf", {{{"wght", 400}, {}}}, gui::FontFamily::monospace()},
      {"GeistMono-Medium", "GeistMono.ttf", {{{"wght", 500}, {}}}, family(MONO)},
      {"GeistMono-Bold", "GeistMono.ttf", {{{"wght", 700}, {}}}, family(MONO_BOLD)},
  };
  return SPECS;
}

// The font data of each face, made once so that every installation shares it.
const std::vector<std::shared_ptr<const gui::FontData>>& face_data() {
  static const std::vector<std::shared_ptr<const gui::FontData>> DATA = [] {
    std::vector<std::shared_ptr<const gui::FontData>> out;
    for (const auto& spec : face_specs()) {
      gui::FontData d;
      d.bytes = gui::FontBytes::from_static(embedded::font_file(spec.file));
      for (const auto& [tag, value] : spec.axes) {
        if (!tag.empty()) d.variations.push_back(gui::FontVariation::make(tag, value));
      }
      out.push_back(std::make_shared<const gui::FontData>(std::move(d)));
    }
    return out;
  }();
  return DATA;
}

}  // namespace

gui::FontFamily family(std::string_view name) { return gui::FontFamily::named(std::string(name)); }

Palette palette(const gui::Context& ctx) {
  return gui::theme(ctx) == gui::Theme::Light ? Palette::LIGHT : Palette::DARK;
}

gui::Visuals visuals(const Palette& p) {
  gui::Visuals v = p.dark ? gui::Visuals::dark() : gui::Visuals::light();
  v.override_text_color = p.ink;
  v.widgets.noninteractive = widget(p.canvas, p.line, p.ink_muted);
  v.widgets.inactive = widget(p.canvas, p.line, p.ink);
  v.widgets.hovered = widget(p.well, p.line_strong, p.ink_strong);
  v.widgets.active = v.widgets.hovered;
  v.widgets.open = v.widgets.hovered;
  v.selection = {p.accent, {1.0F, gui::Color32{255, 255, 255, 255}}};
  v.hyperlink_color = p.accent_text;
  v.faint_bg_color = p.well;
  v.extreme_bg_color = p.well;  // text fields and code
  // The widgets' idle fill is the page's own colour: a handle in it would read as a gap in the
  // track. The handle is the ink over the track, stronger under the pointer and held.
  v.scroll_bar_colors = gui::ScrollBarColors{p.well, p.ink_faint, p.ink_muted, p.ink};
  v.warn_fg_color = p.warn;
  v.error_fg_color = p.bad;
  v.window_corner_radius = gui::CornerRadius::same(0);
  v.window_fill = p.canvas;
  v.panel_fill = p.canvas;
  v.window_stroke = {1.0F, p.line_strong};
  const gui::Shadow shadow{{0, 8}, 24, 0, {0, 0, 0, static_cast<std::uint8_t>(p.dark ? 0x8c : 0x24)}};
  v.window_shadow = shadow;
  v.popup_shadow = shadow;
  return v;
}

void apply_launcher_style(gui::Style& style) {
  auto& s = style.spacing;
  s.item_spacing = {8.0F, 6.0F};
  s.button_padding = {12.0F, 6.0F};
  s.interact_size.y = 34.0F;
  s.window_margin = gui::Margin::same(4.0F);
  s.menu_margin = gui::Margin::same(4.0F);
  s.icon_spacing = 10.0F;
  style.interaction.tooltip_delay = 0.5F;
  style.text_styles = {
      {gui::TextStyle::small(), gui::FontId::proportional(12.0F)},
      {gui::TextStyle::body(), gui::FontId::proportional(14.0F)},
      {gui::TextStyle::monospace(), gui::FontId::monospace(13.0F)},
      {gui::TextStyle::button(), {13.5F, family(MEDIUM)}},
      {gui::TextStyle::heading(), {24.0F, family(DISPLAY)}},
  };
}

void apply(const gui::Context& ctx, ThemeChoice choice) {
  gui::set_visuals_of(ctx, gui::Theme::Dark, visuals(Palette::DARK));
  gui::set_visuals_of(ctx, gui::Theme::Light, visuals(Palette::LIGHT));
  switch (choice) {
    case ThemeChoice::System: gui::set_theme_preference(ctx, gui::ThemePreference::System); break;
    case ThemeChoice::Dark: gui::set_theme_preference(ctx, gui::ThemePreference::Dark); break;
    case ThemeChoice::Light: gui::set_theme_preference(ctx, gui::ThemePreference::Light); break;
  }
  gui::all_styles_mut(ctx, apply_launcher_style);
}

gui::FontDefinitions font_definitions(const gui::FontDefinitions& toolkit,
                                      std::shared_ptr<const gui::FontData> script) {
  gui::FontDefinitions defs = toolkit;
  std::vector<std::string> fallback;
  if (auto it = defs.families.find(gui::FontFamily::proportional()); it != defs.families.end()) fallback = it->second;

  // A family headed by a face gets the face, then the toolkit's fallback faces; a family that
  // several faces head (Archivo's two subsets) gets them in order before the fallback.
  std::map<gui::FontFamily, std::vector<std::string>> heads;
  const auto& specs = face_specs();
  const auto& data = face_data();
  for (std::size_t i = 0; i < specs.size(); ++i) {
    defs.font_data[std::string(specs[i].name)] = data[i];
    heads[specs[i].family].emplace_back(specs[i].name);
  }
  for (auto& [fam, names] : heads) {
    names.insert(names.end(), fallback.begin(), fallback.end());
    defs.families[fam] = std::move(names);
  }

  if (script) {
    defs.font_data[std::string(CJK)] = std::move(script);
    for (auto& [fam, names] : defs.families) names.emplace_back(CJK);
  }
  return defs;
}

void install_fonts(const gui::Context& ctx, const gui::FontDefinitions& toolkit,
                   std::shared_ptr<const gui::FontData> script) {
  // Through the framework's font layer, which also measures the stack facts its text uses.
  tovrin_ui_contract::fonts::load_with(ctx, font_definitions(toolkit, std::move(script)), {});
}

}  // namespace palevo_launcher_ui::theme
