// The update step: activation, the popups a component declared, its own update hooks, context-menu
// requests and its focus stops.
#include "tovrin_ui_contract/contract/steps/update.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <utility>
#include <variant>

#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "contract/run/sense.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toolkit/access_actions.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/toolkit/text_edit.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace update {

gui::Id popup_id(gui::Id component, std::string_view name, std::uint64_t at) {
  const gui::Id base = component.with(std::string_view("popup")).with(name);
  return at == 0 ? base : base.with(std::string_view("at")).with(at);
}

void declare_popup(CxCore& core, PopupDecl decl) { core.steps.popups.push_back(std::move(decl)); }

const std::vector<PopupDecl>& popups(const CxCore& core) { return core.steps.popups; }

std::uint32_t mods_word(const tovrin_keymap::chord::Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}

gui::Id focus_group_id(gui::Id component) { return component.with(std::string_view("focus-group")); }
// The body derives the same id for its children's member context.
gui::Id roving_group_id(gui::Id component) { return component.with(body::plan::ROVING_SALT); }

std::optional<gui::Id> member_of(const runtime::env::Env& env, bool member) {
  const std::uint64_t mark = env->layer.line_mark;
  if (!member || mark == 0) return std::nullopt;
  return gui::Id::from_hash(mark);
}

void roving_anchors(CxCore& core, std::optional<gui::Id> entry, std::optional<gui::Id> parent) {
  core.steps.roving_entry = entry;
  core.steps.roving_parent = parent;
}
gui::Id text_id(gui::Id component, std::string_view text) {
  return component.with(std::string_view("text")).with(text);
}
gui::Id selection_id(gui::Id focus, const tovrin_behavior::part::PartRef& part) {
  return focus.with(std::string_view("selection")).with(part.key.name).with(part.index.value_or(~std::uint64_t{0}));
}

}  // namespace update

namespace {

using tovrin_behavior::intent::AccessRequest;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::part::PartRef;
namespace popups = overlay::popups;

constexpr auto ACTION_COLLAPSE = runtime::toolkit::access_actions::COLLAPSE;
constexpr auto ACTION_EXPAND = runtime::toolkit::access_actions::EXPAND;

template <class Kind>
bool take_first(CxCore& core) {
  for (auto& [intent, taken] : core.intents.items) {
    if (!taken && std::holds_alternative<Kind>(intent.kind)) {
      taken = true;
      return true;
    }
  }
  return false;
}

template <class Kind>
bool has_untaken(const CxCore& core) {
  for (const auto& [intent, taken] : core.intents.items) {
    if (!taken && std::holds_alternative<Kind>(intent.kind)) return true;
  }
  return false;
}

// The request's target names the trigger: the same part, or the whole component when it declares
// exactly one popup.
bool targets_trigger(const AccessRequest& r, const PopupDecl& d, std::size_t declared) {
  if (!r.part) return declared == 1;
  if (!d.trigger) return false;
  if (r.part->key != d.trigger->key) return false;
  return !d.trigger->index || r.part->index == d.trigger->index;
}

void popup_phase(CxCore& core, gui::Id id) {
  std::vector<PopupDecl> decls = std::move(core.steps.popups);
  core.steps.popups = {};
  if (decls.empty() || core.stage == nullptr) {
    core.steps.popups = std::move(decls);
    return;
  }
  const gui::Context& ctx = core.ctx;
  std::optional<PartRef> focused_part;
  if (const auto stop = runtime::focus::focused_stop(ctx); stop && stop->id == id) focused_part = stop->part;

  bool opened = false;
  bool handled = false;
  std::optional<std::size_t> last_opened;
  const std::size_t count = decls.size();
  for (std::size_t i = 0; i < count; ++i) {
    const PopupDecl& d = decls[i];
    const gui::Id p = update::popup_id(id, d.name, d.at);
    // Expand and collapse from assistive technology.
    const auto expand_or_collapse = [&](const AccessRequest& a) {
      return (a.action == ACTION_COLLAPSE || a.action == ACTION_EXPAND) && targets_trigger(a, d, count);
    };
    while (auto r = core.intents.take_access_where(expand_or_collapse)) {
      popups::register_popup(ctx, id, p);
      const bool expand = r->action == ACTION_EXPAND;
      popups::queue(ctx, p, expand ? popups::PopupRequest::Open : popups::PopupRequest::Close);
      handled = true;
      if (expand) {
        opened = true;
        last_opened = i;
      }
    }
    const tovrin_ui_contract::runtime::sensing::PartResult* result = nullptr;
    if (d.trigger) {
      if (const auto it = core.part_results.find(*d.trigger); it != core.part_results.end()) result = &it->second;
    }
    using tovrin_ui_contract::runtime::sensing::Phase;
    using tovrin_ui_contract::runtime::sensing::PointerButton;
    bool fired = false;
    if (result != nullptr) {
      fired = d.opens_on_press ? result->press.phase == Phase::Pressed
                               : result->press.clicked && result->press.button == PointerButton::Primary;
    }
    const auto trigger_click = [&](const AccessRequest& a) {
      return a.action == AccessRequest::CLICK && a.part && *a.part == *d.trigger;
    };
    if (d.trigger && core.intents.take_access_where(trigger_click)) {
      fired = true;
    }
    if (!fired && d.trigger && focused_part == d.trigger && core.activation.kind == Activation::Kind::Keyboard) {
      fired = true;
    }
    if (fired) {
      popups::register_popup(ctx, id, p);
      const bool was_open = popups::open_now(*core.stage, p);
      popups::queue(ctx, p, popups::PopupRequest::Toggle);
      if (!was_open) {
        opened = true;
        last_opened = i;
      }
      handled = true;
      if (core.activation.kind == Activation::Kind::Click) core.activation = {};
    } else if (d.opens_on_press && result != nullptr && result->press.clicked &&
               result->press.button == PointerButton::Primary && core.activation.kind == Activation::Kind::Click) {
      // The click that ends a press that opened the popup is spent.
      core.activation = {};
    }
  }

  const auto handle = [&](std::size_t i) { return popups::PopupHandle{update::popup_id(id, decls[i].name, decls[i].at)}; };
  if (opened) {
    const gui::Id keep = handle(*last_opened).id;
    for (std::size_t i = 0; i < count; ++i) {
      const auto h = handle(i);
      if (h.id != keep && popups::open_now(*core.stage, h.id)) h.close_in(ctx, id);
    }
  }
  bool any_open = false;
  for (std::size_t i = 0; i < count; ++i) any_open = any_open || popups::open_now(*core.stage, handle(i).id);
  if (any_open) {
    if (take_first<Intent::AltUp>(core)) {
      for (std::size_t i = 0; i < count; ++i) {
        if (popups::open_now(*core.stage, handle(i).id)) handle(i).close_in(ctx, id);
      }
      take_first<Intent::AltDown>(core);
    }
  } else if (take_first<Intent::AltDown>(core) && !handled) {
    std::size_t pick = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& t = decls[i].trigger;
      if (focused_part && t && t->key == focused_part->key && (!focused_part->index || t->index == focused_part->index)) {
        pick = i;
        break;
      }
    }
    handle(pick).open_in(ctx, id);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const gui::Id p = handle(i).id;
    popups::register_popup(ctx, id, p);
    decls[i].open = popups::open_now(*core.stage, p);
  }
  core.steps.popups = std::move(decls);
}

void context_request(CxCore& core, gui::Id id) {
  const gui::Rect whole = core.response ? core.response->rect() : core.rect;
  const auto part_rect = [&](const PartRef& p) -> std::optional<gui::Rect> {
    const auto it = core.part_results.find(p);
    if (it == core.part_results.end()) return std::nullopt;
    const auto& r = it->second.rect;
    return gui::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
  };
  if (has_untaken<Intent::ContextMenu>(core)) {
    if (const auto stop = runtime::focus::focused_stop(core.ctx); stop && stop->id == id && stop->part) {
      if (const auto r = part_rect(*stop->part)) {
        runtime::keys::intents::request_context(core.ctx, id, *r, stop->part);
        return;
      }
    }
    runtime::keys::intents::request_context(core.ctx, id, whole, std::nullopt);
  } else if (cx::pointer::secondary_click(core)) {
    for (const auto& [part, result] : core.part_results) {
      if (result.lit) {
        runtime::keys::intents::request_context(core.ctx, id, *part_rect(part), part);
        return;
      }
    }
    runtime::keys::intents::request_context(core.ctx, id, whole, std::nullopt);
  }
}

// A disabled component keeps its stop when it has something to say about being disabled.
bool speaks_while_disabled(const run::RunFacts& f) {
  if (f.tooltip && !f.tooltip->disabled.empty()) return true;
  return f.command != nullptr && f.command->hint && !f.command->hint->empty();
}

// Marks the edit commands a text editor offers but cannot do now: cut, copy and delete without a
// selection, undo and redo without a step to take. Marks are only ever added.
void edit_availability(CxCore& core, gui::Id id, cx::EditorOutcome& editor) {
  using tovrin_behavior::intent::EditCommand;
  using tovrin_behavior::intent::EditCommands;
  const gui::Id text = update::text_id(id, editor.text);
  std::optional<primitives::text_adapter::TextState> state;
  if (core.stage != nullptr) state = core.stage->recall<primitives::text_adapter::TextState>(text);
  bool empty = true;
  if (state && state->held_selection) {
    empty = state->held_selection->first == state->held_selection->second;
  } else if (const auto sel = runtime::toolkit::text_edit::selection(core.ctx, text)) {
    empty = sel->empty();
  }
  std::optional<std::string_view> shown;
  if (state && state->edit_text) shown = *state->edit_text;
  const auto history = runtime::toolkit::text_edit::history(core.ctx, text, shown)
                           .value_or(runtime::toolkit::text_edit::History{});
  const EditCommands offered = editor.keys.edit_mask;
  EditCommands closed = editor.keys.closed_edits;
  const auto mark = [&](EditCommand c, bool unavailable) {
    if (unavailable && offered.contains(c)) closed.insert(c);
  };
  mark(EditCommand::Cut, empty);
  mark(EditCommand::Copy, empty);
  mark(EditCommand::Delete, empty);
  mark(EditCommand::Undo, !history.undo);
  mark(EditCommand::Redo, !history.redo);
  editor.keys.closed_edits = closed;
}

// The group a stop of the component joins: the environment's override, else `own`.
std::optional<gui::Id> override_group(const runtime::env::Env& env, gui::Id id) {
  const auto* o = env.inherited().values.find<update::GroupOverride>();
  if (o == nullptr || o->component != id) return std::nullopt;
  return o->group;
}

// The collection row a component is drawn inside, when it is not that row itself: its stops step
// in the row, whose group the collection's Right enters and Left leaves, and which Tab passes by.
std::optional<gui::Id> row_around(const runtime::env::Env& env, gui::Id id) {
  const auto* item = env.inherited().values.find<report::ItemOwner>();
  if (item == nullptr || item->component == gui::Id{} || item->component == id) return std::nullopt;
  return item->component;
}

// Read-only components whose focus moves to a hosted widget stay out of the Tab order, except
// the ones that are navigated inside: tables, grids and trees.
bool navigated_inside(runtime::access::Role role) {
  using runtime::access::Role;
  const Role r = report::tree_role(role);
  return r == Role::Table || r == Role::Grid || r == Role::Tree;
}

// The toolkit gives its focus to the editor of a text the component ran this pass, not to the
// component: unless the parts hook named a widget of its own, that editor is the stop's widget, so
// the focused widget leads back to the component (and to the Escape it holds).
void record_text_editor_focus(const CxCore& core, gui::Id id, cx::PartsStep& parts) {
  if (!core.text_step.result) return;
  const bool named = std::any_of(parts.focus_ids.begin(), parts.focus_ids.end(),
                                 [](const auto& entry) { return entry.first.key.name.empty(); });
  if (named) return;
  parts.focus_ids.emplace_back(PartRef{}, primitives::text_adapter::editor_id(id, core.text_step.result->part));
}

void register_focus(run::RunRecord& run, const runtime::env::Env& env, run::HostStep& host) {
  ErasedPass& pass = *run.pass;
  CxCore& core = pass.core();
  const run::RunFacts& f = *run.run_facts;
  const gui::Context& ctx = run.ctx;
  const gui::Id id = host.id;
  cx::PartsStep& parts = host.parts;
  const std::optional<runtime::focus::registration::Group> roving = pass.roving();
  if (!run.facts.flags.has(Flag::Unfocusable) || roving) {
    using runtime::focus::registration::Stop;
    const bool bound = pass.bound();
    // The sense step's key facts; a text's edit commands as the editor outcome marked them.
    const runtime::focus::registration::KeyFacts& keys = parts.editor_outcome ? parts.editor_outcome->keys : host.keys;
    const std::pair<runtime::focus::registration::KeyRole, std::uint8_t> role = pass.key_role();
    // The first override names the toolkit widget the component hosts; focus goes there.
    record_text_editor_focus(core, id, parts);
    gui::Id focus_id = id;
    bool hosted = false;
    for (const auto& [part, fid] : parts.focus_ids) {
      if (!part.key.name.empty()) continue;
      focus_id = fid;
      hosted = true;
      break;
    }
    const std::optional<gui::Id> overridden = override_group(env, id);
    const std::optional<gui::Id> member = update::member_of(env, pass.member());
    // A text editor keeps its own place: Tab ends an edit in a row as anywhere else.
    const std::optional<gui::Id> row = hosted ? std::nullopt : row_around(env, id);
    const std::size_t n = std::min(parts.decls.decls.size(), parts.decls.extras.size());
    const auto part_of = [&](std::size_t i) { return PartRef{parts.decls.decls[i].key, parts.decls.decls[i].index}; };

    // The component's own group, carrying over the member it remembered.
    std::optional<gui::Id> own_group;
    if (parts.focus_group && !overridden) {
      runtime::focus::registration::Group g = *parts.focus_group;
      g.id = update::focus_group_id(id);
      g.owner = id;
      if (row && g.parent == gui::Id{}) g.parent = *row;
      if (const auto existing = runtime::focus::group_of(ctx, g.id)) g.remembered = existing->remembered;
      for (std::size_t i = 0; i < n; ++i) {
        const cx::PartExtras& extra = parts.decls.extras[i];
        if (extra.stop && extra.current) g.remembered = runtime::focus::Target{id, part_of(i)};
      }
      runtime::focus::register_group(ctx, g);
      own_group = g.id;
    }
    const auto stop_for = [&](std::optional<PartRef> part, std::optional<gui::Id> group) {
      Stop s;
      s.part = std::move(part);
      s.key_role = role;
      s.key_settings = host.key_settings;
      s.key_settings.hosts_editor = host.key_settings.hosts_editor || hosted;
      s.key_facts = keys;
      s.bound = bound;
      s.id = id;
      s.widget = focus_id;
      s.group = group;
      if (member) s.group_owner = *member;
      s.tab_always = hosted;
      s.unreachable = f.read_only && hosted && !navigated_inside(run.facts.role);
      s.preferred = f.further;
      return s;
    };

    const bool allowed = f.enabled || speaks_while_disabled(f);
    const auto* sense_settings = env.inherited().values.find<run::sense::SenseSettings>();
    const bool inert = sense_settings != nullptr && sense_settings->inert == id;
    bool any_stop = false;
    if (host.sense.contains(tovrin_behavior::sense::Sense::FOCUS) && allowed && !inert) {
      // A member without a group of its own steps in the roving group it sits in.
      const std::optional<gui::Id> group = overridden ? overridden : own_group ? own_group : member ? member : row;
      runtime::focus::register_stop(ctx, stop_for(std::nullopt, group));
      any_stop = true;
    }
    if (allowed) {
      for (const PartRef& part : parts.selection) {
        Stop s = stop_for(part, std::nullopt);
        s.widget = update::selection_id(focus_id, part);
        s.selection = true;
        runtime::focus::register_stop(ctx, s);
      }
    }
    // Part stops; deferred ones wait in the core for a later step.
    core.steps.deferred_stops.clear();
    for (std::size_t i = 0; i < n && allowed; ++i) {
      const cx::PartExtras& extra = parts.decls.extras[i];
      if (!extra.stop) continue;
      const gui::Id group = overridden ? *overridden : row && !own_group ? *row : cx::parts_group(ctx, id, std::nullopt);
      Stop s = stop_for(part_of(i), group);
      if (extra.deferred) {
        core.steps.deferred_stops.push_back(std::move(s));
      } else {
        runtime::focus::register_stop(ctx, s);
      }
      any_stop = true;
    }
    // A canvas names its document, so that the document's canvas can be found by name.
    if (f.canvas_doc && any_stop) runtime::focus::register_doc(ctx, *f.canvas_doc, focus_id);
  }
  if (roving) {
    runtime::focus::registration::Group g = *roving;
    g.id = update::roving_group_id(id);
    g.owner = id;
    if (core.steps.roving_entry) {
      g.remembered = runtime::focus::Target{*core.steps.roving_entry, std::nullopt};
    } else if (const auto existing = runtime::focus::group_of(ctx, g.id); existing && !g.remembered) {
      g.remembered = existing->remembered;
    }
    if (core.steps.roving_parent) g.parent = *core.steps.roving_parent;
    g.mirrored = host.mirrored;
    runtime::focus::register_group(ctx, g);
  }
}

}  // namespace

void update_steps(run::RunRecord& run, const runtime::env::Env& env, run::HostStep& host) {
  run::record(run.ctx, run.id, run.inspecting, run.shape, run::Step::Update);
  ErasedPass& pass = *run.pass;
  CxCore& core = pass.core();
  core.steps.ui = host.ui;
  pass.gesture_gate();
  const run::RunFacts& f = *run.run_facts;
  const bool acts = f.enabled && !f.read_only;
  if (core.clicked && core.activation.kind == Activation::Kind::None) core.activation.kind = Activation::Kind::Click;
  if (!acts && core.activation.kind == Activation::Kind::Click) core.activation = {};
  // Keyboard activation: the intent is taken even when nothing may come of it.
  if (take_first<Intent::Activate>(core) && acts) {
    core.activation = {Activation::Kind::Keyboard, update::mods_word(runtime::pointer::mods(core.ctx))};
  }
  // An accessibility click aimed at a part activates, and is left for the part's own reader.
  for (const auto& [intent, taken] : core.intents.items) {
    const auto* a = std::get_if<Intent::Access>(&intent.kind);
    if (taken || a == nullptr || a->request.action != AccessRequest::CLICK || !a->request.part) continue;
    if (acts) {
      if (core.activation.kind == Activation::Kind::None) core.activation = {Activation::Kind::Click, 0};
      core.steps.part_click_seen = 1;
    }
    break;
  }
  // The component's update asks which part an activation reached: the focus it reads must be this pass's.
  (void)cx::focus_facts(core);
  popup_phase(core, host.id);
  pass.edit_intents();
  pass.scrub_by_label();
  pass.update(*host.ui);
  pass.updated();
  context_request(core, host.id);
  if (host.parts.editor_outcome) edit_availability(core, host.id, *host.parts.editor_outcome);
  register_focus(run, env, host);
}

}  // namespace tovrin_ui_contract::contract::steps
