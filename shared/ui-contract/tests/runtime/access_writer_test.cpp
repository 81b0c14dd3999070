// The tree writer: reading order, context-menu offers, focus of folded widgets, modal hiding,
// dangling controls, and bookkeeping with accessibility off.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>

#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access/node.hpp>
#include "runtime/toolkit/access/text.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::toolkit::access {
namespace access_writer_test {
namespace {

using gui::access::Action;
using gui::access::Node;
using gui::access::NodeId;
using node::NodeAction;
using node::NodeSpec;
using node::Role;

gui::Id wid(std::string_view name) { return gui::Id::make(name); }

// A missing node is recorded as a failure without ending the test, and the caller gets an empty
// node so that its next member access stays valid. The reference otherwise points into the update,
// so use it before the next frame.
const Node& in(const gui::access::TreeUpdate& u, gui::Id id) {
  const Node* n = u.find(gui::access::node_id(id));
  if (n == nullptr) ADD_FAILURE() << "no node " << id.value();
  // Static, because the returned reference has to outlive the call.
  static const Node none{};
  return n != nullptr ? *n : none;
}

NodeSpec spec_of(Role role, std::vector<NodeAction> actions = {}) {
  NodeSpec s;
  s.role = role;
  s.actions = std::move(actions);
  return s;
}

// A node the toolkit knows without the runtime emitting it.
void toolkit_node(const gui::Context& c, gui::Id id) {
  (void)gui::access::with_node(c, id, [](Node&) {});
}

// Accessibility is switched on before the first frame, since without it the harness has no update
// to hand out. For the same reason update() may be called only after a frame has run.
struct Tree : ::testing::Test {
  tovrin_ui_testing::Harness h;
  Tree() { h.set_accessibility(true); }
  const gui::access::TreeUpdate& update() { return *h.tree_update(); }
};

// The writer sorts a written parent's children by their first emission in the pass; children that
// were not emitted follow at the end.
TEST_F(Tree, ChildrenFollowFirstEmissionAndNeverEmittedOnesComeLast) {
  const gui::Id parent = wid("parent"), a = wid("a"), b = wid("b"), c = wid("c"), stray = wid("stray");
  h.frame([&](const gui::Context& ctx) {
    node::write_node(ctx, parent, spec_of(Role::Group));
    // Registered as stray, a, b, c, so the toolkit's own order differs from the expected one and
    // cannot pass by accident.
    for (gui::Id child : {stray, a, b, c}) {
      ctx.register_access_parent(child, parent);
      toolkit_node(ctx, child);
    }
    // The second emission of a must not move it: the order stays c, a, b, and stray comes after
    // them.
    for (gui::Id child : {c, a, b, a}) emit(ctx, child);
  });
  const auto& kids = in(update(), parent).children;
  const std::vector<NodeId> want{gui::access::node_id(c), gui::access::node_id(a), gui::access::node_id(b),
                                 gui::access::node_id(stray)};
  EXPECT_EQ(kids, want);

  // The next pass starts its indexes again.
  h.frame([&](const gui::Context& ctx) {
    node::write_node(ctx, parent, spec_of(Role::Group));
    for (gui::Id child : {stray, a, b, c}) {
      ctx.register_access_parent(child, parent);
      toolkit_node(ctx, child);
    }
    // Now stray is emitted too and takes second place. Had the indexes of the first pass survived,
    // c would still lead.
    for (gui::Id child : {b, stray, c, a}) emit(ctx, child);
  });
  const std::vector<NodeId> again{gui::access::node_id(b), gui::access::node_id(stray), gui::access::node_id(c),
                                  gui::access::node_id(a)};
  EXPECT_EQ(in(update(), parent).children, again);
}

// The parent is only registered here, not written through write_node, so its children are left
// alone: emitting b before a still gives a, b.
TEST_F(Tree, ChildrenOfUnwrittenNodesKeepTheToolkitsOrder) {
  const gui::Id parent = wid("parent"), a = wid("a"), b = wid("b");
  h.frame([&](const gui::Context& ctx) {
    for (gui::Id child : {a, b}) {
      ctx.register_access_parent(child, parent);
      toolkit_node(ctx, child);
    }
    emit(ctx, b);
    emit(ctx, a);
  });
  const std::vector<NodeId> want{gui::access::node_id(a), gui::access::node_id(b)};
  EXPECT_EQ(in(update(), parent).children, want);
}

// An offer can come before or after the node is written. The earlier one is remembered and can be
// asked for, the later one adds the action to the node that already exists.
TEST_F(Tree, ContextMenuOfferReachesTheNodeWhicheverComesFirst) {
  const gui::Id before = wid("before"), after = wid("after"), never = wid("never");
  bool offered_before = false;
  h.frame([&](const gui::Context& ctx) {
    offer_context_menu(ctx, before);
    offered_before = offers_context_menu(ctx, before);
    // The report step adds the action to a node written after the offer.
    node::write_node(ctx, before, spec_of(Role::Button, {NodeAction::Click, NodeAction::ContextMenu}));
    node::write_node(ctx, after, spec_of(Role::Button, {NodeAction::Click}));
    // Adds to the actions the node was written with, so Click must still be there afterwards.
    offer_context_menu(ctx, after);
    // An offer for an id that nobody writes must not bring a node into the tree.
    offer_context_menu(ctx, never);
  });
  EXPECT_TRUE(offered_before);
  EXPECT_TRUE(in(update(), before).has_action(Action::ShowContextMenu));
  EXPECT_TRUE(in(update(), after).has_action(Action::ShowContextMenu));
  EXPECT_TRUE(in(update(), after).has_action(Action::Click));
  EXPECT_EQ(update().find(gui::access::node_id(never)), nullptr);
}

// The editor holds the toolkit's focus, but its node is folded away, so the tree reports the owner
// as focused. A focus set explicitly during the pass takes precedence over that redirection.
TEST_F(Tree, FocusOnAFoldedWidgetMovesToItsOwnerUnlessAFocusWasSet) {
  const gui::Id field = wid("field"), editor = wid("editor"), other = wid("other");
  const gui::LayerId layer{gui::Order::Middle, wid("page")};
  const gui::Rect r = gui::Rect::from_min_size({0, 0}, {100, 20});
  // The widget and both nodes are declared again in every frame, so each frame repeats the whole
  // drawing, fold included.
  auto draw = [&](const gui::Context& ctx) {
    (void)ctx.create_widget({.id = editor, .layer_id = layer, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
    node::write_node(ctx, field, spec_of(Role::TextInput));
    text::fold_widget(ctx, editor, field);
  };
  // Focus is requested in this frame and checked in the tree of the next one.
  h.frame([&](const gui::Context& ctx) {
    draw(ctx);
    ctx.request_focus(editor);
  });
  h.frame(draw);
  EXPECT_EQ(update().focus, gui::access::node_id(field));
  // The folded node stays in the update, but hidden and without actions, so a client can act only
  // on the owner.
  EXPECT_TRUE(in(update(), editor).hidden);
  EXPECT_TRUE(in(update(), editor).actions.empty());

  h.frame([&](const gui::Context& ctx) {
    draw(ctx);
    node::write_node(ctx, other, spec_of(Role::Button));
    set_focus(ctx, other);
  });
  EXPECT_EQ(update().focus, gui::access::node_id(other));
}

// A written node on a layer below the modal becomes hidden and loses its actions, while one on the
// modal's own layer keeps both its visibility and its actions.
TEST_F(Tree, AnOpenModalHidesWrittenNodesBeneathIt) {
  overlay::OpenEntry dialog;
  dialog.id = wid("dialog");
  dialog.rank = overlay::Rank::modal(true);
  dialog.rect = gui::Rect::from_min_size({10, 10}, {100, 100});
  dialog.layer = {gui::Order::Foreground, dialog.id};
  dialog.keys = overlay::OwnerClass::Dialog;
  const gui::LayerId page{gui::Order::Middle, wid("page")};
  const gui::Id under = wid("under"), inside = wid("inside");
  // Both widgets use this rectangle, which lies wholly inside the dialog's, so the layer alone
  // decides which of them is hidden.
  const gui::Rect r = gui::Rect::from_min_size({20, 20}, {50, 20});
  auto ui = [&](const gui::Context& ctx) {
    (void)ctx.create_widget({.id = under, .layer_id = page, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
    node::write_node(ctx, under, spec_of(Role::Button, {NodeAction::Focus, NodeAction::Click}));
    overlay::begin_layer(ctx, dialog.id, overlay::layer_tier(ctx, dialog.rank), false, std::nullopt);
    // The dialog needs a painted surface: a layer that shows nothing does not count as a modal
    // layer in the next pass.
    gui::Painter(ctx, dialog.layer, gui::Rect::everything()).rect_filled(dialog.rect, {}, gui::Color32{40, 40, 40, 255});
    (void)ctx.create_widget(
        {.id = inside, .layer_id = dialog.layer, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
    node::write_node(ctx, inside, spec_of(Role::Button, {NodeAction::Focus, NodeAction::Click}));
    overlay::end_layer(ctx);
    // The entry is recorded in every pass, after its layer has been closed, which keeps the dialog
    // open from frame to frame.
    overlay::record(ctx, dialog);
  };
  // The tree is written before the overlays settle: it follows the modal from the third pass.
  for (int i = 0; i < 3; ++i) h.frame(ui);
  EXPECT_TRUE(in(update(), under).hidden);
  EXPECT_TRUE(in(update(), under).actions.empty());
  EXPECT_FALSE(in(update(), inside).hidden);
  EXPECT_TRUE(in(update(), inside).has_action(Action::Click));
}

// Works on a hand-built update without a harness. A reference stays only if its target is among
// the update's nodes.
TEST(TreeControls, DanglingControlledNodesAreDroppedAndCompleteListsKept) {
  gui::access::TreeUpdate u;
  const NodeId combo{1}, popup{2}, gone{3}, other{4};
  Node c;
  c.controls = {gone, popup};
  Node full;
  full.controls = {popup};
  Node none;
  none.controls = {gone};
  // Node 3 is referenced but absent from this list. So {3, 2} shrinks to {2}, {2} stays as it is,
  // and {3} becomes empty.
  u.nodes = {{combo, c}, {popup, Node{}}, {other, full}, {NodeId{5}, none}};
  prune_controls(u);
  EXPECT_EQ(u.find(combo)->controls, std::vector<NodeId>{popup});
  EXPECT_EQ(u.find(other)->controls, std::vector<NodeId>{popup});
  EXPECT_TRUE(u.find(NodeId{5})->controls.empty());
}

// With accessibility off no node is created and there is no update, yet emissions and menu offers
// are still recorded, so code that reads them during the pass works the same either way.
TEST(TreeOff, WithoutATreeNothingIsWrittenYetEmissionsCount) {
  tovrin_ui_testing::Harness h;
  // Each starting value is the opposite of the expected one, so a frame that did not run the
  // callback would fail the test.
  bool created = true;
  std::size_t counted = 0;
  bool offered = false;
  h.frame([&](const gui::Context& ctx) {
    created = create_node(ctx, wid("a"));
    emit(ctx, wid("b"));
    node::write_node(ctx, wid("a"), spec_of(Role::Button));
    offer_context_menu(ctx, wid("a"));
    offered = offers_context_menu(ctx, wid("a"));
    // Read inside the pass, while its books are current. The emission order and the written nodes
    // are added together and must come to 3.
    counted = with_emitted(ctx, [](Emitted& e) noexcept { return e.order.size() + e.written.size(); });
  });
  EXPECT_FALSE(created);
  EXPECT_EQ(counted, 3u);
  EXPECT_TRUE(offered);
  EXPECT_FALSE(h.tree_update().has_value());
}

}  // namespace
}  // namespace access_writer_test
}  // namespace tovrin_ui_contract::runtime::toolkit::access
