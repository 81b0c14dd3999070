// A popup menu in a real window: a button opening a menu against itself in the SDL runner under
// Xvfb with openbox. xdotool clicks the button, the menu opens; Escape closes it; it opens again
// and a click outside closes it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "menu/item.hpp"
#include <tovrin_ui_widgets/menu/popup.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace menu_window_test {
namespace {

using namespace std::chrono_literals;
namespace popup = tovrin_ui_widgets::menu::popup;
namespace item = tovrin_ui_widgets::menu::item;

// The window is created under this title and the script looks it up by the same one, so both uses
// share the constant.
const std::string TITLE = "tovrin menu window";

// Carries what each frame saw over to the script. The plain fields are written and read under the
// mutex; shown stands outside it as an atomic.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect button{};
  bool open = false;         // the menu's body ran in the last frame
  std::vector<int> reasons;  // every close reason the menu reported
};

class MenuApp final : public gui_sdl::App {
 public:
  explicit MenuApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const gui::Response b = ui.button("Edit");
      // Starts false in each frame and turns true only if the menu runs its body, so a closed menu
      // is reported as not open without asking it.
      bool ran = false;
      auto out = popup::Menu::make(popup::Label::text("Edit"))
                     .opened_by(b, popup::Trigger::Press)
                     .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
                       ran = true;
                       // The items are built in one loop, so each gets a salt of its own: Copy 1,
                       // Cut 2, Paste 3.
                       std::uint64_t salt = 1;
                       for (const char* l : {"Copy", "Cut", "Paste"}) {
                         (void)item::MenuItem(popup::Label::text(l)).salt(salt++).show(body);
                       }
                     });
      // Taken after the menu has been shown, so the lock covers only the copying out, and the
      // three facts of a frame are published together.
      std::lock_guard lock(seen_.mutex);
      seen_.button = b.rect();
      seen_.open = ran;
      // Holds a reason only in a frame that reports a close; the enum is kept as its number, which
      // the checks at the end compare.
      if (out.output && out.output->closed) seen_.reasons.push_back(static_cast<int>(*out.output->closed));
    });
    // Keeps frames coming with no input, so the script's waits see fresh state.
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
};

using gui_sdl_test::wait_for;

TEST(MenuWindow, AClickOpensTheMenuAndEscapeOrAClickOutsideClosesIt) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };

  // Overlays and their layer host are the runtime's.
  widgets_window::TestWindow window(TITLE, "tovrin-menu-window", {320, 240}, true);
  ASSERT_TRUE(window.ready) << "the runtime did not install";
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      window.ctx, std::move(window.options), [&seen] { return std::make_unique<MenuApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const gui_sdl_test::Hand hand(session.display(), *found, *window.watch);
        const auto click_at = [&](gui::Pos2 p) -> std::optional<std::string> {
          if (auto why = hand.move(p.x, p.y)) return why;
          return hand.click();
        };
        // Waits for the wanted state instead of reading it once. Each input is sent only after the
        // previous one has shown its effect; an Escape sent before the menu is up would prove
        // nothing.
        const auto is_open = [&](bool want) {
          return wait_for([&] { return locked([&] { return seen.open == want; }); });
        };
        if (!wait_for([&] { return locked([&] { return seen.button.width() > 0.0F; }); })) return "no button";
        const gui::Pos2 on_button = locked([&] { return seen.button.center(); });
        if (auto why = click_at(on_button)) return why;
        if (!is_open(true)) return "the click did not open the menu";
        if (auto why = hand.key("Escape")) return why;
        if (!is_open(false)) return "Escape did not close the menu";
        if (auto why = click_at(on_button)) return why;
        if (!is_open(true)) return "the second click did not open the menu";
        // In the 320 by 240 window this point lies 20 in from the right and bottom edges, away
        // from the button and its menu.
        if (auto why = click_at({300.0F, 220.0F})) return why;
        if (!is_open(false)) return "a click outside did not close the menu";
        return std::nullopt;
      });
  // Comes before the assertions, since a failing ASSERT leaves the test at once.
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  std::lock_guard lock(seen.mutex);
  // Guards the two index reads below. The order follows the script: Escape closes first, the
  // outside click second.
  ASSERT_GE(seen.reasons.size(), 2U);
  EXPECT_EQ(seen.reasons[0], 3) << "Escape";
  EXPECT_EQ(seen.reasons[1], 4) << "a press outside";
}

}  // namespace
}  // namespace menu_window_test
