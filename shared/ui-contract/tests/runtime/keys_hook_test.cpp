// The key input hook in whole frames: a window with a text field, a button and a canvas; scripted
// key events give, per pass, the key batch and the events left in the toolkit's list, and what the
// hook defers reaches the next pass.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>
#include <gui/plugin.hpp>
#include <gui/response.hpp>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include "runtime/commands/board/begin.hpp"
#include <tovrin_ui_contract/runtime/commands/library.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/type_id.hpp>
#include <tovrin_ui_contract/runtime/keys/claims.hpp>
#include "runtime/keys/input.hpp"
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::keys::input {
namespace keys_hook_test {
namespace {

namespace ev = gui::event;
using G = gui::Key;

gui::Id id(const char* name) { return gui::Id::make(name); }

const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("keys.base")};

constexpr gui::Modifiers CTRL{.ctrl = true, .command = true};

gui::Event down(G k, gui::Modifiers m = {}) { return ev::Key{k, k, true, false, m}; }
gui::Event up(G k, gui::Modifiers m = {}) { return ev::Key{k, k, false, false, m}; }

std::string name_of(const gui::Event& e) {
  if (const auto* k = std::get_if<ev::Key>(&e)) return fmt::format("{}{}", gui::key_name(k->key), k->pressed ? "+" : "-");
  if (const auto* t = std::get_if<ev::Text>(&e)) return fmt::format("'{}'", t->text);
  if (std::holds_alternative<ev::Copy>(e)) return "copy";
  if (std::holds_alternative<ev::ModifiersChanged>(e)) return "mods";
  if (const auto* b = std::get_if<ev::PointerButton>(&e)) return b->pressed ? "click+" : "click-";
  if (std::holds_alternative<ev::PointerMoved>(e)) return "move";
  if (std::holds_alternative<ev::WindowFocused>(e)) return "unfocus";
  return "other";
}

std::string names(const std::vector<gui::Event>& list) {
  std::string out;
  for (const auto& e : list) out += (out.empty() ? "" : " ") + name_of(e);
  return out;
}

// What the hook did in the last pass.
struct Seen {
  Batch batch{};
  std::vector<Key> held{};
  std::string left{};
  std::vector<gui::Event> deferred{};
};

// The key input hook as the frame's input hook runs it.
class KeyHook final : public gui::Plugin {
 public:
  explicit KeyHook(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  std::string_view debug_name() const override { return "keys_hook_test.hook"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    Walked w = keys::input::input_hook(ctx, input);
    frame::PerViewport<Stage>::visit(ctx, input.viewport_id, [&](Stage& s) noexcept {
      seen_->batch = s.batch;
      seen_->held = s.held_keys;
    });
    seen_->left = names(input.events);
    seen_->deferred = std::move(w.deferred);
  }

 private:
  std::shared_ptr<Seen> seen_;
};

// A field (text entry keeping Left and Right, every edit command), a button and a canvas; focus
// starts in the field.
struct KeysWindow {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  bool focus_field = true;

  KeysWindow() {
    // The board alone, without the runtime's plug-in: this hook is the only key routing here.
    tovrin_ui_contract::register_command_sets();
    auto registry = commands::registry::Registry::shared(false);
    EXPECT_TRUE(registry.has_value());
    commands::board::install(h.ctx(), *std::move(registry));
    frame::register_begin_hook(h.ctx(), type_id::of<commands::board::Board>(), &commands::board::begin);
    frame::register_end_sweep(h.ctx(), type_id::of<commands::board::Board>(), &commands::board::end);
    pass_state::with<commands::board::Board>(h.ctx(), [](commands::board::Board& b) noexcept {
      b.rebuild_keymap(tovrin_host::target::Os::Linux, nullptr, false);
    });
    windows::with_shared(h.ctx(), [](windows::Shared& s) noexcept {
      s.shell = tovrin_host::target::ShellInfo{};
      s.shell->os = tovrin_host::target::Os::Linux;
    });
    (void)h.ctx().add_plugin(std::make_shared<KeyHook>(seen));
    pass({});
    pass({});
  }

  // A stop drawn as a toolkit widget, as components draw theirs.
  static void show(const gui::Context& c, const focus::registration::Stop& s, int row) {
    const auto r = gui::Rect::from_min_size({10, 10 + 30.0F * static_cast<float>(row)}, {100, 20});
    c.create_widget(gui::WidgetRect{s.widget, std::nullopt, BASE, r, r, gui::Sense::click(), true, true});
    focus::register_stop(c, s);
  }

  void ui(const gui::Context& c) {
    c.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    focus::registration::Stop field;
    field.id = field.widget = id("field");
    field.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
    field.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight;
    field.key_facts.edit_mask.bits = 0x7F;
    show(c, field, 0);
    focus::registration::Stop button;
    button.id = button.widget = id("button");
    show(c, button, 1);
    focus::registration::Stop canvas;
    canvas.id = canvas.widget = id("canvas");
    canvas.key_facts.canvas = true;
    show(c, canvas, 2);
    if (focus_field) {
      focus_field = false;
      (void)focus::request(c, focus::policy::bare(id("field")));
    }
  }

  // One frame: what the last pass deferred comes first.
  void pass(std::vector<gui::Event> events) {
    std::vector<gui::Event> all = std::move(seen->deferred);
    for (auto& e : events) all.push_back(std::move(e));
    (void)h.frame([this](const gui::Context& c) { ui(c); }, std::move(all));
  }
};

TEST(KeyHook, PassesGiveTheirBatchAndTheEventsLeftToTheToolkit) {
  KeysWindow w;
  ASSERT_EQ(focus::record(w.h.ctx()).stop, id("field"));
  const Batch& b = w.seen->batch;

  // Ctrl+C in the field is an edit use: neither the copy nor the key reaches the toolkit.
  w.pass({ev::ModifiersChanged{CTRL}, ev::Copy{}, down(G::C, CTRL), up(G::C, CTRL), ev::ModifiersChanged{}});
  ASSERT_FALSE(b.edit_uses.empty());
  EXPECT_EQ(b.edit_uses[0].first, EditCommand::Copy);
  EXPECT_EQ(w.seen->left, "mods mods");
  EXPECT_TRUE(b.presses.empty());

  // A Tab after a typed key waits for the next pass, where it is the first key.
  w.pass({down(G::A), ev::Text{"a"}, down(G::Tab), up(G::Tab), up(G::A)});
  EXPECT_EQ(b.presses.size(), 1U);
  EXPECT_EQ(b.typed.size(), 1U);
  EXPECT_TRUE(b.tab_presses.empty());
  EXPECT_EQ(w.seen->left, "A+ 'a'");
  EXPECT_EQ(names(w.seen->deferred), "Tab+ Tab- A-");
  w.pass({});
  EXPECT_EQ(b.tab_presses.size(), 1U);
  EXPECT_EQ(w.seen->left, "A-") << "the Tab's release leaves with it";
  EXPECT_TRUE(w.seen->held.empty());

  // An Escape after a pointer release waits too.
  w.pass({ev::PointerMoved{{5, 5}}, ev::PointerButton{{5, 5}, gui::PointerButton::Primary, true, {}},
          ev::PointerButton{{5, 5}, gui::PointerButton::Primary, false, {}}, down(G::Escape)});
  EXPECT_TRUE(b.escapes.empty());
  EXPECT_EQ(names(w.seen->deferred), "Escape+");
  w.pass({up(G::Escape)});
  EXPECT_EQ(b.escapes.size(), 1U);
  EXPECT_EQ(w.seen->left, "");

  // Keys still down when the window loses focus are forgotten.
  w.pass({down(G::B), down(G::D)});
  EXPECT_EQ(w.seen->held, (std::vector{Key::B, Key::D}));
  w.pass({ev::WindowFocused{false}});
  EXPECT_TRUE(w.seen->held.empty());
  EXPECT_TRUE(b.window_unfocused);
}

TEST(KeyHook, AClaimOfTheFocusedFieldTakesItsPress) {
  KeysWindow w;
  const Batch& b = w.seen->batch;
  const Chord ctrl_k{Mods{.cmd = true}, Key::K};
  const auto claim = [&](const gui::Context& c) { claims::claim(c, id("field"), ctrl_k); };
  (void)w.h.frame([&](const gui::Context& c) {
    w.ui(c);
    claim(c);
  });
  ASSERT_EQ(focus::record(w.h.ctx()).stop, id("field"));
  w.pass({down(G::K, CTRL), up(G::K, CTRL)});
  EXPECT_EQ(b.claim_hits, std::vector{ctrl_k});
  EXPECT_EQ(w.seen->left, "");

  const auto answer = claims_press(w.h.ctx());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->first.taken, std::vector{ctrl_k});
  EXPECT_TRUE(answer->first.shared.empty());
}

}  // namespace
}  // namespace keys_hook_test
}  // namespace tovrin_ui_contract::runtime::keys::input
