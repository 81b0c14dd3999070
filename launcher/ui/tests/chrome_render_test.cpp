// Golden images of the window's chrome: the header wide and compact in both modes, the footer's
// update side, and the announcements panel open over three notices.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <gui/headless.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "chrome/bell.hpp"
#include "golden.hpp"
#include "look_harness.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace chrome_render_test {

using launcher_ui_support::settings_of;

namespace {

namespace app = palevo_launcher_ui::app;
namespace theme = palevo_launcher_ui::theme;

// The fixed clock that every shot's script reports: 15 June 2025, 15:06:40 UTC. The first notice's
// stamp, 1'749'988'800, is 11'200 s earlier, noon of that day, and the second is noon of the day
// before.
constexpr std::int64_t NOW = 1'750'000'000;

enum class Band : std::uint8_t { Header, Footer, Panel };

struct Shot {
  std::string name;
  gui::Vec2 size;
  theme::ThemeChoice choice;
  Band band;
};

// Leaves the expiry untouched. A notice without a publishing time or a link keeps those fields
// empty, which the third sample uses.
palevo_launcher_core::notices::Notice shot_notice(std::string id, std::optional<std::int64_t> published, std::string title,
                                                  std::string body, std::optional<std::string> link = std::nullopt) {
  palevo_launcher_core::notices::Notice n;
  n.id = std::move(id);
  n.title = std::move(title);
  n.body = std::move(body);
  n.link = std::move(link);
  n.published = published;
  return n;
}

// Draws one shot and returns its last frame. If the surface can't be created, the failure is
// recorded and an empty image is returned, so the remaining shots still run.
gui::ColorImage shoot(const Shot& shot) {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(shot.size.x), static_cast<std::uint32_t>(shot.size.y));
  EXPECT_TRUE(surface.has_value()) << surface.error();
  if (!surface) return {};
  look_harness::Frames frames(shot.size, std::nullopt, shot.choice);
  auto script = std::make_shared<launcher_ui_support::Script>();
  script->now = NOW;
  app::LauncherUi window(frames.ctx, std::make_unique<launcher_ui_support::FakeBackend>(script), {},
                         launcher_ui_support::english_here());
  launcher_ui_support::FakeHost host;
  host.bar = shot.band == Band::Panel ? app::TitleBar::Native : app::TitleBar::Custom;
  // The header is compact only when the developer builds switch takes part in its row, so the
  // 520-point shots need this setting to differ from the wide ones.
  settings_of(window).nightly_enabled = shot.band == Band::Header;
  // Dated at noon UTC, so the same day in any zone the tests run in.
  window.notices = {shot_notice("announcement:a", 1'749'988'800, "Lumetto 3 is out", "Layers, masks and a faster brush engine.",
                                "https://example.org/lumetto-3"),
                    shot_notice("announcement:b", 1'749'902'400, "Maintenance window", "Downloads may be slow on Sunday."),
                    shot_notice("announcement:c", std::nullopt, "Welcome", "Thanks for trying the launcher.")};
  // Two minutes before the clock. Together with the code host set as each entry's source below,
  // this makes the footer's line read "Checked 2 min ago · using GitHub".
  settings_of(window).last_check = NOW - 120;
  for (auto& e : window.entries) {
    e.latest = launcher_ui_support::latest_mac(e.app->id, "2.0.1");
    e.source = palevo_launcher_core::protocol::Source::CodeHost;
  }
  // Setting panel_open skips the click that normally records which notices were unread. The
  // snapshot is therefore taken by hand, before the first frame, because an open panel marks its
  // notices as read when drawn.
  if (shot.band == Band::Panel) {
    window.rooms().header.bell.unread_marks =
        palevo_launcher_ui::bell::unread_snapshot(window.notices, settings_of(window), NOW);
    window.rooms().header.bell.panel_open = true;
  }
  gui::ColorImage image;
  // Each pass replaces the image, so the golden shows the fourth frame, after the earlier ones
  // have carried state forward.
  for (int i = 0; i < 4; ++i) {
    const auto out = frames.frame([&](gui::Ui& ui) {
      if (shot.band == Band::Footer) {
        gui::UiBuilder b;
        // Insets the footer by 20 points on the left and 12 on the right: at 900 wide it runs from
        // x = 20 to x = 888.
        b.max_rect = gui::Rect{{20, 0}, {shot.size.x - 12, shot.size.y}};
        gui::Ui band = ui.new_child(std::move(b));
        window.rooms().footer.ui(band, window, settings_of(window), window, window, window.nightly);
      } else {
        window.rooms().header.ui(ui, settings_of(window), window, window, window, window.nightly, host);
      }
    });
    image = surface->render(out, theme::palette(frames.ctx).canvas);
  }
  return image;
}

TEST(ChromeRender, HeaderFooterAndPanelMatchTheirGoldens) {
  const std::vector<Shot> shots{
      {"chrome_header_wide_light", {900, 48}, theme::ThemeChoice::Light, Band::Header},
      {"chrome_header_wide_dark", {900, 48}, theme::ThemeChoice::Dark, Band::Header},
      {"chrome_header_compact_light", {520, 48}, theme::ThemeChoice::Light, Band::Header},
      {"chrome_header_compact_dark", {520, 48}, theme::ThemeChoice::Dark, Band::Header},
      {"chrome_footer_update", {900, 34}, theme::ThemeChoice::Light, Band::Footer},
      {"chrome_bell_panel", {420, 440}, theme::ThemeChoice::Light, Band::Panel},
  };
  // The shot's name is also the key of its golden, so renaming a shot means renaming its golden
  // too.
  for (const Shot& shot : shots) golden::expect_matches_golden(shoot(shot), shot.name);
}

}  // namespace

}  // namespace chrome_render_test
