// A slider in a real window: the SDL runner under Xvfb with openbox. xdotool turns the wheel a few
// notches over it in one burst; the app counts the gesture's begins and commits.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <tovrin_behavior/value.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/value_drag/slider.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace slider_window_test {
namespace {

using namespace std::chrono_literals;
namespace vs = tovrin_ui_widgets::value_drag::slider;

const std::string TITLE = "tovrin slider wheel";

struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect slider{};
  double value = 50.0;
  int begins = 0;
  int commits = 0;
};

class SliderApp final : public gui_sdl::App {
 public:
  explicit SliderApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto out = vs::Slider(tovrin_ui_contract::contract::values::Bind<double>::value(value_), 0.0, 100.0)
                           .id(gui::Id::make("slider_window.volume"))
                           .show_at(ui, {{20, 30}, {320, 54}});
      using Event = tovrin_behavior::value::EditEvent<double>;
      std::lock_guard lock(seen_.mutex);
      for (const Event& e : out.events.items()) {
        seen_.begins += std::holds_alternative<Event::Begin>(e.kind) ? 1 : 0;
        seen_.commits += std::holds_alternative<Event::Commit>(e.kind) ? 1 : 0;
      }
      seen_.slider = out.rect();
      seen_.value = value_;
    });
    // No repaint of its own: the window asks for a pass only while something of the slider's is
    // due, so a window that asks for none has nothing more to commit.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  double value_ = 50.0;
};

using gui_sdl_test::wait_for;

TEST(SliderWindow, AnXdotoolWheelBurstIsOneCommittedGesture) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };

  widgets_window::TestWindow window(TITLE, "tovrin-slider-wheel", {340, 90});
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      window.ctx, std::move(window.options), [&seen] { return std::make_unique<SliderApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        if (!wait_for([&] { return locked([&] { return seen.slider.width() > 100.0F; }); })) return "not placed";
        const gui::Rect r = locked([&] { return seen.slider; });
        const gui_sdl_test::Hand hand(session.display(), *found, *window.watch);
        if (auto why = hand.move(r.center().x, r.center().y)) return why;
        // Button 4 is a notch of the wheel up; the notches come faster than the burst's latch.
        if (auto why = hand.wheel(4, 4)) return why;
        if (!wait_for([&] { return locked([&] { return seen.commits > 0; }); })) return "the burst never committed";
        // Past the latch, once the window asks for no later pass: no second commit can come.
        return window.watch->rest_until([](const gui_sdl_test::PassReport& r) { return r.idle; },
                                        "the window to ask for no later pass");
      });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_GT(seen.value, 50.0) << "wheel up raises the value";
  EXPECT_EQ(seen.begins, 1) << "the notches of one burst begin one gesture";
  EXPECT_EQ(seen.commits, 1) << "and commit it once";
}

}  // namespace
}  // namespace slider_window_test
