/*
 * Carries one component through a run, from its beginning to its finished response. The run enters
 * the component tree and, for a grid child, its column's cell; then it reads values, measures, and
 * hands a callback to the host, which decides where the pass is drawn. Inside that callback
 * sensing comes first, then update, overlay, state, paint and report. The steps share a core,
 * taken by nesting depth, and a memory stage that is written back at the end unless the pass is a
 * sizing one.
 */
#include "tovrin_ui_contract/contract/run.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/response.hpp"
#include "runtime/toolkit/shapes.hpp"

namespace tovrin_ui_contract::contract::run {

namespace {
// Pass cores by run depth: a nested run (a body's child) takes the next one.
thread_local std::vector<std::unique_ptr<CxCore>> RUN_CORES;
// Index of the core the next run on this thread takes: 0 for an outermost run, 1 for a child run
// inside its body.
thread_local std::size_t RUN_DEPTH = 0;

// Holds one level of nesting until its block is left, by whichever return. It is made after the
// run has picked its core, so that the run keeps its own index and a child gets the next. A copy
// would count down twice for one count up, hence none.
struct RunDepth {
  RunDepth() { ++RUN_DEPTH; }
  ~RunDepth() { --RUN_DEPTH; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;
};

// What a shrinking row kept for a child: its decided width and whether it dropped the child.
struct RowDecision {
  float width = 0.0F;
  bool dropped = false;
};
std::optional<RowDecision> row_decision(const gui::Context& ctx, gui::Id row, gui::Id child) {
  const auto kept = runtime::layout_memory::shrink(ctx, layout::body::shrink_key(row, child));
  // No record means the row has not decided about this child, and the caller leaves the room as it
  // is.
  if (!kept) return std::nullopt;
  return RowDecision{kept->first.pair_a.y, kept->second.dropped};
}

// Finds the width a component may use. A fixed rectangle settles it and skips every report to
// rows. Otherwise a holding column's width comes first, for a component that fills the width or is
// held as the first; then the flow's width if it is finite; else the width stays unset.
MeasureRoom run_room(const Erased& holder, const gui::Ui& ui, Placement placement, gui::Id id) {
  MeasureRoom room;
  if (placement.is_at()) {
    room.width = placement.rect.width();
    return room;
  }
  const props::Fill fill = holder.fills();
  std::optional<layout::facts::Held> held;
  std::optional<layout::facts::RowReport> row;
  {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    if (env) {
      held = layout::facts::held(*env);
      row = layout::facts::row_report(*env);
    }
  }
  const bool holding = held && held->holding;
  const float flow = layout::body::flow_room(ui).width;
  if (holding && (holder.fills_width() ||
                  layout::body::held_kind(ui.ctx(), held->column, id) == layout::body::HeldKind::First)) {
    room.width = held->width;
  } else if (std::isfinite(flow) && !(holding && runtime::measure::active(ui.ctx()))) {
    // Not reached in a measuring run inside a holding column: there the flow's width is left out
    // and the room stays open.
    room.width = flow;
  }
  room.wraps = fill == props::Fill::None;
  room.reports_overflow = holder.shape() == Shape::Body && fill == props::Fill::None && holder.in_flow() && holder.fills_width() &&
                          std::isfinite(flow);
  const bool leaf = holder.shape() == Shape::Leaf;
  // A body that reports overflow is kept out of the row's report, so a component makes one of the
  // two reports at most.
  if (row && fill == props::Fill::None && (leaf || (holder.shape() == Shape::Body && holder.in_flow() && !room.reports_overflow))) {
    room.report_kind = row->kind;
    room.report_key = row->key;
  }
  // A shrinking row that decided last pass: the child takes the width it was given.
  if (room.report_kind == layout::facts::ShrinkMode::Apply) {
    const auto kept = row_decision(ui.ctx(), gui::Id::from_hash(room.report_key), id);
    if (kept) {
      // A dropped child is marked as having copied room, which the run record later carries to its
      // steps.
      room.copied_room = kept->dropped;
      if (holder.shape() == Shape::Leaf) {
        const float w = kept->width;
        if (!room.width) {
          room.width = w;
        } else if (!std::isnan(w)) {
          // A leaf takes the smaller width: 120 from the flow and 80 from the row give 80. A width
          // that is not a number leaves the flow's in place.
          room.width = std::min(*room.width, w);
        }
        room.cap = w;
      }
    }
  }
  return room;
}

// A body with parts that senses on its own reads its outcome before measuring, so that what the
// pointer did since the last pass (a scroll-bar drag, a pane grip) is known to its measure.
void sense_early(const Erased& holder, const Begun& begun, const runtime::env::Env& env) {
  if (begun.sizing || begun.shape != Shape::Body) return;
  if (!begun.facts.flags.has(Flag::DeclaresParts) && !holder.declares_parts()) return;
  const auto* enclosing = env.inherited().values.find<runtime::env::values::ArenaId>();
  const bool in_arena = enclosing != nullptr && enclosing->value != 0;
  // An in-flow body within another's arena, with no arena of its own, is not read early. An arena
  // id of 0 counts as no arena.
  if (!holder.arena() && !begun.facts.flags.has(Flag::OwnArena) && in_arena && holder.in_flow()) return;
  namespace sensing = tovrin_ui_contract::runtime::sensing;
  if (!sensing::sense_early(begun.ctx, begun.id)) return;
  (void)sensing::outcome_in(begun.ctx, sensing::PassRead::of(begun.ctx), begun.id, true);
}

// The overlay group, for types with overlays: this pass's close requests of the component's popups
// are queued, and the component's overlay hook sees which are open and may close some.
void overlay_group(const RunRecord& run, gui::Ui& ui, const runtime::env::Env& env) {
  namespace popups = overlay::popups;
  CxCore& core = run.pass->core();
  thread_local std::vector<std::pair<gui::Id, bool>> open;
  thread_local std::vector<std::pair<tovrin_behavior::part::PartRef, tovrin_ui_contract::runtime::sensing::PartResult>> parts;
  thread_local std::vector<gui::Id> close;
  // The lists are reused from call to call to save allocations. The overlay hook gets views of
  // them, which hold only until the next call on this thread clears them.
  open.clear();
  parts.clear();
  close.clear();
  popups::with(run.ctx, [&](popups::Popups& p) noexcept {
    for (const auto& r : p.registered) {
      // Only popups registered by this component in the current frame count. They are copied out
      // first, so the requests below are made after the access to the popup books has ended.
      if (r.value.first == run.id && r.frame == p.frame) open.emplace_back(r.value.second, false);
    }
  });
  for (auto& [popup, is_open] : open) {
    if (runtime::overlay::take_close(run.ctx, popup)) popups::queue(run.ctx, popup, popups::PopupRequest::Close);
    // Without a memory stage a popup is taken to be closed.
    is_open = core.stage != nullptr && popups::open_now(*core.stage, popup);
  }
  if (core.has_part_results) {
    for (const PopupDecl& d : core.steps.popups) {
      if (!d.trigger) continue;
      if (const auto it = core.part_results.find(*d.trigger); it != core.part_results.end()) {
        parts.emplace_back(*d.trigger, it->second);
      }
    }
  }
  OverlayCx o;
  // The response's rectangle is preferred; the core's own stands in while there is no response.
  o.rect = core.response ? core.response->rect() : core.rect;
  o.ui = &ui;
  o.style = run.style;
  o.env = &env;
  o.ctx = &run.ctx;
  o.open = open;
  o.parts = parts;
  if (const auto t = runtime::toolkit::areas::transform_of(run.ctx, ui.layer_id())) {
    o.transform = {t->scaling, {t->translation.x, t->translation.y}};
  }
  // The hook fills `close`, and its requests are queued after it returns, in the order it gave
  // them.
  run.pass->overlay(o, close);
  for (const gui::Id popup : close) popups::queue(run.ctx, popup, popups::PopupRequest::Close);
}

// Outside any arena, the senses the component's members asked of its root reach the toolkit's
// widgets of the component, whose own nodes then stay out of the accessibility tree.
void widen_by_root(const RunRecord& run) {
  const auto widened = tovrin_ui_contract::runtime::sensing::widen_root(run.ctx, run.id);
  if (!widened || !widened->second) return;
  using tovrin_behavior::sense::Sense;
  const Sense root = widened->first;
  // Senses without click, drag or focus widen nothing.
  if (!root.contains(Sense::CLICK) && !root.contains(Sense::DRAG) && !root.contains(Sense::FOCUS)) return;
  namespace response = runtime::toolkit::response;
  namespace node = runtime::toolkit::access::node;
  // The first widget's node is hidden only when the component's role declares no node; a component
  // with a role keeps it. The second widget, whose id is made from the run id's value, loses its
  // node whenever it was widened.
  if (response::widen(run.ctx, run.id, root) && run.facts.role == role::NO_NODE) node::hide_node(run.ctx, run.id);
  const gui::Id second = gui::Id::make(run.id.value());
  if (response::widen(run.ctx, second, root)) node::hide_node(run.ctx, second);
  // Both ids are recorded for the pointer under the one component, and only when the root senses
  // clicks.
  if (root.contains(Sense::CLICK)) {
    const std::array<gui::Id, 2> widgets{run.id, second};
    runtime::pointer::record_widgets_in(run.ctx, runtime::toolkit::pass::current_viewport(run.ctx),
                                        *widened->second, run.id, widgets, true);
  }
}

}  // namespace

// A step that does not apply to the shape is dropped silently, so callers need not check the shape
// first.
void record(const gui::Context& ctx, gui::Id id, bool inspecting, Shape shape, Step s) {
  if (inspecting && applies(s, shape)) runtime::inspect::step(ctx, id, step_name(s));
}

// The content step, for the shapes "content" applies to. Outside a measuring run layout memory
// brackets the content, so a body whose regions moved asks for another pass.
namespace {

// A component's over parts lie above what its content joined to it (its members), so they go in
// once the content has run: a root's above all its members, a member's above itself.
void place_over_parts(const RunRecord& run, const gui::Ui& ui, const HostStep& host) {
  const auto& decls = host.parts.decls.decls;
  if (std::none_of(decls.begin(), decls.end(), [](const cx::PartDecl& p) { return p.over; })) return;
  const gui::Rect clip = ui.clip_rect();
  // With a host arena the parts join that arena as a member's; without one the component is its
  // own arena, under its own id.
  tovrin_ui_contract::runtime::sensing::OverSpec where;
  where.arena = host.arena ? gui::Id::from_hash(*host.arena) : run.id;
  where.owner = run.id;
  where.member = host.arena.has_value();
  where.layer = ui.layer_id();
  where.clip = {{clip.min.x, clip.min.y}, {clip.max.x, clip.max.y}};
  tovrin_ui_contract::runtime::sensing::place_over(run.ctx, where);
}

}  // namespace

void content_step(RunRecord& run, gui::Ui& ui, bool in_flow) {
  if (!applies(Step::Content, run.shape)) return;
  record(run.ctx, run.id, run.inspecting, run.shape, Step::Content);
  // The scope is opened before the content runs, so that it is there when the children are drawn.
  if (run.facts.role == role::SCOPE_ONLY) runtime::access::scope::begin(run.ctx, run.id, run.id, std::nullopt);
  // A measuring run draws the content without opening layout memory, so it leaves no record of
  // regions from a trial layout.
  if (runtime::measure::active(run.ctx)) {
    run.pass->content(ui);
    return;
  }
  namespace lm = runtime::layout_memory;
  const runtime::frame::PassFacts pass = runtime::frame::facts(run.ctx);
  const bool body = run.shape == Shape::Body;
  // Only a body opens under its own id; other shapes pass an empty one. The last argument is true
  // for them and for a body out of the flow.
  lm::open_content(run.ctx, body ? run.id : gui::Id{}, pass.pass, body ? !in_flow : true);
  run.pass->content(ui);
  // Regions are known once the content has run and must be handed over before the content is
  // closed.
  run.pass->regions([&](gui::Id region, float w, float h) { lm::backstop(run.ctx, region, {w, h}); });
  lm::close_content(run.ctx, lm::tolerance(run.ctx), pass.frame);
}
CxCore& blank_core(const gui::Context& ctx, std::size_t depth) {
  while (RUN_CORES.size() <= depth) RUN_CORES.push_back(std::make_unique<CxCore>(CxCore{ctx}));
  // Cores are held by pointer, so growing the list for a deeper run does not move those that outer
  // runs still refer to. The core is cleared on the way out because an earlier run at this depth
  // may have left its state in it.
  CxCore& core = *RUN_CORES[depth];
  core.clear(ctx);
  return core;
}

void run(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent> tooltip) noexcept {
  runtime::pass_state::with_component_tree(ui.ctx(),
                                           [&]() noexcept { run_in_context(holder, ui, placement, tooltip); });
}

// Only a component in the flow without a fixed rectangle takes a grid cell. Both ways end in the
// same steps; the cell merely wraps them.
void run_in_context(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip) noexcept {
  if (!placement.is_at() && holder.in_flow()) {
    if (const auto cell = layout::body::grid_cell(ui)) {
      layout::column_group::ColumnGroup::cell(ui.ctx(), cell->body, cell->column, cell->content_sized,
                                              [&] { run_steps(holder, ui, placement, tooltip); });
      return;
    }
  }
  run_steps(holder, ui, placement, tooltip);
}

void run_steps(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip) noexcept {
  const Begun begun = begin(holder, ui);
  const gui::Context& ctx = begun.ctx;
  // A sizing pass works under the component's own id, even when the component names another owner
  // for its memory.
  const gui::Id owner = begun.sizing ? begun.id : holder.memory_owner().value_or(begun.id);
  runtime::memory::MemoryStage stage(ctx, begun.id, owner, begun.sizing);

  holder.value(stage, begun.id, begun.sizing);
  const runtime::env::Env& env = begun.env_of_run();
  holder.read(ctx, begun.id, runtime::measure::active(ctx), stage, env);
  record(ctx, begun.id, begun.inspecting, begun.shape, Step::Value);

  const gui::Vec2 pad = holder.pad(env.inherited().tokens.get());

  const MeasureRoom room = run_room(holder, ui, placement, begun.id);
  // Must come before measuring, which may depend on what the pointer did.
  sense_early(holder, begun, env);
  Look look;
  look.inset = pad.x;
  look.fill = holder.fills();
  gui::Vec2 extent{};
  std::optional<gui::Rect> rect;
  if (placement.is_at()) rect = placement.rect;
  // The inputs point into this function's locals and `begun`, so they must not be kept beyond it.
  const MeasuringInputs inputs{begun.id, &ui, &env, look, &begun.common, room.width, rect};
  // A sizing pass measures in full through a trial run, a leaf gives its extent directly, and
  // other shapes answer from the inputs of this pass.
  if (begun.sizing) {
    extent = holder.measured_extent(inputs, stage);
  } else if (begun.shape == Shape::Leaf) {
    extent = holder.extent();
  } else {
    extent = holder.pass_extent(inputs, stage);
  }
  const MeasureOutcome outcome = steps::measure::measure_step(holder, ui, placement, begun, look, room, extent, stage);

  RunFacts facts;
  facts.variant_words = {static_cast<std::uint64_t>(begun.env.variants.variant.hash()), 0};
  // The description is a view, not a copy: `begun` owns the text and has to outlive the facts.
  if (const std::string_view* d = begun.common.description.static_text()) {
    facts.description = *d;
  } else if (const auto* shared = begun.common.description.shared_text(); shared != nullptr && *shared) {
    // A description made for this run (a template filled with a name); the props keep it alive.
    facts.description = std::string_view(**shared);
  }
  facts.label = begun.env.text();
  if (!begun.common.tooltip.empty()) facts.tooltip = TooltipSpec{begun.common.tooltip, begun.common.tooltip_disabled};
  facts.command = begun.env.command;
  facts.id = begun.id;
  facts.env = &begun.env;
  facts.edge_inset = pad.x;
  facts.enabled = begun.scoped->enabled;
  // An environment that refuses edits makes its components read-only: they select and copy but
  // neither edit nor activate.
  facts.read_only = values::locked(*begun.scoped);
  // A canvas document found in the environment counts only for the component it names; others
  // inside it get no document.
  if (const auto* doc = begun.scoped.inherited().values.find<steps::update::CanvasDocument>();
      doc != nullptr && doc->component == begun.id) {
    facts.canvas_doc = doc->name;
  }

  // A run whose host drew no pass records nothing, but its stage is still written back below. A
  // sizing pass never writes, so trying a size leaves kept memory alone.
  if (run_passes(holder, ui, placement, tooltip, begun, facts, outcome, stage)) holder.record(ctx, begun.id);
  if (!begun.sizing) std::move(stage).write_back();
}

bool run_passes(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip,
                const Begun& begun, const RunFacts& facts, const MeasureOutcome& outcome,
                runtime::memory::MemoryStage& stage) noexcept {
  const gui::Context& ctx = begun.ctx;
  // The core is picked before the depth is raised. The other way round, this run would share its
  // core with its first child.
  CxCore& core = blank_core(ctx, RUN_DEPTH);
  const RunDepth depth;
  gui::WidgetRect blank;
  blank.id = begun.id;
  blank.layer_id = ui.layer_id();
  blank.rect = gui::Rect::from_min_size(ui.cursor().min, {});
  blank.interact_rect = EMPTY_RECT;
  blank.sense = gui::Sense::hover();
  core.response.emplace(ctx, ctx.viewport_id(), blank);
  core.command = begun.env.command;
  core.parent = ui.id();
  core.shortcut = begun.facts.flags.has(Flag::Shortcut) && !begun.env.shortcut_shown;
  core.facts = &facts;
  core.stage = &stage;
  const runtime::env::Env& env = begun.env_of_run();
  core.env = &env;

  Host host = holder.host(ui, env, begun.id, facts.label, outcome.sized);

  RunRecord run{.outcome = outcome, .ctx = ctx};
  run.id = begun.id;
  run.shape = begun.shape;
  run.inspecting = begun.inspecting;
  run.facts = begun.facts;
  run.env = &env;
  run.style = begun.style.get();
  run.run_facts = &facts;
  run.parent = ui.id();
  run.tooltip = &tooltip;
  run.placement = placement;
  run.shows_nothing_or_copied = outcome.shows_nothing || outcome.copied_room;
  run.copied_room = outcome.copied_room;
  run.sizing = begun.sizing;

  // One pass of the run, where the host puts it.
  const auto passes = [&](gui::Ui& pass_ui, const std::optional<body::mount::ShowAt>& at,
                          const runtime::env::Env* override_env) {
    const std::optional<gui::Rect> show_at = at ? at->rect_if_at() : std::nullopt;
    ErasedPass& pass = *run.pass;
    bool pushed = false;
    // Sizing passes push no focus scope. The flag pairs the push with the pop at the end of the
    // pass, which runs even when sensing yields no step.
    if (!run.sizing && !pass_ui.is_sizing_pass()) {
      if (auto scope = pass.focus()) {
        // Its default policy focuses nothing; asking on showing lets a Tab walk pass into it.
        runtime::focus::push_scope_from(ctx, *scope, runtime::focus::policy::FocusPolicy{}, std::nullopt, false,
                                        runtime::focus::policy::Autofocus::OnShowing);
        pushed = true;
      }
    }
    const runtime::env::Env& pass_env = override_env != nullptr ? *override_env : env;
    // No step means the pass ends here: nothing is updated, painted or reported.
    if (auto step = steps::sense_steps(run, pass_ui, show_at, pass_env)) {
      steps::update_steps(run, pass_env, *step);
      record(ctx, run.id, run.inspecting, run.shape, Step::Overlay);
      if (run.facts.flags.has(Flag::Overlay)) overlay_group(run, pass_ui, pass_env);
      steps::state_steps(run, pass_ui, pass_env, *step);
      steps::paint_phase(run, pass_ui, *step);
      place_over_parts(run, pass_ui, *step);
      // Members of an arena are skipped, since widening is for components outside any.
      if (!step->arena) widen_by_root(run);
      steps::report_steps(run, pass_ui, pass_env, *step);
    }
    if (pushed) runtime::focus::pop_scope(ctx);
  };

  holder.with_cx(core, [&](ErasedPass& pass) {
    // Has to be set before the host runs, because the callback reaches the component through it.
    run.pass = &pass;
    std::visit([&](auto& h) { h.run(run.id, ui, env, passes); }, host);
    // Leaves only this lambda: without a pass there is nothing to finish, yet the tooltip is still
    // reset below.
    if (!run.passes_ran) return;
    if (auto reason = std::visit([](const auto& h) { return h.dismissed(); }, host)) pass.dismissed(*reason);
    record(ctx, run.id, run.inspecting, run.shape, Step::Finish);

    if (pass.changed()) core.changed = true;
    const bool activated = run.activated;
    const bool names_command = core.command != nullptr;
    // An activation that names a command is answered by the command, so both click flags go off
    // and the caller does not act a second time. A keyboard activation without a command sets the
    // programmatic click instead. In the remaining cases that flag just follows `clicked`.
    if (activated && core.activation.kind == Activation::Kind::Keyboard) {
      if (names_command) {
        core.clicked = false;
        core.programmatic_click = false;
      } else {
        core.programmatic_click = true;
      }
    } else if (activated && names_command) {
      core.clicked = false;
      core.programmatic_click = false;
    } else {
      core.programmatic_click = core.clicked;
    }
    if (activated && names_command) {
      // An activation with no known source counts as the pointer's. Modifiers are passed on for
      // the keyboard alone; otherwise they are 0.
      const runtime::commands::Via via = run.activation_source.value_or(runtime::commands::Via::Pointer);
      const std::uint32_t mods =
          core.activation.kind == Activation::Kind::Keyboard ? core.activation.mods : 0;
      runtime::commands::board::fire_resolved(ctx, *core.command, via, mods);
    }
    // The caller acts on an activation after the component has drawn, so the next pass shows what
    // it did: a key's press and release read in one pass (a busy window) leave no later input.
    if (core.activation.kind != Activation::Kind::None) runtime::frame::request_repaint(ctx);
    if (core.line_kind != LineRecord::None || run.shape == Shape::Leaf) {
      // Not-a-number marks a missing text line. The rectangle is recorded even then, with no line.
      const std::optional<float> line = std::isnan(core.line[0]) ? std::nullopt : std::optional<float>(core.line[0]);
      runtime::access::scope::record_line(ctx, core.response->rect(), line);
    }
  });
  tooltip.reset();
  return run.passes_ran;
}

namespace typed {
// Runs the measuring hook on a core of its own depth with a blank response, and returns the size
// it finds. The depth guard lets components inside the measured one take further cores.
gui::Vec2 measured_extent(ShapeHooks& hooks, const MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) {
  const gui::Context& ctx = inputs.ui->ctx();
  CxCore& core = blank_core(ctx, RUN_DEPTH);
  const RunDepth depth;
  gui::WidgetRect blank;
  blank.id = inputs.id;
  blank.layer_id = inputs.ui->layer_id();
  blank.rect = gui::Rect::from_min_size(inputs.ui->cursor().min, {});
  blank.interact_rect = EMPTY_RECT;
  blank.sense = gui::Sense::hover();
  core.response.emplace(ctx, ctx.viewport_id(), blank);
  core.parent = inputs.ui->id();
  core.stage = &stage;
  core.env = inputs.env;
  // The hook runs inside three nested scopes, for reads, ids and measuring. The innermost is the
  // state that `content_step` and `bar_member` check for.
  const gui::Vec2 out = runtime::reads::measuring(ctx, inputs.id, [&] {
    return steps::id::measuring(ctx, [&] {
      return runtime::measure::measuring(ctx, [&] { return hooks.measuring_extent(inputs, core); });
    });
  });
  // The core outlives this call, while the stage and environment it points at may not, so it is
  // cleared now and not only at its next use.
  core.clear(ctx);
  return out;
}
}  // namespace typed

// Blanks shapes painted earlier in the current pass.
void take_back(const gui::Context& ctx, std::span<const ShapeRange> ranges) {
  const std::uint64_t current = runtime::toolkit::pass::pass_nr(ctx, runtime::toolkit::pass::current_viewport(ctx));
  absl::InlinedVector<runtime::toolkit::shapes::Blank, 4> blanks;
  for (const ShapeRange& r : ranges) {
    // A range is a pair of indexes good only for the pass that painted it, so one from another
    // pass is skipped; it could name different shapes now. The end is exclusive: first 4 and end 4
    // hold nothing.
    if (r.pass == current && r.first < r.end) blanks.push_back({r.layer, r.first, r.end});
  }
  runtime::toolkit::shapes::blank(ctx, blanks);
}

}  // namespace tovrin_ui_contract::contract::run
