// The editor step: inputs of the three sources merged by their order key, a read-only editor
// keeping only what does not change the text, and the focus locks of each editor mode.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <string>
#include <vector>

#include "contract/steps/editor.hpp"
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace editor_step_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace editor = tovrin_ui_contract::contract::steps::editor;
using tovrin_behavior::editor::EditorInput;
using tovrin_behavior::intent::EditCommand;
using Ordered = contract::EditorRecord::Ordered;

// Checks the editor step from its pure helpers up to a run inside a panel. The small builders make
// the inputs that the merge and read-only tests feed in, the first as a list sorted in place, the
// second one input at a time. The focus locks are compared as bit masks. The last test calls the
// step itself twice on one core, so the second call meets the state the first one left behind.
EditorInput insert(std::string text) {
  return EditorInput{EditorInput::Insert{tovrin_behavior::intent::SharedText(std::move(text))}};
}
EditorInput command(EditCommand c) { return EditorInput{EditorInput::Command{c}}; }
EditorInput select(std::size_t a, std::size_t f) { return EditorInput{EditorInput::SelectionChange{a, f, false}}; }

TEST(EditorStep, InputsMergeByPositionThenSourceKeepingCollectionOrder) {
  // Each key is a position and then a source, and the list is deliberately out of order. At
  // position 2 the key is collected before the input-method text but must come after it. The two
  // keys at 4 compare equal, so only a merge that keeps collection order passes. UINT64_MAX puts
  // the runtime's own input behind every real position.
  std::vector<Ordered> inputs{
      {{0, editor::FROM_INPUT_METHOD}, insert("ime at 0")},
      {{0, editor::FROM_ASSISTIVE}, select(1, 3)},
      {{4, editor::FROM_KEYS}, insert("key 4")},
      {{2, editor::FROM_KEYS}, insert("key 2")},
      {{2, editor::FROM_INPUT_METHOD}, insert("ime at 2")},
      {{UINT64_MAX, editor::FROM_KEYS}, insert("made by the runtime")},
      {{4, editor::FROM_KEYS}, insert("key 4, second")},
  };
  editor::merge(inputs);
  std::vector<std::string> order;
  for (const Ordered& o : inputs) {
    // The list holds a single input that is not an insert, so one fixed word is enough to identify
    // it.
    if (const auto* i = std::get_if<EditorInput::Insert>(&o.second.kind)) {
      order.push_back(i->text.str());
    } else {
      order.emplace_back("selection");
    }
  }
  // An assistive selection follows input-method text placed at 0 and precedes the keys.
  EXPECT_EQ(order, (std::vector<std::string>{"ime at 0", "selection", "ime at 2", "key 2", "key 4", "key 4, second",
                                             "made by the runtime"}));
}

TEST(EditorStep, AReadOnlyEditorKeepsOnlyWhatLeavesTheTextAlone) {
  struct Case {
    std::string name;
    EditorInput input;
    bool kept;
  };
  // The caret, deletion and composition inputs are default-built, so the answer has to come from
  // the kind of input and not from what it carries: even an empty commit is refused.
  const std::vector<Case> cases{
      {"copy", command(EditCommand::Copy), true},
      {"select all", command(EditCommand::SelectAll), true},
      {"a selection", select(0, 2), true},
      {"a caret move", EditorInput{EditorInput::Caret{}}, true},
      {"paste", command(EditCommand::Paste), false},
      {"cut", command(EditCommand::Cut), false},
      {"undo", command(EditCommand::Undo), false},
      {"delete command", command(EditCommand::Delete), false},
      {"typing", insert("a"), false},
      {"a deletion", EditorInput{EditorInput::Delete{}}, false},
      {"a composition", EditorInput{EditorInput::Preedit{}}, false},
      {"a committed composition", EditorInput{EditorInput::Commit{}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::keeps_read_only(c.input), c.kept) << c.name;
}

TEST(EditorStep, FocusLocksByMode) {
  EXPECT_EQ(editor::focus_locks(tovrin_ui_contract::runtime::focus::registration::KeptKeys::None), 0U);
  EXPECT_EQ(editor::focus_locks(tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab), 1U);
  // The mask has one bit per group of kept keys: bit 0 for Tab and bit 8 for left and right.
  // Arrows keeps bit 8 and adds bit 16, giving 256 + 65536 = 65792.
  EXPECT_EQ(editor::focus_locks(tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight), 1U << 8U);
  EXPECT_EQ(editor::focus_locks(tovrin_ui_contract::runtime::focus::registration::KeptKeys::Arrows), (1U << 8U) | (1U << 16U));
}

TEST(EditorStep, AnUnfocusedEditorIsRegisteredAndCollectsNothing) {
  tovrin_ui_testing::Harness h;
  const gui::Id component = gui::Id::make("editor_step_test.field");
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      contract::CxCore core{ctx};
      contract::run::RunFacts facts;
      facts.id = component;
      editor::EditorRequest request;
      request.rect = {{0, 0}, {100, 20}};
      // This flag asks for the editor once: the step clears it when it takes the request, which is
      // what lets the second call below do nothing.
      request.wanted = true;
      editor::run(core, ui, request, tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight, facts, [] {});
      EXPECT_FALSE(request.wanted) << "taken";
      // A failed ASSERT returns from the enclosing lambda only, before the lines below dereference
      // an empty optional. It needs that lambda to return void.
      ASSERT_TRUE(core.editor.has_value());
      // The editor's id is derived from the component's id and the request's key, so it differs
      // from the id put in the facts.
      EXPECT_EQ(core.editor->id, editor::editor_id(component, request.key));
      EXPECT_FALSE(core.editor->focused);
      EXPECT_FALSE(core.editor->read_only);
      EXPECT_TRUE(core.editor->inputs.empty());
      editor::run(core, ui, request, tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight, facts, [] {});
      EXPECT_EQ(core.editor->id, editor::editor_id(component, request.key)) << "a taken request does nothing";
    });
  });
}

}  // namespace
}  // namespace editor_step_test
