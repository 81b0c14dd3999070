// Golden images of the whole window as its frame draws it: the cards page under the launcher's
// update banner with two toasts, wide in both modes and narrow in the light one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "golden.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace window_render_test {

namespace {

namespace app = palevo_launcher_ui::app;
namespace theme = palevo_launcher_ui::theme;

struct Shot {
  std::string name;
  gui::Vec2 size;
  theme::ThemeChoice choice;
};

gui::ColorImage shoot(const Shot& shot) {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(shot.size.x), static_cast<std::uint32_t>(shot.size.y));
  EXPECT_TRUE(surface.has_value()) << surface.error();
  if (!surface) return {};
  palevo_launcher_ui::settings::Settings stored;
  stored.theme = shot.choice;
  launcher_ui_support::Window w(std::move(stored), {}, launcher_ui_support::english_here(), shot.size);
  // Apps no other test of this program re-describes, so the picture doesn't depend on the order of tests.
  w.keep_only({"cinvara", "scribbo", "glimmar", "plandor", "folivo", "motrel"});
  for (std::size_t i = 0; i < w.ui.entries.size(); ++i) {
    auto& e = w.ui.entries[i];
    launcher_ui_support::report(e, i < 2 ? std::optional<std::string>("2.0.1") : std::nullopt,
                                launcher_ui_support::latest_mac(e.app->id, "2.0.1"));
    e.source = palevo_launcher_core::protocol::Source::CodeHost;
  }
  auto release = launcher_ui_support::release_of("v2.4.0", {{"palevo-launcher-2.4.0-macos-aarch64.dmg"}});
  release.html_url = "https://github.com/wendmoor/palevo-launcher/releases/tag/v2.4.0";
  w.ui.launcher_release = release;
  w.ui.queue_toast("Scribbo was installed.", app::ToastKind::Info);
  w.ui.queue_toast("Cinvara couldn't be updated: the download was interrupted.", app::ToastKind::Error);
  gui::ColorImage image;
  // The first frame only installs the fonts; pictures arrive over the next ones.
  for (int i = 0; i < 4; ++i) {
    const auto out = w.frames.frame([&](const gui::Context& c) { w.ui.ui(c, w.host); });
    image = surface->render(out, theme::palette(w.frames.ctx).canvas);
  }
  return image;
}

TEST(WindowRender, WholeWindowMatchesItsGoldens) {
  const std::vector<Shot> shots{
      {"window_wide_light", {900, 600}, theme::ThemeChoice::Light},
      {"window_wide_dark", {900, 600}, theme::ThemeChoice::Dark},
      {"window_narrow_light", {480, 600}, theme::ThemeChoice::Light},
  };
  for (const Shot& shot : shots) golden::expect_matches_golden(shoot(shot), shot.name);
}

}  // namespace

}  // namespace window_render_test
