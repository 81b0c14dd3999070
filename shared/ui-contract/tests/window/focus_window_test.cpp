// The focus runtime in a real window under Xvfb with openbox, in the SDL runner: a field, an
// application text edit, a button, an application button, a roving list of three rows and a dialog
// that traps focus and returns it. xdotool walks them with Tab and Shift+Tab, opens the dialog with
// Return, tabs round it and closes it with Escape; the window's passes say which stop is focused.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "driven_run.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace focus_window_test {

namespace {

using namespace std::chrono_literals;
namespace focus = tovrin_ui_contract::runtime::focus;
using focus::registration::Stop;

const std::string TITLE = "tovrin focus tour";

// What the window's passes saw, read by the thread that presses the keys.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> want_screenshot{false};
  std::mutex mutex;
  // The same word that a pass publishes when no stop has the focus.
  std::string focused = "nothing";
  std::optional<gui::ColorImage> screenshot;
};

// Every pass draws the stops again, registers them and notes their ids under readable names. The
// focused id is looked up at the start of a pass, so its name comes from what earlier passes drew.
class TourApp final : public gui_sdl::App {
 public:
  explicit TourApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (first_) {
      // The launcher's shell on this system.
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      // Done once, in the first pass, before the focus runtime is asked or given anything.
      tovrin_ui_contract::runtime::windows::install(ctx, {.shell = shell});
      first_ = false;
    }
    // Escape and Return as the component contract would route them to the dialog and the button.
    const bool escape = ctx.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Escape); });
    // Handled before drawing, so the dialog and its focus scope are already missing from this pass
    // and the focus can go back to the stop that opened it.
    if (escape && dialog_) dialog_ = false;
    const auto rec = focus::focused_rec(ctx);
    focused_name_ = "nothing";
    if (rec) {
      const auto it = names_.find(rec->id.value());
      // "unknown" means that something is focused but was not noted by a pass; it is kept apart
      // from "nothing", where no stop is focused.
      focused_name_ = it != names_.end() ? it->second : "unknown";
    }
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      ui.heading("Focus: " + focused_name_);
      stop(ui, "Name field", [](Stop& s) { s.tab_always = true; });
      // This widget and the application button are not registered through stop; only their ids are
      // noted. The walk thus shows that Tab also reaches plain widgets, in their place among the
      // stops.
      names_[ui.text_edit_singleline(app_text_).id().value()] = "Application text";
      if (stop(ui, "Open dialog")) open_ = true;
      names_[ui.button("Application button").id().value()] = "Application button";
      ui.label("Rows (arrows rove)");
      // The three rows join this group by its id. The walk enters it at the first row, and
      // Shift+Tab from there leads back out to the application button.
      focus::register_group(ctx, focus::registration::Group{.axes = focus::registration::GroupAxes::Vertical, .id = gui::Id::make("rows"),
                                                            .owner = gui::Id::make("rows")});
      for (const char* row : {"Row one", "Row two", "Row three"}) {
        stop(ui, row, [](Stop& s) { s.group = gui::Id::make("rows"); });
      }
    });
    // The wish is used up as it is read, so a dialog closed with Escape stays closed until the
    // button is activated again.
    if (std::exchange(open_, false)) dialog_ = true;
    if (dialog_) {
      gui::Window("Dialog").fixed_pos({260, 120}).default_size({220, 120}).show(ctx, [&](gui::Ui& ui) {
        // The walk tests each choice: the first stop, OK, gets the focus on opening; the trap
        // leads Tab from Cancel back to OK; and closing returns the focus to "Open dialog".
        focus::policy::FocusPolicy p;
        p.initial = focus::policy::Initial::First;
        p.trap = true;
        p.returns_focus = true;
        p.role = focus::policy::ScopeRole::Dialog;
        // Stops registered between this call and pop_scope belong to the dialog, so both buttons
        // have to be drawn before the pop.
        focus::push_scope_from(ctx, gui::Id::make("dialog"), p, std::nullopt, false, focus::policy::Autofocus::OnShowing);
        ui.label("A trapping dialog");
        // The dialog's buttons leave Escape to the dialog, which closes on it.
        const auto escape = std::make_shared<const focus::registration::Chords>(
            focus::registration::Chords{tovrin_keymap::chord::Chord{{}, tovrin_keymap::chord::Key::Escape}});
        for (const char* button : {"OK", "Cancel"}) {
          stop(ui, button, [&](Stop& s) { s.key_facts.claimed_chords = escape; });
        }
        focus::pop_scope(ctx);
      });
    }
    {
      // Only the hand-over is locked. Drawing works on the app's own members, which the driver
      // does not touch.
      std::lock_guard lock(seen_.mutex);
      seen_.focused = focused_name_;
      if (auto shot = frame.take_screenshot()) seen_.screenshot = std::move(*shot);
    }
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    // Focus that moves at a pass end shows in the pass after it: passes keep coming.
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  // A framework stop drawn as a selectable label; true when it is activated.
  bool stop(gui::Ui& ui, std::string_view label, const std::function<void(Stop&)>& edit = {}) {
    // Stops are recognised by label, so two with the same label would both count as focused.
    const bool focused = focused_name_ == label;
    const gui::Response r = ui.selectable_label(focused, std::string(label));
    Stop s;
    s.id = s.widget = r.id();
    // The edit runs once the ids are set and before registration, so its changes reach the
    // runtime. An empty function is skipped, since calling one throws.
    if (edit) edit(s);
    names_[s.id.value()] = std::string(label);
    focus::register_stop(ui.ctx(), s);
    const bool entered = ui.ctx().input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Enter); });
    // Each stop drawn in a pass sees the same Enter press, so only the one that was focused at the
    // start of the pass may act on it.
    return r.clicked() || (focused && entered);
  }

  Seen& seen_;
  bool first_ = true;
  std::string app_text_ = "application text";
  std::string focused_name_ = "nothing";
  // Entries are not removed, so the dialog's buttons keep their names after it closes. Drawing a
  // stop again with the same id overwrites its entry.
  std::unordered_map<std::uint64_t, std::string> names_{};
  bool open_ = false;
  bool dialog_ = false;
};

using gui_sdl_test::wait_for;

TEST(FocusWindow, XdotoolKeysWalkTheStopsAndApplicationWidgetsInDrawingOrder) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  struct Step {
    const char* key;
    const char* focused;
  };
  // Each step names the stop expected after its key and starts from the focus that the step before
  // left, so the order matters. The two steps back from the first row bring the focus to "Open
  // dialog" before Return.
  const std::vector<Step> script = {
      {"Tab", "Name field"},
      {"Tab", "Application text"},
      {"Tab", "Open dialog"},
      {"Tab", "Application button"},
      {"Tab", "Row one"},
      {"shift+Tab", "Application button"},
      {"shift+Tab", "Open dialog"},
      {"Return", "OK"},
      {"Tab", "Cancel"},
      {"Tab", "OK"},
      {"Escape", "Open dialog"},
  };

  Seen seen;
  const auto focused = [&] {
    std::lock_guard lock(seen.mutex);
    return seen.focused;
  };
  std::vector<std::string> walked;

  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  gui::set_fonts(ctx, gui::default_font_definitions());
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-focus-tour";
  options.window.inner_size = {560.0F, 380.0F};
  options.window.position = gui::Pos2{100, 100};
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      ctx, std::move(options), [&seen] { return std::make_unique<TourApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const std::string& wid = *found;
        // The window has to hold the keyboard focus before the first key is sent, or the walk
        // would start short of a step.
        if (auto why = gui_sdl_test::Hand(session.display(), wid, *watch).focused()) return why;
        for (const Step& step : script) {
          session.xdo({"key", "--window", wid, step.key});
          // The result of the wait is not needed: whatever is focused afterwards is recorded, and
          // a wrong stop shows up in the comparison at the end.
          wait_for([&] { return focused() == step.focused; });
          walked.push_back(focused());
          // Later steps mean nothing from a wrong stop. If the third step fails, the walk holds
          // three names, the last being where the focus really was.
          if (walked.back() != step.focused) break;
          if (std::string_view(step.key) == "Return") {
            // Return occurs once in the script, when the dialog opens. The picture is waited for
            // before the next key, so it shows the dialog.
            seen.want_screenshot = true;
            wait_for([&] {
              std::lock_guard lock(seen.mutex);
              return seen.screenshot.has_value();
            });
          }
        }
        return std::nullopt;
      });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;

  std::vector<std::string> want;
  for (const Step& step : script) want.emplace_back(step.focused);
  // Comparing whole lists prints the full walk beside the wanted one, and a walk that broke off
  // early fails by its length as well.
  EXPECT_EQ(walked, want);
  std::lock_guard lock(seen.mutex);
  ASSERT_TRUE(seen.screenshot);
  const auto shot = tovrin_test_support::test_path("binary_dir") / "focus_window.png";
  EXPECT_TRUE(gui::png::write_file(shot, *seen.screenshot).has_value());
}

}  // namespace

}  // namespace focus_window_test
