/*
 * Builds a launcher window whose developer-builds state is written straight into its fields, so
 * the page can be drawn with no real lookup or download. scene_window makes the window from
 * scripted back ends and then fills the entries and statuses, page_in_body draws the page inside
 * margins, and page_scene joins the two into a callback run once per frame. The window is made on
 * the callback's first run, because it needs the context of a live frame, and is kept after that.
 * Times are offsets from one fixed clock value, which the developer script also reports.
 */
#pragma once
// The developer-builds page drawn for looking at: a window object on a scripted nightly back end
// with three cards (an installed build with an update, a download under way, a build that can't
// be installed), its switch, confirmations and check-details popup.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gui/ui.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/nightly.hpp>

#include "support/settings_hand.hpp"
#include "support/fake_backend.hpp"
#include "window/rooms.hpp"

namespace nightly_scenes {

using launcher_ui_support::settings_of;

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace app = palevo_launcher_ui::app;

inline constexpr std::int64_t SCENE_NOW = 1'750'000'000;

// The version is parsed from the same tag, so the two can't disagree. The build date an update
// check compares comes from that version.
inline core::release::Release scene_release(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return r;
}

inline std::unique_ptr<app::LauncherUi> scene_window(const gui::Context& ctx) {
  auto developer = std::make_shared<launcher_ui_support::Script>();
  developer->now = SCENE_NOW;
  auto main = std::make_shared<launcher_ui_support::Script>();
  // The developer script hangs off the main one, so the window gets a single back end and reaches
  // the nightly side through it.
  main->developer = developer;
  app::Seams seams;
  // These seams replace what would otherwise be asked of the machine: a default language, no
  // script font, and a font lookup that runs at once on the calling thread.
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  seams.font_lookup = [](const std::function<void()>& look_up) { look_up(); };
  palevo_launcher_ui::settings::Settings settings;
  settings.nightly_enabled = true;
  auto window = std::make_unique<app::LauncherUi>(ctx, launcher_ui_support::scripted(main).first, settings, seams);
  auto& n = window->nightly;
  n.channel = true;
  proto::NightlyStatus fresh;
  fresh.last_verified = SCENE_NOW - 600;
  fresh.last_attempt = SCENE_NOW - 600;
  // Only entries the window already holds are filled in. An app whose id isn't named below keeps
  // the state it was constructed with.
  for (auto& e : n.entries) {
    const std::string id(e.app->id);
    if (id == "lumetto") {
      core::status::Installed copy;
      copy.location = "/Applications/Lumetto Nightly.app";
      copy.version = core::version::parse("1.4.0-nightly.20250314.2.1.g0123456789ab");
      e.installed = copy;
      e.latest = proto::LatestRelease{proto::LatestRelease::Found{scene_release("v1.4.0-nightly.20250320.1.1.gfedcba987654")}};
      e.downloadable = true;
      n.statuses[id] = fresh;
    } else if (id == "cinvara") {
      e.latest = proto::LatestRelease{proto::LatestRelease::Found{scene_release("v0.9.2-nightly.20250319.1.1.gabcdef012345")}};
      e.downloadable = true;
      e.job = proto::JobPhase{proto::JobPhase::Downloading{1'500'000, 52'428'800}};
      n.statuses[id] = fresh;
    } else if (id == "scribbo") {
      e.latest = proto::LatestRelease{proto::LatestRelease::Found{scene_release("v3.1.0-nightly.20250318.4.2.g00aa11bb22cc")}};
      e.downloadable = false;
      n.statuses[id] = fresh;
    } else if (id == "motrel") {
      proto::NightlyStatus failing;
      // The last attempt (90 seconds ago) is later than the last verification (two hours ago), and
      // the back-off has 170 seconds left. Rounded up to whole minutes, that wait reads as 3.
      failing.last_attempt = SCENE_NOW - 90;
      failing.last_verified = SCENE_NOW - 7'200;
      failing.failed_until = SCENE_NOW + 170;
      n.statuses[id] = failing;
      e.latest = proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}};
    }
  }
  return window;
}

// The page inside the window body's margins.
inline void page_in_body(app::LauncherUi& window, gui::Ui& ui) {
  const gui::Rect screen = ui.max_rect();
  gui::UiBuilder b;
  b.max_rect = gui::Rect{{screen.min.x + 20.0F, screen.min.y + 18.0F}, {screen.max.x - 20.0F, screen.max.y}};
  b.layout = gui::Layout::top_down(gui::Align::Min);
  gui::Ui body = ui.new_child(std::move(b));
  window.rooms().nightly_page.ui(body, window, settings_of(window), window, window.nightly);
}

// A scene drawing the page (and `extra`) from one window object kept across the scene's frames.
inline std::function<void(gui::Ui&)> page_scene(std::function<void(app::LauncherUi&, gui::Ui&)> extra = {}) {
  // std::function needs a copyable callable, so the unique_ptr sits inside a shared_ptr. Copies of
  // the scene then share one window, and a popup or switch changed in one frame is still changed
  // in the next.
  auto window = std::make_shared<std::unique_ptr<app::LauncherUi>>();
  return [window, extra](gui::Ui& ui) {
    if (!*window) *window = scene_window(ui.ctx());
    page_in_body(**window, ui);
    if (extra) extra(**window, ui);
  };
}

}  // namespace nightly_scenes
