/*
 * Lists the scenes and turns one of them into a picture. A scene joins a page function to a size,
 * a language and a look; render runs that function in look_harness::Frames and draws the result on
 * the caller's surface. While a frame is drawn, a page can report hover targets through the shared
 * pointer widget_scenes::HOVER_TARGETS, and render then draws one more frame for each and pastes
 * its part in. The golden test and the gallery share this list and render, so a change here shows
 * in both.
 */
#pragma once
// The pictures of the launcher's look, drawn headless: the face sheet in either mode, HUD text in
// Latin, Cyrillic and Chinese, and in Georgian capitals, and the sheets of the launcher's widgets.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gui/headless.hpp>
#include <palevo_launcher_core/catalog.hpp>

#include "faces/cjk_font.hpp"
#include "look_harness.hpp"
#include "nightly_scenes.hpp"
#include "widget_scenes.hpp"
#include "widgets/caps.hpp"

namespace look_scenes {

namespace theme = palevo_launcher_ui::theme;
namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::i18n::lang::Lang;

// One picture to draw. The surface given to render should have this size, and an empty language
// leaves the font set-up without a particular one.
struct Scene {
  // Serves as the golden's name, the PNG's file name and the argument of "--show", so it has to be
  // unique and fit for a file name.
  std::string name;
  gui::Vec2 size;
  std::optional<Lang> lang;
  theme::ThemeChoice choice;
  // Called once per frame and so several times per picture; it has to build the whole page each
  // time.
  std::function<void(gui::Ui&)> page;
};

inline void face_sheet(gui::Ui& ui) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.add_space(6);
  widgets::eyebrow(ui, "01", "Launcher faces");
  const std::pair<const char*, gui::FontFamily> faces[] = {
      {"Inter", gui::FontFamily::proportional()}, {"Inter Medium", theme::family(theme::MEDIUM)},
      {"Inter SemiBold", theme::family(theme::SEMIBOLD)}, {"Inter Bold", theme::family(theme::BOLD)},
      {"Archivo Display", theme::family(theme::DISPLAY)}, {"Geist Mono", gui::FontFamily::monospace()},
      {"Geist Mono Medium", theme::family(theme::MONO)}, {"Geist Mono Bold", theme::family(theme::MONO_BOLD)},
  };
  for (const auto& [name, family] : faces) {
    ui.horizontal([&](gui::Ui& row) {
      // The fixed cell makes the samples start at the same x, however long the face's name is.
      row.allocate_ui_with_layout({150, 34}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& cell) {
        cell.set_min_width(150);
        widgets::hud(cell, name, p.ink_muted);
      });
      row.add(gui::Label(gui::RichText("Quick brown fox 0123").with_family(family).with_size(17).with_color(p.ink)));
    });
  }
  ui.add(gui::Label(widgets::heading("Приложения и шрифты", p.ink_strong, 24)));
  // Made here with an ink for either look, so the wordmark doesn't depend on an entry of the
  // built-in catalog.
  const palevo_launcher_core::catalog::TovrinApp app{
      .name = "PhotoTovrin", .ink_light = {0x1f, 0x6f, 0xd6}, .ink_dark = {0x6f, 0xb0, 0xff}};
  ui.horizontal([&](gui::Ui& row) {
    widgets::wordmark_in(row, app, true, 22);
    row.add_space(16);
    widgets::hud_elided_spans(row, {{"Latest ", p.ink_faint}, {"2.4.1 stable release for every platform", p.good}}, 150);
  });
}

// Draws each line twice, as HUD text and as a plain label, so the capitals can be compared with
// the letters they come from.
inline void hud_lines(gui::Ui& ui, const std::vector<std::string>& lines) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.add_space(6);
  for (const auto& line : lines) {
    ui.horizontal([&](gui::Ui& row) {
      widgets::hud(row, line, p.ink);
      row.add_space(12);
      row.add(gui::Label(gui::RichText(line).with_size(15).with_color(p.ink_muted)));
    });
  }
}

// Builds a new list on every call. The language codes are dereferenced unchecked, so from_code has
// to know them; a renamed scene needs its golden renamed as well.
inline std::vector<Scene> scenes() {
  return {
      {"face_sheet_light", {440, 400}, std::nullopt, theme::ThemeChoice::Light, face_sheet},
      {"face_sheet_dark", {440, 400}, std::nullopt, theme::ThemeChoice::Dark, face_sheet},
      {"hud_latin_cyrillic_cjk", {440, 150}, *Lang::from_code("zh-CN"), theme::ThemeChoice::Light,
       [](gui::Ui& ui) { hud_lines(ui, {"Latest release", "Последний выпуск", "最新版本 已安装"}); }},
      {"hud_mtavruli", {440, 110}, *Lang::from_code("ka"), theme::ThemeChoice::Dark,
       [](gui::Ui& ui) { hud_lines(ui, {"ბოლო გამოშვება", "დაინსტალირებულია"}); }},
      {"glyphs_light", {420, 230}, std::nullopt, theme::ThemeChoice::Light, widget_scenes::glyph_sheet},
      {"glyphs_dark", {420, 230}, std::nullopt, theme::ThemeChoice::Dark, widget_scenes::glyph_sheet},
      {"controls_light", {480, 550}, std::nullopt, theme::ThemeChoice::Light, widget_scenes::controls_sheet},
      {"controls_dark", {480, 550}, std::nullopt, theme::ThemeChoice::Dark, widget_scenes::controls_sheet},
      {"header_light", {480, 96}, std::nullopt, theme::ThemeChoice::Light, widget_scenes::header_sheet},
      {"header_dark", {480, 96}, std::nullopt, theme::ThemeChoice::Dark, widget_scenes::header_sheet},
      {"settings_sheet_light", {480, 330}, std::nullopt, theme::ThemeChoice::Light, widget_scenes::settings_sheet},
      {"settings_sheet_dark", {480, 330}, std::nullopt, theme::ThemeChoice::Dark, widget_scenes::settings_sheet},
      {"developer_page_dark", {720, 560}, std::nullopt, theme::ThemeChoice::Dark, nightly_scenes::page_scene()},
  };
}

// Copies the pixels of `rect` (points at one pixel each) from one picture into another.
inline void paste(const gui::ColorImage& from, gui::ColorImage& into, gui::Rect rect) {
  // Clamps before the cast, because converting a negative float to an unsigned type is undefined.
  // A rect partly outside the picture is cut at its edge, one wholly outside copies nothing.
  const auto clamp = [](float v, std::size_t hi) {
    return static_cast<std::size_t>(std::clamp(v, 0.0F, static_cast<float>(hi)));
  };
  // One row width indexes both pictures, so they must have the same size.
  const std::size_t w = into.size[0];
  for (std::size_t y = clamp(std::floor(rect.min.y), into.size[1]); y < clamp(std::ceil(rect.max.y), into.size[1]); ++y) {
    // Rounds outwards: from 10.4 to 20.2 it copies columns 10 to 20, so partly covered pixels come
    // along.
    for (std::size_t x = clamp(std::floor(rect.min.x), w); x < clamp(std::ceil(rect.max.x), w); ++x) {
      into.pixels[y * w + x] = from.pixels[y * w + x];
    }
  }
}

// Draws a few frames (glyphs reach the atlas on the first) and takes the last picture; then, for
// each hover target of the page, one frame more with the pointer resting on it, whose hovered part
// is pasted in.
inline gui::ColorImage render(gui::headless::Surface& surface, const Scene& scene) {
  if (scene.lang && scene.lang->info().code == "ka") {
    // Georgian capitals follow the Georgian font in force, whatever another search left.
    if (auto font = theme::cjk_font(*scene.lang)) {
      // Stored before any page is drawn, and still set after render returns. If no font is found,
      // the earlier value stays.
      widgets::GEORGIAN_CAPS.store(palevo_launcher_ui::cjk_font::has_mtavruli(font->bytes, font->index));
    }
  }
  look_harness::Frames frames(scene.size, scene.lang, scene.choice);
  std::vector<widget_scenes::HoverTarget> targets;
  auto draw = [&] {
    // The page reports its targets anew in every frame; without this they would add up over the
    // frames.
    targets.clear();
    widget_scenes::HOVER_TARGETS = &targets;
    auto out = frames.frame(scene.page);
    // The pointer leads to a local vector, so it must not outlive the frame.
    widget_scenes::HOVER_TARGETS = nullptr;
    return surface.render(out, theme::Palette::LIGHT.canvas);
  };
  gui::ColorImage image;
  for (int i = 0; i < 3; ++i) image = draw();
  // A copy, because draw() clears and refills targets while the loop runs.
  const auto hovered = targets;
  for (const auto& target : hovered) {
    // Queued for the next frame, which draw() runs at once. Only the target's own rect is pasted,
    // so the parts hovered in earlier rounds stay in the picture.
    frames.hover(target.pointer);
    paste(draw(), image, target.paste);
  }
  return image;
}

}  // namespace look_scenes
