// The accessibility tree of a small form as the report steps write it, against its committed JSON:
// a scope whose label joins its control's name, a value folded into its owner, an editor with two
// runs and a selection, a password field and a roving radio set with its positions.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/run.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include "runtime/access/fold.hpp"
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace access_tree_golden_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace ra = tovrin_ui_contract::runtime::access;
using gui::access::Role;
using tovrin_behavior::sense::Sense;

using contract_probe::PlainKey;
using contract_probe::PlainStyle;

// A leaf of the form; `update` may leave text facts for the report, as the text step does.
template <Role ROLE>
struct Control : contract::Component<Control<ROLE>> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_tree_golden_test::Control", .role = ROLE};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  std::optional<std::string> value{};
  std::function<void(contract::Cx<Control>&)> text{};
  Sense senses = Sense::CLICK | Sense::FOCUS;

  Sense sense() const { return senses; }
  std::optional<std::string> value_text() const { return value; }
  void update(gui::Ui&, contract::Cx<Control>& cx) const {
    if (text) text(cx);
  }
};
using Button = Control<Role::Button>;
using CheckBox = Control<Role::CheckBox>;
using Radio = Control<Role::RadioButton>;
using Entry = Control<Role::TextInput>;
using Spin = Control<Role::SpinButton>;
using Scope = Control<contract::role::SCOPE_ONLY>;
using Group = Control<Role::Group>;

// A container strategy for the form's owners: its content runs the children, and a roving owner
// gives the group its members rove in.
class Body final : public contract_probe::ProbeHooks {
 public:
  std::function<void(gui::Ui&)> children = [](gui::Ui&) {};
  bool roves = false;

  bool in_flow() const override { return false; }
  std::optional<float> first_line(float height) const override { return height * 0.5F; }
  bool member() const override { return false; }
  void content(contract::CxCore&, gui::Ui& ui) override { children(ui); }
  std::optional<runtime::focus::registration::Group> roving() const override {
    if (!roves) return std::nullopt;
    runtime::focus::registration::Group g;
    g.wraps = true;
    return g;
  }
};

// Runs `owner` at `rect` as a container whose content is `children`.
template <class W>
void show_owner(gui::Ui& ui, W owner, gui::Rect rect, Body& body) {
  contract_probe::show_with(ui, std::move(owner), rect, body);
}

gui::Id fid(std::string_view name) { return gui::Id::make(name).with("access tree golden"); }
gui::Rect row(int n, float x = 10.0F, float width = 200.0F) {
  return gui::Rect::from_min_size({x, 10.0F + 30.0F * static_cast<float>(n)}, {width, 24.0F});
}
contract::props::Label text(const char* t) { return contract::props::Label::text(t); }

// One pass of the form.
void form(gui::Ui& ui) {
  const gui::Context& c = ui.ctx();

  // A scope whose label joins the name of the control it holds.
  Body scope;
  scope.children = [&](gui::Ui& ui) { (void)CheckBox{}.id(fid("sounds")).label(text("Sounds")).show_at(ui, row(0)); };
  Scope alerts;
  alerts.senses = Sense{};
  show_owner(ui, std::move(alerts).id(fid("alerts")).label(text("Alerts")), row(0), scope);

  // An inner entry folded into the spin button that owns it: the owner's node carries its value.
  Body spin;
  spin.children = [&](gui::Ui& ui) {
    ra::fold::request(c, fid("width entry"), fid("width"));
    Entry inner;
    inner.value = "800 px";
    (void)std::move(inner).id(fid("width entry")).show_at(ui, row(1));
  };
  show_owner(ui, Spin{}.id(fid("width")).label(text("Width")), row(1), spin);

  // An editor with two rows and a selection from inside the first row into the second.
  Entry notes;
  notes.text = [](contract::Cx<Entry>& cx) {
    contract::text::TextFacts f;
    f.value = "Ship it\nFriday";
    const gui::Rect r = cx.rect();
    f.rows = {{0, 8, gui::Rect::from_min_size(r.min, {r.width(), 12.0F})},
              {8, 14, gui::Rect::from_min_size({r.min.x, r.min.y + 12.0F}, {r.width(), 12.0F})}};
    f.id = cx.id().with("editor");
    f.writable = true;
    f.selection = {{{1, 3}, {0, 5}}};  // caret after "Fri", anchor before "it"
    cx.set_text_facts(std::move(f));
  };
  (void)std::move(notes).id(fid("notes")).label(text("Notes")).show_at(ui, row(2));

  // A password field: bullets only.
  Entry token;
  token.text = [](contract::Cx<Entry>& cx) {
    contract::text::TextFacts f;
    f.value = "hunter2";
    f.rows = {{0, 7, cx.rect()}};
    f.id = cx.id().with("editor");
    f.writable = true;
    f.secret = true;
    f.selection = {{{0, 7}, {0, 7}}};
    cx.set_text_facts(std::move(f));
  };
  (void)std::move(token).id(fid("token")).label(text("Token")).show_at(ui, row(3));

  // A roving radio set: the owner writes each member's place in the set. Each member's scope names
  // the group and joins its stop to it, as a roving body's planning does.
  Body channel;
  channel.roves = true;
  channel.children = [&](gui::Ui& ui) {
    const gui::Id group = contract::steps::update::roving_group_id(fid("channel"));
    int n = 0;
    for (const char* name : {"Stable", "Beta", "Nightly"}) {
      const gui::Id id = fid(name);
      runtime::env::Env env = runtime::env::Env::of(ui);
      env.local_mut().inherited_mut().values.set(contract::steps::update::GroupOverride{id, group});
      env.local_mut().layer.line_mark = group.value();
      env.local_mut().recompute_key();
      runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
        (void)Radio{}.id(id).label(text(name)).show_at(ui, row(4, 10.0F + 70.0F * static_cast<float>(n), 60.0F));
      });
      ++n;
    }
  };
  Group group;
  group.senses = Sense{};
  show_owner(ui, std::move(group).id(fid("channel")).label(text("Channel")), row(4), channel);
}

TEST(AccessTreeGolden, ASmallFormMatchesItsCommittedTree) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  // Folding and the roving group's members settle over the first passes.
  for (int i = 0; i < 3; ++i) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { form(ui); });
    });
  }
  const std::string tree = h.tree() + "\n";
  const auto golden = tovrin_test_support::test_path("test_dir") / "tests/golden/access_form.json";
  const std::string want = tovrin_test_support::read_file(golden);
  if (tree != want) {
    const auto fresh = std::filesystem::temp_directory_path() / "access_form.json";
    std::ofstream(fresh) << tree;
    ADD_FAILURE() << "the tree differs from " << golden << "; this build's is in " << fresh;
  }

  // What the golden must show, stated outright.
  const gui::access::TreeUpdate& u = *h.tree_update();
  const auto node = [&](gui::Id id) { return u.find(gui::access::node_id(id)); };
  ASSERT_NE(node(fid("sounds")), nullptr);
  EXPECT_EQ(node(fid("sounds"))->label, "Sounds, Alerts");
  ASSERT_NE(node(fid("width")), nullptr);
  EXPECT_EQ(node(fid("width"))->value, "800 px");
  EXPECT_TRUE(node(fid("width entry")) == nullptr || node(fid("width entry"))->hidden);
  const gui::access::Node* notes = node(fid("notes"));
  ASSERT_NE(notes, nullptr);
  ASSERT_TRUE(notes->text_selection.has_value());
  EXPECT_EQ(notes->text_selection->anchor.node, gui::access::node_id(ra::text::run_node(fid("notes"), 0, 0)));
  EXPECT_EQ(notes->text_selection->focus.node, gui::access::node_id(ra::text::run_node(fid("notes"), 1, 0)));
  EXPECT_EQ(tree.find("hunter2"), std::string::npos);
  // A reader may give the writable text a new value, never the secret one.
  EXPECT_TRUE(notes->has_action(gui::access::Action::SetValue));
  ASSERT_NE(node(fid("token")), nullptr);
  EXPECT_FALSE(node(fid("token"))->has_action(gui::access::Action::SetValue));
  const char* radios[] = {"Stable", "Beta", "Nightly"};
  for (std::size_t i = 0; i < 3; ++i) {
    const gui::access::Node* r = node(fid(radios[i]));
    ASSERT_NE(r, nullptr) << radios[i];
    EXPECT_EQ(r->position_in_set, i) << radios[i];  // from 0, as the framework counts
    EXPECT_EQ(r->size_of_set, 3U) << radios[i];
  }
}

}  // namespace
}  // namespace access_tree_golden_test
