// A text field clicked into: the toolkit's focus lands on the editor of its text, and the field's
// stop is found from that editor as the focused component, so an Escape pressed there is routed to
// the field, which holds it while it has text, and never to the window.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "steps_fixture.hpp"

namespace text_focus_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace ct = tovrin_ui_contract::contract::text;
namespace ts = tovrin_ui_contract::contract::steps::text;
using runtime::keys::NodeKey;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::sense::Sense;

// The editor's id, the stop found from focus and the list of Escape holders are all checked
// against this one id, so each frame has to show the field under it.
const gui::Id FIELD = gui::Id::make("text_focus_test.field");
// A fixed place lets the test aim the pointer without asking the layout: the centre of this
// rectangle is (120, 35).
const gui::Rect RECT = gui::Rect::from_min_size({20, 20}, {200, 30});

// Derives the id from the field's id and the name of its text. "main" has to match the name set in
// the parts hook, or the focus checks would look for a widget that is never shown.
gui::Id editor() { return tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, "main"); }

// A field over a text it does not edit back, declared in its parts hook for the text step.
struct Field : contract::Component<Field>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "text_focus_test::Field",
                                             .role = gui::access::Role::TextInput};
  using Value = std::string;
  std::string text{};
  bool escape_holds = false;

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  // Fills the declaration before it is moved into the job, then sets the Escape choice on the job
  // itself, since it belongs to the step and not to the text. The text gets the component's whole
  // rectangle.
  void parts(contract::cx::PartsCx& parts, contract::Cx<Field>&) const {
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = text;
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    ts::TextJob job = ts::TextJob::of<std::string>(std::move(decl));
    job.escape_holds = escape_holds;
    parts.text(std::move(job), parts.rect());
  }
};

// What a pass saw of focus and Escape before the field ran.
struct Seen {
  bool editor_focused = false;
  std::optional<runtime::focus::StopRec> focused{};
  bool window_cancel = false;
  bool field_cancel = false;
  bool held = false;  // the field held Escape in the pass before
};

// The harness lives across frames and carries focus from one to the next, while the field is built
// anew from `text` and `escape_holds` in each pass. `seen` is overwritten by each pass, so after
// `frame` it holds what the last one found.
struct Frames {
  tovrin_ui_testing::Harness h{};
  std::string text{};
  bool escape_holds = false;
  Seen seen{};

  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& c) {
          // All of `seen` is read before the panel shows the field, so it tells how focus and
          // Escape stood when the pass began. The same dismiss intent is asked for twice: under
          // the empty key for the window and under FIELD for the field.
          const Intent cancel{Intent::Dismiss{}};
          seen.editor_focused = c.focused() == editor();
          seen.focused = runtime::focus::focused_rec(c);
          seen.window_cancel = runtime::keys::intents::holds(c, NodeKey{}, cancel);
          seen.field_cancel = runtime::keys::intents::holds(c, NodeKey{FIELD}, cancel);
          seen.held = runtime::keys::with_stage(c, [](runtime::keys::Stage& s) noexcept {
            return std::find(s.last_escape_holders.begin(), s.last_escape_holders.end(), FIELD) !=
                   s.last_escape_holders.end();
          });
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            Field f;
            f.text = text;
            f.escape_holds = escape_holds;
            (void)std::move(f).id(FIELD).show_at(ui, RECT);
          });
        },
        std::move(events));
    h.advance(0.05);
  }
};

TEST(TextFieldFocus, TheFocusedEditorLeadsToItsFieldAndEscapeStaysWithIt) {
  struct Case {
    std::string name;
    std::string text;
    bool escape_holds;
    bool held;
  };
  const std::vector<Case> cases{
      {"Escape held while there is text", "abc", true, true},
      {"nothing to hold in an empty text", "", true, false},
      {"the field does not ask to hold it", "abc", false, false},
  };
  // The click lands in the middle of the field, well inside the editor's area.
  const gui::Pos2 at = RECT.center();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Frames f;
    f.text = k.text;
    f.escape_holds = k.escape_holds;
    // The field is shown once before the click, so that there is a widget under the pointer to
    // take it.
    f.frame();
    f.frame({steps_fixture::move(at.x, at.y), steps_fixture::button(at.x, at.y, true)});
    f.frame({steps_fixture::button(at.x, at.y, false)});
    // Focus is sampled ahead of the field, so what the release frame changed is read at the start
    // of one more frame.
    f.frame();
    // These two stop the case on failure, because the checks after them read through the optional
    // stop.
    ASSERT_TRUE(f.seen.editor_focused) << "the click gave the toolkit's focus to the text's editor";
    ASSERT_TRUE(f.seen.focused) << "the focused editor is no stop's widget";
    // The stop carries two ids: its own is the component's, while its widget is the editor that
    // really has the toolkit's focus.
    EXPECT_EQ(f.seen.focused->id, FIELD);
    EXPECT_EQ(f.seen.focused->widget, editor());
    EXPECT_TRUE(f.seen.focused->tab_always) << "a field that hosts a text editor";

    f.frame({steps_fixture::key(gui::Key::Escape)});
    EXPECT_TRUE(f.seen.field_cancel) << "the Escape is routed to the focused field";
    EXPECT_FALSE(f.seen.window_cancel) << "and never to the window";
    // This comes from the holders the pass before left behind, so it shows what the field had
    // already claimed when the Escape arrived.
    EXPECT_EQ(f.seen.held, k.held);
  }
}

}  // namespace
}  // namespace text_focus_test
