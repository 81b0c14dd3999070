// Keys in a real window under Xvfb with a German layout (setxkbmap de): the key that types "z" sits
// where a US keyboard has Y. Typing it teaches the learned layout, and Ctrl with it hits the
// focused field's claim of Ctrl+Z.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/plugin.hpp>
#include <gui/response.hpp>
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

#include <tovrin_keymap/toolkit_keys.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/keys/claims.hpp>
#include "runtime/keys/input.hpp"
#include <tovrin_ui_contract/runtime/toolkit/input.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "driven_run.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace keys_window_test {

namespace {

using namespace std::chrono_literals;
namespace keys = tovrin_ui_contract::runtime::keys;
namespace focus = tovrin_ui_contract::runtime::focus;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

// The driver finds the window by this title through session.focus_window, so it has to match
// options.window.title.
const std::string TITLE = "tovrin keys window";
const Chord CTRL_Z{Mods{.cmd = true}, Key::Z};
const gui::Id FIELD = gui::Id::make("keys.field");

// KeyHook and KeysApp write this during passes, the driver polls it, and the checks at the end
// read it. The mutex guards everything except shown, which is atomic.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  std::vector<Chord> claim_hits;
  std::vector<std::uint8_t> claimed_keys;  // the physical key of each press that hit a claim
  // Stays empty until the learned layout holds a letter for the physical Y key. The driver takes
  // that as the sign that Ctrl+Z can be pressed.
  std::optional<char32_t> learned_y;
  std::string typed;
};

// The key input hook as the frame's input hook runs it.
class KeyHook final : public gui::Plugin {
 public:
  explicit KeyHook(Seen& seen) : seen_(seen) {}
  std::string_view debug_name() const override { return "keys_window_test.hook"; }
  // Lists the physical keys pressed, runs the runtime's key hook on the same input, then copies
  // what that hook left in the viewport's keys::Stage into Seen. The presses are listed first, so
  // they are the events as they arrived.
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    std::vector<std::uint8_t> physical;
    for (const auto& e : input.events) {
      if (const auto* k = std::get_if<gui::event::Key>(&e); k != nullptr && k->pressed && k->physical_key) {
        const auto key = tovrin_keymap::chord::from_toolkit(*k->physical_key);
        // A press whose physical key has no chord key is kept as 255 instead of being dropped, so
        // it would still show up in claimed_keys and fail the comparison with Y.
        physical.push_back(key ? static_cast<std::uint8_t>(*key) : 255);
      }
    }
    (void)keys::input::input_hook(ctx, input);
    tovrin_ui_contract::runtime::frame::PerViewport<keys::Stage>::visit(ctx, input.viewport_id, [&](keys::Stage& s) noexcept {
      std::lock_guard lock(seen_.mutex);
      for (const auto& c : s.batch.claim_hits) seen_.claim_hits.push_back(c);
      // Presses are kept only from an input that hit a claim. The plain "z" hits none, so its
      // press is not recorded here, while the Y press that comes with Ctrl+Z is.
      if (!s.batch.claim_hits.empty()) seen_.claimed_keys.insert(seen_.claimed_keys.end(), physical.begin(), physical.end());
      for (const auto& t : s.batch.typed) seen_.typed += *t.text;
      // Looks up Key::Y and not Key::Z because the learned map is keyed by the physical key. On
      // the German layout the entry reads Y -> U'z'.
      if (const auto it = s.layout.letters.find(Key::Y); it != s.layout.letters.end()) seen_.learned_y = it->second;
    });
  }

 private:
  Seen& seen_;
};

class KeysApp final : public gui_sdl::App {
 public:
  explicit KeysApp(Seen& seen) : seen_(seen) {}

  // Each pass registers the field's widget, its focus stop and its claim on Ctrl+Z anew. Focus is
  // requested once.
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    // Tells the toolkit input code about a keyboard layout change once per new generation.
    // generation_ starts at 0, so any other number in the first pass counts as a change too.
    if (frame.keymap_generation() != generation_) {
      generation_ = frame.keymap_generation();
      tovrin_ui_contract::runtime::toolkit::input::note_layout_change(ctx, gui::ViewportId::ROOT);
    }
    // The field drawn as a toolkit widget, as components draw theirs.
    const gui::LayerId base{gui::Order::Middle, gui::Id::make("keys.base")};
    // The widget below sits on this layer, so the layer gets an area by hand, as large as the
    // window's inner size of 300 by 200.
    ctx.set_area_state(base, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{300, 200}});
    const auto r = gui::Rect::from_min_size({10, 10}, {100, 20});
    ctx.create_widget(gui::WidgetRect{FIELD, std::nullopt, base, r, r, gui::Sense::click(), true, true});
    focus::registration::Stop field;
    field.id = field.widget = FIELD;
    // Marks the field as an owner of text keys, so it stands in for an editor although it draws
    // none.
    field.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
    focus::register_stop(ctx, field);
    // Asking in one pass only leaves later focus changes alone; a request in each pass would keep
    // pulling focus back to the field.
    if (!asked_) {
      asked_ = true;
      (void)focus::request(ctx, focus::policy::bare(FIELD));
    }
    keys::claims::claim(ctx, FIELD, CTRL_Z);
    // Without input the window would otherwise go idle, and the driver waits on state that only a
    // pass updates.
    ctx.request_repaint_after(50ms);
    // Set last, so the driver starts only after a pass that has registered the field, asked for
    // focus and made the claim.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::uint64_t generation_ = 0;
  bool asked_ = false;
};

using gui_sdl_test::wait_for;

TEST(KeysWindow, OnAGermanLayoutTheKeyThatTypesZHitsAClaimedCtrlZ) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  // The layout is set as part of the session's start, before the window exists, so the runner
  // meets the German layout from its first pass.
  gui_sdl_test::WmSession session(1024, 768, {{"setxkbmap", "de"}});
  ASSERT_TRUE(session.ok()) << session.error();

  // Declared before ctx, which holds the KeyHook that refers to it, so it is destroyed after ctx.
  Seen seen;
  // Returns a copy made while the lock is held, since a plain auto return drops references. The
  // mutex is not recursive, so read must not call locked again.
  const auto locked = [&](auto read) {
    std::lock_guard lock(seen.mutex);
    return read();
  };

  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  tovrin_ui_testing::install_pass_steps(ctx);
  (void)ctx.add_plugin(std::make_shared<KeyHook>(seen));
  tovrin_ui_contract::runtime::windows::with_shared(ctx, [](tovrin_ui_contract::runtime::windows::Shared& s) noexcept {
    s.shell = tovrin_host::target::ShellInfo{};
    s.shell->os = tovrin_host::target::Os::Linux;
  });
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-keys-window";
  options.window.inner_size = {300, 200};
  options.window.position = gui::Pos2{100, 100};
  // The last lambda drives the keyboard: it returns nullopt on success, or a text naming the step
  // that failed, which ends up in failure.
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      ctx, std::move(options), [&seen] { return std::make_unique<KeysApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const gui_sdl_test::Hand hand(session.display(), *found, *watch);
        if (auto why = hand.focused()) return why;
        if (auto why = hand.type("z")) return why;
        // The letter has to be learned before Ctrl+Z is pressed, because the claim names Key::Z
        // while the press comes from the physical Y key.
        if (!wait_for([&] { return locked([&] { return seen.learned_y.has_value(); }); })) {
          return "nothing learned; the field holds \"" + locked([&] { return seen.typed; }) + "\"";
        }
        if (auto why = hand.key("ctrl+z")) return why;
        if (!wait_for([&] { return locked([&] { return !seen.claim_hits.empty(); }); }))
          return "no claim hit; " + watch->last();
        return std::nullopt;
      });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;

  std::lock_guard lock(seen.mutex);
  // Exactly one letter: the later Ctrl+Z must hit the claim without typing a second one.
  EXPECT_EQ(seen.typed, "z");
  EXPECT_EQ(seen.learned_y, std::optional<char32_t>(U'z')) << "the German layout types z on the US Y key";
  ASSERT_FALSE(seen.claim_hits.empty());
  EXPECT_EQ(seen.claim_hits.front(), CTRL_Z);
  // The whole list is compared, so a single Y press may have hit the claim and nothing else. A hit
  // by the physical Z key would fail here, although claim_hits would look the same.
  EXPECT_EQ(seen.claimed_keys, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Key::Y)});
}

}  // namespace

}  // namespace keys_window_test
