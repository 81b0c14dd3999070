// Containers as the accessibility parents of what they hold: the nodes made in a container's header,
// footer and end regions, beside it as its label and in its body (plain, in a row, scrolled or
// scaled) sit under the container's node. A container type without a node of its own, or one that
// leaves its content to the enclosing node (the popup body), names no parent: what it holds sits
// under the enclosing container and is never lost under a missing or hidden node.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/label/props.hpp>
#include "contract/label/step.hpp"
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include "contract/steps/editor.hpp"
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"

namespace body_access_parent_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
namespace oui = contract::overlay::ui;
using contract::BodyCx;
using contract_probe::PlainKey;
using contract_probe::PlainStyle;
using gui::access::Role;
using tovrin_behavior::sense::Sense;

gui::Id tid(std::string_view name) { return gui::Id::make(name).with("body access parent"); }
contract::props::Label text(const char* t) { return contract::props::Label::text(t); }

tovrin_ui_contract::style::cache::Styled<PlainStyle> plain_style(const PlainKey&,
                                                                 const tovrin_ui_contract::style::cx::StyleCx&) {
  return {PlainStyle{}, false};
}

// A focusable control of a fixed size.
struct Leaf : contract::Component<Leaf> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_access_parent_test::Leaf", .role = Role::Button};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  gui::Vec2 measure(contract::MeasureCx<Leaf>&) const { return {60.0F, 20.0F}; }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
};

void leaf(gui::Ui& ui, gui::Id id, const char* name) { (void)Leaf{}.id(id).label(text(name)).show(ui); }

// A text entry that hosts a toolkit editor of its own.
struct Entry : contract::Component<Entry> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_access_parent_test::Entry",
                                             .role = Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  gui::Vec2 measure(contract::MeasureCx<Entry>&) const { return {120.0F, 20.0F}; }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& parts, contract::Cx<Entry>&) const {
    contract::cx::EditorRequest r;
    r.rect = parts.rect();
    r.wanted = true;
    parts.editor(r);
  }
};

// The regions of the containers below: each shows the leaves its id names, when set.
struct Regions {
  std::optional<gui::Id> header{};
  std::optional<gui::Id> footer{};
  std::optional<gui::Id> end{};
};

// A container of the role, the flags and, when `EXTRA` is set, one role an instance may take instead.
template <Role ROLE, std::uint32_t FLAGS = 0, Role EXTRA = Role::Unknown>
struct Box : contract::Component<Box<ROLE, FLAGS, EXTRA>> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_access_parent_test::Box",
                                             .role = ROLE,
                                             .extra_roles = {EXTRA, gui::access::Role::Unknown, gui::access::Role::Unknown},
                                             .extra_role_count = EXTRA != Role::Unknown ? std::uint8_t{1} : std::uint8_t{0},
                                             .flags = contract::Flags{FLAGS}};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  container::ContainerProps props = container::ContainerProps{}.with_fill(contract::props::Fill::Width);
  Regions regions{};
  Sense senses{};

  Sense sense() const { return senses; }
  void header(gui::Ui& ui, BodyCx&) {
    if (regions.header) leaf(ui, *regions.header, "In the header");
  }
  void footer(gui::Ui& ui, BodyCx&) {
    if (regions.footer) leaf(ui, *regions.footer, "In the footer");
  }
  void end(gui::Ui& ui, BodyCx&) {
    if (regions.end) leaf(ui, *regions.end, "In the end column");
  }
};
// A group: a node of its own, the parent of what it holds.
using Group = Box<Role::Group>;
// No node of its own; with a sense, the toolkit's node for it is hidden.
using Bare = Box<contract::role::NO_NODE>;
// A node of its own that leaves what it holds to the enclosing node.
using Lender = Box<Role::Group, 1U << static_cast<unsigned>(contract::Flag::NotAccessParent)>;
// A group whose instances may report no node instead.
using MaybeBare = Box<Role::Group, 0, contract::role::NO_NODE>;

// Child to parent, from the finished tree.
class Parents {
 public:
  explicit Parents(const gui::access::TreeUpdate& u) : update_(&u) {
    for (const auto& [id, n] : u.nodes) {
      for (gui::access::NodeId c : n.children) up_.emplace(c.value, id.value);
    }
  }
  const gui::access::Node* node(gui::Id id) const { return update_->find(gui::access::node_id(id)); }
  std::optional<std::uint64_t> parent(gui::Id id) const {
    const auto it = up_.find(gui::access::node_id(id).value);
    if (it == up_.end()) return std::nullopt;
    return it->second;
  }
  bool under(gui::Id child, gui::Id parent) const { return this->parent(child) == gui::access::node_id(parent).value; }
  // Whether `ancestor` lies anywhere above `child`.
  bool inside(gui::Id child, gui::Id ancestor) const {
    std::uint64_t at = gui::access::node_id(child).value;
    for (std::size_t steps = 0; steps <= update_->nodes.size(); ++steps) {
      const auto it = up_.find(at);
      if (it == up_.end()) return false;
      if (it->second == gui::access::node_id(ancestor).value) return true;
      at = it->second;
    }
    return false;
  }
  // Whether a node or any node above it is hidden: a reader does not see it.
  bool seen(gui::Id id) const {
    std::uint64_t at = gui::access::node_id(id).value;
    for (std::size_t steps = 0; steps <= update_->nodes.size(); ++steps) {
      const gui::access::Node* n = update_->find(gui::access::NodeId{at});
      if (n == nullptr || n->hidden) return false;
      const auto it = up_.find(at);
      if (it == up_.end()) return at == update_->tree->root.value;
      at = it->second;
    }
    return false;
  }
  // The children of `id` that are among `ids`, in the node's order.
  std::vector<std::uint64_t> children_among(gui::Id id, const std::vector<gui::Id>& ids) const {
    std::vector<std::uint64_t> out;
    const gui::access::Node* n = node(id);
    if (n == nullptr) return out;
    for (gui::access::NodeId c : n->children) {
      for (gui::Id want : ids) {
        if (gui::access::node_id(want) == c) out.push_back(c.value);
      }
    }
    return out;
  }

 private:
  const gui::access::TreeUpdate* update_;
  std::unordered_map<std::uint64_t, std::uint64_t> up_{};
};

// Runs `ui_fn` in a panel over a few frames, so kept measures and labels settle, and answers the
// last tree.
gui::access::TreeUpdate tree_of(const std::function<void(gui::Ui&)>& ui_fn, bool embed = false) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  if (embed) h.ctx().set_embed_viewports(true);
  for (int i = 0; i < 4; ++i) {
    h.frame([&](const gui::Context& ctx) { gui::CentralPanel().show(ctx, [&](gui::Ui& ui) { ui_fn(ui); }); });
  }
  EXPECT_TRUE(h.tree_update().has_value());
  return h.tree_update().value_or(gui::access::TreeUpdate{});
}

const gui::Id OUTER = tid("outer");
const gui::Id INNER = tid("inner");
const gui::Id CHILD = tid("child");

// ---- Where the body runs ----

struct BodyCase {
  const char* name;
  std::function<void(container::ContainerProps&)> props;
};

void scrolled(container::ContainerProps& p) {
  p.with_scroll(container::Scroll{.axes = container::Axes::Vertical, .bars = container::Bars::Gutters});
}
void scaled(container::ContainerProps& p) { p.transform = container::Transform{0.5F, 0.0F, 0.0F}; }

TEST(BodyAccessParent, WhatTheBodyHoldsSitsUnderTheContainerHoweverTheBodyRuns) {
  const std::vector<BodyCase> cases{
      {"a plain column", [](container::ContainerProps&) {}},
      // A row lays its children out in a ui of its own.
      {"a row", [](container::ContainerProps& p) { p.with_layout(container::BodyLayout{container::BodyLayout::Row{}}); }},
      {"a wrapping row",
       [](container::ContainerProps& p) { p.with_layout(container::BodyLayout{container::BodyLayout::Row{.wrap = true}}); }},
      // The children run in the scroll area's ui inside the body's.
      {"a scrolled body", scrolled},
      // The body runs in a toolkit area of its own, scaled.
      {"a scaled body", scaled},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = tree_of([&](gui::Ui& ui) {
      Group g;
      c.props(g.props);
      (void)std::move(g).id(OUTER).label(text("Outer")).show(ui, [&](gui::Ui& b, BodyCx&) {
        leaf(b, CHILD, "Child");
        leaf(b, INNER, "Second");
      });
    });
    const Parents t(u);
    ASSERT_NE(t.node(OUTER), nullptr);
    EXPECT_TRUE(t.under(CHILD, OUTER));
    EXPECT_TRUE(t.under(INNER, OUTER));
    EXPECT_TRUE(t.seen(CHILD));
    // In reading order.
    EXPECT_EQ(t.children_among(OUTER, {CHILD, INNER}),
              (std::vector<std::uint64_t>{gui::access::node_id(CHILD).value, gui::access::node_id(INNER).value}));
  }
}

TEST(BodyAccessParent, AnEntrysEditorSitsBesideItUnderTheContainer) {
  const auto u = tree_of([&](gui::Ui& ui) {
    Group g;
    // The entry runs in the scroll area's ui, not in the body's own.
    scrolled(g.props);
    (void)std::move(g).id(OUTER).label(text("Outer")).show(
        ui, [&](gui::Ui& b, BodyCx&) { (void)Entry{}.id(CHILD).label(text("Notes")).show(b); });
  });
  const Parents t(u);
  const gui::Id editor = contract::steps::editor::editor_id(CHILD, {});
  ASSERT_NE(t.node(editor), nullptr);
  EXPECT_TRUE(t.under(CHILD, OUTER));
  EXPECT_TRUE(t.under(editor, OUTER));
  EXPECT_TRUE(t.seen(editor));
}

TEST(BodyAccessParent, NodesMadeInTheRegionsSitUnderTheContainer) {
  const gui::Id head = tid("head");
  const gui::Id foot = tid("foot");
  const gui::Id end = tid("end");
  const gui::Id docked = tid("docked");
  const auto u = tree_of([&](gui::Ui& ui) {
    Group g;
    g.props.with_header({.rule = true}).with_footer({.rule = true}).with_end({.rule = true});
    g.regions = {head, foot, end};
    (void)std::move(g).id(OUTER).label(text("Outer")).show(ui, [&](gui::Ui& b, BodyCx&) { leaf(b, CHILD, "Child"); });
    // A docked footer runs before the label step while measuring.
    Group d;
    d.props.with_footer({.place = container::FooterPlace::Docked});
    d.regions.footer = docked;
    (void)std::move(d).id(INNER).label(text("Docked")).show(ui, [&](gui::Ui& b, BodyCx&) { leaf(b, tid("x"), "X"); });
  });
  const Parents t(u);
  for (const gui::Id id : {head, foot, end, CHILD}) EXPECT_TRUE(t.under(id, OUTER));
  EXPECT_TRUE(t.under(docked, INNER));
  // The header comes first, then the body, the end column and the footer.
  EXPECT_EQ(t.children_among(OUTER, {head, CHILD, end, foot}),
            (std::vector<std::uint64_t>{gui::access::node_id(head).value, gui::access::node_id(CHILD).value,
                                        gui::access::node_id(end).value, gui::access::node_id(foot).value}));
}

TEST(BodyAccessParent, AContainerMountedAsAModalLayerHoldsWhatItShows) {
  const auto u = tree_of([&](gui::Ui& ui) {
    leaf(ui, INNER, "Behind");
    contract::overlay::props::Overlay o;
    o.place.kind = contract::overlay::place_request::Fixed{gui::Pos2{40, 40}, contract::overlay::place_request::Align::Start,
                                                   contract::overlay::place_request::Align::Start};
    o.rank = tovrin_ui_contract::runtime::overlay::Rank::modal(true);
    Group g;
    g.props.with_mount(contract::body::mount::Mount::layer(o));
    (void)std::move(g).id(OUTER).label(text("Dialog")).show(ui, [&](gui::Ui& b, BodyCx&) { leaf(b, CHILD, "Child"); });
  });
  const Parents t(u);
  ASSERT_NE(t.node(CHILD), nullptr);
  EXPECT_TRUE(t.inside(CHILD, OUTER));
  EXPECT_TRUE(t.seen(CHILD));
}

// ---- Labels, and containers that name no parent ----

// A row of a section: no node of its own, its side label naming the one control in its body.
void labelled_row(gui::Ui& ui, gui::Id row, const char* label, gui::Id control, Sense senses = Sense{}) {
  Bare r;
  r.senses = senses;
  r.props.label = text(label);
  r.props.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Before{}}};
  (void)std::move(r).id(row).show(ui, [&](gui::Ui& b, BodyCx&) { leaf(b, control, "Choice"); });
}

TEST(BodyAccessParent, ALabelSitsUnderTheContainerItLabels) {
  const auto u = tree_of([&](gui::Ui& ui) {
    Group g;
    g.props.label = text("Name");
    g.props.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Before{}}};
    (void)std::move(g).id(OUTER).show(ui, [&](gui::Ui& b, BodyCx&) { leaf(b, CHILD, "Child"); });
  });
  const Parents t(u);
  const gui::Id label = contract::label::step::leaf_id(OUTER);
  ASSERT_NE(t.node(label), nullptr);
  EXPECT_EQ(t.node(label)->role, Role::Label);
  EXPECT_TRUE(t.under(label, OUTER));
  EXPECT_EQ(t.children_among(OUTER, {label, CHILD}),
            (std::vector<std::uint64_t>{gui::access::node_id(label).value, gui::access::node_id(CHILD).value}));
}

TEST(BodyAccessParent, AContainerWithoutANodeLeavesWhatItHoldsToTheEnclosingOne) {
  const gui::Id plain_row = tid("plain row");
  const gui::Id sensing_row = tid("sensing row");
  const gui::Id first = tid("first");
  const gui::Id second = tid("second");
  const auto u = tree_of([&](gui::Ui& ui) {
    Group g;
    (void)std::move(g).id(OUTER).label(text("Section")).show(ui, [&](gui::Ui& b, BodyCx&) {
      labelled_row(b, plain_row, "Theme", first);
      // A sensing container without a node has its toolkit node hidden: nothing may hang from it.
      labelled_row(b, sensing_row, "Size", second, Sense::CLICK);
    });
  });
  const Parents t(u);
  const gui::Id first_label = contract::label::step::leaf_id(plain_row);
  const gui::Id second_label = contract::label::step::leaf_id(sensing_row);
  // Nothing hangs from the rows.
  for (const gui::Id row : {plain_row, sensing_row}) {
    ASSERT_NE(t.node(row), nullptr);
    EXPECT_TRUE(t.node(row)->children.empty());
  }
  for (const gui::Id id : {first_label, first, second_label, second}) {
    EXPECT_TRUE(t.under(id, OUTER));
    EXPECT_TRUE(t.seen(id));
  }
  // Each row's label, then the control it names.
  EXPECT_EQ(t.children_among(OUTER, {first_label, first, second_label, second}),
            (std::vector<std::uint64_t>{gui::access::node_id(first_label).value, gui::access::node_id(first).value,
                                        gui::access::node_id(second_label).value, gui::access::node_id(second).value}));
}

// A container of type `T` with a header inside a group: it keeps its own node, but what its header
// and body hold sits under the group.
template <class T>
void expect_lends() {
  const gui::Id head = tid("head");
  const std::vector<BodyCase> cases{
      {"a scrolled body", scrolled},
      // The scaled body's area sits where the body would.
      {"a scaled body", scaled},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = tree_of([&](gui::Ui& ui) {
      (void)Group{}.id(OUTER).label(text("Outer")).show(ui, [&](gui::Ui& b, BodyCx&) {
        T l;
        l.props.with_header({});
        l.regions.header = head;
        c.props(l.props);
        (void)std::move(l).id(INNER).label(text("Lender")).show(b, [&](gui::Ui& in, BodyCx&) { leaf(in, CHILD, "Child"); });
      });
    });
    const Parents t(u);
    ASSERT_NE(t.node(INNER), nullptr);
    EXPECT_EQ(t.node(INNER)->role, Role::Group);
    EXPECT_TRUE(t.node(INNER)->children.empty());
    EXPECT_TRUE(t.under(INNER, OUTER));
    EXPECT_TRUE(t.under(head, OUTER));
    EXPECT_TRUE(t.inside(CHILD, OUTER));
    EXPECT_TRUE(t.seen(CHILD));
  }
}

TEST(BodyAccessParent, AContainerTypeThatLendsItsContentKeepsItsNodeButNoChildren) {
  {
    SCOPED_TRACE("a type that lends what it holds");
    expect_lends<Lender>();
  }
  {
    // Its instances could go without the node their content would hang from.
    SCOPED_TRACE("a type whose instances may report no node");
    expect_lends<MaybeBare>();
  }
}

TEST(BodyAccessParent, APopupBodyIsNoParentAndItsSectionsNestTheirRows) {
  const gui::Id popup = tid("popup");
  const gui::Id theme_row = tid("theme row");
  const gui::Id theme = tid("theme");
  const auto u = tree_of(
      [&](gui::Ui& page) {
        oui::OverlayUi o{.context = page.ctx()};
        o.owner = tid("owner");
        o.popups[popup] = true;
        contract::overlay::props::Overlay overlay;
        overlay.place.kind = contract::overlay::place_request::Fixed{gui::Pos2{40, 40}, contract::overlay::place_request::Align::Start,
                                                             contract::overlay::place_request::Align::Start};
        oui::PopupBody body;
        body.props.with_mount(contract::body::mount::Mount::window(overlay)).with_pad(2);
        (void)o.show_container_with(page, popup, std::move(body).label(text("Display options")),
                                    [&](gui::Ui& b, BodyCx&) {
                                      Group s;
                                      (void)std::move(s).id(OUTER).label(text("Appearance")).show(
                                          b, [&](gui::Ui& in, BodyCx&) { labelled_row(in, theme_row, "Theme", theme); });
                                    });
      },
      true);
  const Parents t(u);
  // The popup body reports no node of its own: nothing hangs from its toolkit node.
  EXPECT_TRUE(t.node(popup) == nullptr || t.node(popup)->children.empty());
  ASSERT_NE(t.node(OUTER), nullptr);
  EXPECT_TRUE(t.seen(OUTER));
  const gui::Id label = contract::label::step::leaf_id(theme_row);
  EXPECT_EQ(t.children_among(OUTER, {label, theme}),
            (std::vector<std::uint64_t>{gui::access::node_id(label).value, gui::access::node_id(theme).value}));
}

}  // namespace
}  // namespace body_access_parent_test
