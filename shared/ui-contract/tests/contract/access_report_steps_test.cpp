// The accessibility report of a component run: when the access hook runs, which components get a
// node, what the node says, folding into an owner, the parts only their focus records name, and
// the text of an editor (never a secret) with the name its text gives it.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/access.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"

namespace access_report_steps_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace report = tovrin_ui_contract::contract::steps::report;
namespace ra = tovrin_ui_contract::runtime::access;
using gui::access::Role;
using tovrin_behavior::sense::Sense;

constexpr std::uint8_t code(Role r) { return static_cast<std::uint8_t>(r); }

TEST(AccessReport, HookRunsWhenWantedOrWhenAVariantChangesHavingANode) {
  struct Case {
    std::string name;
    contract::TypeFacts facts;
    bool wanted;
    bool want;
  };
  const std::uint8_t button = code(Role::Button);
  const std::vector<Case> cases{
      {"a button, accessibility off", {.role = button}, false, false},
      {"a button, accessibility on", {.role = button}, true, true},
      {"labels its scope", {.role = contract::role::SCOPE_ONLY}, false, true},
      {"a variant labels its scope", {.role = button, .extra_roles = {contract::role::SCOPE_ONLY}, .extra_role_count = 1},
       false, true},
      {"a variant without a node", {.role = button, .extra_roles = {contract::role::NO_NODE}, .extra_role_count = 1},
       false, true},
      {"no node, a variant with one", {.role = contract::role::NO_NODE, .extra_roles = {button}, .extra_role_count = 1},
       false, true},
      {"no node, no variants", {.role = contract::role::NO_NODE}, false, false},
      {"variants of the same kind", {.role = button, .extra_roles = {code(Role::Link)}, .extra_role_count = 1}, false,
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(report::runs_hook(c.facts, c.wanted), c.want) << c.name;
}

TEST(AccessReport, ADisabledComponentStaysReachableOnlyWithADisabledTipOrACommandNote) {
  struct Case {
    std::string name;
    std::optional<contract::TooltipSpec> tooltip;
    std::optional<std::string> hint;
    bool want;
  };
  const std::vector<Case> cases{
      {"nothing", std::nullopt, std::nullopt, false},
      {"a tooltip without a disabled text", contract::TooltipSpec{.main = contract::props::Label::text("Save")},
       std::nullopt, false},
      {"a disabled text", contract::TooltipSpec{.disabled = contract::props::Label::text("Nothing to save")},
       std::nullopt, true},
      {"an empty note", std::nullopt, std::string{}, false},
      {"a note", std::nullopt, std::string{"Saves the file"}, true},
  };
  for (const Case& c : cases) {
    contract::run::RunFacts f;
    f.tooltip = c.tooltip;
    if (c.hint) {
      auto cmd = std::make_shared<tovrin_ui_contract::runtime::commands::ResolvedCommand>();
      cmd->hint = std::make_shared<const std::string>(*c.hint);
      f.command = cmd;
    }
    EXPECT_EQ(report::disabled_reachable(f), c.want) << c.name;
  }
}

using contract_probe::PlainKey;
using contract_probe::PlainStyle;

// A clickable leaf with an accessibility hook that counts its calls.
template <std::uint8_t ROLE>
struct Reported : contract::Component<Reported<ROLE>> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::Reported", .role = ROLE};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  int* hooks = nullptr;
  std::optional<std::string> value{};
  std::optional<std::string> description{};

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  std::optional<std::string> value_text() const { return value; }
  void access(ra::Access& a) const {
    if (hooks != nullptr) ++*hooks;
    a.description = description;
  }
  contract::Response finish(contract::Cx<Reported>&& cx) && { return std::move(cx).response(); }
};
using Button = Reported<code(Role::Button)>;
using Nodeless = Reported<contract::role::NO_NODE>;

struct Frames : ::testing::Test {
  tovrin_ui_testing::Harness h;

  template <class F>
  void frame(F&& f) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { f(ui); });
    });
  }
  const gui::access::Node* node(gui::Id id) const {
    return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
  }
};

const gui::Id BUTTON = gui::Id::make("access_report_steps_test.button");

TEST_F(Frames, AButtonReportsItsRoleNameValueAndActions) {
  h.set_accessibility(true);
  int hooks = 0;
  frame([&](gui::Ui& ui) {
    Button b;
    b.hooks = &hooks;
    b.value = "3 items";
    b.description = "Applies the changes";
    (void)std::move(b).id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  EXPECT_EQ(hooks, 1);
  const gui::access::Node* n = node(BUTTON);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, Role::Button);
  EXPECT_EQ(n->label, "Apply");
  EXPECT_EQ(n->value, "3 items");
  EXPECT_EQ(n->description, "Applies the changes");
  EXPECT_TRUE(n->has_action(gui::access::Action::Click));
  EXPECT_TRUE(n->has_action(gui::access::Action::Focus));
  EXPECT_EQ(n->bounds, (gui::Rect{{0, 0}, {80, 24}}));
}

TEST_F(Frames, WithAccessibilityOffTheHookDoesNotRun) {
  int hooks = 0;
  frame([&](gui::Ui& ui) {
    Button b;
    b.hooks = &hooks;
    (void)std::move(b).id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(node(BUTTON), nullptr);
}

TEST_F(Frames, ATypeWithoutANodeWritesNone) {
  h.set_accessibility(true);
  frame([&](gui::Ui& ui) {
    (void)Nodeless{}.id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  const gui::access::Node* n = node(BUTTON);
  // Its sensing may leave a toolkit node; it carries nothing of the component.
  if (n != nullptr) {
    EXPECT_NE(n->role, Role::Button);
    EXPECT_FALSE(n->label.has_value());
  }
}

// A zoom control whose two buttons are parts that only their focus records name.
struct Zoom : contract::Component<Zoom> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::Zoom", .role = code(Role::Group)};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  Sense sense() const { return Sense::HOVER; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Zoom>&) const {
    const gui::Rect r = p.rect();
    (void)p.part(tovrin_behavior::part::PartKey("out"), {r.min, {r.min.x + 20, r.max.y}})
        .sense(Sense::CLICK)
        .stop()
        .access(contract::props::Label::key("zoom.out", "Zoom Out"), code(Role::Button));
    (void)p.part(tovrin_behavior::part::PartKey("in"), {{r.max.x - 20, r.min.y}, r.max}).sense(Sense::CLICK);
  }
  contract::Response finish(contract::Cx<Zoom>&& cx) && { return std::move(cx).response(); }
};

TEST_F(Frames, APartNamedOnlyByItsFocusRecordGetsItsOwnNode) {
  h.set_accessibility(true);
  const gui::Id zoom = gui::Id::make("access_report_steps_test.zoom");
  frame([&](gui::Ui& ui) {
    (void)Zoom{}.id(zoom).label(contract::props::Label::text("Zoom")).show_at(ui, {{0, 0}, {100, 20}});
  });
  using tovrin_behavior::part::PartRef;
  const gui::access::Node* out = node(ra::part_node(zoom, PartRef{tovrin_behavior::part::PartKey("out"), std::nullopt}));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->role, Role::Button);
  EXPECT_EQ(out->label, "Zoom Out");
  EXPECT_TRUE(out->has_action(gui::access::Action::Click));
  EXPECT_TRUE(out->has_action(gui::access::Action::Focus)) << "a stop of its own";
  EXPECT_EQ(node(ra::part_node(zoom, PartRef{tovrin_behavior::part::PartKey("in"), std::nullopt})), nullptr)
      << "a part nothing names has no node";
}

// ---- The text of an editor ----

const gui::Id FIELD = gui::Id::make("access_report_steps_test.field");
const gui::Id EDITOR = gui::Id::make("access_report_steps_test.editor");

struct TextFrames : Frames {
  TextFrames() { h.set_accessibility(true); }

  // The field's own node, then its text as the report step hands it over.
  void report(const ra::text::TextReport& t) {
    frame([&](gui::Ui& ui) {
      ra::emit::ReportRequest r;
      r.node = FIELD;
      r.role = Role::TextInput;
      r.text = "Password";
      r.bounds = {{0, 0}, {200, 24}};
      ra::emit::report(ui.ctx(), r);
      ra::text::report_text(ui.ctx(), FIELD, t);
    });
  }
  std::string run_text(std::size_t line) const {
    const gui::access::Node* n = node(ra::text::run_node(FIELD, line, 0));
    EXPECT_NE(n, nullptr) << line;
    return n != nullptr && n->value ? *n->value : std::string{"<none>"};
  }
  std::string tree() const { return h.tree(); }
};

TEST_F(TextFrames, AnEditorsRowsBecomeRunsAndItsSelectionLandsOnThem) {
  const std::string text = "naïve\nday";
  const std::vector<ra::text::Line> lines{{0, 7, {{0, 0}, {50, 12}}}, {7, 10, {{0, 12}, {30, 24}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = text;
  t.lines = lines;
  t.selection = ra::text::LineSelection{{0, 2}, {1, 1}};
  t.writable = true;
  report(t);
  EXPECT_EQ(run_text(0), "naïve\n");
  EXPECT_EQ(run_text(1), "day");
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, text);
  EXPECT_FALSE(field->read_only);
  ASSERT_TRUE(field->text_selection.has_value());
  EXPECT_EQ(field->text_selection->anchor.node, gui::access::node_id(ra::text::run_node(FIELD, 0, 0)));
  EXPECT_EQ(field->text_selection->anchor.character_index, 2U);
  EXPECT_EQ(field->text_selection->focus.node, gui::access::node_id(ra::text::run_node(FIELD, 1, 0)));
  EXPECT_EQ(field->text_selection->focus.character_index, 1U);
}

TEST_F(TextFrames, ASecretLeavesAsBulletsOnlyWithItsSelectionPositions) {
  const std::string secret = "pässwörd";
  const std::vector<ra::text::Line> lines{{0, secret.size(), {{0, 0}, {80, 12}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = secret;
  t.lines = lines;
  t.selection = ra::text::LineSelection{{0, 0}, {0, 3}};  // after "pä"
  t.writable = true;
  t.secret = true;
  report(t);
  const std::string bullets = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
  EXPECT_EQ(run_text(0), bullets);
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, bullets);
  ASSERT_TRUE(field->text_selection.has_value());
  EXPECT_EQ(field->text_selection->focus.character_index, 2U);
  for (const std::string& clear : {std::string("pässwörd"), std::string("wörd"), std::string("pä")}) {
    EXPECT_EQ(tree().find(clear), std::string::npos) << clear;
  }
}

TEST_F(TextFrames, AnOffsetInsideACharacterGivesAnEmptyRunAndNoSelection) {
  const std::string text = "día";  // "í" is two bytes, 1..3
  const std::vector<ra::text::Line> lines{{0, 2, {{0, 0}, {10, 12}}}, {2, 4, {{10, 0}, {20, 12}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = text;
  t.lines = lines;
  t.selection = ra::text::LineSelection{{0, 0}, {0, 2}};
  report(t);
  EXPECT_EQ(run_text(0), "");
  EXPECT_EQ(run_text(1), "");
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->text_selection.has_value());
}

// A text field whose text runs through the text step, with the name its text job gives it.
struct NamedField : contract::Component<NamedField> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::NamedField",
                                             .role = code(Role::TextInput)};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  std::string access_label{};

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void update(gui::Ui& ui, contract::Cx<NamedField>& cx) const {
    namespace ct = tovrin_ui_contract::contract::text;
    namespace ts = tovrin_ui_contract::contract::steps::text;
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = "typed";
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    std::optional<ts::TextJob> job = ts::TextJob::of<std::string>(std::move(decl));
    job->access_label = access_label;
    ts::TextParams p;
    p.rect = cx.rect();
    p.value_type = tovrin_ui_contract::runtime::type_id::of<std::string>();
    (void)ts::run(cx.core(), ui, job, p);
  }
  contract::Response finish(contract::Cx<NamedField>&& cx) && { return std::move(cx).response(); }
};

TEST_F(TextFrames, ATextsOwnNameNamesAFieldWithoutOne) {
  struct Case {
    std::string name;
    std::string label;
    std::string access_label;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"the text's name stands in", "", "Search", "Search"},
      {"the field's label comes first", "Find", "Search", "Find"},
      {"neither: no name", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame([&](gui::Ui& ui) {
      NamedField f;
      f.access_label = c.access_label;
      (void)std::move(f).id(FIELD).label(contract::props::Label::shared(std::make_shared<const std::string>(c.label)))
          .show_at(ui, {{0, 0}, {200, 24}});
    });
    const gui::access::Node* n = node(FIELD);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, Role::TextInput);
    EXPECT_EQ(n->label, c.expected);
    EXPECT_EQ(n->value, "typed");
  }
}

}  // namespace
}  // namespace access_report_steps_test
