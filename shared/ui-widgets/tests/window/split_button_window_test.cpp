// A split button in a real window: the SDL runner under Xvfb with openbox. xdotool clicks the
// button's arrow, the menu opens; Down and Return pick an entry, whose value the app writes out,
// and the menu closes. A click on the main part activates the button and picks nothing.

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
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include <tovrin_ui_contract/contract/values.hpp>
#include <tovrin_ui_widgets/menu/split_button.hpp>

#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace split_button_window_test {
namespace {

using namespace std::chrono_literals;
namespace sb = tovrin_ui_widgets::menu::split_button;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_ui_contract::contract::props::Label;

// Checks that the two parts of a split button stay apart: the arrow opens a menu to pick from, the
// main part activates. The app shows the button and, in each pass, records its rectangle, whether
// the menu is open, the picks and the activations in `Seen`. A driver thread clicks and presses
// keys against that record while the test thread runs the window. Picks and activations
// accumulate, so the closing checks also catch a doubled or stray one.
const std::string TITLE = "tovrin split button window";

// Written by the app's passes and polled by the driver, under `mutex` except for the atomic
// `shown`. `picks` keeps each picked value in order, so a second pick would show up as a longer
// list.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect button{};
  bool open = false;  // the popup is among the button's layers
  std::vector<bool> picks;
  int activations = 0;
};

class SplitApp final : public gui_sdl::App {
 public:
  explicit SplitApp(Seen& seen) : seen_(seen) {
    // The order matters to the test: `false` belongs to the first entry, the one that Down and
    // Return are expected to reach. The entries are a member because the button is given a span,
    // which views them without owning them.
    entries_.push_back(values::Entry<bool>::make("Install for me", false));
    entries_.push_back(values::Entry<bool>::make("Install for everyone", true));
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const sb::SplitOutput<bool> out =
          sb::SplitButton<bool>(Label::text("Install"), std::span<const values::Entry<bool>>(entries_))
              .id(gui::Id::make("split_window.install"))
              .show(ui);
      std::lock_guard lock(seen_.mutex);
      seen_.button = out.rect();
      // The popup's id is rebuilt from the button's own id, so this asks about this button's menu
      // and not about just any open popup.
      seen_.open = tovrin_ui_contract::contract::overlay::popups::popup_shown(
          ctx, tovrin_ui_contract::contract::steps::update::popup_id(out.id(), "menu", 0));
      // Tests whether there was a pick, not what it was. The first entry's value is `false`, so
      // testing the value instead would lose exactly the pick this test makes.
      if (out.picked) {
        seen_.picks.push_back(*out.picked);
        std::printf("picked %s\n", *out.picked ? "true" : "false");
      }
      if (out.activated) ++seen_.activations;
    });
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::vector<values::Entry<bool>> entries_;
};

using gui_sdl_test::wait_for;

TEST(SplitButtonWindow, AClickOnTheArrowOpensTheMenuAndDownThenReturnPicksTheFirstEntry) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };
  std::string failure;
  widgets_window::TestWindow window(TITLE, "tovrin-split-button-window", {320, 240}, true);
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const gui_sdl_test::Hand hand(session.display(), *found, *window.watch);
    // Moves before clicking, as the click itself takes no position. An empty result means success;
    // otherwise it holds the reason for the failure.
    const auto click_at = [&](gui::Pos2 p) -> std::optional<std::string> {
      if (auto why = hand.move(p.x, p.y)) return why;
      return hand.click();
    };
    // Waits for either state, so the same helper serves the opening and the closing; it gives
    // `false` if the wanted state does not come in time.
    const auto is_open = [&](bool want) { return wait_for([&] { return locked([&] { return seen.open == want; }); }); };
    if (!wait_for([&] { return locked([&] { return seen.button.width() > 0.0F; }); })) return fail("no button");
    // Copied once and used for both clicks. With a button from x = 10 to x = 110, the arrow is
    // clicked at 104 and the main part at 18.
    const gui::Rect button = locked([&] { return seen.button; });
    // The arrow is the trailing strip; its middle lies a few points in from the right edge.
    if (auto why = click_at({button.max.x - 6.0F, button.center().y})) return fail(*why);
    if (!is_open(true)) return fail("a click on the arrow did not open the menu");
    // Read once the menu is known to be open. The app stores `open` and `activations` under one
    // lock in the same pass, so the two are seen together.
    if (locked([&] { return seen.activations; }) != 0) return fail("the arrow ran the main action");
    if (auto why = hand.key("Down")) return fail(*why);
    if (auto why = hand.key("Return")) return fail(*why);
    if (!wait_for([&] { return locked([&] { return !seen.picks.empty(); }); })) return fail("Return picked nothing");
    // The menu has to be gone before the next click, or the later check that the main part opened
    // no menu could not tell a new menu from the old one.
    if (!is_open(false)) return fail("the menu stayed open after the pick");
    if (auto why = click_at({button.min.x + 8.0F, button.center().y})) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.activations > 0; }); })) return fail("the main part did not activate");
    // A menu the click opened would show by a pass at rest after it.
    if (auto why = window.watch->rest_after(window.watch->now(), "a pass after the activation")) return fail(*why);
    if (locked([&] { return seen.open; })) return fail("a click on the main part opened the menu");
    tovrin_quit::terminate_later();
  });

  ASSERT_TRUE(window.ready) << "the runtime did not install";
  auto result = gui_sdl::run(TITLE, std::move(window.options), window.ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<SplitApp>(seen);
                             });
  // The driver uses `seen`, `window` and `session` by reference, so it has to finish before they
  // go away and before `failure` is read.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  // Fatal on purpose of the next line: indexing `picks[0]` needs an element. The exact count also
  // rules out a repeated pick.
  ASSERT_EQ(seen.picks.size(), 1U);
  EXPECT_FALSE(seen.picks[0]) << "Down from the opened menu leads to the first entry";
  EXPECT_EQ(seen.activations, 1);
}

}  // namespace
}  // namespace split_button_window_test
