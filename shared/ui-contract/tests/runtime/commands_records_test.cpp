// The command board's plain records: equality of vantages, command states, readers and labels as
// the read cache and publication rely on it, and the library's ids turned into values.

#include <gtest/gtest.h>

#include <absl/container/flat_hash_map.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/records.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_records_test {
namespace {

using board::Vantage;
using env::label::Label;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::EditCommands;

// Two different hashes give two ids that must not compare equal. The tests below use them to tell
// layers, chain steps, components and menu items apart.
const gui::Id A = gui::Id::from_hash(0xA);
const gui::Id B = gui::Id::from_hash(0xB);

EditCommands edits_of(std::initializer_list<EditCommand> list) {
  EditCommands set;
  for (const auto e : list) set.insert(e);
  return set;
}

// Each row changes one field of a copy of the base and compares twice, first with both known flags
// off and then with both on. Clearing the edits, for example, turns {Copy} into {}: the vantages
// still compare equal while the sets are unknown and differ once they are known. The other fields
// count in both comparisons.
TEST(CommandsRecords, VantagesCompareEditSetsOnlyWhereKnown) {
  Vantage base;
  base.layer_ids = {A};
  base.chains = {{gui::ViewportId::ROOT, {A, B}}};
  // Both edit sets start non-empty, so that clearing one in a row below is a real change.
  base.edits = edits_of({EditCommand::Copy});
  base.disabled = edits_of({EditCommand::Undo});

  struct Case {
    const char* name;
    // The rows use lambdas without captures, which convert to this plain function pointer.
    void (*change)(Vantage&);
    bool equal_unknown;  // with both edit sets unknown
    bool equal_known;    // with both edit sets known
  };
  const std::vector<Case> cases = {
      {"nothing", [](Vantage&) {}, true, true},
      {"the edits", [](Vantage& v) { v.edits = {}; }, true, false},
      {"the disabled edits", [](Vantage& v) { v.disabled = {}; }, true, false},
      {"a layer id", [](Vantage& v) { v.layer_ids = {B}; }, false, false},
      {"a chain's ids", [](Vantage& v) { v.chains[0].second.pop_back(); }, false, false},
      {"a chain's viewport", [](Vantage& v) { v.chains[0].first = gui::ViewportId::from_hash(7); }, false, false},
      {"covered", [](Vantage& v) { v.covered = true; }, false, false},
      {"the key owner", [](Vantage& v) { v.key_owner_7 = true; }, false, false},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one row's change from reaching the next.
    Vantage other = base;
    c.change(other);
    EXPECT_EQ(base == other, c.equal_unknown) << c.name;
    Vantage known = base;
    // The flags are raised on both sides after the change was made, so the pair differs in nothing
    // but the row's own field.
    known.edits_known = known.disabled_known = true;
    Vantage other_known = other;
    other_known.edits_known = other_known.disabled_known = true;
    EXPECT_EQ(known == other_known, c.equal_known) << c.name << ", known";
  }
  // The set contents are the same on both sides here, so the flag alone must make the difference.
  Vantage half = base;
  half.edits_known = true;
  EXPECT_NE(base, half);  // a known set never equals an unknown one
}

TEST(CommandsRecords, StatesCompareTextsByContent) {
  const auto title = std::make_shared<const std::string>("Paste");
  CommandState a;
  a.flags.enabled = true;
  // Copies of this state share the title object, so the first row compares equal pointers and the
  // second compares different pointers to equal text.
  a.title = title;
  a.icon = IconName::borrowed("paste");

  struct Case {
    const char* name;
    void (*change)(CommandState&);
    bool equal;
  };
  // A missing title and an empty one are separate rows, since each must differ from "Paste" in its
  // own way: one is a null pointer, the other points to an empty string. Likewise an unset check
  // mark is a different state from one that is set to false.
  const std::vector<Case> cases = {
      {"the same title object", [](CommandState&) {}, true},
      {"another title object with the same text",
       [](CommandState& s) { s.title = std::make_shared<const std::string>("Paste"); }, true},
      {"an owned icon of the same text", [](CommandState& s) { s.icon = IconName::owned("paste"); }, true},
      {"no title", [](CommandState& s) { s.title = nullptr; }, false},
      {"an empty title", [](CommandState& s) { s.title = std::make_shared<const std::string>(); }, false},
      {"no icon", [](CommandState& s) { s.icon.reset(); }, false},
      {"checked off rather than not checkable", [](CommandState& s) { s.flags.checked = false; }, false},
      {"a hint", [](CommandState& s) { s.hint = std::make_shared<const std::string>("from the clipboard"); }, false},
      {"marked", [](CommandState& s) { s.marked = true; }, false},
  };
  for (const auto& c : cases) {
    CommandState b = a;
    c.change(b);
    EXPECT_EQ(a == b, c.equal) << c.name;
  }
}

TEST(CommandsRecords, ReadersAreEqualByFormAndPayloadAndKeyAMap) {
  // The chain is const and is pushed to again below, so a push gives back a new chain and leaves
  // this one as it was.
  const auto chain = CommandChain{}.pushed(CommandScope("list"), A);
  const auto same_chain = CommandChain{}.pushed(CommandScope("list"), A);
  const auto other_chain = chain.pushed(CommandScope("row"), B);
  // Positions matter: the lookups at the end expect the chain reader at 3 and the menu item for A
  // at 5.
  const std::vector<Reader> distinct = {
      Reader::focus(),          Reader::component(A),        Reader::component(B), Reader::chain(chain),
      Reader::chain(other_chain), Reader::menu_item(A, chain), Reader::menu_item(B, chain),
      Reader::chain(CommandChain{})};
  absl::flat_hash_map<Reader, std::size_t> index;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    // Every ordered pair is compared, so equality is checked in both directions and each reader
    // against itself.
    for (std::size_t j = 0; j < distinct.size(); ++j) EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
    // Adding a key that is already there would leave the map unchanged, so two readers taken for
    // equal would show up as a size below 8.
    index.emplace(distinct[i], i);
  }
  EXPECT_EQ(index.size(), distinct.size());
  // Chains built apart but alike find the same entry.
  EXPECT_EQ(index.at(Reader::chain(same_chain)), 3U);
  // This succeeds only if hash and equality both go by the chain's content, because the stored key
  // was built from a different chain object.
  EXPECT_EQ(index.at(Reader::menu_item(A, same_chain)), 5U);
}

TEST(CommandsRecords, LabelsAreEqualOnlyWithinOneKind) {
  const auto text = std::make_shared<const std::string>("Copy");
  EXPECT_EQ(Label(), Label());
  EXPECT_EQ(Label::text("Copy"), Label::text("Copy"));
  // One side wraps an existing shared string and the other makes its own from a temporary, so the
  // text decides and not the pointer.
  EXPECT_EQ(Label::shared(text), Label::shared(std::string("Copy")));
  EXPECT_NE(Label::text("Copy"), Label::shared(text));
  // An empty shared text is still a label of its own kind, equal neither to the default label nor
  // to an empty plain text.
  EXPECT_NE(Label::shared(std::string()), Label());
  EXPECT_NE(Label::shared(std::string()), Label::text(""));
  EXPECT_EQ(Label::word({"edit.copy", "Copy", ""}), Label::word({"edit.copy", "Copy", ""}));
  // The id and text agree here, so the third part of a word must count too.
  EXPECT_NE(Label::word({"edit.copy", "Copy", ""}), Label::word({"edit.copy", "Copy", "menu"}));
}

TEST(CommandsRecords, LibraryIdsBecomeValuesOnlyByTheirExactText) {
  using library::WindowCommand;
  using library::WindowShortcut;
  struct Case {
    const char* id;
    std::optional<WindowShortcut> shortcut;
    std::optional<WindowCommand> window;
  };
  // The last two rows are near misses: "window.move_by" begins with a known id and "Window.Move"
  // differs in case alone, and both must give nothing. "window.quit" is a library command but has
  // neither kind of value.
  const std::vector<Case> cases = {
      {"window.toggle_panels", WindowShortcut::toggle_panels(false), std::nullopt},
      {"window.toggle_panels_keep_tools", WindowShortcut::toggle_panels(true), std::nullopt},
      {"window.next_pane", WindowShortcut::pane(true), std::nullopt},
      {"window.previous_pane", WindowShortcut::pane(false), std::nullopt},
      {"window.focus_menu_bar", WindowShortcut::focus_menu_bar(), std::nullopt},
      {"window.quit", std::nullopt, std::nullopt},
      {"window.move", std::nullopt, WindowCommand{WindowCommand::Move}},
      {"window.size", std::nullopt, WindowCommand{WindowCommand::Size}},
      {"window.move_by", std::nullopt, std::nullopt},
      {"Window.Move", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both conversions run on every id, which also shows that no row yields a shortcut and a
    // window command at once.
    EXPECT_EQ(WindowShortcut::of(c.id), c.shortcut) << c.id;
    EXPECT_EQ(WindowCommand::from_ref(CommandRef{c.id, nullptr}), c.window) << c.id;
    // The argument is not looked at.
    EXPECT_EQ(WindowCommand::from_ref(CommandRef{c.id, nlohmann::json{{"dx", 4}}}), c.window) << c.id;
  }
}

}  // namespace
}  // namespace commands_records_test
}  // namespace tovrin_ui_contract::runtime::commands
