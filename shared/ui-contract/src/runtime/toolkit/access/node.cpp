/*
 * Turns a NodeSpec into the fields of an access node. write_node notes the id in the viewport's
 * record and then fills the node inside the context's write; the note is what makes order_children
 * sort the node's children and hide it under a modal. hide_node works the other way, taking an
 * existing node out of view. A spec can be reused for another node once clear has reset it.
 */
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <tovrin_i18n/utf8.hpp>

#include <array>
#include <cmath>

#include "tovrin_ui_contract/runtime/toolkit/access.hpp"

namespace tovrin_ui_contract::runtime::toolkit::access::node {

namespace {

using gui::access::Action;

// The entries must stand in the order of NodeAction's values and cover them all, because
// tree_action uses the value as an index without a check.
constexpr std::array<Action, NODE_ACTION_COUNT> NODE_ACTION_TABLE = {
    Action::Focus,    Action::Click,      Action::ShowContextMenu, Action::Increment,  Action::Decrement,
    Action::SetValue, Action::Expand,     Action::Collapse,        Action::ScrollUp,   Action::ScrollDown,
    Action::ScrollLeft, Action::ScrollRight, Action::SetScrollOffset,
};

// Maps 0 to 1 onto 0 to 255, with values outside held at the ends. 0.5 gives 127.5, which rounds
// up to 128.
std::uint32_t colour_channel(float c) {
  const float v = std::max(c, 0.0F);
  if (v > 1.0F) return 255;
  return static_cast<std::uint32_t>(std::clamp(std::round(255.0F * v), 0.0F, 255.0F));
}

std::string access_key_text(char32_t c) {
  std::string out;
  tovrin_i18n::utf8::append(out, c);
  return out;
}

// Replaces the whole list. fill_node skips the call for an empty source, so an empty list in the
// spec leaves the node's relations alone.
void copy_ids(std::vector<gui::access::NodeId>& to, const std::vector<gui::Id>& from) {
  to.clear();
  to.reserve(from.size());
  for (gui::Id id : from) to.push_back(gui::access::node_id(id));
}

void fill_node(gui::access::Node& n, const NodeSpec& spec) {
  // The role goes first: write_name reads it to decide whether the text is also the node's value.
  n.role = spec.role;
  if (spec.bounds) n.bounds = *spec.bounds;
  // From here on, a false flag or an unset optional leaves the node's field as it is. A spec can
  // therefore turn `hidden` or `disabled` on, but not off again on a node that already has it.
  if (spec.hidden) n.hidden = true;
  if (spec.name) write_name(n, *spec.name);
  if (spec.description) n.description = *spec.description;
  if (spec.placeholder) n.placeholder = *spec.placeholder;
  if (spec.value_text) n.value = *spec.value_text;
  if (spec.colour) n.color_value = pack_colour(*spec.colour);
  if (spec.value) {
    if (spec.value->value) n.numeric_value = *spec.value->value;
    n.min_numeric_value = spec.value->min;
    n.max_numeric_value = spec.value->max;
    if (spec.value->step) n.numeric_value_step = *spec.value->step;
    // Written after `value_text`, so the range's own text wins when both are given.
    if (spec.value->text) n.value = *spec.value->text;
  }
  if (spec.url) n.url = *spec.url;
  if (spec.shortcut) n.keyboard_shortcut = *spec.shortcut;
  // A surrogate or a number past the last character has no UTF-8 form: no access key then.
  if (spec.access_key && *spec.access_key <= U'\U0010FFFF' && (*spec.access_key < 0xD800 || *spec.access_key > 0xDFFF)) {
    n.access_key = access_key_text(*spec.access_key);
  }
  if (spec.set_position) {
    n.position_in_set = spec.set_position->position;
    if (spec.set_position->size) n.size_of_set = *spec.set_position->size;
  }
  if (spec.level) n.level = *spec.level;
  if (spec.row_index) n.row_index = *spec.row_index;
  if (spec.row_count) n.row_count = *spec.row_count;
  if (spec.column_index) n.column_index = *spec.column_index;
  if (spec.column_count) n.column_count = *spec.column_count;
  switch (spec.sort) {
    case Sort::Ascending: n.sort_direction = gui::access::SortDirection::Ascending; break;
    case Sort::Descending: n.sort_direction = gui::access::SortDirection::Descending; break;
    case Sort::None:
      // A column that can be sorted but is not sorted now is reported as Other; one that cannot be
      // sorted gets no direction.
      if (spec.sortable) n.sort_direction = gui::access::SortDirection::Other;
      break;
  }
  if (!spec.labelled_by.empty()) copy_ids(n.labelled_by, spec.labelled_by);
  if (!spec.described_by.empty()) copy_ids(n.described_by, spec.described_by);
  if (!spec.controls.empty()) copy_ids(n.controls, spec.controls);
  if (!spec.flow_to.empty()) copy_ids(n.flow_to, spec.flow_to);
  if (spec.has_popup) n.has_popup = *spec.has_popup;
  if (spec.expanded) n.expanded = *spec.expanded;
  if (spec.current) n.current = gui::access::Current::Page;
  if (spec.live == Live::Polite) n.live = gui::access::Live::Polite;
  if (spec.live == Live::Assertive) n.live = gui::access::Live::Assertive;
  switch (spec.checked) {
    case Checked::False: n.toggled = gui::access::Toggled::False; break;
    case Checked::True: n.toggled = gui::access::Toggled::True; break;
    case Checked::Mixed: n.toggled = gui::access::Toggled::Mixed; break;
    case Checked::None: break;
  }
  if (spec.selected) n.selected = *spec.selected;
  if (spec.invalid) n.invalid = true;
  if (spec.left_to_right) n.text_direction = gui::access::TextDirection::LeftToRight;
  if (spec.busy) n.busy = true;
  if (spec.disabled) n.disabled = true;
  if (spec.read_only) n.read_only = true;
  if (spec.required) n.required = true;
  // Actions are replaced, not added to. One put on the node earlier is lost here, which is why
  // offer_context_menu only adds its action to a node already written.
  n.clear_actions();
  for (NodeAction a : spec.actions) n.add_action(tree_action(a));
  if (!spec.custom_actions.empty()) {
    // The custom entries come with the general CustomAction, which the clearing above may have
    // taken away.
    n.add_action(Action::CustomAction);
    n.custom_actions.clear();
    for (const auto& c : spec.custom_actions) n.custom_actions.push_back({c.id, c.description});
  }
}

}  // namespace

gui::access::Action tree_action(NodeAction action) { return NODE_ACTION_TABLE[static_cast<std::size_t>(action)]; }

// Packs red into the highest byte and alpha into the lowest. Red 1, green 0.5, blue 0 and alpha 1
// give 0xFF8000FF.
std::uint32_t pack_colour(const Colour& c) {
  return (colour_channel(c.red) << 24) | (colour_channel(c.green) << 16) | (colour_channel(c.blue) << 8) |
         colour_channel(c.alpha);
}

// A field added to NodeSpec has to be reset here as well, or a reused spec carries its value over
// to the next node.
void NodeSpec::clear() {
  level.reset();
  row_index.reset();
  row_count.reset();
  column_index.reset();
  column_count.reset();
  value.reset();
  set_position.reset();
  labelled_by.clear();
  described_by.clear();
  controls.clear();
  flow_to.clear();
  actions.clear();
  custom_actions.clear();
  name.reset();
  description.reset();
  placeholder.reset();
  value_text.reset();
  url.reset();
  shortcut.reset();
  bounds.reset();
  colour.reset();
  access_key.reset();
  hidden = current = sortable = invalid = busy = disabled = read_only = required = left_to_right = false;
  expanded.reset();
  sort = Sort::None;
  live = Live::None;
  selected.reset();
  checked = Checked::None;
  has_popup.reset();
  role = Role::Unknown;
}

void write_name(gui::access::Node& node, std::string_view text) {
  node.label = std::string(text);
  // A label's text is held as its value too, so the role must be set before this is called.
  if (node.role == Role::Label) node.value = std::string(text);
}

void write_node(const gui::Context& ctx, gui::Id id, const NodeSpec& spec) {
  // Noted before the context is locked, and even if no node can be had; order_children passes over
  // ids it does not find in the tree.
  note_written(ctx, id);
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) fill_node(*n, spec);
  });
}

// Looks only in the tree being built and does nothing without one. The actions go too, so that the
// hidden node offers nothing to operate, but its children stay attached.
void hide_node(const gui::Context& ctx, gui::Id id) {
  ctx.write([&](gui::ContextState& s) {
    auto tree = s.access.building.find(s.viewport_id());
    // The window's own node (a body in a window of its own shares its id) stays shown.
    if (tree == s.access.building.end() || tree->second.root == gui::access::node_id(id)) return;
    if (gui::access::Node* n = tree->second.find(gui::access::node_id(id))) {
      n->hidden = true;
      n->clear_actions();
    }
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::access::node
