// What the end of a pass writes for the platform: the accessibility tree's live node and focus,
// the input method's output, and the window placement file, which only root passes save.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/ime.hpp>
#include <gui/output.hpp>
#include <gui/response.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/access/live.hpp"
#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "runtime/windows/placement.hpp"

namespace tovrin_ui_contract::runtime {
namespace end_pass_output_test {
namespace {

// The tests run whole frames through the harness and check what is left once the pass has ended:
// the accessibility tree, the input method fields of the platform output, and warnings logged by
// attempted placement saves. The ui functions only write state during the pass; the results are
// read from the frame's output, the harness or the context afterwards. Focus, a pending reset and
// the placement store's unsaved state carry over from frame to frame, so the order of frames
// within a test matters.
const gui::Id BUTTON = gui::Id::make("button");
const gui::Id EDITOR = gui::Id::make("editor");
const gui::Id TOOLKIT_FIELD = gui::Id::make("toolkit field");
const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::ViewportId TOOL = gui::ViewportId::from_hash(0x7001);

// Has to run in each frame that should show the button. The widget and its node share one id,
// which lets focus requested for the widget appear on the node.
void button(const gui::Context& ctx) {
  // Position (10, 10) and size 80 by 20 give the bounds 10, 10, 90, 30 expected in the tree.
  const gui::Rect r = gui::Rect::from_min_size({10, 10}, {80, 20});
  (void)ctx.create_widget({.id = BUTTON,
                           .layer_id = {gui::Order::Middle, gui::Id::make("page")},
                           .rect = r,
                           .interact_rect = r,
                           .sense = gui::Sense::click()});
  toolkit::access::node::NodeSpec spec;
  spec.role = toolkit::access::node::Role::Button;
  spec.name = "Apply";
  spec.actions = {toolkit::access::node::NodeAction::Focus, toolkit::access::node::NodeAction::Click};
  toolkit::access::node::write_node(ctx, BUTTON, spec);
}

TEST(EndPassAccess, TheLiveNodeAndTheFocusedNodeFollowEachPass) {
  tovrin_ui_testing::Harness h;
  // Switched on before the first frame, because the test reads the tree that the frames build.
  h.set_accessibility(true);
  // An empty announcement still makes the polite status node, with no label.
  h.frame([](const gui::Context& ctx) {
    button(ctx);
    ctx.request_focus(BUTTON);
  });
  // Draws the button without asking for focus again: the focus of the first frame must last, and
  // the tree names n1 as focused.
  h.frame(button);
  EXPECT_EQ(h.tree(), R"({
  "root": "n0",
  "focus": "n1",
  "nodes": [
    {
      "id": "n0",
      "role": "Window",
      "children": [
        "n1",
        "n2"
      ]
    },
    {
      "id": "n1",
      "role": "Button",
      "label": "Apply",
      "bounds": [
        10.0,
        10.0,
        90.0,
        30.0
      ],
      "actions": [
        "Focus",
        "Click"
      ]
    },
    {
      "id": "n2",
      "role": "Status",
      "live": "polite",
      "flags": [
        "live_atomic"
      ]
    }
  ]
})");
  EXPECT_EQ(toolkit::access::focused_node(h.ctx(), ROOT), BUTTON);

  // Announces and gives up focus in one pass. The same status node turns from polite to assertive
  // and gains a label, and the focus is already empty when this pass ends.
  h.frame([](const gui::Context& ctx) {
    button(ctx);
    access::live::announce(ctx, "Saved", true);
    ctx.surrender_focus(BUTTON);
  });
  const auto* status = h.tree_update()->find(gui::access::node_id(toolkit::access::status_node(ROOT)));
  // Stops the test if the node is missing, since the lines below dereference the pointer.
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->live, gui::access::Live::Assertive);
  EXPECT_EQ(status->label, "Saved");
  EXPECT_EQ(toolkit::access::focused_node(h.ctx(), ROOT), std::nullopt) << "no focus removes the slot";
}

// A framework editor that owns the input method: placed, taken and its caret noted.
void editor_composing(const gui::Context& ctx, const char* text) {
  ime::begin(ctx, EDITOR);
  // A local list handed to the hook by hand, so the preedit reaches the engine in the middle of
  // the pass without going through the harness's events. The empty option means that no cursor
  // range comes with the text.
  std::vector<gui::Event> events{gui::event::ImePreedit{text, std::nullopt}};
  ime::input_hook(ctx, events);
  ime::begin(ctx, EDITOR);
  (void)ime::take_placed(ctx, EDITOR, false);
  // The first rectangle is the caret and the second the whole input; they come back as
  // `cursor_rect` and `rect` in the platform output.
  ime::note_caret(ctx, EDITOR, gui::Rect{{5, 6}, {6, 20}}, gui::Rect{{0, 0}, {200, 24}}, false);
}

// Writes the output directly, as an owner that the framework's engine does not know about.
void toolkit_field_owns(const gui::Context& ctx) {
  gui::ime::set_output(ctx, ROOT, gui::ImeOutput{.owner = TOOLKIT_FIELD, .rect = {{0, 40}, {100, 60}}});
}

TEST(EndPassIme, TheFrameworkEditorTakesTheInputMethodOverFromTheToolkit) {
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([](const gui::Context& ctx) {
    // The toolkit's output is written first, so the end of the pass finds an owner already there
    // and has to replace it with the editor.
    toolkit_field_owns(ctx);
    editor_composing(ctx, "하");
  });
  ASSERT_TRUE(out.platform_output.ime.has_value());
  EXPECT_EQ(out.platform_output.ime->owner, EDITOR);
  EXPECT_EQ(out.platform_output.ime->cursor_rect, (gui::Rect{{5, 6}, {6, 20}}));
  EXPECT_EQ(out.platform_output.ime->rect, (gui::Rect{{0, 0}, {200, 24}}));
  EXPECT_TRUE(out.platform_output.ime->composing);
  EXPECT_FALSE(out.platform_output.ime_reset.has_value());
  // The host hears the engine's record with the rectangles.
  EXPECT_EQ(out.platform_output.ime->host, (gui::ImeHost{.owner = EDITOR,
                                                         .caret = gui::Rect{{5, 6}, {6, 20}},
                                                         .input = gui::Rect{{0, 0}, {200, 24}}}));
}

TEST(EndPassIme, NothingOwnedWritesNothing) {
  tovrin_ui_testing::Harness h;
  // Neither side claims the input method here, so both the output and the reset must stay absent
  // and not appear as empty values.
  const auto quiet = h.frame([](const gui::Context&) {});
  EXPECT_FALSE(quiet.platform_output.ime.has_value());
  EXPECT_FALSE(quiet.platform_output.ime_reset.has_value());
  // A toolkit field owning it alone keeps its own output.
  const auto own = h.frame(toolkit_field_owns);
  ASSERT_TRUE(own.platform_output.ime.has_value());
  EXPECT_EQ(own.platform_output.ime->owner, TOOLKIT_FIELD);
}

TEST(EndPassIme, AToolkitFieldLeftWithACompositionIsResetOncePerPass) {
  tovrin_ui_testing::Harness h;
  (void)h.frame([](const gui::Context& ctx) { editor_composing(ctx, "하"); });
  // The editor goes mid-composition: the engine ends its composition on the platform's side.
  (void)h.frame([](const gui::Context& ctx) {
    toolkit_field_owns(ctx);
    // Beginning with an empty id tells the engine that no editor of its own is present, which
    // leaves the running composition without an owner.
    ime::begin(ctx, gui::Id{});
  });
  std::vector<gui::FullOutput> outs;
  // Nothing acknowledges the reset in these frames, so it stays pending and is not written a
  // second time. It names the toolkit field, the owner at that point, and not the editor that has
  // gone.
  for (int i = 0; i < 3; ++i) {
    outs.push_back(h.frame([](const gui::Context& ctx) {
      toolkit_field_owns(ctx);
      ime::begin(ctx, gui::Id{});
    }));
  }
  int resets = 0;
  for (const auto& out : outs) {
    if (out.platform_output.ime_reset) {
      ++resets;
      EXPECT_EQ(out.platform_output.ime_reset->widget, TOOLKIT_FIELD);
    }
  }
  EXPECT_EQ(resets, 1) << "the reset waits for its acknowledgement before another";
  EXPECT_TRUE(ime::engine_of(h.ctx()).pending_reset.has_value());
}

// The placement store of a folder that cannot be made: every check fails and warns.
struct Blocked {
  // Declared before `store`, so the folder is removed only after this object's reference to the
  // store has been released.
  tovrin_test_support::TempDir dir;
  std::shared_ptr<windows::PlacementStore> store = std::make_shared<windows::PlacementStore>();
  explicit Blocked(const gui::Context& ctx) {
    // "blocked" is made as a plain file. The store's path then uses it as a folder, which the file
    // system refuses, so a save cannot succeed.
    dir.write("blocked", "");
    store->store = tovrin_window::restore::store::Store::open(dir / "blocked" / "windows.json");
    windows::install(ctx, windows::Installation{.store = store});
    toolkit::viewports::Facts f;
    f.inner = gui::Rect::from_min_size({0, 0}, {400, 300});
    f.native_scale = 1.0F;
    // Gives the store something unsaved; the save attempts that the test counts depend on it.
    windows::placement::record_placement(ctx, TOOL, "tool", f);
  }
};

// Counts the matching lines logged so far, so the test takes a count first and works with
// differences.
std::size_t warnings(const tovrin_ui_testing::Harness& h) {
  std::size_t n = 0;
  for (const auto& line : h.logs("tovrin_ui_contract::runtime::windows")) {
    if (line.starts_with("window placement not saved: ")) ++n;
  }
  return n;
}

TEST(EndPassPlacement, RootPassesSaveAtMostOncePerSecondAndChildPassesNever) {
  tovrin_ui_testing::Harness h;
  h.open_viewport(TOOL);
  // Runs one frame before the store is installed, so this pass cannot add to the counts.
  h.frame([](const gui::Context&) {});
  const Blocked blocked(h.ctx());
  std::vector<std::size_t> after_child;
  const auto ui = [&](const gui::Context& ctx) {
    ctx.show_viewport_immediate(TOOL, {}, [](const gui::Context&, gui::ViewportClass) {});
    // The child's pass runs to its end inside the call above, while the root's is still open. The
    // count taken here therefore includes the child's pass but not yet the root's.
    after_child.push_back(warnings(h));
  };
  const std::size_t before = warnings(h);
  const double steps[] = {0.0, 0.4, 0.7, 0.5};  // checks at +0, +1.1 and +1.6: two saves tried
  std::vector<std::size_t> seen;
  for (double step : steps) {
    h.advance(step);
    h.frame(ui);
    seen.push_back(warnings(h) - before);
  }
  // The first frame tries and fails, giving 1. At +0.4 less than a second has passed, so it stays
  // 1. At +1.1 a second try gives 2, and +1.6 is only 0.5 after that try, so it stays 2.
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 1, 2, 2}));
  // The child window's own pass ended before the root's: it saved nothing.
  ASSERT_EQ(after_child.size(), 4U);
  EXPECT_EQ(after_child[0] - before, 0U);
  // By the third frame's child pass only the first root save has been counted; the second warning
  // comes when that frame's root pass ends.
  EXPECT_EQ(after_child[2] - before, 1U);
  // A failed save keeps the placement marked as unsaved, so a later check can try again.
  EXPECT_TRUE(blocked.store->store.dirty());
}

}  // namespace
}  // namespace end_pass_output_test
}  // namespace tovrin_ui_contract::runtime
