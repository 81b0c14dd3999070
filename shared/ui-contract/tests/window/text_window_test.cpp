// Text in a real window: under Xvfb with openbox the SDL runner hands typed text to a field shown
// by the text adapter, and a copy from a selectable label reaches the X clipboard, where xclip,
// as any other desktop program, reads it.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "hand.hpp"
#include "wm_session.hpp"

namespace text_window_test {

namespace {

using namespace std::chrono_literals;
namespace ta = tovrin_ui_contract::primitives::text_adapter;

const std::string TITLE = "tovrin text window";
// The letters outside ASCII make the final comparison also cover how the text is encoded on its
// way through the clipboard.
const std::string LABEL = "Selectable label: Grüße";
const gui::Id FIELD = gui::Id::make("window_field");
const gui::Id LABEL_ID = gui::Id::make("window_label");

// Shared by the window's passes and the driver thread: typed is guarded by the mutex, and the
// atomics carry the signals. shown and copied go from the passes to the driver, copy_now the other
// way.
struct Seen {
  std::mutex mutex;
  std::string typed;
  std::atomic<bool> shown{false};
  std::atomic<bool> copy_now{false};
  std::atomic<bool> copied{false};
};

class TextApp final : public gui_sdl::App {
 public:
  explicit TextApp(Seen& seen) : seen_(seen) {}

  // Each pass builds a fresh request for the text adapter, runs it against the state kept in
  // state_, publishes the text, and carries out the label's copy if the driver asked for one.
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, gui::Color32{245, 245, 245, 255});
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("text_page")}, gui::Id::make("text_ui"),
               gui::UiBuilder{.max_rect = screen});
    // Built from the same id and name that the request below carries in r.id and r.name, so the
    // focus asked for here is the one r.focused reads.
    const gui::Id editor = ta::editor_id(FIELD, "main");
    // Focus is requested in the first pass only, so later passes do not take it back.
    if (!asked_) {
      asked_ = true;
      ctx.request_focus(editor);
    }
    // Lives for this pass only; the request merely points to it, as it does to ui and options_.
    tovrin_ui_contract::runtime::keys::intents::Intents intents;
    ta::RunRequest r;
    r.rect = gui::Rect::from_min_size({20, 20}, {260, 24});
    r.name = "main";
    r.value_text = "";
    r.time = ctx.input([](const gui::InputState& in) { return in.time; });
    r.ctx = &ctx;
    r.ui = &ui;
    r.id = FIELD;
    r.decl = &options_;
    r.intents = &intents;
    r.ink = gui::Color32{20, 20, 20, 255};
    r.focused = ctx.has_focus(editor);
    (void)ta::run(r, state_);
    {
      std::lock_guard lock(seen_.mutex);
      // edit_text is empty while there is no edit, which reads as an empty string. The lock is
      // needed because the driver reads typed while passes run.
      seen_.typed = state_.edit_text.value_or("");
    }
    // The label is not drawn; its editor is addressed by an id built from the label's id and the
    // two parts "selection" and "value".
    const gui::Id label_editor = LABEL_ID.with("selection").with("value");
    // exchange clears the flag, so one request from the driver copies once.
    if (seen_.copy_now.exchange(false)) {
      // Selecting comes first, so that the copy has the whole label as its selection.
      ta::select_or_copy(ctx, label_editor, LABEL, ta::action::SELECT_ALL);
      ta::select_or_copy(ctx, label_editor, LABEL, ta::action::COPY);
      seen_.copied = true;
    }
    seen_.shown = true;
    ctx.request_repaint_after(50ms);
  }

 private:
  Seen& seen_;
  // Has to outlive the pass: the request passes an empty value_text each time, so the letters
  // typed so far are kept here.
  ta::TextState state_{};
  ta::TextOptions options_{};
  bool asked_ = false;
};

using gui_sdl_test::wait_for;

TEST(TextWindow, TypedTextReachesTheFieldAndALabelCopyReachesTheClipboard) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  // failure and read are written by the driver thread without a lock; the test reads them only
  // after driver.join().
  std::string failure;
  std::optional<std::string> read;
  const auto typed = [&] {
    std::lock_guard lock(seen.mutex);
    return seen.typed;
  };
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  // The driver needs its own thread because gui_sdl::run keeps this one busy until the window
  // closes. It waits for shown first, so it may start before the window exists.
  std::thread driver([&] {
    // Asks the run to end as well as storing the reason; otherwise gui_sdl::run would go on and
    // the join after it would never be reached.
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    std::string wid;
    // The window may not be listed yet when the first pass has run, so the search repeats until an
    // id comes back. An empty id means none was found.
    wait_for([&] {
      wid = gui_sdl_test::window_named(session.display(), TITLE).value_or("");
      return !wid.empty();
    });
    if (wid.empty()) return fail("no window found");
    (void)session.xdo({"windowfocus", "--sync", wid});
    const gui_sdl_test::Hand hand(session.display(), wid, *watch);
    if (auto why = hand.focused()) return fail(*why);
    if (auto why = hand.type("hello")) return fail(*why + "; the field holds \"" + typed() + "\"");
    // Typing and the pass that publishes the text are not in step, so the driver polls until all
    // of "hello" is there before it asks for the copy.
    if (!wait_for([&] { return typed() == "hello"; })) return fail("the field holds \"" + typed() + "\"");
    seen.copy_now = true;
    if (!wait_for([&] { return seen.copied.load(); })) return fail("no copy; " + watch->last());
    // Polls while the window is still open, because in X11 the program that owns the clipboard
    // serves its content. A timeout is not reported here; the checks on read at the end do that.
    wait_for([&] {
      read = gui_sdl_test::run_tool(session.display(), {"xclip", "-o", "-selection", "clipboard"});
      return read && *read == LABEL;
    }, 10s);
    tovrin_quit::terminate_later();
  });

  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-text-window";
  options.window.inner_size = {300, 120};
  options.window.position = gui::Pos2{100, 100};
  std::optional<std::string> install_error;
  auto result = gui_sdl::run(
      TITLE, std::move(options), ctx, gui_sdl::Waker{},
      [&](gui_sdl::CreationContext& creation) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
        if (auto installed = tovrin_ui_contract::wiring::install::install(creation.ctx,
                                                                          tovrin_ui_testing::Harness::test_spec());
            !installed) {
          // An install error is stored and the app still starts, so the run ends in the usual way
          // and the error is checked afterwards.
          install_error = installed.error().to_string();
        }
        return std::make_unique<TextApp>(seen);
      });
  // Joined before any ASSERT: a failed one returns from the test, and destroying a thread that is
  // still joinable ends the process.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(install_error, std::nullopt);
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_EQ(typed(), "hello");
  // Stops here when xclip gave nothing, since the next line reads through the optional.
  ASSERT_TRUE(read.has_value()) << "xclip read nothing";
  EXPECT_EQ(*read, LABEL);
}

}  // namespace

}  // namespace text_window_test
