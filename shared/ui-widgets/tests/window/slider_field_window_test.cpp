// A slider field in a real window: the SDL runner under Xvfb with openbox. xdotool drags the
// slider, then types a number into the number field; the app prints each value it is handed, and
// the number field's text follows the drag in the passes after it.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>
#include <tovrin_ui_widgets/text/number/field.hpp>

#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace slider_field_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace sf = tovrin_ui_widgets::form::slider_field;

// Drives a bound slider and number field with real pointer and key input, and checks that both
// edit the same value. The test thread runs the window, whose app copies its value, layout and
// field text into `Seen` at each pass. A second thread waits on that state, sends the input and
// asks the program to quit, which lets the run end. The final checks come after the join, once the
// driver writes nothing more.
const std::string TITLE = "tovrin slider field";

// Shared by the thread that draws and the driver. `mutex` guards the plain fields; `shown` is
// atomic and needs no lock. `value` starts at the app's own 40.0, so an untouched first pass
// prints nothing.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect pair{};
  double value = 40.0;
  int edits = 0;
  std::string field_text;  // what the number field's text shows
};

class PairApp final : public gui_sdl::App {
 public:
  explicit PairApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      sf::SliderField f(contract::props::Label::text("Size"), contract::values::Bind<double>::value(value_), 12.0, 120.0);
      f.inline_ = true;
      // The explicit id is needed twice: the widget is shown under it, and the number field's
      // editor id is derived from it below.
      const gui::Id pair = gui::Id::make("slider_field_window.size");
      const sf::SliderFieldOutput out = std::move(f).id(pair).show(ui);
      const auto info = gui::text_field_info(
          ctx, tovrin_ui_contract::primitives::text_adapter::editor_id(sf::field_id(pair), tovrin_ui_widgets::text::number::TEXT_PART));
      // Taken after the widgets are shown, so the lock covers the copying and not the layout.
      std::lock_guard lock(seen_.mutex);
      // A pass without editor info keeps the last text seen rather than clearing it.
      if (info) seen_.field_text = info->value;
      // Compared before `seen_.value` is overwritten below; the other way round no change would
      // ever print.
      if (value_ != seen_.value) std::printf("size %.2f\n", value_);
      seen_.pair = out.response.rect();
      seen_.value = value_;
      seen_.edits += static_cast<int>(out.response.events.size());
    });
    // Keeps passes coming while no input arrives, so text that changes a pass late still reaches
    // `Seen`.
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  double value_ = 40.0;
};

using gui_sdl_test::wait_for;

// Whether a field's text reads as the value at no decimals, the field's for a 12–120 range.
bool shows(const std::string& text, double value) {
  // Empty text is no number. Otherwise `end` must have moved past the start, and half a unit is
  // allowed for rounding: "63" shows 63.4 (off by 0.4), while "64" does not (off by 0.6).
  if (text.empty()) return false;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::fabs(read - value) <= 0.5;
}

TEST(SliderFieldWindow, XdotoolDragsTheSliderThenTypesIntoTheNumberField) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };
  // `dragged` and `failure` are written by the driver without a lock; the test reads them after
  // `join`, which orders the accesses.
  double dragged = 0.0;
  std::string failure;
  widgets_window::TestWindow window(TITLE, "tovrin-slider-field", {360, 120});
  // Runs beside the window because `gui_sdl::run` holds the test thread. Each way out of this
  // lambda calls `terminate_later`, since the run would otherwise go on with nobody driving it.
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const std::string& wid = *found;
    // The rectangle starts empty, so a real width means a pass has laid the pair out.
    if (!wait_for([&] { return locked([&] { return seen.pair.width() > 100.0F; }); })) return fail("not placed");
    const gui::Rect r = locked([&] { return seen.pair; });
    const gui_sdl_test::Hand hand(session.display(), wid, *window.watch);
    const auto move = [&](float x) { return hand.move(x, r.center().y); };
    const auto value = [&] { return std::to_string(locked([&] { return seen.value; })); };
    // The slider fills the row's start; the number field stands at its end.
    const float start = r.min.x + 0.1F * r.width();
    if (auto why = move(start)) return fail(*why);
    if (auto why = hand.press()) return fail(*why);
    if (auto why = move(start + 0.2F * r.width())) return fail(*why);
    if (auto why = move(start + 0.4F * r.width())) return fail(*why);
    if (auto why = hand.release()) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.value > 40.0; }); }))
      return fail("the drag left the value at " + value());
    dragged = locked([&] { return seen.value; });
    // The number field shows the dragged value.
    if (!wait_for([&] { return locked([&] { return shows(seen.field_text, dragged); }); })) {
      return fail("the number field shows \"" + locked([&] { return seen.field_text; }) + "\" after the drag");
    }
    if (auto why = hand.click_at({r.max.x - 24.0F, r.center().y})) return fail(*why);
    // Selects the dragged number so that the typing replaces it; otherwise the digits would join
    // those already there.
    if (auto why = hand.key("ctrl+a")) return fail(*why);
    if (auto why = hand.type("77")) return fail(*why);
    if (auto why = hand.key("Return")) return fail(*why);
    // Exact comparison works here: 77 has an exact double representation and lies inside the 12 to
    // 120 range.
    if (!wait_for([&] { return locked([&] { return seen.value == 77.0; }); }))
      return fail("typing left the value at " + value());
    tovrin_quit::terminate_later();
  });

  auto result = gui_sdl::run(TITLE, std::move(window.options), window.ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<PairApp>(seen);
                             });
  // Comes before the assertions, as a failing `ASSERT` returns from the test and destroying a
  // joinable thread ends the process.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_GT(dragged, 40.0);
  EXPECT_EQ(seen.value, 77.0);
  EXPECT_EQ(seen.field_text, "77");
  EXPECT_GT(seen.edits, 2) << "the drag's begin and commit, then the typed set";
}

}  // namespace
}  // namespace slider_field_window_test
