// The container engine as a shape strategy: the small slots in full, the large ones handed to the
// engine's own steps with what they take from the pass core.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/press.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/overrides.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;

// The empty set is static because a reference is returned, which must stay valid after the call.
// It stands in for a null or unset environment and for one without tokens.
const Tokens& sl_tokens(const runtime::env::Env* env) {
  static const Tokens NONE{};
  if (env == nullptr || !*env) return NONE;
  const auto& t = env->inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

bool sl_overlay_mount(const ContainerProps& p) {
  return std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);
}

// What the engine's steps take from the pass core.
StepCx sl_step(CxCore& core, gui::Id id) {
  // The step borrows pointers into `core`, so it must not outlive it. `parts` stays null until the
  // pass has part results, which callers must tell apart from a part that was not touched.
  StepCx s;
  s.ctx = &core.ctx;
  s.id = id;
  s.parts = core.has_part_results ? &core.part_results : nullptr;
  s.intents = &core.intents;
  s.stage = core.stage;
  s.right_to_left = core.mirrored;
  return s;
}

// Before the pass has a response there is no id to take from it, so the run's own id is used.
gui::Id sl_id(const CxCore& core, gui::Id fallback) { return core.response ? core.response->id() : fallback; }

}  // namespace


bool BodyCx::band_double_pressed() const {
  // A measuring run answers false, so one double press is not also seen by the runs that only find
  // sizes.
  return !measuring && stage != nullptr && press::band_double_pressed(*stage, id);
}

// The hooks are built inside a fixed buffer in `RunHooks`, so both their size and their alignment
// must fit. These checks turn an engine that has outgrown it into a build error rather than a
// write past the buffer.
static_assert(sizeof(BodyHooks) <= RunHooks::ROOM, "RunHooks::ROOM must grow with the engine");
static_assert(alignof(BodyHooks) <= RunHooks::ALIGN, "RunHooks::ALIGN must grow with the engine");

// `props` and `ops` must outlive this object. The shared pointer below is made from an empty owner
// and the address of `props`, so it points there without counting references or freeing anything.
RunHooks::RunHooks(const ContainerProps& props, ContainerOps& ops) {
  // Placement new builds the hooks in `room_`, so a run needs no heap allocation for them.
  auto* hooks = new (room_) BodyHooks();
  hooks->component = &ops;
  hooks->ops = &ops;
  // Borrowed for the run without a copy; what outlives the run (a kept measure's key) copies them.
  hooks->props = std::shared_ptr<const ContainerProps>(std::shared_ptr<const ContainerProps>(), &props);
  hooks_ = hooks;
}

// An object made with placement new is not destroyed along with its buffer, so its destructor is
// called by hand. The cast must name the type that the constructor built.
RunHooks::~RunHooks() { static_cast<BodyHooks*>(hooks_)->~BodyHooks(); }

bool BodyHooks::in_flow() const {
  const auto& k = props->mount.kind;
  return std::holds_alternative<M::Inline>(k) || std::holds_alternative<M::InPane>(k) ||
         std::holds_alternative<M::WindowContent>(k);
}

run::Host BodyHooks::host(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, std::string_view label,
                          gui::Vec2 sized) {
  const ContainerProps& p = *props;
  const gui::Context& ctx = ui.ctx();
  std::optional<gui::Rect> dragged;
  const auto* o = p.overlay();
  // The start rectangle is left in `window_mode` by `place_layer` in the update step. Without one
  // there is nothing to add the pointer's travel to, so the press is not even looked up.
  if (sl_overlay_mount(p) && o != nullptr && o->movable && (window_mode.drag_rect || window_mode.pressed_rect)) {
    namespace sensing = tovrin_ui_contract::runtime::sensing;
    const sensing::PartResult r = sensing::part_press(ctx, id, id, sensing::PartRef{sensing::PartKey("move_band"), std::nullopt});
    const bool pressing = r.press.phase == sensing::Phase::Pressed || r.press.phase == sensing::Phase::Held ||
                          r.press.phase == sensing::Phase::Dragging;
    if (pressing) {
      // A drag that has begun has its own start rectangle, which goes before the one noted at the
      // press.
      const gui::Rect start = window_mode.drag_rect ? *window_mode.drag_rect : *window_mode.pressed_rect;
      // Travel is counted from where the press began, not from the last pass, so it is added to
      // the start rectangle and does not pile up. A press at x 100 with the pointer now at 130
      // puts a layer that started at 40 at 70.
      const gui::Vec2 travel{r.press.at.x - r.press.origin.x, r.press.at.y - r.press.origin.y};
      if (std::isfinite(travel.x) && std::isfinite(travel.y)) dragged = gui::Rect{start.min + travel, start.max + travel};
    }
  }
  mount::HostRequest request;
  request.ui = &ui;
  request.env = &env;
  request.id = id;
  request.mount = &p.mount;
  if (p.open_key) request.save_key = mount::SaveKeyText(std::string(*p.open_key));
  request.label = label.empty() ? props::Label{} : props::Label::text(label);
  request.body_size = sized;
  request.dragged = dragged;
  // A closing body is still asked for as shown, so that it has a host while it closes.
  request.shown = open_wanted || closing;
  mount::Hosted hosted = mount::host(request);
  // A body its host opened this pass is open, whatever a close noted before asked.
  if (hosted.opened) {
    opened_by_host = true;
    open_wanted = true;
  }
  return std::move(hosted.host);
}

void BodyHooks::dismissed(CxCore& core, CloseReason reason) {
  // `step` and `cx` live on this stack frame and `cx` points at `step`, so the overload called
  // below must not keep either.
  const StepCx step = sl_step(core, sl_id(core, run_id));
  SettleCx cx;
  cx.step = &step;
  cx.env = core.env;
  cx.close_reason = ops != nullptr ? ops->close_reason() : nullptr;
  dismissed(cx, reason);
}

std::optional<gui::Id> BodyHooks::focus() const {
  // A body off its parent's flow asks for no focus scope here.
  if (!in_flow()) return std::nullopt;
  // A type that closes on Escape asks whether focus is inside it, which needs a scope of its own.
  const bool escapes = ops != nullptr && ops->escape().value_or(runtime::focus::policy::EscapeMode::Off) != runtime::focus::policy::EscapeMode::Off;
  // Default focus words and no closing on Escape mean no scope. Either one alone is enough to get
  // a scope under the run's id.
  if (props->focus == container::Words5{} && !escapes) return std::nullopt;
  return run_id;
}

// The fill passed in is not read; it is worked out anew from the mount and the props.
// `fills_width` and `fills_width_only` repeat the same choice, so a change to a mount's case here
// must be made in them too.
gui::Vec2 BodyHooks::sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill) const {
  using layout::body::Axis;
  using props::Fill;
  const ContainerProps& p = *props;
  const auto& k = p.mount.kind;
  Fill fill = Fill::None;
  if (const auto* pane = std::get_if<M::InPane>(&k)) {
    const bool side = pane->pane.side == mount::Pane::Side::Start || pane->pane.side == mount::Pane::Side::End;
    // A pane with a ui of its own fills along its edge and keeps its measured size across it: full
    // height at the start or end side, full width at the others. A pane without one fills both
    // ways.
    fill = pane->pane.own_ui ? (side ? Fill::Height : Fill::Width) : Fill::Both;
  } else if (std::holds_alternative<M::WindowContent>(k)) {
    fill = Fill::Both;
  } else if (sl_overlay_mount(p) || (std::holds_alternative<M::FullWindow>(k) && fills_mount)) {
    fill = fills_mount ? Fill::Both : Fill::None;
  } else {
    // What is left is an inline body, or a full-window one that does not fill its mount. These
    // follow the container's own width setting.
    fill = p.width_fill;
  }
  // Without a fill the room is not asked for and the measured size stands.
  if (fill == Fill::None) return measured;
  const layout::body::Room room = layout::body::flow_room(ui);
  gui::Vec2 out = measured;
  if (fill == Fill::Width) {
    const bool row_member = std::holds_alternative<M::Inline>(k) && props::takes_width(p.width_fill) && row_line_flags[2];
    // The room to fill can be wider than the room in the line, so a row member is capped to the
    // latter: 500 to fill with 320 in the line gives 320.
    float w = layout::body::flow_fill_room(ui).width;
    if (row_member) w = std::min(w, room.width);
    out.x = layout::body::fill_size(ui, id, Axis::Horizontal, fills_x || row_member, measured.x, w);
    out.y = layout::body::fill_size(ui, id, Axis::Vertical, fills_y, measured.y, room.height);
  } else if (fill == Fill::Height) {
    out.y = layout::body::fill_size(ui, id, Axis::Vertical, fills_y, measured.y, room.height);
  } else {
    out.x = layout::body::fill_size(ui, id, Axis::Horizontal, fills_x, measured.x, room.width);
    out.y = layout::body::fill_size(ui, id, Axis::Vertical, fills_y, measured.y, room.height);
  }
  // Scrolling, it needs none of its content's height: a grid cell gives it the row's height.
  if (fills_y && fill != Fill::Width && p.scroll && p.scroll->axes != container::Axes::Horizontal && !std::isfinite(room.height) &&
      runtime::measure::active(ui.ctx()) && layout::body::grid_cell(ui)) {
    // This needs a measuring pass, a grid cell and a height without limit, all at once. Reporting
    // the measured height there would let long scrolled content set the height of the whole row.
    out.y = 0.0F;
  }
  return out;
}

bool BodyHooks::fills_width(props::Fill) const {
  const ContainerProps& p = *props;
  const auto& k = p.mount.kind;
  if (const auto* pane = std::get_if<M::InPane>(&k)) {
    const bool side = pane->pane.side == mount::Pane::Side::Start || pane->pane.side == mount::Pane::Side::End;
    // The one pane case that `sized` fills in height alone; the other panes take the width.
    return !(pane->pane.own_ui && side);
  }
  if (std::holds_alternative<M::WindowContent>(k)) return true;
  if (std::holds_alternative<M::FullWindow>(k) && fills_mount) return true;
  if (sl_overlay_mount(p)) return fills_mount;
  return props::takes_width(p.width_fill);
}

// True where `sized` settles on the width and not on both axes, so mounts that fill both ways
// answer false even though `fills_width` is true for them.
bool BodyHooks::fills_width_only(props::Fill) const {
  const ContainerProps& p = *props;
  const auto& k = p.mount.kind;
  if (const auto* pane = std::get_if<M::InPane>(&k)) {
    const bool side = pane->pane.side == mount::Pane::Side::Start || pane->pane.side == mount::Pane::Side::End;
    return pane->pane.own_ui && !side;
  }
  if (std::holds_alternative<M::WindowContent>(k) || sl_overlay_mount(p)) return false;
  if (std::holds_alternative<M::FullWindow>(k) && fills_mount) return false;
  return p.width_fill == props::Fill::Width;
}

std::optional<float> BodyHooks::first_line(float height) const {
  // The sources go from newest to oldest: the line found in this run, then the one kept for this
  // id, and last the middle of the body, 20 for a height of 40.
  if (first_line_known) return first_line_at;
  // `run_ctx` is set by `read_run`, so a call made before that goes on to the middle.
  if (run_ctx != nullptr) {
    if (const auto kept = first_line_of(*run_ctx, run_id)) return *kept;
  }
  return height * 0.5F;
}

bool BodyHooks::first_is_row_line() const {
  const ContainerProps& p = *props;
  // Every label kind counts; a label placed after the body does not lead its row.
  if (p.side_label && !p.side_label->place.after()) return !p.header;
  // From here on no label leads the row, so the layout decides. A header comes before the body's
  // content, and a wrapping row has more than one possible line, so both answer false.
  if (p.header) return false;
  const auto* row = std::get_if<layout::body::BodyLayout::Row>(&p.layout.value);
  return row != nullptr && !row->wrap;
}

std::optional<std::uint64_t> BodyHooks::arena() const {
  // Its callers ask only whether the body has an arena of its own.
  if (!props->arena) return std::nullopt;
  return std::uint64_t{1};
}

// The first value is for vertical scrolling and the second for horizontal.
std::pair<bool, bool> BodyHooks::scrolls() const {
  const ContainerProps& p = *props;
  // This switch is tested first and beats both an explicit scroll setting and an overlay's own.
  if (p.no_scroll) return {false, false};
  if (!p.scroll) {
    const auto* o = p.overlay();
    const bool layer = sl_overlay_mount(p);
    // Without a scroll setting a layer can still scroll, but just vertically and when its overlay
    // asks for it. An inline body gets false for both.
    return {layer && o != nullptr && o->scroll, false};
  }
  // Each axis is ruled out by naming the other one, so a setting for both axes passes both tests.
  return {p.scroll->axes != container::Axes::Horizontal, p.scroll->axes != container::Axes::Vertical};
}

Expansion BodyHooks::expanded() const {
  // None means the body cannot be opened or closed at all, which differs from one that can and is
  // closed.
  if (!props->open) return Expansion::None;
  return open_wanted ? Expansion::Open : Expansion::Closed;
}

std::pair<runtime::focus::registration::KeyRole, std::uint8_t> BodyHooks::key_role() const {
  const bool reorder = props->header && props->header->role == container::HeaderRole::Reorder;
  using runtime::focus::registration::KeyRole;
  return {reorder ? KeyRole::Reorder : KeyRole::None, 0};
}

void BodyHooks::read(const gui::Context& ctx, gui::Id id, bool) const {
  // A read without the run's stage only learns where the run is; `read_run` reads the state.
  static_cast<void>(ctx);
  static_cast<void>(id);
}

void BodyHooks::read_run(const gui::Context& ctx, gui::Id id, bool, runtime::memory::MemoryStage& stage,
                         const runtime::env::Env& env) {
  // These are plain pointers into the current run. `first_line`, `regions` and `record` rely on
  // them or on the id, so this must come before those calls, and the stage and environment must
  // live as long as the hooks use them.
  run_ctx = &ctx;
  run_id = id;
  run_stage = &stage;
  run_env = &env;
  read(ReadCx{&ctx, id, &stage, &env});
}

std::optional<tovrin_keymap::scope::CommandScope> BodyHooks::instance_scope() const {
  if (!props->instance_scope) return std::nullopt;
  return tovrin_keymap::scope::CommandScope(*props->instance_scope);
}

// The pointer leads into the borrowed props and is valid no longer than they are.
const runtime::env::overrides::ThemeScope* BodyHooks::theme_scope() const {
  return props->theme_scope ? &*props->theme_scope : nullptr;
}

std::optional<gui::Id> BodyHooks::memory_owner() const {
  // 0 is the mark for no owner, so a hash of 0 cannot be used as an owner's id.
  if (props->memory_owner == 0) return std::nullopt;
  return gui::Id::from_hash(props->memory_owner);
}

void BodyHooks::declare_parts(CxCore& core, cx::PartsCx& p) { parts(p, sl_tokens(core.env)); }

void BodyHooks::sensed(CxCore& core) { reorder_keys(sl_step(core, sl_id(core, run_id))); }

void BodyHooks::updated(CxCore& core) {
  const StepCx step = sl_step(core, sl_id(core, run_id));
  UpdateInput in;
  in.proposals = core.scroll_proposals;
  in.keyboard_activated = core.activation.kind == Activation::Kind::Keyboard;
  // Missing facts count as enabled and missing ops as sensing the surface, so a body without
  // either still takes presses.
  in.enabled = (core.facts == nullptr || core.facts->enabled) && (ops == nullptr || ops->senses_surface());
  in.surface = press::Surface{core.layer, core.rect};
  in.env = core.env;
  // This overload clears `revealed` before anything else, so the test below sees a reveal made in
  // this pass and not a leftover.
  updated(step, in);
  // What this body brought into view, the next scroll area out brings into view in turn.
  if (revealed) steps::apply::queue_reveal(core, *revealed);
}

void BodyHooks::settle(CxCore& core) {
  const StepCx step = sl_step(core, sl_id(core, run_id));
  Dismissal dismissal;
  const std::optional<runtime::focus::policy::EscapeMode> escape = ops != nullptr ? ops->escape() : std::nullopt;
  // A type with no Escape setting leaves `cx.dismissal` null further down. That is not the same as
  // a type that sets its mode to Off, which does hand over a dismissal.
  if (escape) dismissal.escape = *escape;
  SettleCx cx;
  cx.step = &step;
  cx.env = core.env;
  cx.dismissal = escape ? &dismissal : nullptr;
  cx.close_reason = ops != nullptr ? ops->close_reason() : nullptr;
  settle(cx);
}

void BodyHooks::record(const gui::Context& ctx, gui::Id id) {
  // The stage is set by `read_run`; without it there is nowhere to write, so the call does
  // nothing.
  if (run_stage == nullptr) return;
  record(*run_stage, ctx, id);
}

std::size_t BodyHooks::regions(absl::FunctionRef<void(gui::Id, float, float)> each) const {
  // The body, header, footer, end column and body end, in the order of the region names.
  const std::optional<gui::Vec2>* sizes[] = {&content_took, &swept_header, &swept_footer, &swept_end, &swept_body_end};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    if (!*sizes[i]) continue;
    // The region id comes from the place in the table, not from how many were visited. With no
    // header, the content is region 0 and the footer still region 2, so reordering the table would
    // change the ids.
    each(region_id(run_id, i), (*sizes[i])->x, (*sizes[i])->y);
    ++n;
  }
  return n;
}

std::optional<runtime::access::SetPosition> BodyHooks::position() const {
  if (!props->position) return std::nullopt;
  // The words in order, each + 1 so that 0 leaves it unset: index in the set, set size, level and
  // column count; the rest are free.
  const auto& w = props->position->w;
  // The shift by one lets index 0 be told from no index: a stored 1 gives 0, a stored 3 gives 2,
  // and a stored 0 gives nothing.
  const auto word = [](std::uint64_t v) -> std::optional<std::size_t> {
    if (v == 0) return std::nullopt;
    return static_cast<std::size_t>(v - 1);
  };
  return runtime::access::SetPosition{.size = word(w[1]), .index = word(w[0]), .level = word(w[2]),
                                      .columns = word(w[3])};
}

std::optional<runtime::focus::registration::Group> BodyHooks::roving() const {
  if (!props->roving) return std::nullopt;
  // The words in order: kind, first column + 1 (0: none), step mode, step argument, page, flag
  // bits (wraps, home and end, bubbles, no current, jump moves) and the axes.
  const auto& w = props->roving->w;
  runtime::focus::registration::Group g;
  g.kind = static_cast<runtime::focus::registration::GroupKind>(w[0]);
  // A stored 1 means column 0, for the same reason as in `position`.
  if (w[1] != 0) g.first_column = static_cast<std::size_t>(w[1] - 1);
  g.step = tovrin_behavior::nav::step::NavShape::from_tag(static_cast<std::uint8_t>(w[2]), static_cast<std::size_t>(w[3]));
  g.page = static_cast<std::uint32_t>(w[4]);
  // Each flag is one bit, so they combine freely: a word of 5 is 1 + 4 and sets wraps and bubbles.
  g.wraps = (w[5] & 1U) != 0;
  g.home_end = (w[5] & 2U) != 0;
  g.bubbles = (w[5] & 4U) != 0;
  g.no_current = (w[5] & 8U) != 0;
  g.jump_moves = (w[5] & 16U) != 0;
  using runtime::focus::registration::GroupAxes;
  // A number past the last axis value falls back to both axes, so the cast cannot make a value
  // outside the enum.
  g.axes = w[6] <= static_cast<std::uint32_t>(GroupAxes::Vertical) ? static_cast<GroupAxes>(w[6]) : GroupAxes::Both;
  return g;
}

}  // namespace tovrin_ui_contract::contract::body
