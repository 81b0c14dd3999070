#pragma once
// What the window's tests are built from: a window object on a scripted back end, headless
// frames with synthetic input, and app entries in the states the tests need.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_manager/store.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "fake_backend.hpp"
#include "fake_host.hpp"
#include "fonts/tab.hpp"
#include "../app_fixture.hpp"

namespace launcher_ui_support {

namespace app = palevo_launcher_ui::app;

// The font manager over no font folder and no store: nothing of this machine's fonts is read.
inline palevo_launcher_ui::fonts::FontsTab no_fonts_here() {
  tovrin_font_catalog::env::FontEnv env;
  env.root = "/nonexistent-font-root";
  return palevo_launcher_ui::fonts::FontsTab(std::make_shared<tovrin_font_catalog::catalog::Catalog>(std::move(env)),
                                             std::make_shared<const tovrin_font_manager::store::NoStore>());
}

// Start-up without asking this machine: English, and a script font for every language; the
// desktop's fonts are looked up in place, so that every frame draws with them.
inline app::Seams english_here() {
  app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return true; };
  seams.font_lookup = [](const std::function<void()>& look_up) { look_up(); };
  seams.fonts_tab = [] { return no_fonts_here(); };
  return seams;
}

// Frames of a toolkit context over a fixed screen, fed with synthetic events.
class Frames {
 public:
  explicit Frames(gui::Vec2 screen = {960, 640}) : screen_(gui::Rect::from_min_size({0, 0}, screen)) {
    palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  }

  gui::Context ctx;
  std::vector<gui::Event> events;

  // One frame; `draw` runs in the pass with the context.
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& draw) {
    time_ += 0.25;
    gui::RawInput in;
    in.time = time_;
    in.screen_rect = screen_;
    in.events = std::exchange(events, {});
    return ctx.run(std::move(in), draw);
  }
  // One frame drawing into a page ui over the screen.
  gui::FullOutput page(const std::function<void(gui::Ui&)>& draw) {
    return frame([&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen_;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      draw(ui);
    });
  }

  void hover(gui::Pos2 p) { events.push_back(gui::event::PointerMoved{p}); }
  void click(gui::Pos2 p) {
    hover(p);
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
  }
  void key(gui::Key k) {
    gui::event::Key press;
    press.key = k;
    events.push_back(press);
    gui::event::Key release = press;
    release.pressed = false;
    events.push_back(release);
  }
  gui::Rect screen() const { return screen_; }

 private:
  gui::Rect screen_;
  double time_ = 0.0;
};

// The latest release of an app at `version`, with a disk image for Apple silicon.
inline palevo_launcher_core::protocol::LatestRelease latest_mac(std::string_view app, const std::string& version,
                                                                const std::string& published = "2025-03-01T10:12:00Z") {
  const auto& record = *palevo_launcher_core::catalog::builtin_app(app);
  return app_fixture::found(app_fixture::release(record, "v" + version,
                                                 {std::string(app) + "-" + version + "-macos-aarch64.dmg"}, published));
}

// Sets an entry as the back end reports it: detected, with this installed version (none: not
// installed) and this latest release.
inline void report(palevo_launcher_ui::model::AppEntry& e, std::optional<std::string> installed,
                   std::optional<palevo_launcher_core::protocol::LatestRelease> latest) {
  e.detected = true;
  e.installed.reset();
  if (installed) e.installed = app_fixture::installed(*installed);
  e.latest = std::move(latest);
}

// A window object on a scripted back end.
struct Window {
  explicit Window(palevo_launcher_ui::settings::Settings stored = {}, std::shared_ptr<Script> given = {},
                  app::Seams seams = english_here(), gui::Vec2 screen = {960, 640})
      : frames(screen),
        script(given ? std::move(given) : std::make_shared<Script>()),
        ui(frames.ctx, std::make_unique<FakeBackend>(script), std::move(stored), std::move(seams)) {}

  Frames frames;
  std::shared_ptr<Script> script;
  app::LauncherUi ui;
  FakeHost host;

  // Keeps only the entries of these apps, in the table's order.
  void keep_only(std::initializer_list<std::string_view> ids) {
    std::erase_if(ui.entries, [&](const palevo_launcher_ui::model::AppEntry& e) {
      return std::find(ids.begin(), ids.end(), e.app->id) == ids.end();
    });
  }
  palevo_launcher_ui::model::AppEntry& entry(std::string_view id) { return *ui.entry(id); }

  // A frame in which the dispatcher runs with these bodies, then the actions are flushed.
  // Each pass flushes its actions, as the window's frame does.
  gui::FullOutput dialog_frame(const app::DialogBodies& bodies) {
    ui.begin_actions_frame(++frame_nr);
    return frames.frame([&](const gui::Context& c) {
      ui.dialogs(c, host, bodies);
      ui.flush_actions();
    });
  }
  std::uint64_t frame_nr = 0;
};

}  // namespace launcher_ui_support
