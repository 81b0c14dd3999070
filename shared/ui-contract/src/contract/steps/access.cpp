// The accessibility report of a component: its node, or the scope it labels, or the owner it folds
// into; its sub-nodes, accessibility focus and its editor's text.

#include "tovrin_ui_contract/contract/steps/access.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "runtime/access/fold.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/access/text.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "runtime/toolkit/access/text.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::steps::report {

namespace {

namespace ra = runtime::access;
namespace tka = runtime::toolkit::access;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

// The key is built from the owner's id, not the folded component's: the folded one writes under it
// and the owner reads under it, so both must go through this function.
gui::Id folded_key(gui::Id owner) { return owner.with("tovrin_ui.access.folded"); }

// Reading consumes the value: an empty FoldedValue overwrites it, and its unset `present` makes
// the next call return nothing until a folded component writes again. Without this, an owner would
// go on showing the text of a component that no longer folds into it.
std::optional<FoldedValue> take_folded(const gui::Context& ctx, gui::Id owner) {
  const gui::Id key = folded_key(owner);
  std::optional<FoldedValue> kept = runtime::toolkit::memory::peek_clone<FoldedValue>(ctx, key);
  if (!kept || !kept->present) return std::nullopt;
  runtime::toolkit::memory::put(ctx, key, FoldedValue{});
  return kept;
}

// 182 and 183 as the codes of a role override.
ra::Role override_code(const ra::RoleOverride& o) {
  if (const auto* r = std::get_if<ra::Role>(&o)) return *r;
  if (std::holds_alternative<ra::NoNode>(o)) return role::NO_NODE;
  return role::SCOPE_ONLY;
}

// A part reference names the trigger when the names match, and the indices when the trigger has one.
bool triggers(const std::optional<PartRef>& trigger, const PartRef& part) {
  if (!trigger || !(trigger->key == part.key)) return false;
  // A trigger without an index matches the part at any index; one with index 2 matches index 2 and
  // not 3, nor a part without an index.
  return !trigger->index || trigger->index == part.index;
}

// Here the missing index is a wildcard on the part's side, the reverse of `triggers`: a part
// without one takes the first declaration with its key. The result points into the step's extras,
// which run parallel to its declarations, so it must not outlive them.
const cx::PartExtras* focus_record(const cx::PartsStep* parts, const PartRef& part) {
  if (parts == nullptr) return nullptr;
  for (std::size_t i = 0; i < parts->decls.size(); ++i) {
    const PartRef ref = parts->decls.decls[i].ref();
    if (ref.key == part.key && (!part.index || ref.index == part.index)) return &parts->decls.extras[i];
  }
  return nullptr;
}

// A label's text in the component's words.
std::string label_in_words(const CxCore& core, const props::Label& label) {
  static const runtime::env::Env NO_ENV{};
  return (core.env != nullptr ? *core.env : NO_ENV).text_of(label);
}

gui::Rect gui_rect(const tovrin_behavior::geom::Rect& r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// The facts of the item component `id` is, when its environment carries them.
const ItemOwner* item_owner_of(const CxCore& core, gui::Id id) {
  if (core.env == nullptr || !*core.env) return nullptr;
  const ItemOwner* o = core.env->inherited().values.find<ItemOwner>();
  // The value is inherited, so components nested inside an item find it too. Comparing ids keeps
  // them from reporting the item's position and open state as their own.
  return o != nullptr && o->component == id ? o : nullptr;
}

}  // namespace

ra::Role tree_role(ra::Role code) {
  // Codes outside the toolkit's role range must not reach the tree as roles, so they become
  // Unknown.
  return static_cast<std::size_t>(code) < gui::access::ROLE_COUNT ? code : ra::Role::Unknown;
}

// Decides whether the component's access hook has to run even when no tree is being built. It must
// when its answer could move the component between the scope-only, no-node and ordinary paths of
// report_access, since those treat the scope differently. A type with an ordinary role and NO_NODE
// among its extra roles runs the hook; one whose extra roles are all ordinary does not.
bool runs_hook(const TypeFacts& facts, bool wanted) {
  if (wanted) return true;
  const gui::access::Role r = facts.role;
  for (std::uint8_t i = 0; i < facts.extra_role_count && i < facts.extra_roles.size(); ++i) {
    const gui::access::Role v = facts.extra_roles[i];
    if (v == role::SCOPE_ONLY) return true;
    if (r < role::NO_NODE && v == role::NO_NODE) return true;
    if (r == role::NO_NODE && v < role::NO_NODE) return true;
  }
  return r == role::SCOPE_ONLY;
}

std::optional<bool> expanded_fact(bool own, Expansion shape) {
  // The component's own open state outranks a declared Closed. No value means that nothing was
  // said about expansion, which lets report_access fall back on the item's state.
  if (own || shape == Expansion::Open) return true;
  if (shape == Expansion::Closed) return false;
  return std::nullopt;
}

// A disabled component stays reachable by focus when there is text to explain its state: a
// non-empty disabled tooltip or a non-empty command hint.
bool disabled_reachable(const run::RunFacts& facts) {
  const bool tip = facts.tooltip && !facts.tooltip->disabled.empty();
  const bool note = facts.command && facts.command->hint && !facts.command->hint->empty();
  return tip || note;
}

// Runs in a fixed order. The hook's answer and the value text come first, then the role code picks
// one of three paths: label the scope, have no node, or report a node. On the last path, facts
// missing from the hook's answer are filled in from weaker sources, the node is reported or folded
// into its owner, and the sub-nodes follow. Those come last because stamps, scroll bars and cell
// positions are still added to the list after the node itself is out.
void report_access(ErasedPass& pass, const run::RunRecord& run, const AccessInputs& in) {
  const gui::Context& ctx = run.ctx;
  CxCore& core = pass.core();
  const run::RunFacts& rf = *run.run_facts;
  const gui::Id id = run.id;
  const bool wanted = tka::building(ctx);

  // 1, 2: the record and the value text. The value text is asked either way, so what the
  // tooltip and a folding owner read does not depend on whether assistive technology listens.
  ra::Access a{};
  if (runs_hook(run.facts, wanted)) pass.access(a);
  std::optional<std::string> value_text = pass.value_text();
  if (value_text) {
    // Without a numeric value the hook's own value text is kept and this one fills a gap. With a
    // numeric value, this text replaces the one the value carried.
    if (!a.value) {
      if (!a.value_text) a.value_text = value_text;
    } else {
      a.value->text = value_text;
    }
  }
  core.value_text = std::move(value_text);

  // 3: the inspector notes the command the component shows.
  if (core.command) {
    // The pointer shares ownership of the whole resolved command while pointing at the reference
    // inside it, so the inspector's copy keeps that memory alive.
    runtime::inspect::note_command(
        ctx, id, std::shared_ptr<const tovrin_keymap::command::CommandRef>(core.command, &core.command->command));
  }

  // 4, 5: a component that only labels its scope hands the scope its facts.
  const ra::Role code = a.role ? override_code(*a.role) : run.facts.role;
  if (code == role::SCOPE_ONLY) {
    ra::scope::Merged merged;
    merged.name = std::string(rf.label);
    // The first source present wins: the hook's description, then the component's own, then the
    // validity text.
    if (a.description) {
      merged.description = a.description;
    } else if (rf.description) {
      merged.description = std::string(*rf.description);
    } else {
      merged.description = in.validity;
    }
    merged.states = core.state_flags;
    merged.enabled = rf.enabled;
    ra::scope::finish(ctx, id, std::move(merged));
    ra::scope::leave(ctx, id);
    return;
  }
  // 6.
  ra::scope::finish(ctx, id, std::nullopt);
  if (code == role::NO_NODE) {
    if (wanted) tka::make_generic(ctx, id);
    ra::scope::leave(ctx, id);
    return;
  }
  if (!wanted) return;

  // 7: the complete node.
  const std::optional<std::string> scope_label = ra::scope::label_name(ctx, id);
  // Taken after the check for a listening tree, so a folded value is not used up in a pass that
  // builds no node.
  const std::optional<FoldedValue> folded = take_folded(ctx, id);
  if (!a.value_text && folded && folded->value_text) a.value_text = folded->value_text;
  const std::vector<PopupDecl>& popups = core.steps.popups;
  bool part_popup = false;
  for (ra::SubNode& sub : a.sub_nodes) {
    for (const PopupDecl& d : popups) {
      // The first popup whose trigger fits the sub-node decides, and its open state replaces
      // whatever the hook said about expansion.
      if (!triggers(d.trigger, sub.part)) continue;
      sub.expanded = d.open;
      part_popup = true;
      break;
    }
  }
  // From here each fallback fills a fact that is still unset, so the order sets the priority:
  // hook, then the step's inputs, then the item. A level of 0 counts as none.
  if (!a.level && rf.level > 0) a.level = rf.level;
  const ItemOwner* item = item_owner_of(core, id);
  if (a.live == ra::Live::None) a.live = in.live;
  if (!a.expanded) a.expanded = in.expanded;
  // An item with children tells whether it is open, so assistive technology can open it.
  if (!a.expanded && item != nullptr) a.expanded = item->open;
  if (!a.set_position) a.set_position = in.position;
  if (!a.set_position && item != nullptr) a.set_position = item->position;

  // When the enclosing scope already carries the same label and there is no value text, the node
  // drops its name, which would otherwise repeat the scope's.
  const bool label_from_scope = !a.value_text && scope_label && *scope_label == rf.label;
  const bool reachable = rf.enabled || disabled_reachable(rf);
  // An owner with something folded into it is focusable even if it senses no focus itself, because
  // keys reaching its node are passed on to the folded component.
  const bool focusable = reachable && (in.sense.contains(Sense::FOCUS) || folded.has_value());
  std::optional<bool> on_value;
  // An on/off state is gathered for buttons alone; the component's shown value outranks the
  // command's checked state.
  if (tree_role(code) == ra::Role::Button) {
    on_value = pass.shown_bool();
    if (!on_value && rf.command) on_value = rf.command->checked;
  }

  // 8: folded into an owner, or a node of its own.
  const gui::Id owner_node = ra::fold::owner_of(ctx, id);
  // A default id or the component's own id both mean that it is not folded.
  const bool is_folded = owner_node != gui::Id{} && owner_node != id;
  const gui::Id owner = is_folded ? owner_node : id;
  if (is_folded) {
    tka::set_hidden(ctx, id);
    ra::scope::leave(ctx, id);
    runtime::toolkit::memory::put(ctx, folded_key(owner), FoldedValue{a.value_text, id, true});
    // The folded node has just been hidden, so accessibility focus has to land on the owner's node
    // instead.
    if ((core.state_flags & ra::state::FOCUSED) != 0) tka::set_focus(ctx, owner);
  } else {
    ra::emit::ReportRequest r;
    r.bounds = core.rect;
    if (rf.tooltip) r.tooltip = label_in_words(core, rf.tooltip->main);
    if (rf.description) r.descriptions[0] = std::string(*rf.description);
    if (rf.command && rf.command->hint) r.descriptions[1] = *rf.command->hint;
    if (rf.command && rf.command->shortcut) r.shortcut = *rf.command->shortcut;
    r.component = run.facts.type_name;
    r.text = std::string(rf.label);
    // A text's own name stands in when nothing else names the node.
    if (core.text_facts && !core.text_facts->label.empty()) r.fallback_name = core.text_facts->label;
    if (run.facts.flags.has(Flag::Overlay)) r.popups = overlay::popups::popups_shown(ctx, id);
    r.node = id;
    r.states = core.state_flags;
    r.role = tree_role(code);
    r.on_value = on_value;
    r.drop_name = label_from_scope;
    r.enabled = rf.enabled;
    r.read_only = rf.read_only;
    r.focusable = focusable;
    // The hook can declare a click that the component does not sense. A disabled component is not
    // clickable, though it may still be focusable through its explanation.
    r.clickable = (in.sense.contains(Sense::CLICK) || a.clickable) && rf.enabled;
    r.context_menu = tka::offers_context_menu(ctx, id);
    r.scroll_vertical = in.scrolls.first;
    r.scroll_horizontal = in.scrolls.second;
    r.part_popup = part_popup;
    r.left_to_right = !core.mirrored;
    // The record is lent to the request and moved back after the report, because the steps below
    // still read and extend its sub-nodes.
    r.access = std::move(a);
    ra::emit::report(ctx, r);
    a = std::move(r.access);
    if (item != nullptr && item->open && !a.value) tka::offer_open_step(ctx, id, *item->open);
    if (in.member_of) runtime::focus::takes_group_position(ctx, id, *in.member_of);
  }

  // 9: keys reaching this node go to the folded component.
  if (folded) runtime::keys::nodes::register_node(ctx, id.value(), folded->from, std::nullopt, false);

  // 10: the editor's text.
  if (std::optional<contract::text::TextFacts> f = std::exchange(core.text_facts, std::nullopt)) {
    ra::text::TextReport t;
    t.editor = f->id;
    t.text = f->value;
    t.lines = f->rows;
    if (f->selection) {
      const auto& [caret, anchor] = *f->selection;
      // The selection is stored caret first, while the report takes the anchor first, so the pairs
      // are swapped here.
      t.selection = ra::text::LineSelection{{anchor.first, anchor.second}, {caret.first, caret.second}};
    }
    t.writable = f->writable;
    t.secret = f->secret;
    ra::text::report_text(ctx, id, t);
  } else if (run.facts.flags.has(Flag::TextEditor) && core.editor_id) {
    if (tka::create_node(ctx, *core.editor_id)) tka::text::fold_widget(ctx, *core.editor_id, id);
  }

  // 11: focus follows a focused component that senses in an arena of its parent's.
  if ((core.state_flags & ra::state::FOCUSED) != 0 && core.arena) tka::set_focus(ctx, id);

  // Stamps stand for the parts the component names nothing at itself.
  for (ra::SubNode& stamped : core.steps.stamp_nodes) {
    // A stamp gives way to a sub-node for the same part and to a declared access label, which
    // report_parts turns into a sub-node itself. Adding it regardless would report the part twice.
    const bool named = std::any_of(a.sub_nodes.begin(), a.sub_nodes.end(),
                                   [&](const ra::SubNode& s) { return s.part == stamped.part; });
    const cx::PartExtras* extras = focus_record(in.parts, stamped.part);
    if (!named && (extras == nullptr || extras->access_label.empty())) a.sub_nodes.push_back(std::move(stamped));
  }
  core.steps.stamp_nodes.clear();

  // A list's scroll bar is heard as one, with where the view stands in the content.
  if (in.parts != nullptr) {
    for (const cx::ScrollBarDecl& bar : in.parts->scroll_bars) {
      if (!bar.heard) continue;
      ra::SubNode& node = a.sub_nodes.emplace_back();
      node.part = PartRef{bar.name, std::nullopt};
      node.role = ra::Role::ScrollBar;
      // The maximum is the furthest offset the view can reach, not the content's end. With min 0,
      // max 1000, offset 200 and end 500 the view is 300 long, so the reported maximum is 700.
      // Content shorter than the view would put it below min, hence the clamp.
      node.value = ra::ValueFacts{
          .value = bar.offset, .min = bar.min, .max = std::max(bar.min, bar.max - (bar.end - bar.offset))};
    }
  }

  // 12: cells take their row and column from the row they stand in.
  if (item != nullptr) place_cells(a.sub_nodes, *item);

  // 13.
  report_parts(core, run, in.parts, a.sub_nodes, core.members, owner);
}

void place_cells(std::span<ra::SubNode> subs, const ItemOwner& owner) {
  for (ra::SubNode& sub : subs) {
    const auto* r = std::get_if<ra::Role>(&sub.role);
    if (r == nullptr || (*r != ra::Role::Cell && *r != ra::Role::GridCell)) continue;
    // Indices the component set itself are kept; the item fills in what is missing.
    if (!sub.row_index) sub.row_index = owner.row;
    if (sub.column_index) continue;
    if (sub.column_key) {
      const auto it = std::find(owner.columns.begin(), owner.columns.end(), *sub.column_key);
      // A key that is not among the columns leaves the index unset, with no fallback to the part's
      // index. The second of three columns gives 1, as the count starts at zero.
      if (it != owner.columns.end()) sub.column_index = static_cast<std::size_t>(it - owner.columns.begin());
    } else if (sub.part.index) {
      sub.column_index = static_cast<std::size_t>(*sub.part.index);
    }
  }
}

// Works through three sources in falling priority: the sub-nodes, then members that no sub-node
// covers, then declared parts with an access label that neither covers. A part found in several
// sources is thus reported from the strongest, and a member's facts are still merged into a
// matching sub-node.
void report_parts(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts,
                  std::span<const ra::SubNode> subs, std::span<const run::typed::MemberFacts> members, gui::Id owner) {
  auto member_of = [&](const PartRef& part) -> const run::typed::MemberFacts* {
    for (const run::typed::MemberFacts& m : members) {
      if (m.part == part) return &m;
    }
    return nullptr;
  };
  for (const ra::SubNode& sub : subs) report_sub(core, run, parts, sub, member_of(sub.part), owner);
  for (const run::typed::MemberFacts& m : members) {
    const bool declared = std::any_of(subs.begin(), subs.end(), [&](const ra::SubNode& s) { return s.part == m.part; });
    if (declared) continue;
    ra::SubNode fresh;
    fresh.part = m.part;
    if (m.role) fresh.role = *m.role;
    report_sub(core, run, parts, fresh, &m, owner);
  }
  if (parts == nullptr) return;
  for (std::size_t i = 0; i < parts->decls.size(); ++i) {
    const cx::PartExtras& e = parts->decls.extras[i];
    if (e.access_label.empty()) continue;
    const PartRef ref = parts->decls.decls[i].ref();
    const bool described = std::any_of(subs.begin(), subs.end(), [&](const ra::SubNode& s) { return s.part == ref; }) ||
                           member_of(ref) != nullptr;
    if (described) continue;
    ra::SubNode fresh;
    fresh.part = ref;
    if (e.access_role) fresh.role = *e.access_role;
    fresh.name.kind = ra::Name::Text{label_in_words(core, e.access_label)};
    report_sub(core, run, parts, fresh, nullptr, owner);
  }
}

void report_sub(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts, const ra::SubNode& sub,
                const run::typed::MemberFacts* member, gui::Id owner) {
  const run::RunFacts& rf = *run.run_facts;
  ra::emit::SubReport r;
  r.sub = sub;
  if (member != nullptr) {
    // The member says its role, name and flags; the declaration keeps the rest.
    const auto* declared = std::get_if<ra::Role>(&sub.role);
    ra::SubNode m = run::typed::member_sub(core, *member, sub.part, declared != nullptr ? *declared : ra::Role::Button);
    r.sub.role = std::move(m.role);
    r.sub.name = std::move(m.name);
    // Role and name are replaced by the member's, but state bits are combined, so flags set by the
    // declaration survive.
    r.sub.states |= m.states;
  }
  const auto result = core.part_results.find(sub.part);
  // A part without a result this pass is still reported, with the component's whole rectangle as
  // bounds and not clickable.
  const bool sensed = result != core.part_results.end();
  if (sensed) r.sub.states |= result->second.flags.bits;
  const cx::PartExtras* record = focus_record(parts, sub.part);
  r.enabled = member != nullptr ? member->enabled : rf.enabled;
  // The part must be declared as a focus stop. A disabled component's stops stay focusable while
  // it has text that explains why it is disabled.
  r.focusable = record != nullptr && record->stop && (rf.enabled || disabled_reachable(rf));
  // Both key and index must match exactly here, unlike in focus_record, so that focus on one
  // indexed part does not mark its siblings.
  r.focus = core.focus.part && core.focus.part->key == sub.part.key && core.focus.part->index == sub.part.index;
  r.clickable = sensed && result->second.sense.contains(Sense::CLICK) && rf.enabled;
  r.bounds = sensed ? gui_rect(result->second.rect) : core.rect;
  r.component = run.facts.type_name;
  r.text = std::string(rf.label);
  r.owner = owner;
  r.parent = owner;
  ra::emit::report_sub(run.ctx, r);
}

}  // namespace tovrin_ui_contract::contract::steps::report
