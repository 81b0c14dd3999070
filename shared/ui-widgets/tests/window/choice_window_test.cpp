// Choice widgets in a real window: a labelled check box and a radio group in the SDL runner under
// Xvfb with openbox. xdotool clicks the check box's label and a radio's label; the app prints each
// value it is handed.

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
#include <string_view>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/choice/radio.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace choice_window_test {
// The driver clicks two labels and waits for the app to show the new values, which proves that a
// label acts for its widget. ChoiceApp owns the values and, on each pass, copies them and the row
// rectangles into Seen under its mutex. The driver polls Seen, first for where to click and then
// for the effect of the click. It works in a fixed order: window shown, window focused, rows
// placed, check box, radio. A step that fails returns its reason as text, which the test asserts
// on after the run.
enum class Face : std::uint8_t { All, Serif, Sans };
}  // namespace choice_window_test

// This has to precede the first use of the radio templates with Face, since a specialization
// declared after an implicit instantiation is ill-formed. It cannot stand inside
// choice_window_test either, which is why that namespace is closed and reopened around it.
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<choice_window_test::Face> {
  static constexpr std::string_view NAME = "choice_window_test::Face";
};
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<choice_window_test::Face>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<choice_window_test::Face>);

namespace choice_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace values = contract::values;
namespace radio = tovrin_ui_widgets::choice::radio;
using tovrin_ui_widgets::choice::check::Checkbox;

const std::string TITLE = "tovrin choice widgets";

// The atomic flag is read without the lock; the other fields are touched only under the mutex. The
// values start equal to those in ChoiceApp, so the first pass sees no change to print.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect box{};    // the check box's row, its label included
  gui::Rect serif{};  // the "Serif" radio's row
  bool hidden = false;
  Face face = Face::All;
};

class ChoiceApp final : public gui_sdl::App {
 public:
  // Only a reference is kept, so the Seen object has to outlive the app.
  explicit ChoiceApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto box = Checkbox(values::Bind<bool>::value(hidden_))
                           .id(gui::Id::make("choice_window.hidden"))
                           .label(contract::props::Label::text("Show hidden"))
                           .show(ui);
      gui::Rect serif{};
      (void)radio::RadioGroup<Face>(values::Bind<Face>::value(face_))
          .id(gui::Id::make("choice_window.face"))
          .show(ui, [&](gui::Ui& in, contract::BodyCx& b) {
            for (const auto& [f, name] : {std::pair{Face::All, "All"}, std::pair{Face::Serif, "Serif"},
                                          std::pair{Face::Sans, "Sans serif"}}) {
              // Adding the enumerator to the group's id gives the three radios distinct ids.
              const auto r = radio::Radio<Face>(f, contract::props::Label::text(name))
                                 .id(gui::Id::make("choice_window.face").with(static_cast<int>(f)))
                                 .show(in);
              // The body can also run just to measure; a rectangle from such a run is not recorded
              // as a place to click.
              if (f == Face::Serif && !b.measuring) serif = r.rect();
            }
          });
      std::lock_guard lock(seen_.mutex);
      // Both comparisons must come before the assignments below, because seen_ still holds the
      // previous pass's values here.
      if (hidden_ != seen_.hidden) std::printf("hidden %d\n", hidden_ ? 1 : 0);
      if (face_ != seen_.face) std::printf("face %d\n", static_cast<int>(face_));
      seen_.box = box.rect();
      seen_.serif = serif;
      seen_.hidden = hidden_;
      seen_.face = face_;
    });
    // Passes keep coming without input, so the state the driver polls stays current.
    ctx.request_repaint_after(50ms);
    // Set after the copy above, so a driver that sees it true finds Seen already filled in.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool hidden_ = false;
  Face face_ = Face::All;
};

using gui_sdl_test::wait_for;

TEST(ChoiceWindow, XdotoolClicksOnTheLabelsCheckTheBoxAndChooseTheRadio) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };

  widgets_window::TestWindow window(TITLE, "tovrin-choice-widgets", {320, 200});
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      window.ctx, std::move(window.options), [&seen] { return std::make_unique<ChoiceApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const gui_sdl_test::Hand hand(session.display(), *found, *window.watch);
        // Near each row's trailing end: on the label's text, not on the box.
        const auto click_near_end = [&](gui::Rect r) -> std::optional<std::string> {
          // Aims 6 inside the row's trailing edge: a row ending at x = 120 is clicked at 114.
          if (auto why = hand.move(r.max.x - 6.0F, r.center().y)) return why;
          return hand.click();
        };
        // Both rectangles are stored under one lock in the same pass, so a placed radio row means
        // the check box row is placed too.
        if (!wait_for([&] { return locked([&] { return seen.serif.width() > 0.0F; }); })) return "no rows placed";
        // The rectangle is copied out before the click. Holding the lock during it would block the
        // app, which needs the same mutex to finish a pass.
        if (auto why = click_near_end(locked([&] { return seen.box; }))) return why;
        if (!wait_for([&] { return locked([&] { return seen.hidden; }); }))
          return "the box was not checked; " + window.watch->last();
        if (auto why = click_near_end(locked([&] { return seen.serif; }))) return why;
        if (!wait_for([&] { return locked([&] { return seen.face == Face::Serif; }); })) {
          return "no radio chosen; " + window.watch->last();
        }
        return std::nullopt;
      });
  // Placed before the assertion, since a failed ASSERT leaves the function at once.
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  std::lock_guard lock(seen.mutex);
  // Checked again at the end: choosing the radio must not have cleared the check box.
  EXPECT_TRUE(seen.hidden);
  EXPECT_EQ(seen.face, Face::Serif);
}

}  // namespace
}  // namespace choice_window_test
