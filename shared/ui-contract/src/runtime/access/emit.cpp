/*
 * Turns what components, their parts and layers declare about themselves into accessibility nodes.
 * A report settles the name, merges state bits with declared values into a NodeSpec and writes it;
 * component and part reports then pass the same spec to inspection and the role rules and register
 * the node for keys. Node ids are derived from owner or layer ids, so one report can point to a
 * node that another writes. The specs for components and parts are kept per thread, so each report
 * has to clear its spec before filling it.
 */
#include "tovrin_ui_contract/runtime/access/emit.hpp"

#include <tovrin_behavior/role_rule.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "runtime/toolkit/access/text.hpp"

namespace tovrin_ui_contract::runtime::access {

// Appends the part's record and returns it in place, so the caller fills in the remaining fields
// through the reference. Don't hold on to it across another call, since growing the list may move
// its elements.
SubNode& Access::node(PartRef part, RoleOverride role) {
  SubNode& n = sub_nodes.emplace_back();
  n.part = std::move(part);
  n.role = role;
  return n;
}

// The id depends only on the owner, the part's key name and its index. Parts that share a key
// under one owner therefore need different indexes, or they end up with the same id. Text
// selection in report relies on getting the same ids here as report_sub does.
gui::Id part_node(gui::Id owner, const PartRef& part) {
  gui::Id id = owner.with("node").with(part.key.name);
  if (part.index) id = id.with(*part.index);
  return id;
}

}  // namespace tovrin_ui_contract::runtime::access

namespace tovrin_ui_contract::runtime::access::emit {

namespace {

namespace tka = toolkit::access;
using RuleRole = tovrin_behavior::role_rule::Role;

// A role without a case reaches the rules as Unknown, so a new role needs a case here before rules
// of its own can apply to it.
RuleRole rule_role(Role role) {
  switch (role) {
    case Role::GenericContainer: return RuleRole::GenericContainer;
    case Role::Label: return RuleRole::Label;
    case Role::Image: return RuleRole::Image;
    case Role::Group: return RuleRole::Group;
    case Role::Link: return RuleRole::Link;
    case Role::MenuItem: return RuleRole::MenuItem;
    case Role::CheckBox: return RuleRole::CheckBox;
    case Role::RadioButton: return RuleRole::RadioButton;
    case Role::TextInput: return RuleRole::TextInput;
    case Role::Button: return RuleRole::Button;
    case Role::Switch: return RuleRole::Switch;
    case Role::MultilineTextInput: return RuleRole::MultilineTextInput;
    case Role::MenuItemCheckBox: return RuleRole::MenuItemCheckBox;
    case Role::MenuItemRadio: return RuleRole::MenuItemRadio;
    case Role::SpinButton: return RuleRole::SpinButton;
    case Role::TreeItem: return RuleRole::TreeItem;
    case Role::ListBoxOption: return RuleRole::ListBoxOption;
    case Role::Tab: return RuleRole::Tab;
    case Role::ComboBox: return RuleRole::ComboBox;
    case Role::Slider: return RuleRole::Slider;
    case Role::Table: return RuleRole::Table;
    case Role::Grid: return RuleRole::Grid;
    case Role::TreeGrid: return RuleRole::TreeGrid;
    case Role::Cell: return RuleRole::Cell;
    case Role::GridCell: return RuleRole::GridCell;
    case Role::Row: return RuleRole::Row;
    case Role::Heading: return RuleRole::Heading;
    default: return RuleRole::Unknown;
  }
}

// For these roles a missing CHECKED bit means "not checked"; for other roles it means that there
// is no checked state to report.
bool check_role(Role r) {
  return r == Role::CheckBox || r == Role::RadioButton || r == Role::Switch || r == Role::MenuItemCheckBox ||
         r == Role::MenuItemRadio;
}

// The same idea for selection: these roles report false when the SELECTED bit is missing. The list
// also stops report from turning an on/off value into a checked state for them.
bool selection_role(Role r) {
  return r == Role::Cell || r == Role::Row || r == Role::ListItem || r == Role::TreeItem || r == Role::ListBoxOption ||
         r == Role::Tab;
}

using Checked = tka::node::Checked;

// MIXED is tested first, so it wins when both bits are set. With neither bit, a CheckBox gives
// False and a Label gives None.
Checked checked_from_states(std::uint32_t states, Role role) {
  if ((states & state::MIXED) != 0) return Checked::Mixed;
  if ((states & state::CHECKED) != 0) return Checked::True;
  if (check_role(role)) return Checked::False;
  return Checked::None;
}

std::optional<bool> selected_from_states(std::uint32_t states, Role role) {
  if ((states & state::SELECTED) != 0) return true;
  if (selection_role(role)) return false;
  return std::nullopt;
}

// The bits can only say that something is open. A missing bit gives no answer instead of
// "collapsed", so a collapsed state has to come from a declared value or a popup.
std::optional<bool> open_from_states(std::uint32_t states) {
  if ((states & (state::OPEN | state::OPEN_TOO)) != 0) return true;
  return std::nullopt;
}

// Presence is what counts: an empty string that is set still wins over later entries.
std::optional<std::string> first_present(const std::array<std::optional<std::string>, 3>& texts) {
  for (const auto& t : texts) {
    if (t) return t;
  }
  return std::nullopt;
}

// A node's place in its set and grid, for a component's report and a part's alike: a row's set
// position gives its row facts, which it reports itself only where the position leaves them out.
template <class Report>
void place_in_set(NodeSpec& spec, Role role, const Report& a) {
  if (a.set_position) {
    spec.set_position = tka::node::SpecPosition{a.set_position->index.value_or(0), a.set_position->size};
  }
  spec.level = a.level ? a.level : a.set_position ? a.set_position->level : std::nullopt;
  // For a row at set index 4 with no size but a row_count of 20, the row index is 4 and the row
  // count 20.
  if (role == Role::Row && a.set_position) {
    spec.row_index = a.set_position->index;
    spec.row_count = a.set_position->size ? a.set_position->size : a.row_count;
    spec.column_count = a.set_position->columns ? a.set_position->columns : a.column_count;
  } else {
    spec.row_index = a.row_index;
    spec.row_count = a.row_count;
    spec.column_count = a.column_count;
  }
  spec.column_index = a.column_index;
}

}  // namespace

// report lists this id under controls for an open popup, and report_layer writes the node under
// it, so both must derive it here.
gui::Id layer_node(gui::Id layer) { return layer.with("tovrin_ui.access.layer"); }

// Settles a name from its kind. Auto, Text and Joined can come out empty, and then the first
// non-empty fallback is used: an empty Text with "Save" as first fallback gives "Save". Naming by
// another node or hiding the node skips the fallbacks, so no text competes with that choice.
Named named(const Name& name, std::string_view text, std::optional<std::string_view> first,
            std::optional<std::string_view> second) {
  Named out;
  std::optional<std::string> own;
  bool falls_back = true;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Name::Auto>) {
          if (!text.empty()) own = std::string(text);
        } else if constexpr (std::is_same_v<V, Name::Text>) {
          if (!v.text.empty()) own = v.text;
        } else if constexpr (std::is_same_v<V, Name::Joined>) {
          // Parts "Row 2" and "Total" give "Row 2, Total".
          std::string joined = fmt::format("{}", fmt::join(v.parts, ", "));
          if (!joined.empty()) own = std::move(joined);
        } else if constexpr (std::is_same_v<V, Name::ByNode>) {
          out.labelled_by.push_back(v.node);
          falls_back = false;
        } else {
          // Reached by every kind not handled above.
          out.hidden = true;
          falls_back = false;
        }
      },
      name.kind);
  if (!falls_back) return out;
  if (own) {
    out.name = std::move(own);
  } else if (first && !first->empty()) {
    out.name = std::string(*first);
  } else if (second && !second->empty()) {
    out.name = std::string(*second);
  }
  return out;
}

// Reads spec.read_only, so the caller has to set that before calling. A read-only node keeps
// focus, click and context menu but gets none of the actions that change its value.
void declare_actions(NodeSpec& spec, bool focus, bool click, bool context_menu, const std::optional<ValueFacts>& value) {
  if (focus) spec.actions.push_back(NodeAction::Focus);
  if (click) spec.actions.push_back(NodeAction::Click);
  if (context_menu) spec.actions.push_back(NodeAction::ContextMenu);
  if (!value || spec.read_only) return;
  if (value->step) {
    // A step that can't move is not offered: at value 10 with max 10, Increment is left out and
    // Decrement stays, unless the value wraps. With no current value neither limit can be tested,
    // so both are offered.
    if (!(value->value && *value->value >= value->max && !value->wraps)) spec.actions.push_back(NodeAction::Increment);
    if (!(value->value && *value->value <= value->min && !value->wraps)) spec.actions.push_back(NodeAction::Decrement);
  }
  // Does not depend on a step: a value without one can still be set directly.
  spec.actions.push_back(NodeAction::SetValue);
}

void custom_actions(NodeSpec& spec, const CustomActions& actions) {
  // Clearing first makes this a replacement, so earlier entries in the spec don't survive.
  spec.custom_actions.clear();
  static const tovrin_i18n::words::Words NO_WORDS{};
  for (const auto& [id, label] : actions) spec.custom_actions.push_back({id, label.text(NO_WORDS)});
}

// Translates the spec into the facts that the role rules take and records a finding for each
// violation. With hold_back, the finding about a missing name is returned instead of recorded, so
// that report can pass it on with the scope node; without it, the result is empty.
std::optional<inspect::Finding> report_violations(const gui::Context& ctx, std::string_view component,
                                                  const NodeSpec& spec, bool is_named, bool hold_back) {
  tovrin_behavior::role_rule::RoleFacts f;
  if (spec.value) f.range = std::pair{spec.value->min, spec.value->max};
  f.role = rule_role(spec.role);
  // Keeps "not stated" apart from "collapsed", which a plain bool would merge.
  f.expanded = !spec.expanded ? tovrin_behavior::role_rule::Expanded::NotStated
               : *spec.expanded ? tovrin_behavior::role_rule::Expanded::Expanded
                                : tovrin_behavior::role_rule::Expanded::Collapsed;
  f.has_row_index = spec.row_index.has_value();
  f.has_row_count = spec.row_count.has_value();
  f.has_column_index = spec.column_index.has_value();
  f.has_column_count = spec.column_count.has_value();
  f.has_name = is_named;
  f.has_position_in_set = spec.set_position.has_value();
  f.has_level = spec.level.has_value();
  f.has_controls = !spec.controls.empty();
  std::optional<inspect::Finding> held;
  for (std::string_view text : tovrin_behavior::role_rule::role_violations(f)) {
    inspect::Finding finding{"RoleRule", std::string(component),
                             fmt::format("{}: {}", gui::access::role_name(spec.role), text)};
    // Matches the rule's exact wording. If that text changes, the finding is no longer held back
    // and is recorded at once.
    if (hold_back && text == "a name") {
      held = std::move(finding);
    } else {
      inspect::finding(ctx, std::move(finding));
    }
  }
  return held;
}

inspect::Facts facts_of(const NodeSpec& spec) {
  inspect::Facts f;
  f.role = std::string(gui::access::role_name(spec.role));
  f.name = spec.name.value_or(std::string{});
  f.labelled_by = spec.labelled_by;
  // The spec's own value text wins over the text that belongs to the numeric value.
  if (spec.value_text) {
    f.value = *spec.value_text;
  } else if (spec.value && spec.value->text) {
    f.value = *spec.value->text;
  }
  auto has = [&](NodeAction a) { return std::find(spec.actions.begin(), spec.actions.end(), a) != spec.actions.end(); };
  // The order here is the order in the facts, whatever order the spec has. Actions not in the
  // table, such as scrolling and the context menu, are left out.
  constexpr std::array<std::pair<NodeAction, std::string_view>, 7> LISTED = {{
      {NodeAction::Click, "click"},
      {NodeAction::Focus, "focus"},
      {NodeAction::SetValue, "set value"},
      {NodeAction::Increment, "increment"},
      {NodeAction::Decrement, "decrement"},
      {NodeAction::Expand, "expand"},
      {NodeAction::Collapse, "collapse"},
  }};
  for (const auto& [a, name] : LISTED) {
    if (has(a)) f.actions.emplace_back(name);
  }
  f.disabled = spec.disabled;
  // Judged by the declared actions alone, so a disabled node can still count as interactive.
  f.interactive = has(NodeAction::Focus) || has(NodeAction::Click);
  return f;
}

// Reports the component's own node. The spec has to be complete before write_node; the later steps
// read it again for inspection, rules, keys and scope, so they all work from the values that were
// written.
void report(const gui::Context& ctx, const ReportRequest& r) {
  const Access& a = r.access;
  tka::emit(ctx, r.node);

  std::optional<scope::FieldLabel> label;
  // A field label is looked up only when the component has no text of its own.
  if (r.text.empty()) label = scope::field_label(ctx);
  const bool by_label = label && !label->descriptive;

  std::optional<std::string_view> tooltip_fallback;
  // A label that is not merely descriptive keeps the tooltip from becoming the name; the tooltip
  // can then still serve as the description below.
  if (r.tooltip && !by_label) tooltip_fallback = *r.tooltip;
  std::optional<std::string_view> second;
  if (r.fallback_name) second = *r.fallback_name;
  Named name = named(a.name, r.text, tooltip_fallback, second);
  // Drops only the text. Labelling nodes and the hidden flag from the same result stay in force.
  if (r.drop_name) name.name.reset();

  // One node record per thread, emptied keeping its lists: a steady pass allocates nothing for it.
  thread_local NodeSpec reused_report_spec;
  // Without the clear, lists and optional fields from the last component on this thread would leak
  // into this node. The spec is shared, so nothing may start another report on this thread while
  // it is in use.
  NodeSpec& spec = reused_report_spec;
  spec.clear();
  if (a.description) {
    spec.description = a.description;
  } else if (auto d = first_present(r.descriptions)) {
    // The tooltip comes last, and is skipped when it already is the name, so that "Save" isn't
    // given twice. A detached component keeps it even then.
    spec.description = std::move(d);
  } else if (r.tooltip && !(!r.detached && name.name && *name.name == *r.tooltip)) {
    spec.description = r.tooltip;
  }
  spec.name = name.name;
  spec.hidden = name.hidden;

  spec.labelled_by = a.labelled_by;
  spec.labelled_by.insert(spec.labelled_by.end(), name.labelled_by.begin(), name.labelled_by.end());
  spec.described_by = a.described_by;
  spec.flow_to = a.flow_to;
  spec.controls = a.controls;
  // Only open popups are listed as controlled; a closed one still affects expanded and has_popup
  // below.
  for (const auto& p : r.popups) {
    if (p.open) spec.controls.push_back(layer_node(p.layer));
  }

  spec.placeholder = a.placeholder;
  spec.value_text = a.value_text;
  spec.url = a.url;
  spec.colour = a.colour;
  spec.access_key = a.access_key;
  // no_shortcut suppresses only the shortcut from the request; one declared in the access data is
  // still used.
  if (a.shortcut) {
    spec.shortcut = a.shortcut;
  } else if (!a.no_shortcut) {
    spec.shortcut = r.shortcut;
  }
  spec.bounds = r.bounds;
  spec.value = a.value;
  spec.role = r.role;
  spec.live = a.live;
  spec.required = a.required;
  spec.current = (r.states & state::CURRENT) != 0;
  spec.invalid = (r.states & state::INVALID) != 0;
  spec.busy = (r.states & state::BUSY) != 0 || a.busy;
  spec.read_only = (r.states & state::READ_ONLY) != 0 || r.read_only;
  spec.disabled = !r.enabled;
  spec.left_to_right = r.left_to_right;

  place_in_set(spec, r.role, a);

  // A declared value wins, then the first popup, then the state bits. The popup can report false
  // while closed, which the bits cannot. With part_popup set, the popup is not taken as the
  // component's own expansion.
  if (a.expanded) {
    spec.expanded = a.expanded;
  } else if (!r.popups.empty() && !r.part_popup) {
    spec.expanded = r.popups.front().open;
  } else {
    spec.expanded = open_from_states(r.states);
  }
  spec.has_popup = a.has_popup ? a.has_popup : r.popups.empty() ? std::nullopt : std::optional(r.popups.front().kind);

  spec.checked = checked_from_states(r.states, r.role);
  bool from_on_value = false;
  // The on/off value fills in only where the bits gave no checked state. A Button with on_value
  // false and no check bits becomes False, and selected is then left unset so that one state isn't
  // reported in two ways.
  if (spec.checked == Checked::None && !selection_role(r.role) && r.on_value) {
    spec.checked = *r.on_value ? Checked::True : Checked::False;
    from_on_value = true;
  }
  if (!from_on_value) spec.selected = selected_from_states(r.states, r.role);

  if (spec.expanded) spec.actions.push_back(tka::node::expand_action(*spec.expanded));
  declare_actions(spec, r.focusable, r.clickable, r.context_menu, a.value);
  const bool vertical = r.scroll_vertical || a.scroll_vertical;
  const bool horizontal = r.scroll_horizontal || a.scroll_horizontal;
  if (vertical) {
    spec.actions.push_back(NodeAction::ScrollUp);
    spec.actions.push_back(NodeAction::ScrollDown);
  }
  if (horizontal) {
    spec.actions.push_back(NodeAction::ScrollLeft);
    spec.actions.push_back(NodeAction::ScrollRight);
  }
  // One action covers both axes, so it is added once even when both scroll.
  if (vertical || horizontal) spec.actions.push_back(NodeAction::SetScrollOffset);
  custom_actions(spec, a.custom_actions);

  tka::node::write_node(ctx, r.node, spec);

  // Building the facts copies strings, so it is done only while inspection is recording.
  if (inspect::records_nodes(ctx)) inspect::node_facts(ctx, r.node, std::nullopt, facts_of(spec));

  if (a.selection) {
    // Both ends name parts, whose ids are derived just as report_sub derives them. The character
    // offsets count within those parts.
    tka::set_text_selection(ctx, r.node,
                            tka::Selection{part_node(r.node, a.selection->anchor), a.selection->anchor_character,
                                           part_node(r.node, a.selection->focus), a.selection->focus_character});
  }

  // A hidden node counts as named, so it raises no finding about a missing name.
  const bool is_named = spec.name.has_value() || !spec.labelled_by.empty() || spec.hidden;
  std::optional<inspect::Finding> held = report_violations(ctx, r.component, spec, is_named, true);

  keys::nodes::register_node(ctx, r.node.value(), r.node, std::nullopt, vertical || horizontal);
  keys::nodes::register_expanded(ctx, r.node.value(), spec.expanded);

  scope::ScopeNode sn;
  sn.name = spec.name;
  sn.description = spec.description;
  // The missing-name finding travels with the scope node; the findings that register_node gives
  // back are recorded below.
  sn.finding = std::move(held);
  sn.node = r.node;
  sn.keeps_own_name = r.keeps_own_name;
  // A component that takes no focus itself still counts when a reachable stop is registered for
  // it.
  sn.focusable = r.focusable || focus::has_reachable_stop(ctx, r.node);
  sn.disabled = !r.enabled;
  sn.detached = r.detached;
  for (auto& f : scope::register_node(ctx, std::move(sn))) inspect::finding(ctx, std::move(f));
}

// Reports one part of a component. Facts from the owner, when given, fill in what the part leaves
// unset. A part without a concrete role gets no node.
void report_sub(const gui::Context& ctx, const SubReport& r) {
  const SubNode& sub = r.sub;
  if (!std::holds_alternative<Role>(sub.role)) return;
  const Role role = std::get<Role>(sub.role);
  const gui::Id id = part_node(r.owner, sub.part);
  const gui::Rect bounds = sub.bounds.value_or(r.bounds);

  // Text runs have their own writer and end here, so names, states, actions, rule checks and the
  // focus request below do not apply to them.
  if (sub.run) {
    tka::text::write_run(ctx, tka::text::RunSpec{.node = id,
                                                 .parent = r.parent,
                                                 .text = sub.run->text,
                                                 .positions = sub.run->positions,
                                                 .widths = sub.run->widths,
                                                 .bounds = bounds,
                                                 .direction = sub.run->direction});
    keys::nodes::register_node(ctx, id.value(), r.owner, sub.part, false);
    return;
  }

  const Named name = named(sub.name, r.owner_facts ? std::string_view(r.owner_facts->text) : std::string_view(r.text));
  if (name.hidden) return;

  // Every branch names an existing optional, so the reference binds without a copy. The last
  // branch is reached only when sub.value is empty, and simply yields that empty value.
  const std::optional<ValueFacts>& value = sub.value ? sub.value : r.owner_facts ? r.owner_facts->value : sub.value;
  // The bits are joined, so a part can add to its owner's states but cannot switch one off.
  const std::uint32_t states = sub.states | (r.owner_facts ? r.owner_facts->states : 0U);
  std::optional<bool> expanded = sub.expanded;
  if (!expanded && r.owner_facts) expanded = r.owner_facts->expanded;
  if (!expanded) expanded = open_from_states(states);

  thread_local NodeSpec reused_sub_spec;
  NodeSpec& spec = reused_sub_spec;
  spec.clear();
  spec.role = role;
  spec.bounds = bounds;
  spec.name = name.name;
  spec.labelled_by = name.labelled_by;
  spec.description = sub.description;
  spec.value = value;
  spec.value_text = sub.value_text ? sub.value_text : r.owner_facts ? r.owner_facts->value_text : std::nullopt;
  spec.colour = sub.colour ? sub.colour : r.owner_facts ? r.owner_facts->colour : std::nullopt;
  place_in_set(spec, role, sub);
  spec.shortcut = sub.shortcut;
  spec.url = sub.url;
  spec.access_key = sub.access_key;
  spec.has_popup = sub.has_popup;
  spec.sortable = sub.sortable;
  spec.sort = sub.sort;
  spec.current = sub.current || (states & state::CURRENT) != 0;
  spec.disabled = !r.enabled;
  spec.invalid = (states & state::INVALID) != 0;
  spec.busy = (states & state::BUSY) != 0;
  spec.read_only = (states & state::READ_ONLY) != 0;
  spec.checked = checked_from_states(states, role);
  spec.selected = selected_from_states(states, role);
  spec.expanded = expanded;

  if (expanded) spec.actions.push_back(tka::node::expand_action(*expanded));
  declare_actions(spec, r.focusable, r.clickable, false, value);
  // Without a value there are no limits to test, so a stepper offers both directions.
  if (!value && sub.stepper) {
    spec.actions.push_back(NodeAction::Increment);
    spec.actions.push_back(NodeAction::Decrement);
  }
  custom_actions(spec, sub.custom_actions);

  // The id comes from the owner, but the place in the tree comes from r.parent, which may be
  // another node.
  ctx.register_access_parent(id, r.parent);
  tka::emit(ctx, id);
  tka::node::write_node(ctx, id, spec);

  // Filed under the owner and the part, not under the part's own id.
  if (inspect::records_nodes(ctx)) inspect::node_facts(ctx, r.owner, sub.part, facts_of(spec));
  // Hidden parts have already returned, so only a name or a label counts here.
  const bool is_named = spec.name.has_value() || !spec.labelled_by.empty();
  (void)report_violations(ctx, r.component, spec, is_named, false);

  keys::nodes::register_node(ctx, id.value(), r.owner, sub.part, false);
  keys::nodes::register_expanded(ctx, id.value(), expanded);
  if (r.focus) tka::set_focus(ctx, id);
}

// Writes a layer's container even when it is hidden, with the flag set. The returned id equals
// layer_node(layer).
gui::Id report_layer(const gui::Context& ctx, gui::Id layer, gui::Rect rect, bool hidden) {
  const gui::Id id = layer_node(layer);
  NodeSpec spec;
  spec.role = Role::GenericContainer;
  spec.bounds = rect;
  spec.hidden = hidden;
  tka::emit(ctx, id);
  tka::node::write_node(ctx, id, spec);
  return id;
}

void report_modal(const gui::Context& ctx, gui::Id node) { tka::set_modal(ctx, node); }

}  // namespace tovrin_ui_contract::runtime::access::emit
