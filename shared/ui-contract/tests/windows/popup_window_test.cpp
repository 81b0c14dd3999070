// A popup body mounted over the window, shown through the overlay ui in the SDL runner under Xvfb
// with openbox: it opens as a second window titled from its label. Moved by the window manager
// (xdotool windowmove), it gives one placement commit, which the host's remembered section keeps
// under the popup's save key; closed and shown again, it opens where it was moved to.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/fonts.hpp>
#include <gui/ui.hpp>
#include <gui_sdl/runner.hpp>
#include <toml++/toml.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_settings/remember.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_contract/runtime/frame/records.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_window/store.hpp>

#include "hand.hpp"
#include "wm_session.hpp"

namespace popup_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace rt = tovrin_ui_contract::runtime;
namespace ui = contract::overlay::ui;

const std::string MAIN_TITLE = "tovrin popup main";
// Used both as the popup's label and to look up its window, which is how the test proves that the
// label becomes the title.
const std::string POPUP_TITLE = "Popup placement";
// Given to the popup's body and read back from the remembered section; both sides must use the
// same key.
const std::string SAVE_KEY = "popup_window_test.popup";
const gui::Id OWNER = gui::Id::make("popup_window_test.owner");
const gui::Id POPUP = gui::Id::make("popup_window_test.popup");

// Shared by the app on the test thread and the driver thread: the driver sets want_open, the app
// writes the rest, and the list needs the mutex.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> want_open{false};
  std::atomic<int> content_runs{0};
  std::mutex mutex;
  // Each placement the remembered section held, in order, as it changed.
  std::vector<std::pair<float, float>> remembered;
};

// The stored position under the save key: the table's "pos" pair.
std::optional<std::pair<float, float>> remembered_pos(const tovrin_host::Host& host) {
  // Kept in a local, since the pointers below lead into it.
  const auto section = host.setting<tovrin_settings::remember::RememberedSection>();
  // Each lookup passes a null on, so a missing key, a value that is not a table and a table
  // without a "pos" array all end in the same empty result. So does an array whose length is not
  // two.
  const toml::node* stored = section.get(SAVE_KEY);
  const toml::table* table = stored != nullptr ? stored->as_table() : nullptr;
  const toml::array* pos = table != nullptr ? table->get_as<toml::array>("pos") : nullptr;
  if (pos == nullptr || pos->size() != 2) return std::nullopt;
  // Read as a double, which also accepts a whole number, so a stored 420 gives 420.0. An entry of
  // another kind, such as text, leaves the result empty.
  const auto x = pos->get(0)->value<double>();
  const auto y = pos->get(1)->value<double>();
  if (!x || !y) return std::nullopt;
  return std::pair{static_cast<float>(*x), static_cast<float>(*y)};
}

class App final : public gui_sdl::App {
 public:
  // The sections live in memory and the host lives as long as the app, so a remembered place
  // outlasts the popup's window but not the run.
  App(Seen& seen, std::shared_ptr<rt::windows::PlacementStore> store) : seen_(seen), store_(std::move(store)) {
    host_->sections = std::make_shared<tovrin_host::MemorySections>();
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    // Done once, on the first pass, because it needs the context. The popup is shown further down,
    // so the windows and the host are in place before it is first used.
    if (first_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      rt::windows::install(ctx, {.app_id = "tovrin-popup", .shell = shell, .store = store_});
      rt::frame::FrameInput input;
      input.host = host_;
      (void)rt::frame::take_input(ctx, std::move(input), 0);
      first_ = false;
    }
    rt::windows::set_input(ctx);
    gui::CentralPanel().show(ctx, [&](gui::Ui& page) {
      page.heading("The popup's owner");
      // Built anew on each pass, with the open state copied from want_open. Nothing here keeps the
      // popup open by itself, so the driver opens and closes it by setting that flag.
      ui::OverlayUi o{.context = ctx};
      o.owner = OWNER;
      o.popups[POPUP] = seen_.want_open.load();
      contract::overlay::props::Overlay overlay;
      overlay.preferred_size = gui::Vec2{260, 160};
      overlay.max_size.kind = contract::overlay::place_request::SizeMode::Preferred{};
      ui::PopupBody body;
      // The window mount puts the body in a window of its own, and the open key is the one its
      // placement is stored under.
      body.props.with_mount(contract::body::mount::Mount::window(overlay)).with_open_key(SAVE_KEY);
      (void)o.show_container_with(page, POPUP, std::move(body).label(contract::props::Label::text(POPUP_TITLE)),
                                  [&](gui::Ui& b, contract::BodyCx& bcx) {
                                    const gui::Response band = b.allocate_response({240, 60}, gui::Sense::hover());
                                    b.painter().rect_filled(band.rect(), {}, gui::Color32{40, 110, 160, 255});
                                    b.label("A popup in a window of its own");
                                    // The content also runs to be measured; those runs are left
                                    // out, so a count above zero means it was really shown.
                                    if (!bcx.measuring) seen_.content_runs.fetch_add(1);
                                  });
    });
    // Read after the popup has been shown, so a commit made there can be seen in the same pass. A
    // place is added when it differs from the last one: ten passes at (420, 300) add one entry,
    // while going away and coming back adds two.
    if (const auto pos = remembered_pos(*host_)) {
      std::lock_guard lock(seen_.mutex);
      if (seen_.remembered.empty() || seen_.remembered.back() != *pos) seen_.remembered.push_back(*pos);
    }
    // Passes repeat about every 30 ms, so a change of want_open is noticed without a wake from the
    // driver.
    ctx.request_repaint_after(30ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::shared_ptr<rt::windows::PlacementStore> store_;
  std::shared_ptr<tovrin_host::Host> host_ = std::make_shared<tovrin_host::Host>();
  bool first_ = true;
};

using gui_sdl_test::Geometry;

std::optional<Geometry> position_of(const std::string& display, const std::string& wid) {
  return gui_sdl_test::geometry_of(display, wid);
}

// Three stages in the driver: open the popup, have the manager move it, then close and open it
// again. The position is taken at the end of each, after the app has caught up with the window.
TEST(PopupWindow, OpensAsASecondWindowRemembersAMoveAndReopensThere) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();
  // A directory of its own for each run, so no placement saved by an earlier run can decide where
  // the popup opens.
  tovrin_test_support::TempDir dir;
  auto store = std::make_shared<rt::windows::PlacementStore>();
  store->store = tovrin_window::restore::store::Store::open(dir / "windows.json");

  Seen seen;
  std::string failure;
  std::optional<Geometry> opened, moved, reopened;
  std::vector<std::pair<float, float>> remembered;
  // The first opening may already have remembered a place, so the test counts new entries from
  // here instead of expecting a fixed total.
  std::size_t before_move = 0;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    // Retries until the window exists and returns an empty id when the time runs out; both
    // openings use it.
    const auto find_popup = [&] {
      std::string wid;
      gui_sdl_test::wait_for([&] {
        wid = gui_sdl_test::window_named(display, POPUP_TITLE).value_or("");
        return !wid.empty();
      });
      return wid;
    };
    if (!gui_sdl_test::wait_for([&] { return seen.shown.load(); })) return fail("the main window never showed");
    const auto main = gui_sdl_test::window_named(display, MAIN_TITLE);
    if (!main) return fail("no main window found");
    const gui_sdl_test::Hand hand(display, *main, *watch);
    // Placed and drawn in passes of its own, and still alone.
    if (auto why = hand.placed()) return fail(*why);
    // The check is worth something only after the main window has drawn; before that, a popup
    // opened by mistake might not have appeared yet.
    if (gui_sdl_test::window_named(display, POPUP_TITLE)) return fail("the popup showed before it was opened");
    seen.want_open = true;
    std::string wid = find_popup();
    if (wid.empty()) return fail("no second window titled from the popup's label");
    // Where the manager put it, once the app's passes have taken that place.
    const auto caught_up = [&] { return hand.placed(std::pair{wid, POPUP_TITLE}); };
    if (auto why = caught_up()) return fail(*why);
    opened = position_of(display, wid);
    // A picture of the whole screen for a person to look at. The result is ignored, so a machine
    // without the import tool still passes.
    const auto shot = tovrin_test_support::test_path("binary_dir") / "popup_window.png";
    (void)gui_sdl_test::run_tool(display, {"import", "-window", "root", shot.string()});

    {
      // Counted before the move is sent; counted after, the new entry might already be included
      // and the wait below would not end.
      std::lock_guard lock(seen.mutex);
      before_move = seen.remembered.size();
    }
    // Moves the popup through the window manager, with no pointer press and no drag by the app.
    session.xdo({"windowmove", wid, "420", "300"});
    if (!gui_sdl_test::wait_for([&] {
          std::lock_guard lock(seen.mutex);
          return seen.remembered.size() > before_move;
        })) {
      return fail("the move was never remembered; " + watch->last());
    }
    if (auto why = caught_up()) return fail(*why);
    moved = position_of(display, wid);

    seen.want_open = false;
    // The old window has to be gone before the flag is set again, or the next search could find it
    // and take it for the reopened one.
    if (!gui_sdl_test::wait_for([&] { return !gui_sdl_test::window_named(display, POPUP_TITLE); })) {
      return fail("the popup window did not close");
    }
    seen.want_open = true;
    wid = find_popup();
    if (wid.empty()) return fail("the popup did not open again");
    if (auto why = caught_up()) return fail(*why);
    reopened = position_of(display, wid);
    tovrin_quit::terminate_later();
  });

  // The page and the popup draw text, so the fonts are set before the loop starts.
  gui::set_fonts(ctx, gui::default_font_definitions());
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = MAIN_TITLE;
  options.window.app_id = "tovrin-popup";
  options.window.inner_size = {480.0F, 320.0F};
  options.window.position = gui::Pos2{40, 40};
  // One pixel per point, so the remembered place can be compared with the pixels given to xdotool.
  options.pixels_per_point = 1.0F;
  options.native_viewports = true;
  auto result = gui_sdl::run(MAIN_TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<App>(seen, store);
                             });
  // Before the assertions, since an early return must not destroy a running thread; the driver's
  // positions may be read from here on.
  driver.join();
  session.stop_wm();
  {
    std::lock_guard lock(seen.mutex);
    remembered = seen.remembered;
  }
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(opened && moved && reopened);
  EXPECT_GT(seen.content_runs.load(), 0);

  // Exactly one more than before the move, counted at the end of the run. Intermediate places
  // during the move would break this, and so would a different place stored while closing or
  // reopening.
  ASSERT_EQ(remembered.size(), before_move + 1) << "one commit of the move";
  // windowmove places the frame; the remembered corner is the frame's too, while xdotool reports
  // the content below the window manager's title bar.
  EXPECT_NEAR(remembered.back().first, 420, 2);
  EXPECT_NEAR(remembered.back().second, 300, 2);
  EXPECT_NEAR(moved->x, 420, 2);
  // Only a lower bound, because the height of the title bar above the content depends on the
  // manager's theme.
  EXPECT_GE(moved->y, 300);
  // Both positions are those of the content, so the title bar shifts them equally and they can be
  // compared closely.
  EXPECT_NEAR(reopened->x, moved->x, 2) << "shown again where it was moved to";
  EXPECT_NEAR(reopened->y, moved->y, 2);
}

}  // namespace
}  // namespace popup_window_test
