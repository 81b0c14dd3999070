// A text field in a real window: the SDL runner under Xvfb with openbox. xdotool clicks into the
// field and types, selects what it typed with Shift+Home, xclip holds a text on the clipboard, a
// right click on the selection opens the edit menu and a click on its "Paste" puts the
// clipboard's text in place of the selection. A field with completions shows them below it as
// it is typed into, and a click on a row picks that candidate. The app prints each text it is
// handed and notes where the widgets of the popup layers lie.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace text_field_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace tf = tovrin_ui_widgets::text::text_field;
namespace ti = tovrin_ui_contract::primitives::text_input;
using L = tovrin_ui_contract::runtime::env::label::Label;

const std::string TITLE = "tovrin text field";
const gui::Id FIELD = gui::Id::make("text_field_window.name");

struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  gui::Rect field{};
  std::string text;
  // The widgets that sense clicks on layers above the field's, in the order they registered.
  std::vector<gui::Rect> above{};
};

// Faces whose names start with the whole text, replacing all of it.
std::shared_ptr<const ti::CompletionSource> faces() {
  return std::make_shared<const ti::CompletionSource>(
      [](std::string_view text, std::size_t, std::vector<ti::Completion>& out) -> std::optional<std::pair<std::size_t, std::size_t>> {
        for (const std::string_view n : {"Bold", "Black", "Book", "Light"}) {
          if (text.empty() || n.size() < text.size()) continue;
          bool same = true;
          for (std::size_t i = 0; i < text.size(); ++i) same = same && std::tolower(n[i]) == std::tolower(text[i]);
          if (same) out.push_back(ti::Completion{.insert = std::string(n), .label = L::shared(std::string(n))});
        }
        if (out.empty()) return std::nullopt;
        return std::pair<std::size_t, std::size_t>{0, text.size()};
      });
}

class FieldApp final : public gui_sdl::App {
 public:
  FieldApp(Seen& seen, bool completes) : seen_(seen), completes_(completes) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      tf::TextField f(contract::props::Label::text("Name"), contract::values::Bind<std::string>::value(text_));
      if (completes_) f.options.completion_source = faces();
      const auto r = std::move(f).id(FIELD).show(ui);
      std::vector<gui::Rect> above;
      const gui::WidgetRects all = ctx.prev_pass_widget_rects();
      if (const gui::WidgetRect* own = all.get(FIELD)) {
        for (const gui::LayerId& layer : all.layers()) {
          if (layer == own->layer_id) continue;
          for (const gui::WidgetRect& w : all.layer(layer)) {
            if (w.enabled && w.visible && w.sense.senses_click()) above.push_back(w.rect);
          }
        }
      }
      std::lock_guard lock(seen_.mutex);
      if (text_ != seen_.text) std::printf("text %s\n", text_.c_str());
      seen_.field = r.rect();
      seen_.text = text_;
      seen_.above = std::move(above);
    });
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool completes_ = false;
  std::string text_;
};

using gui_sdl_test::wait_for;

// The window, its app and a driver; the driver answers why it failed, or nothing.
class FieldWindow {
 public:
  explicit FieldWindow(gui_sdl_test::WmSession& session) : session_(session) {}

  template <class F>
  auto locked(F read) {
    std::lock_guard lock(seen.mutex);
    return read();
  }
  gui_sdl_test::Hand hand() const { return gui_sdl_test::Hand(session_.display(), wid_, *watch_); }
  // Clicks into the field once it is placed, then types `text` and waits until it arrived.
  std::optional<std::string> type_into_field(const std::string& text) {
    if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
    const std::optional<std::string> found = session_.focus_window(TITLE);
    if (!found) return "no window found";
    wid_ = *found;
    if (!wait_for([&] { return locked([&] { return seen.field.width() > 40.0F; }); })) return "the field was not placed";
    field = locked([&] { return seen.field; });
    if (auto why = hand().click_at(field.center())) return why;
    if (auto why = hand().type(text)) return why;
    if (!wait_for([&] { return locked([&] { return seen.text == text; }); })) {
      return "the field holds \"" + locked([&] { return seen.text; }) + "\", not the typed \"" + text + "\"";
    }
    return std::nullopt;
  }
  // The `n`-th clicking widget above the field's layer, once there are more than `n`.
  std::optional<gui::Rect> above(std::size_t n) {
    std::optional<gui::Rect> out;
    wait_for([&] {
      return locked([&] {
        if (seen.above.size() > n) out = seen.above[n];
        return out.has_value();
      });
    });
    return out;
  }

  // The smallest clicking widget above the field's layer once the popup's widgets hold still over
  // two passes at rest: a completion row, not the list around it (whose rectangle lags while the
  // candidates change).
  std::optional<gui::Rect> row_above() {
    std::vector<gui::Rect> last;
    const auto still = tovrin_test_support::wait_until(
        [&] {
          (void)watch_->rest_after(watch_->now(), "a pass at rest");
          return locked([&] { return seen.above; });
        },
        [&](const std::vector<gui::Rect>& now) { return !now.empty() && std::exchange(last, now) == now; });
    if (!still) return std::nullopt;
    std::optional<gui::Rect> out;
    for (const gui::Rect& r : still.last) {
      if (!out || r.width() * r.height() < out->width() * out->height()) out = r;
    }
    return out;
  }

  std::optional<std::string> run(bool completes, std::function<std::optional<std::string>()> drive) {
    // As the apps do: the edit menu's commands reach the field through the runtime's command board.
    widgets_window::TestWindow window(TITLE, "tovrin-text-field", {360, 240}, true);
    if (!window.ready) return "the runtime did not install";
    watch_ = window.watch;
    return gui_sdl_test::run_driven(
        window.ctx, std::move(window.options), [this, completes] { return std::make_unique<FieldApp>(seen, completes); },
        std::move(drive));
  }

  Seen seen;
  gui::Rect field{};

 private:
  gui_sdl_test::WmSession& session_;
  std::shared_ptr<gui_sdl_test::PassWatch> watch_;
  std::string wid_;
};

TEST(TextFieldWindow, TypedTextIsSelectedAndTheEditMenusPasteReplacesIt) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  if (!gui_sdl_test::run_tool("", {"sh", "-c", "command -v xclip"})) GTEST_SKIP() << "xclip is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  FieldWindow w(session);
  const std::optional<std::string> failure = w.run(false, [&]() -> std::optional<std::string> {
    if (auto why = w.type_into_field("hello")) return why;
    if (auto why = w.hand().key("shift+Home")) return why;
    // xclip stays behind as the clipboard's owner; its output goes nowhere so the run does not wait for it.
    if (!gui_sdl_test::run_tool(session.display(), {"sh", "-c", "printf 'from the clipboard' | xclip -selection clipboard >/dev/null 2>&1"})) {
      return "xclip did not take the clipboard";
    }
    // On the selected text, so the right click keeps the selection.
    if (auto why = w.hand().click_at({w.field.min.x + 14.0F, w.field.center().y}, 3)) return why;
    // The edit menu lays out Undo, Redo | Cut, Copy, Paste, Delete | Select All: Paste is the fifth.
    const std::optional<gui::Rect> paste = w.above(4);
    if (!paste) return "the edit menu did not open";
    if (auto why = w.hand().click_at(paste->center())) return why;
    if (!wait_for([&] { return w.locked([&] { return w.seen.text == "from the clipboard"; }); })) {
      return "the edit menu's Paste did not put the clipboard's text in place of the selection";
    }
    return std::nullopt;
  });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(w.locked([&] { return w.seen.text; }), "from the clipboard");
}

TEST(TextFieldWindow, TheCompletionsShowBelowTheFieldAndAClickPicksOne) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  FieldWindow w(session);
  std::optional<gui::Rect> row;
  const std::optional<std::string> failure = w.run(true, [&]() -> std::optional<std::string> {
    // Only "Book" starts with "boo": its row is the list's one.
    if (auto why = w.type_into_field("boo")) return why;
    row = w.row_above();
    if (!row) return "the completions did not show";
    if (auto why = w.hand().click_at(row->center())) return why;
    if (!wait_for([&] { return w.locked([&] { return w.seen.text == "Book"; }); })) return "the click on the row picked nothing";
    return std::nullopt;
  });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  ASSERT_TRUE(row);
  EXPECT_GE(row->min.y, w.field.max.y) << "the row lies below the field";
  EXPECT_EQ(w.locked([&] { return w.seen.text; }), "Book");
}

}  // namespace
}  // namespace text_field_window_test
