// A number field in a form row in a real window: the SDL runner under Xvfb with openbox. xdotool
// drags the row's label, which scrubs the value, then turns the wheel over the field, which steps
// it; the app prints each value it is handed.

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
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/form/field.hpp>
#include <tovrin_ui_widgets/text/number/field.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace number_field_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace nf = tovrin_ui_widgets::text::number;

const std::string TITLE = "tovrin number field";

// What the frames publish for the script. The rectangles start empty, which the script reads as
// not laid out yet.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect row{};
  gui::Rect field{};
  // Matches the app's own starting value, so the first frame sees no change and prints nothing.
  double value = 10.0;
};

class RowApp final : public gui_sdl::App {
 public:
  explicit RowApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      // Filled from inside the row's body; should the body not run, the last published field
      // rectangle stays as it was.
      std::optional<gui::Rect> field;
      const gui::Rect row = tovrin_ui_widgets::form::field::Field(contract::props::Label::text("Size"))
                                .id(gui::Id::make("number_field_window.row"))
                                .show(ui, [&](gui::Ui& b, contract::BodyCx&) {
                                  // The field is bound to the app's value_, so an edit made while
                                  // it is shown is already there when the frame publishes below.
                                  nf::NumberField f(contract::props::Label::text("Size"),
                                                    contract::values::Bind<std::optional<double>>::value(value_));
                                  f.range = std::pair{0.0, 100.0};
                                  // The wheel checks rest on this step: one notch is expected to
                                  // move the value by exactly 1.
                                  f.step = 1.0;
                                  // Lets a drag on the row's label change the value; the first
                                  // half of the script depends on it.
                                  f.scrubs_by_side_label = true;
                                  field = std::move(f).id(gui::Id::make("number_field_window.size")).show(b).rect();
                                })
                                .response.rect();
      std::lock_guard lock(seen_.mutex);
      // An absent value becomes -1, which lies outside the 0 to 100 range and so can't be mistaken
      // for a real one.
      const double now = value_.value_or(-1.0);
      // Compared before seen_.value is overwritten, so a line is printed only in a frame where the
      // value changed.
      if (now != seen_.value) std::printf("size %.2f\n", now);
      seen_.row = row;
      if (field) seen_.field = *field;
      seen_.value = now;
    });
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::optional<double> value_ = 10.0;
};

using gui_sdl_test::wait_for;

TEST(NumberFieldWindow, XdotoolDragsTheLabelToScrubAndTheWheelSteps) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };
  // Filled by the script and read again after the run, so they live outside its lambda.
  double scrubbed = 0.0;
  double wheeled_up = 0.0;

  widgets_window::TestWindow window(TITLE, "tovrin-number-field", {360, 120});
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      window.ctx, std::move(window.options), [&seen] { return std::make_unique<RowApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const std::string& wid = *found;
        // Beyond being laid out, the field must start more than 8 to the right of the row's edge.
        // The drag begins 4 in from that edge, so this gap makes sure the press lands before the
        // field and not on it.
        if (!wait_for([&] {
              return locked([&] { return seen.field.width() > 40.0F && seen.field.min.x > seen.row.min.x + 8.0F; });
            })) {
          return "not placed";
        }
        const gui::Rect row = locked([&] { return seen.row; });
        const gui::Rect field = locked([&] { return seen.field; });
        const gui_sdl_test::Hand hand(session.display(), wid, *window.watch);
        const auto value = [&] { return std::to_string(locked([&] { return seen.value; })); };
        // The label stands before the field: a drag to the right on it raises the value.
        const float y = field.center().y;
        // With a row starting at 8, for example, the press falls at 12 while the field starts
        // beyond 16.
        const float x = row.min.x + 4.0F;
        if (auto why = hand.move(x, y)) return why;
        if (auto why = hand.press()) return why;
        // Five small moves, at 4, 8, 12, 16 and 20 from the press, so the pointer travels as in a
        // drag and doesn't jump to the end in one go.
        for (float dx = 4.0F; dx <= 20.0F; dx += 4.0F) {
          if (auto why = hand.move(x + dx, y)) return why;
        }
        if (auto why = hand.release()) return why;
        // Asks only for a rise above the starting 10, as the distance a drag needs per unit is not
        // fixed here.
        if (!wait_for([&] { return locked([&] { return seen.value > 10.0; }); })) {
          return "the label's drag left the value at " + value();
        }
        // The drag's result becomes the base for the wheel checks, which are therefore exact
        // whatever the drag gave.
        scrubbed = locked([&] { return seen.value; });
        // Wheel buttons over the field: one notch up, then two down.
        if (auto why = hand.move(field.center().x, y)) return why;
        // X numbers the wheel as buttons: 4 is a notch up, 5 a notch down.
        if (auto why = hand.wheel(4)) return why;
        if (!wait_for([&] { return locked([&] { return seen.value == scrubbed + 1.0; }); })) {
          return "the wheel up left the value at " + value();
        }
        wheeled_up = locked([&] { return seen.value; });
        // Two notches down from one above the base end one below it: with a base of 15 the value
        // goes 16, then 14. Ending below the base shows that both notches counted.
        for (int notch = 0; notch < 2; ++notch) {
          if (auto why = hand.wheel(5)) return why;
        }
        if (!wait_for([&] { return locked([&] { return seen.value == scrubbed - 1.0; }); })) {
          return "the wheel down left the value at " + value();
        }
        return std::nullopt;
      });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_GT(scrubbed, 10.0);
  EXPECT_EQ(wheeled_up, scrubbed + 1.0);
  // Read after the run has ended, so it also catches a value that moved on after the script's last
  // wait.
  EXPECT_EQ(seen.value, scrubbed - 1.0);
}

}  // namespace
}  // namespace number_field_window_test
