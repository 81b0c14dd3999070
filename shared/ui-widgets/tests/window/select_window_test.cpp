// The select in a real window: the SDL runner under Xvfb with openbox. xdotool clicks the face to
// open the list and clicks an entry to pick it; wheel buttons over the face step it. A second test
// opens it again with Return, moves with Up and picks with Return before the wheel. The app
// prints each value it is handed.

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
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>

#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace select_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace values = contract::values;
namespace sel = tovrin_ui_widgets::pickers::select;
using V = std::optional<std::string>;
using E = values::Entry<V>;

const std::string TITLE = "tovrin select picker";
const gui::Id SELECT = gui::Id::make("select_window.weight");

struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect face{};
  gui::Rect book{};  // where the "Book" entry's swatch was last painted in the open list
  bool open = false;
  std::string value = "Black";
};

class SelectApp final : public gui_sdl::App {
 public:
  explicit SelectApp(Seen& seen) : seen_(seen) {
    for (const char* n : {"Bold", "Black", "Book"}) entries_.push_back(E::make(n, V(n)));
    // The swatch tells where each entry's row lies; a painted "Book" below the face is in the list.
    painter_ = std::make_shared<const tovrin_ui_widgets::pickers::rows::ItemPainter<V>>(
        [this](const V& v, const auto&, gui::Rect r) {
          if (v == V("Book")) painted_book_ = r;
        });
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    painted_book_.reset();
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      sel::Select<V> s(values::Bind<V>::value(value_), entries_);
      s.item_painter = painter_;
      const auto r = std::move(s).id(SELECT).show_at(ui, gui::Rect{{20, 20}, {220, 48}});
      const bool open = contract::overlay::popups::popup_shown(ctx, sel::popup_of(SELECT));
      std::lock_guard lock(seen_.mutex);
      const std::string now = value_.value_or("(absent)");
      if (now != seen_.value) std::printf("value %s\n", now.c_str());
      if (open != seen_.open) std::printf("open %d\n", open ? 1 : 0);
      seen_.face = r.response.rect();
      seen_.open = open;
      seen_.value = now;
      if (open && painted_book_ && painted_book_->min.y >= seen_.face.max.y) seen_.book = *painted_book_;
      if (!open) seen_.book = {};
    });
    // No repaint of its own: the window asks for a pass only while something of the select's or
    // the wheel's is due, so a window that asks for none has its wheel's latch behind it.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::vector<E> entries_;
  V value_ = V("Black");
  std::shared_ptr<const tovrin_ui_widgets::pickers::rows::ItemPainter<V>> painter_;
  std::optional<gui::Rect> painted_book_;
};

using gui_sdl_test::wait_for;

// The stop above each value, for the wheel's notch up.
std::string above(const std::string& v) { return v == "Book" ? "Black" : "Bold"; }

void run_select_window(bool with_keys) {
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) { return widgets_window::locked(seen, read); };
  std::string picked_by_click;
  std::string before_wheel;
  std::string wheeled_up;
  std::string failure;
  // As the apps do: key routing and the command board run in the runtime's begin pass.
  widgets_window::TestWindow window(TITLE, "tovrin-select-picker", {320, 220}, true);
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const std::string& wid = *found;
    const gui_sdl_test::Hand hand(session.display(), wid, *window.watch);
    const auto click = [&](gui::Pos2 at) -> std::optional<std::string> {
      if (auto why = hand.move(at.x, at.y)) return why;
      return hand.click();
    };
    if (!wait_for([&] { return locked([&] { return seen.face.width() > 0.0F; }); })) return fail("the face was not placed");
    if (auto why = click(locked([&] { return seen.face.center(); }))) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.open && seen.book.width() > 0.0F; }); })) {
      return fail("a click on the face opened no list");
    }
    if (auto why = click(locked([&] { return seen.book.center(); }))) return fail(*why);
    if (!wait_for([&] { return locked([&] { return !seen.open && seen.value == "Book"; }); })) {
      return fail("a click on the entry did not pick it and close the list");
    }
    picked_by_click = locked([&] { return seen.value; });
    if (with_keys) {
      // The keyboard stays on the select: Return opens, Up leads the entry above, Return picks it.
      session.xdo({"key", "--window", wid, "Return"});
      if (!wait_for([&] { return locked([&] { return seen.open; }); })) return fail("Return opened no list");
      session.xdo({"key", "--window", wid, "Up"});
      if (!wait_for([&] { return locked([&] { return seen.value == "Black"; }); })) return fail("Up led nothing");
      session.xdo({"key", "--window", wid, "Return"});
      if (!wait_for([&] { return locked([&] { return !seen.open && seen.value == "Black"; }); })) {
        return fail("Up and Return did not pick the entry above");
      }
    }
    // Wheel buttons over the closed face: a notch up steps to the stop above, a notch down back.
    before_wheel = locked([&] { return seen.value; });
    const gui::Pos2 face = locked([&] { return seen.face.center(); });
    if (auto why = hand.move(face.x, face.y)) return fail(*why);
    if (auto why = hand.wheel(4)) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.value == above(before_wheel); }); })) {
      return fail("the wheel up left " + locked([&] { return seen.value; }));
    }
    wheeled_up = locked([&] { return seen.value; });
    // The notch down begins a gesture of its own once the first one's latch has run out.
    if (auto why = window.watch->rest_until([](const gui_sdl_test::PassReport& r) { return r.idle; },
                                            "the wheel's latch to run out")) {
      return fail(*why);
    }
    if (auto why = hand.wheel(5)) return fail(*why);
    if (!wait_for([&] { return locked([&] { return seen.value == before_wheel; }); })) {
      return fail("the wheel down left " + locked([&] { return seen.value; }));
    }
    tovrin_quit::terminate_later();
  });

  ASSERT_TRUE(window.ready) << "the runtime did not install";
  auto result = gui_sdl::run(TITLE, std::move(window.options), window.ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<SelectApp>(seen);
                             });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(picked_by_click, "Book");
  EXPECT_EQ(wheeled_up, above(before_wheel));
  EXPECT_EQ(seen.value, before_wheel);
  EXPECT_FALSE(seen.open);
}

TEST(SelectWindow, AClickOpensTheListAClickOnAnEntryPicksItAndTheWheelSteps) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  run_select_window(false);
}

// After a pointer pick the keys reach the select: Return opens the list, Up and Return pick the entry above.
TEST(SelectWindow, AfterAPickReturnOpensTheListAndUpAndReturnPickTheEntryAbove) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  run_select_window(true);
}

}  // namespace
}  // namespace select_window_test
