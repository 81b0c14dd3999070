// The key facts a component's stop carries, as the sense step hands them on: a declared text or
// editor makes the stop one that hosts a toolkit text editor, an editable one a text entry, and the
// edit commands it offers are the ones it can carry out. The command board and the key routing read
// them from the focused stop.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include "contract/run/sense.hpp"
#include "contract/steps/editor.hpp"
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "steps_fixture.hpp"

namespace key_facts_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace ct = tovrin_ui_contract::contract::text;
namespace ts = tovrin_ui_contract::contract::steps::text;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::EditCommands;
using tovrin_behavior::sense::Sense;

const gui::Id FIELD = gui::Id::make("key_facts_test.field");
const gui::Rect RECT = gui::Rect::from_min_size({20, 20}, {200, 30});

enum class Declares : std::uint8_t { Nothing, Text, Password, Editor };

// A focusable leaf that declares a text, a password text, an editor of its own or nothing, and
// says of its own keys only that it keeps Tab.
struct Field : contract::Component<Field>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "key_facts_test::Field",
                                             .role = gui::access::Role::TextInput};
  using Value = std::string;
  Declares declares = Declares::Nothing;

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  runtime::focus::registration::KeyFacts keys() const {
    runtime::focus::registration::KeyFacts k;
    k.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab;
    return k;
  }
  void parts(contract::cx::PartsCx& parts, contract::Cx<Field>&) const {
    if (declares == Declares::Editor) {
      contract::cx::EditorRequest r;
      r.rect = parts.rect();
      r.wanted = true;
      parts.editor(r);
      return;
    }
    if (declares == Declares::Nothing) return;
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = "";
    decl.options.password = declares == Declares::Password;
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    parts.text(ts::TextJob::of<std::string>(std::move(decl)), parts.rect());
  }
};

EditCommands commands(std::initializer_list<EditCommand> list) {
  EditCommands out;
  for (const EditCommand c : list) out.insert(c);
  return out;
}

// The field's own stop as the update step registered it, in a pass where the environment is
// `locked` (edits refused) or not.
std::optional<runtime::focus::StopRec> stop_of(Declares declares, bool locked) {
  tovrin_ui_testing::Harness h;
  std::optional<runtime::focus::StopRec> out;
  steps_fixture::in_frame(h, [&](gui::Ui& ui) {
    runtime::env::Env env = runtime::env::Env::of(ui);
    env.local_mut().cascade_bytes[1] = locked ? 1 : 0;
    runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
      Field f;
      f.declares = declares;
      (void)std::move(f).id(FIELD).show_at(in, RECT);
      out = runtime::focus::stop_rec(in.ctx(), runtime::focus::Target{FIELD, std::nullopt});
    });
  });
  return out;
}

TEST(KeyFacts, ATextOrEditorAdjustsTheComponentsOwnKeyFacts) {
  using C = EditCommand;
  const EditCommands all = commands({C::Cut, C::Copy, C::Paste, C::SelectAll, C::Undo, C::Redo, C::Delete});
  struct Case {
    std::string name;
    Declares declares;
    bool locked;
    runtime::focus::registration::KeyOwner kind;
    EditCommands offered;
    bool hosts_editor;
  };
  using O = runtime::focus::registration::KeyOwner;
  const std::vector<Case> cases{
      {"nothing declared keeps the component's own", Declares::Nothing, false, O::Widget, {}, false},
      {"an editable text is an entry offering every edit command", Declares::Text, false, O::Text, all, true},
      {"a read-only text selects and copies only", Declares::Text, true, O::Widget, commands({C::Copy, C::SelectAll}), true},
      {"a password never offers cut or copy", Declares::Password, false, O::Text,
       commands({C::Paste, C::SelectAll, C::Undo, C::Redo, C::Delete}), true},
      {"an editor of its own takes what a text takes", Declares::Editor, false, O::Text, all, true},
      {"a read-only editor too", Declares::Editor, true, O::Widget, commands({C::Copy, C::SelectAll}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<runtime::focus::StopRec> stop = stop_of(c.declares, c.locked);
    ASSERT_TRUE(stop) << "the field registered its own stop";
    EXPECT_EQ(stop->key_facts.key_kind, c.kind);
    EXPECT_EQ(stop->key_facts.edit_mask, c.offered);
    EXPECT_EQ(stop->key_settings.hosts_editor, c.hosts_editor);
    EXPECT_EQ(stop->key_facts.keeps_keys, tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab) << "what the component said of its keys stays";
  }
}

// The text's editor outcome reaches the update step: with no text and no history yet, nothing can
// be cut, copied, deleted, undone or redone, and the board sees those commands closed.
TEST(KeyFacts, ATextsEditCommandsAreClosedWhileTheyCannotRun) {
  using C = EditCommand;
  const std::optional<runtime::focus::StopRec> stop = stop_of(Declares::Text, false);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->key_facts.closed_edits, commands({C::Cut, C::Copy, C::Delete, C::Undo, C::Redo}));
}

}  // namespace
}  // namespace key_facts_test
