// Golden images of the install, uninstall and version dialogs in the light theme, drawn over an
// empty window as the dispatcher shows them.

#include <gtest/gtest.h>

#include <string>

#include <gui/headless.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "artwork/icons.hpp"
#include "golden.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace dialog_render_test {

namespace {

using palevo_launcher_ui::app::Dialog;

struct Shot {
  const char* name;
  gui::Vec2 size;
  Dialog dialog;
};

gui::ColorImage dialog_picture(const Shot& shot) {
  launcher_ui_support::Window w({}, {}, launcher_ui_support::english_here(), shot.size);
  palevo_launcher_ui::theme::install_fonts(w.frames.ctx, std::nullopt);
  palevo_launcher_ui::icons::install(w.frames.ctx);
  auto& e = w.entry("lumetto");
  e.installed = app_fixture::installed("1.2.0");
  e.installed->origin = palevo_launcher_core::status::Origin::AppBundle;
  e.latest = launcher_ui_support::latest_of(
      launcher_ui_support::release_of("v1.5.0", {{launcher_ui_support::mac_dmg("lumetto", "1.5.0"), 1'000}}));
  w.ui.dialog = shot.dialog;
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(shot.size.x), static_cast<std::uint32_t>(shot.size.y));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  // Glyphs and the icon reach their textures over the first frames; every frame's texture changes
  // go to the surface.
  gui::ColorImage picture;
  for (int i = 0; i < 4; ++i) {
    picture = surface->render(w.dialog_frame(palevo_launcher_ui::app::dialog_bodies()),
                              palevo_launcher_ui::theme::Palette::LIGHT.canvas);
  }
  return picture;
}

TEST(DialogRender, MatchTheirGoldens) {
  const Shot shots[] = {
      {"dialog_install_light", {520, 330}, Dialog{Dialog::Install{"lumetto", ""}}},
      {"dialog_uninstall_light", {500, 240}, Dialog{Dialog::Uninstall{"lumetto"}}},
      {"dialog_version_light", {560, 300}, Dialog{Dialog::Version{"lumetto"}}},
  };
  for (const Shot& shot : shots) {
    const gui::ColorImage picture = dialog_picture(shot);
    ASSERT_FALSE(picture.pixels.empty()) << shot.name;
    golden::expect_matches_golden(picture, shot.name);
  }
}

}  // namespace

}  // namespace dialog_render_test
