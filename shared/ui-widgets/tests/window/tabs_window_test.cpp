// Tab strips in a real window: the SDL runner under Xvfb with openbox. xdotool clicks the second
// tab of one strip, whose caller then shows it chosen, and wheels over a wheel-switching strip,
// which steps to the next tab.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>

#include "../tabs/strip_scene.hpp"
#include "golden.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace tabs_window_test {
namespace {

using namespace std::chrono_literals;
using namespace strip_scene;

// Clicks a tab in one strip, wheels over another, and compares a picture of the window after each
// step with a stored one. The strips don't keep the choice themselves: the app passes the chosen
// page in, adopts what the strip reports and passes it in again at the next pass. Layout and
// choices go to the driver thread through `Seen`. Pictures take the same way back, after the
// driver raises a flag that the app answers.
const std::string TITLE = "tovrin tab strips";

// `want_shot` is the driver's request and `shot` the app's answer; the atomics stand outside the
// lock, the other fields are guarded by `mutex`. The rectangles stay empty until a pass has placed
// the tabs.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect second{};  // the clicked strip's second tab
  gui::Rect wheeled{};  // the wheel-switching strip
  Page clicked = Page::A;
  Page wheel = Page::A;
  std::atomic<bool> want_shot{false};
  std::optional<gui::ColorImage> shot{};
};

// Adopts the last selection a strip reported, as its caller does.
void adopt(const Output& out, Page& chosen) {
  // Later events overwrite earlier ones: a change to B followed by one to A leaves A. A selection
  // with no keys is skipped, so the strip keeps its former choice instead of having none.
  for (const Event& e : out.response.events()) {
    if (const auto* c = e.as<Event::SelectionChanged>(); c != nullptr && !c->now.keys.empty()) chosen = c->now.keys.back();
  }
}

class TabsApp final : public gui_sdl::App {
 public:
  explicit TabsApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    // Collects a picture asked for in an earlier pass; the request below comes after this, so its
    // picture is taken up in a later pass at the soonest.
    if (auto taken = frame.take_screenshot()) {
      std::lock_guard lock(seen_.mutex);
      seen_.shot = std::move(*taken);
    }
    // The exchange reads and clears the flag in one step, so one request from the driver asks for
    // one picture.
    if (seen_.want_shot.exchange(false)) frame.request_screenshot();
    // The strips' tokens are the light theme's: a light backdrop, as under the headless goldens.
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      ui.painter().rect_filled(ui.max_rect(), {}, gui::Color32{196, 204, 214, 255});
      // Builds either strip. The name goes into the id, which keeps the two strips' ids distinct,
      // and `chosen` is both the input and the place where the result is stored.
      const auto show = [&](std::string_view name, Page& chosen, bool wheel) {
        Strip s;
        s = std::move(s).id(gui::Id::make("tabs_window").with(name));
        s.mode = StripMode::Whole;
        s.chosen = chosen;
        s.wheel_switches = wheel;
        Output out = std::move(s).show_items(ui, source_, [&](const Page& k, tovrin_ui_contract::contract::cx::item::ItemCx&) {
          // The key is looked up for its label; a key the source doesn't hold gets an empty label
          // instead of an invalid index.
          const auto at = source_.index_of(k);
          return Tab(tovrin_ui_widgets::tabs::tab::CommonLabel::text(at ? std::string_view(source_.items[*at].second) : ""));
        });
        // Runs after the strip was shown with the old choice, so a new one is drawn from the next
        // pass on.
        adopt(out, chosen);
        return out;
      };
      const Output first = show("clicked", clicked_, false);
      ui.add_space(24.0F);
      const Output second = show("wheeled", wheel_, true);
      std::lock_guard lock(seen_.mutex);
      // Both prints compare with the previous pass's record and so have to stay above the
      // assignments that replace it.
      if (clicked_ != seen_.clicked) std::printf("clicked %d\n", static_cast<int>(clicked_));
      if (wheel_ != seen_.wheel) std::printf("wheel %d\n", static_cast<int>(wheel_));
      // Guards the index: with fewer than two tabs reported, the rectangle keeps its earlier
      // value, at first an empty one that the driver waits out.
      if (first.tabs.size() > 1) seen_.second = first.tabs[1].second;
      seen_.wheeled = second.response.rect();
      seen_.clicked = clicked_;
      seen_.wheel = wheel_;
    });
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  Pages source_ = pages(3);
  Page clicked_ = Page::A;
  Page wheel_ = Page::A;
};

using gui_sdl_test::wait_for;

TEST(TabsWindow, XdotoolClicksTheSecondTabAndWheelsAWheelSwitchingStripToItsNextTab) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };
  std::string failure;
  // Filled by the driver and compared on the test thread after the join, so they need no lock.
  std::optional<gui::ColorImage> after_click;
  std::optional<gui::ColorImage> after_wheel;
  widgets_window::TestWindow window(TITLE, "tovrin-tab-strips", {400, 160});
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const gui_sdl_test::Hand hand(session.display(), *found, *window.watch);
    const auto move_to = [&](gui::Pos2 at) { return hand.move(at.x, at.y); };
    // Waits for both strips, as their rectangles are used below without another check.
    if (!wait_for([&] { return locked([&] { return seen.second.width() > 0.0F && seen.wheeled.width() > 0.0F; }); })) {
      return fail("no tabs placed");
    }
    if (auto why = move_to(locked([&] { return seen.second.center(); }))) return fail(*why);
    if (auto why = hand.click()) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.clicked == Page::B; }); })) return fail("the click chose nothing");
    // The window as it stands once the hover has settled: a pass at rest after the last input.
    const auto shoot = [&]() -> std::optional<gui::ColorImage> {
      // A returned value here is a reason for failure, so it ends the attempt with no picture.
      if (window.watch->rest_after(window.watch->now(), "the hover to settle")) return std::nullopt;
      // The old picture is dropped before the new one is requested. Without this the second call
      // would find the picture from after the click still there and return it at once.
      locked([&] { seen.shot.reset(); });
      seen.want_shot = true;
      if (!wait_for([&] { return locked([&] { return seen.shot.has_value(); }); })) return std::nullopt;
      return locked([&] { return seen.shot; });
    };
    after_click = shoot();
    if (!after_click) return fail("no picture after the click");
    if (auto why = move_to(locked([&] { return seen.wheeled.center(); }))) return fail(*why);
    // Notches down, toward the last tab, until their carried deltas make a whole step.
    const auto switched = [&] { return locked([&] { return seen.wheel != Page::A; }); };
    // Stops at the first switch seen, with four notches as the limit. If the second notch makes
    // the step and the page is already recorded, the third is not sent, which keeps the strip from
    // running past its next tab.
    for (int notch = 0; notch < 4 && !switched(); ++notch) {
      if (auto why = hand.wheel(5)) return fail(*why);
    }
    // The last notch's step may be recorded only in a later pass, so the loop's end alone does not
    // mean failure.
    if (!wait_for(switched)) return fail("the wheel switched nothing");
    after_wheel = shoot();
    if (!after_wheel) return fail("no picture after the wheel");
    tovrin_quit::terminate_later();
  });

  auto result = gui_sdl::run(TITLE, std::move(window.options), window.ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<TabsApp>(seen);
                             });
  // Has to precede the assertions: leaving the test with the thread still joinable would end the
  // process.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.clicked, Page::B);
  EXPECT_EQ(seen.wheel, Page::B);
  // Both pictures are dereferenced below, so a missing one has to stop the test here.
  ASSERT_TRUE(after_click && after_wheel);
  // The first strip shows its second tab chosen, then the second strip its next tab.
  golden::expect_matches_golden(*after_click, "tabs_window_clicked");
  // This picture shows both changes, since the first strip keeps the tab chosen by the click while
  // the second one is wheeled.
  golden::expect_matches_golden(*after_wheel, "tabs_window_wheeled");
}

}  // namespace
}  // namespace tabs_window_test
