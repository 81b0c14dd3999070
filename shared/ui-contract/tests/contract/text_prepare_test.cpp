// Preparing a component's text: caret requests, select-all retries, arrival, idle text, presses,
// the caret blink, requests from assistive technology and the published facts.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <string>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/contract/text/prepare.hpp>
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract::text {
namespace text_prepare_test {
namespace {

using tovrin_behavior::intent::AccessData;
using tovrin_behavior::intent::AccessRequest;
using tovrin_behavior::intent::Intent;
using primitives::text_adapter::Outcome;

// The test builds its own Ui on this layer instead of going through a panel.
const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("prep_page")};
const gui::Id COMPONENT = gui::Id::make("prep_field");
const gui::Rect RECT = gui::Rect::from_min_size({20, 20}, {200, 24});

// Calls `prepare` directly with a hand-built core, with no component shown. `decl`, `state` and
// the switches keep their values between frames, so a test changes only what its next frame needs;
// `prepared`, `in_edit` and `published` hold the results of the last pass.
struct Text {
  tovrin_ui_testing::Harness h{};
  TextDecl decl{};
  TextState state{};
  bool enabled = true;
  bool senses = false;
  TextPress press = TextPress::None;
  // Handed to the passes of one frame only: `frame` empties the list at its end, so a test that
  // wants a request again has to set it again.
  std::vector<AccessRequest> requests{};
  Prepared prepared{};
  bool in_edit = false;
  std::optional<TextFacts> published{};

  Text() { decl.name = "main"; }
  gui::Id text_id() const { return primitives::text_adapter::editor_id(COMPONENT, "main"); }

  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::Ui ui(ctx, PAGE, gui::Id::make("prep_ui"),
                     gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {400, 200})});
          // The stage has to outlive the core, which keeps a bare pointer to it, and is written
          // back only after `prepare` and `facts` have run.
          runtime::memory::MemoryStage stage(ctx, COMPONENT, COMPONENT, false);
          CxCore core{.ctx = ctx};
          // The component's own response senses hover alone; presses reach the text through
          // `press` instead, so a test can set them without real clicks.
          core.response = ui.interact(RECT, COMPONENT, gui::Sense::hover());
          core.stage = &stage;
          for (const AccessRequest& r : requests) core.intents.items.push_back({Intent{Intent::Access{r}}, false});
          TextCore tc;
          tc.core = &core;
          tc.enabled = enabled;
          tc.senses_presses = senses;
          tc.press = press;
          StepInput input;
          input.rect = RECT;
          prepared = prepare(tc, ui, decl, state, input, false);
          in_edit = tc.in_edit;
          // Facts are taken from what `prepare` has just returned, so the two calls can't change
          // places.
          published = facts(ctx, state, prepared.text_id, prepared, decl.offset, decl.options.password);
          std::move(stage).write_back();
        },
        std::move(events));
    requests.clear();
  }
  // Reads the selection from the toolkit's stored editor state, in characters and not bytes. It is
  // empty both when no state is stored and when the stored state has no range.
  std::optional<gui::CCursorRange> range() const {
    const auto s = gui::TextEditState::load(h.ctx(), text_id());
    return s ? s->cursor_range : std::nullopt;
  }
};

// The request counts bytes and the result counts characters. In "aéb" the "é" takes bytes 1 and 2,
// so byte 2 falls inside it and the caret goes to character 1. A request for 99 ends at 3, the
// number of characters, though the text is four bytes long.
TEST(TextPrepare, ACaretRequestInsideACharacterLandsBeforeIt) {
  Text t;
  t.decl.text = "aéb";
  t.decl.options.caret_at = 2;  // inside "é"
  t.frame();
  EXPECT_EQ(t.range(), gui::CCursorRange::one(1));
  t.decl.options.caret_at = 99;
  t.frame();
  EXPECT_EQ(t.range(), gui::CCursorRange::one(3)) << "past the end is the end";
}

TEST(TextPrepare, SelectAllIsRetriedUntilFocusIsHeld) {
  Text t;
  t.decl.text = "select me";
  t.decl.options.select_all = true;
  t.frame();
  EXPECT_TRUE(t.state.select_all_pending) << "no focus yet: asked again";
  // With the option off again, only the pending mark kept in `state` can still select the text
  // once focus arrives.
  t.decl.options.select_all = false;
  t.h.ctx().request_focus(t.text_id());
  t.frame();
  t.frame();
  EXPECT_FALSE(t.state.select_all_pending);
  ASSERT_TRUE(t.range());
  EXPECT_EQ(t.range()->min(), 0U);
  // "select me" has nine characters, so the range from 0 to 9 covers all of it.
  EXPECT_EQ(t.range()->max(), 9U);
}

TEST(TextPrepare, ProgramFocusPutsTheCaretAtTheEnd) {
  Text t;
  t.decl.text = "abc";
  t.decl.options.caret_to_end = true;
  // This frame runs without focus, so the next one sees focus arrive by request and not by a
  // click.
  t.frame();
  t.h.ctx().request_focus(t.text_id());
  t.frame();
  EXPECT_EQ(t.range(), gui::CCursorRange::one(3));
}

TEST(TextPrepare, PointerArrivalWaitsForTheClick) {
  Text t;
  t.decl.text = "abc";
  t.decl.options.select_all_on_pointer = true;
  // The point (40, 30) lies inside RECT, so the pointer is already over the text when focus
  // arrives. That arrival is only marked as pending, which leaves the selection to the click.
  t.frame({gui::event::PointerMoved{{40, 30}}});
  t.h.ctx().request_focus(t.text_id());
  t.frame({gui::event::PointerMoved{{41, 30}}});
  EXPECT_TRUE(t.state.pointer_arrival_pending) << "the whole text is selected when the click completes";
  t.frame({gui::event::PointerGone{}});
  EXPECT_FALSE(t.state.pointer_arrival_pending) << "dropped once the pointer is gone";
}

TEST(TextPrepare, IdleTextOnlyWhileNotEditing) {
  Text t;
  t.decl.text = "12";
  t.decl.options.idle_text = "12 px";
  t.frame();
  EXPECT_EQ(t.prepared.shown(), "12 px");
  // The declared text is "12" throughout; focus alone decides which of the two strings is shown.
  t.h.ctx().request_focus(t.text_id());
  t.frame();
  EXPECT_EQ(t.prepared.shown(), "12");
}

TEST(TextPrepare, APressEndingOnAnUneditedTextTakesFocusAway) {
  Text t;
  // Presses count only for a component that senses them, so this is switched on along with the
  // ended press. Focus is requested first, so that there is some to lose.
  t.senses = true;
  t.decl.text = "abc";
  t.h.ctx().request_focus(t.text_id());
  t.press = TextPress::Ended;
  t.frame();
  EXPECT_FALSE(t.in_edit);
  EXPECT_FALSE(t.h.ctx().has_focus(t.text_id()));
}

TEST(TextPrepare, TheCaretBlinksInHalfPeriodsFromTheEpoch) {
  Text t;
  t.decl.text = "abc";
  t.h.ctx().request_focus(t.text_id());
  t.frame();
  struct Case {
    double after;
    bool visible;
  };
  // The three ages fit a half period of 0.5 s: 0.1 falls in the first half and shows the caret,
  // 0.6 in the second and hides it, and 1.1 in the third and shows it again.
  for (const Case c : {Case{0.1, true}, Case{0.6, false}, Case{1.1, true}}) {
    // The epoch is moved back from the present time instead of running the clock on, so each case
    // is independent of the one before.
    t.state.blink_epoch = t.h.time() - c.after;
    t.frame();
    EXPECT_EQ(t.prepared.caret_visible, c.visible) << c.after;
  }
  namespace root = tovrin_ui_contract::runtime::env::root;
  // With blinking turned off in the root's carried settings, an age of 0.6 s, which hid the caret
  // above, has to leave it visible. The epoch is set before both frames, so the age is the same
  // whatever the first one did to it.
  t.h.frame_input().root.carried[root::CARRIED_CARET_BLINK] = root::CARET_BLINK_OFF;
  t.state.blink_epoch = t.h.time() - 0.6;
  t.frame();
  t.state.blink_epoch = t.h.time() - 0.6;
  t.frame();
  EXPECT_TRUE(t.prepared.caret_visible);
}

// Builds the request as it arrives from assistive technology: the action as its plain number, and
// the new text in the data.
AccessRequest set_value(std::string text) {
  AccessRequest r;
  r.action = static_cast<std::uint8_t>(gui::access::Action::SetValue);
  r.data = AccessData{AccessData::Value{tovrin_behavior::intent::SharedText(std::move(text))}};
  return r;
}

TEST(TextPrepare, SetValueFromAssistiveTechnology) {
  Text t;
  t.decl.text = "old";
  t.enabled = false;  // not interactive now: refused
  t.requests = {set_value("new")};
  t.frame();
  EXPECT_FALSE(t.state.edit_text);
  EXPECT_FALSE(t.state.replaced_externally);

  t.enabled = true;
  // The refused request was dropped at the end of its frame, so it is made anew. This time it
  // becomes the edit text at once and counts as committed, with no typing or Enter.
  t.requests = {set_value("new")};
  t.frame();
  EXPECT_EQ(t.state.edit_text, std::optional<std::string>("new"));
  EXPECT_TRUE(t.state.replaced_externally);
  EXPECT_EQ(t.state.outcome, Outcome::Committed);
}

TEST(TextPrepare, SelectionRequestsAreClampedToCharacters) {
  Text t;
  t.decl.text = "aéb";
  t.frame();
  // A run table whose run starts inside "é", as a stale report might leave it.
  const gui::Id node = runtime::access::text::run_node(COMPONENT, 0, 0);
  // The run claims bytes 2 to 4 of the text, and byte 2 is the second half of "é". Offset 0 in it
  // therefore has to move back to character 1, while offset 99 is cut to the end, character 3. The
  // first point becomes the secondary end of the range and the second the primary.
  runtime::access::text::replace_runs(t.h.ctx(), COMPONENT, {{"éb", node, 0, 2, 4}});
  AccessRequest r;
  r.action = static_cast<std::uint8_t>(gui::access::Action::SetTextSelection);
  r.data = AccessData{AccessData::SetTextSelection{{node.value(), 0}, {node.value(), 99}}};
  t.requests = {r};
  t.frame();
  ASSERT_TRUE(t.range());
  EXPECT_EQ(t.range()->secondary.index, 1U) << "moved back to the start of the character";
  EXPECT_EQ(t.range()->primary.index, 3U) << "past the end is the end";
}

TEST(TextFactsOf, APasswordPublishesItsMask) {
  Text t;
  // Accessibility is turned on before the first frame, so the text is prepared with it on when the
  // facts are read.
  t.h.set_accessibility(true);
  t.decl.text = "hunter2";
  t.decl.options.password = true;
  t.frame();
  t.frame();
  ASSERT_TRUE(t.published);
  EXPECT_EQ(t.published->value, "•••••••");
  EXPECT_EQ(t.published->value.find("hunter"), std::string::npos);
  ASSERT_EQ(t.published->rows.size(), 1U);
  // The mask has seven characters of three bytes each, so the row ends at byte 21. An end taken
  // from the real text would be 7 and point inside the mask.
  EXPECT_EQ(t.published->rows[0].end, t.published->value.size()) << "rows are over the mask";
  EXPECT_TRUE(t.published->writable);

  // The same steps without the password option publish the text itself, so the mask comes from the
  // option.
  Text plain;
  plain.h.set_accessibility(true);
  plain.decl.text = "hello";
  plain.frame();
  plain.frame();
  ASSERT_TRUE(plain.published);
  EXPECT_EQ(plain.published->value, "hello");
}

}  // namespace
}  // namespace text_prepare_test
}  // namespace tovrin_ui_contract::contract::text
