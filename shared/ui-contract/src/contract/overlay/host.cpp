/*
 * Shows one overlay layer per pass and returns the reason it should close, if there is one. host
 * chooses between layer_path, which draws the layer as an area in the current viewport, and
 * native_path, which gives it a window of its own. Both load the layer's LayerMemory, let
 * open_steps settle the opener and anchor, place and draw the body, ask dismissal for a reason and
 * write the memory back with remember. The memory carries the opening, focus return, timer and
 * closed-descendants flag between passes, and forget_layer removes it.
 */
#include "tovrin_ui_contract/contract/overlay/host.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contract/ghost.hpp"
#include "contract/overlay/dismissal.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "runtime/windows/viewport.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::overlay {

namespace {

// Scales first and shifts afterwards: with scale 2 and offset (10, 0), the point (5, 5) becomes
// (20, 10).
gui::Pos2 host_screen_pos(gui::Pos2 p, float scale, gui::Vec2 offset) { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
gui::Rect host_screen_rect(gui::Rect r, float scale, gui::Vec2 offset) {
  return {host_screen_pos(r.min, scale, offset), host_screen_pos(r.max, scale, offset)};
}

}  // namespace

// Converts the positions in the request to screen space. The result refers either to this object,
// when there is nothing to convert, or to the copy placed in storage, so both must outlive the
// returned reference.
const props::Overlay& props::Overlay::in_screen(float scale, gui::Vec2 offset, std::optional<Overlay>& storage) const {
  if (scale == 1.0F && offset == gui::Vec2{}) return *this;
  Overlay& o = storage.emplace(*this);
  if (o.fixed_rect) o.fixed_rect = host_screen_rect(*o.fixed_rect, scale, offset);
  if (o.bounds) o.bounds = host_screen_rect(*o.bounds, scale, offset);
  if (o.fixed_pos) o.fixed_pos = host_screen_pos(*o.fixed_pos, scale, offset);
  if (auto* f = std::get_if<place_request::Fixed>(&o.place.kind); f != nullptr && f->pos) {
    f->pos = host_screen_pos(*f->pos, scale, offset);
  }
  if (auto* a = o.place.anchored()) {
    if (a->keep) a->keep = host_screen_rect(*a->keep, scale, offset);
    // An anchored offset is a distance, not a position, so it is scaled but not shifted: (4, 4) at
    // scale 2 becomes (8, 8) whatever the screen offset.
    a->offset = a->offset * scale;
  }
  return o;
}

}  // namespace tovrin_ui_contract::contract::overlay

namespace tovrin_ui_contract::contract::overlay::host {

namespace {

using place_request::Anchor;
using runtime::overlay::Rank;
using runtime::toolkit::areas::Tier;
namespace areas = runtime::toolkit::areas;

// Each helper salts the layer's id differently, so the area, nudge, cover and measured size of one
// layer do not share a key. Changing a salt cuts the link to state kept under the old key.
gui::Id area_id_of(gui::Id id) { return id.with("overlay.area"); }
gui::Id nudge_id_of(gui::Id id) { return id.with("overlay.nudge"); }
gui::Id cover_id_of(gui::Id id) { return id.with("overlay.cover"); }
gui::Id measure_key_of(gui::Id id) { return id.with("overlay.measure"); }

constexpr runtime::motion::AnimSpec NUDGE_SPEC{false, runtime::motion::MotionCategory::FullOnly,
                                               runtime::motion::MotionSlot::Outline};

// A layer's own scope, opened from the request's scope: kept from pass to pass while that stays the
// same record, so a steady layer opens no new one.
runtime::env::Env host_layer_scope(const gui::Context& ctx, gui::Id site, const runtime::env::Env& env) {
  return runtime::env::kept::copy_of(ctx, site.value(), env, {}, [&] { return env.capture(); });
}

runtime::motion::MotionLevel level_of(const runtime::env::Env& env) {
  if (!env) return runtime::motion::MotionLevel::Full;
  return std::min(env.inherited().motion_mode, runtime::motion::MotionLevel::Off);
}

// Returns a plain pointer into tokens owned through the environment, so it must not be kept beyond
// the request. Callers accept null: the margin and the shake's amplitude become 0, and the scrim
// colour and the flash are left out.
const tovrin_theme::tokens::Tokens* tokens_of(const runtime::env::Env& env) {
  if (!env || !env.inherited().tokens || !env.inherited().tokens->tokens) return nullptr;
  return env.inherited().tokens->tokens.get();
}

float overlay_margin(const tovrin_theme::tokens::Tokens* t) { return t != nullptr ? t->space.inset.screen : 0.0F; }

bool is_context_click(const opener::Opener& o) {
  return o.pressed && o.trigger == opener::Trigger::ContextMenu && std::holds_alternative<opener::AtPointer>(o.opening);
}

// A new context click on any of the openers anchors the layer anew.
bool new_context_click(const opener::Opener& primary) {
  // The secondary openers in also count too, so a context click on another opener of the same
  // layer moves it.
  if (is_context_click(primary)) return true;
  return std::any_of(primary.also.begin(), primary.also.end(), [](const opener::Opener& o) { return is_context_click(o); });
}

// An opening that is neither at the pointer nor at a given rectangle anchors to the opener's own
// rectangle.
Anchor anchor_of(const opener::Opening& opening) {
  if (std::holds_alternative<opener::AtPointer>(opening)) return Anchor::pointer();
  if (const auto* r = std::get_if<opener::AtRect>(&opening)) return Anchor::rectangle(r->rect);
  return Anchor::opener_rect();
}

}  // namespace

Opened open_steps(const gui::Context& ctx, const Overlay& overlay, LayerMemory& memory) {
  Opened out;
  out.overlay = &overlay;
  if (overlay.opener) {
    const opener::Opener& primary = *overlay.opener;
    // Both remembered values are cleared before the active opener is looked up; otherwise the
    // lookup would still get the old opening, and the layer would stay at the place of the earlier
    // click.
    if (new_context_click(primary)) {
      memory.opening.reset();
      memory.pointer_point.reset();
    }
    const opener::ActiveOpener active = opener::active(ctx, primary, memory.opening);
    if (overlay.place.anchored() != nullptr) {
      // The request is const, so an anchored place is changed in a copy. The active opener's own
      // anchor wins, then an opening at the pointer or at a rectangle; an AtOpener opening leaves
      // the requested anchor alone.
      Overlay& c = out.copy.emplace(overlay);
      place_request::Anchored& a = *c.place.anchored();
      if (active.opener->anchor) {
        a.anchor = *active.opener->anchor;
      } else if (!std::holds_alternative<opener::AtOpener>(active.opening)) {
        a.anchor = anchor_of(active.opening);
      }
      out.overlay = &c;
    }
    // Only the first opening is stored. Later passes keep it until a new context click clears it,
    // so the layer does not jump when the opener's state changes while it is open.
    if (!memory.opening) memory.opening = active.opening;
    if (primary.pressed && primary.hovered) out.opener_stop = primary.id;
  }
  // Computed last, because it depends on the final anchor in out.overlay and on the opening stored
  // just above.
  out.at_point = placement::at_point(ctx, *out.overlay, memory.opening);
  return out;
}

namespace {

// A default policy counts as none. Then layer_path pushes no focus scope, and dismissal skips its
// Escape, intent, Enter and focus-leave rules.
std::optional<runtime::focus::policy::FocusPolicy> policy_of(const Overlay& overlay) {
  if (overlay.focus == runtime::focus::policy::FocusPolicy{}) return std::nullopt;
  return overlay.focus;
}

void record_focus_return(const gui::Context& ctx, gui::Id id, const Overlay& overlay, const Opened& opened,
                         LayerMemory& memory) {
  // The target is settled once and then kept, so focus moving inside the open layer does not
  // overwrite it. A pressed opener comes first, then the runtime's return stop for anchored
  // layers, then whatever holds the focus. If none is found the field stays empty and the next
  // pass tries again.
  if (memory.focus_return) return;
  if (opened.opener_stop) {
    memory.focus_return = runtime::focus::Target{*opened.opener_stop, std::nullopt};
  } else if (overlay.focus.initial == runtime::focus::policy::Initial::Anchored) {
    if (const auto stop = runtime::focus::return_stop(ctx, id)) memory.focus_return = stop->target();
  } else {
    memory.focus_return = runtime::focus::focused_stop(ctx);
  }
}

void close_descendants_once(const gui::Context& ctx, gui::Id id, LayerMemory& memory) {
  // The flag lives in the layer's memory, so the descendants are closed once per showing although
  // a fading layer comes here in every pass.
  if (memory.descendants_closed) return;
  runtime::overlay::close_descendants(ctx, id);
  memory.descendants_closed = true;
}

float read_nudge(const gui::Context& ctx, gui::Id id, gui::Id owner, const runtime::env::Env& env, bool appears) {
  auto stage = runtime::memory::MemoryStage::open_after(ctx, nudge_id_of(id), owner);
  runtime::motion::Driver driver{stage, nudge_id_of(id), env ? env.inherited().motion : runtime::motion::MotionTokens{},
                                 level_of(env)};
  // An appearing layer is set to rest, so a shake left over from an earlier showing does not go
  // on.
  if (appears) driver.jump("nudge", 0.0F);
  const float v = driver.anim("nudge", NUDGE_SPEC, 0.0F);
  std::move(stage).write_back();
  return v;
}

void start_nudge(const gui::Context& ctx, gui::Id id, gui::Id owner, const runtime::env::Env& env) {
  auto stage = runtime::memory::MemoryStage::open_after(ctx, nudge_id_of(id), owner);
  runtime::motion::Driver driver{stage, nudge_id_of(id), env ? env.inherited().motion : runtime::motion::MotionTokens{},
                                 level_of(env)};
  // The jump to 1 followed by a target of 0 starts the run; read_nudge then follows the falling
  // value in later passes.
  driver.jump("nudge", 1.0F);
  (void)driver.anim("nudge", NUDGE_SPEC, 0.0F);
  std::move(stage).write_back();
}

// Only a modal that notes presses outside shakes. Other layers with Outside::Note have the press
// noted without any movement.
bool shakes(const Overlay& overlay) { return overlay.rank.is_modal() && overlay.dismiss.outside == props::Outside::Note; }

std::optional<CloseReason> layer_path(const gui::Context& ctx, const LayerRequest& request, Body body) {
  const Overlay& given = *request.overlay;
  const gui::Id id = request.id;
  const bool fading = request.fading;
  const runtime::env::Env& env = request.environment;
  const auto* tokens = tokens_of(env);

  // 1-3: memory, opener and the at-point flag.
  const bool appears = runtime::overlay::appears(ctx, id, fading);
  // An appearing layer starts from empty memory, so the opening, focus return, timer and
  // closed-descendants flag of an earlier showing do not carry over. What follows changes this
  // local value, and it lasts only through the remember call near the end.
  LayerMemory memory = appears ? LayerMemory{} : peek_memory(ctx, id);
  const Opened opened = open_steps(ctx, given, memory);
  const Overlay& overlay = *opened.overlay;

  // 4-5: bounds and the final anchor.
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Shell);
  const gui::Rect safe = areas::safe_rect_raw(ctx);
  const gui::Rect bounds = request.region ? placement::bounds_of(safe, request.region) : safe;
  const float margin = overlay_margin(tokens);
  const gui::Rect anchor = placement::resolved_anchor(ctx, overlay, request.anchor, bounds, memory.pointer_point, margin);

  // 6-9: ids, the content size and the placement.
  const gui::Id area = area_id_of(id);
  const gui::Id measure_key = measure_key_of(id);
  placement::HostInput input{&overlay, id, anchor, margin, request.right_to_left};
  float min_width = 0.0F;
  if (const auto* fixed = std::get_if<place_request::MinWidth::Fixed>(&overlay.min_width.kind)) {
    min_width = fixed->width;
  } else if (std::holds_alternative<place_request::MinWidth::MatchAnchor>(overlay.min_width.kind)) {
    // MatchAnchor uses the resolved anchor, so it has to come after resolved_anchor. An anchor 180
    // wide widens a requested size of 120 to 180 below.
    min_width = anchor.width();
  }
  bool size_from_memory = false;
  std::optional<gui::Vec2> content;
  // The size comes from one of three places: a stored measurement when the layer is its own owner
  // and no size was given, the requested size, or the area's last rectangle. On a first pass the
  // stored sources can be empty, and placement then works without a content size.
  if (id == request.layer && !request.size) {
    content = runtime::layout_memory::read(ctx, measure_key);
    size_from_memory = true;
  } else if (request.size) {
    content = gui::Vec2{std::max(request.size->x, min_width), request.size->y};
  } else if (const auto last = areas::layer_rect(ctx, area)) {
    content = last->size();
  }
  const placement::Placed placed = placement::placement(ctx, input, opened.at_point, content, bounds, anchor);

  // 10: the nudge of a modal pressed outside.
  const bool shaking_kind = shakes(overlay);
  float nudge = 0.0F;
  // The nudge is read before the area opens, because its shift goes into the position the area is
  // opened at. A shake that starts later in this pass therefore moves the layer from the next pass
  // on.
  if (shaking_kind && !fading) nudge = read_nudge(ctx, id, request.layer, env, appears);
  const float amplitude = tokens != nullptr ? tokens->space.gap.item : 0.0F;
  const float shift = nudge > 0.0F ? nudge_offset(nudge, amplitude) : 0.0F;

  // 11-13: tier, seeding and the cover of a modal.
  const Tier tier = runtime::overlay::layer_tier(ctx, overlay.rank);
  areas::seed_area(ctx, area, tier, placed.pos, placed.room);
  std::optional<gui::LayerId> cover;
  // A modal gets a cover even without a backdrop or tokens; only its fill then stays at the
  // default colour. The scrim is scaled by presence, so it fades together with the layer.
  if (overlay.rank.is_modal()) {
    gui::Color32 fill{};
    if (overlay.rank.backdrop && tokens != nullptr) {
      const gui::Color32 scrim = runtime::theme::color::premultiply(tokens->color.surface.scrim);
      fill = runtime::theme::color::scale(scrim, request.presence);
    }
    const gui::LayerId content_layer = areas::layer_of(area, tier);
    std::optional<gui::Rect> hole;
    if (const auto r = runtime::sampler::through(ctx, runtime::toolkit::pass::current_viewport(ctx), content_layer)) {
      hole = gui::Rect{{r->min.x, r->min.y}, {r->max.x, r->max.y}};
    }
    cover = areas::show_cover_layer(ctx, cover_id_of(id), tier, bounds, fill, hole, !fading);
  }

  // 14-17: parent, accessibility node, focus return, popups outside an appearing modal.
  const std::optional<gui::Id> parent = runtime::overlay::drawing_parent(ctx);
  const auto last_rect = areas::layer_rect(ctx, area);
  const gui::Id node = runtime::access::emit::report_layer(ctx, id, last_rect.value_or(gui::Rect::from_min_size(placed.pos, {})), fading);
  // Must run before push_scope_from, which receives the recorded target and may move the focus
  // into the layer.
  record_focus_return(ctx, id, overlay, opened, memory);
  // Popups are closed only in the pass where the modal appears, so popups opened from it later are
  // left alone.
  if (overlay.rank.is_modal() && appears) {
    const gui::Id keep[] = {id};
    runtime::overlay::close_popups_outside(ctx, keep);
  }

  // 18-26: the layer and its body.
  runtime::overlay::begin_layer(ctx, id, tier, fading, placed.side);
  // The shift is added to the drawing position only; placed.pos stays as the placement gave it, so
  // the shake cannot feed back into the placement.
  const gui::Pos2 at{placed.pos.x + shift, placed.pos.y};
  gui::Ui ui = areas::open_area(ctx, area, tier, at, placed.room);
  // The layer's node holds its body: a modal's nodes are read under the node marked modal.
  if (const auto body_parent = ui.access_parent()) ctx.register_access_parent(*body_parent, node);
  ui.shrink_clip_rect(bounds);
  ui.painter_mut().set_opacity(std::clamp(request.presence * overlay.opacity, 0.0F, 1.0F));
  const runtime::env::Installed installed =
      runtime::env::Env::install_for(ui, host_layer_scope(ctx, id.with("overlay.layer_scope"), env));
  const auto policy = policy_of(overlay);
  if (policy) {
    // autofocus() is evaluated before focused_once is set, so it sees the flag as earlier passes
    // left it. Swapping the two lines would make the first pass look like a later one.
    runtime::focus::push_scope_from(ctx, id, *policy, memory.focus_return, fading, memory.autofocus());
    memory.focused_once = true;
  }
  ui.set_max_rect(gui::Rect::from_min_size(at, placed.room));
  // Minimum sizes are capped by the placed room, so they cannot push the content past it: a
  // minimum of 240 in a room 200 wide asks for 200.
  ui.set_min_width(std::min(placed.room.x, min_width));
  if (std::holds_alternative<place_request::SizeMode::Preferred>(overlay.max_size.kind)) {
    ui.set_min_width(std::min(overlay.size_limits.min.x, placed.room.x));
    ui.set_min_height(std::min(overlay.size_limits.min.y, placed.room.y));
  }
  runtime::access::scope::outside(ctx, [&] {
    runtime::layout_memory::boundary(ctx, [&] { body(ui); });
  });
  if (overlay.rank.is_modal()) runtime::access::emit::report_modal(ctx, node);
  // Set-up is undone in reverse: the focus scope, the environment, the area and last the layer. A
  // scope pushed under policy must be popped under the same condition, or the focus stack would
  // stay out of balance.
  if (policy) runtime::focus::pop_scope(ctx);
  runtime::env::Env::restore(ctx, installed);
  const gui::Rect rect = areas::close_area(ctx, ui, area, tier, at);
  areas::register_area(ctx, area, tier, rect);
  runtime::pointer::record_layer_widget(ctx, area);
  runtime::overlay::end_layer(ctx);

  // 27-28: the measure and the open entry.
  if (size_from_memory) runtime::layout_memory::record(ctx, measure_key, rect.size());
  // Built in place: the entry is never moved.
  runtime::overlay::record(ctx, [&] {
    runtime::overlay::OpenEntry entry;
    entry.id = id;
    entry.parent = parent;
    entry.rank = overlay.rank;
    entry.kind = overlay.kind;
    entry.anchor = anchor;
    // This is the rectangle the area really ended with. press_outside tests the entries of a
    // layer's family against it, so it decides whether a press in a submenu counts as inside.
    entry.rect = rect;
    entry.side = placed.side;
    entry.asked = placed.asked;
    entry.scoped = policy.has_value();
    entry.absorbs = overlay.dismiss.outside == props::Outside::Absorb;
    entry.closes_on_commands = overlay.dismiss.on_commands;
    entry.exiting = fading;
    entry.layer = areas::layer_of(area, tier);
    entry.cover = cover;
    return entry;
  }());

  // 29-31: dismissal, the nudge's start and its flashes.
  std::optional<CloseReason> reason;
  // Comes after the entry is recorded, since dismissal asks the overlay runtime about the top
  // layer, open layers and their family. A fading layer is already on its way out and gets no new
  // reason.
  if (!fading) {
    reason = dismissal::dismissal(ctx, id, overlay, rect, anchor, policy, memory);
    if (reason) tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  }
  // Reads the press that dismissal has just noted, so it cannot move above it. While a shake is
  // still running, another press does not restart it.
  if (shaking_kind && !fading && nudge <= 0.0F && runtime::overlay::pressed_outside(ctx, id)) {
    start_nudge(ctx, id, request.layer, env);
  }
  if (nudge > 0.0F && flash_on(nudge) && tokens != nullptr) {
    const gui::Color32 colour = runtime::theme::color::premultiply(tokens->color.line.focus);
    // The radius ends in an 8-bit value, so it is rounded and clamped first: 7.6 becomes 8 and 300
    // becomes 255.
    const float radius = std::clamp(std::round(tokens->shape.radius.window), 0.0F, 255.0F);
    gui::Painter(ctx, areas::layer_of(area, tier), bounds)
        .rect_stroke(rect, gui::CornerRadius::same(static_cast<std::uint8_t>(radius)),
                     gui::Stroke{tokens->stroke.focus, colour}, gui::StrokeKind::Outside);
  }

  // 32-33: descendants and memory.
  if (reason || fading) close_descendants_once(ctx, id, memory);
  // Written after the descendants are handled, so that descendants_closed is kept as well.
  remember(ctx, id, request.layer, std::move(memory));
  if (fading) return std::nullopt;
  return reason;
}

std::optional<CloseReason> native_path(const gui::Context& ctx, const LayerRequest& request,
                                       const runtime::windows::PopupRoom& room, Body body) {
  const Overlay& given = *request.overlay;
  const gui::Id id = request.id;
  const bool fading = request.fading;
  const runtime::env::Env& env = request.environment;
  const auto* tokens = tokens_of(env);

  const bool appears = runtime::overlay::note_appeared(ctx, id, fading);
  // The memory is read under the same key as in layer_path, so a layer keeps its state if it
  // changes between an area and a window.
  LayerMemory memory = appears ? LayerMemory{} : peek_memory(ctx, id);
  const Opened opened = open_steps(ctx, given, memory);
  const Overlay& overlay = *opened.overlay;

  const gui::Rect bounds = room.room;
  const float margin = overlay_margin(tokens);
  const gui::Rect anchor = placement::resolved_anchor(ctx, overlay, request.anchor, bounds, memory.pointer_point, margin);
  placement::HostInput input{&overlay, id, anchor, margin, request.right_to_left};
  const placement::Placed placed = placement::placement(ctx, input, opened.at_point, request.size, bounds, anchor);

  (void)runtime::overlay::drawing_parent(ctx);
  (void)runtime::overlay::layer_tier(ctx, overlay.rank);
  if (overlay.rank.is_modal() && appears) {
    const gui::Id keep[] = {id};
    runtime::overlay::close_popups_outside(ctx, keep);
  }
  runtime::overlay::note_parent_space(ctx, id, runtime::overlay::parent_space(ctx, id));

  namespace vp = runtime::windows::viewport;
  vp::ViewportRequest window;
  window.host_id = id;
  window.spec.kind = tovrin_host::target::WindowKind::Secondary;
  // A tooltip window never activates, even with a focus policy. Other layers do when they have a
  // policy, are modal or are popups.
  const bool may_focus = overlay.rank.kind != Rank::Kind::Tooltip &&
                         (policy_of(overlay).has_value() || overlay.rank.is_modal() || overlay.rank.kind == Rank::Kind::Popup);
  window.spec.activates = may_focus;
  window.size = request.size.value_or(placed.room);
  // Placement works in the coordinates of the popup room, and the origin turns the result into a
  // window position: origin (100, 50) and place (20, 30) give (120, 80).
  window.position = gui::Pos2{room.origin.x + placed.pos.x, room.origin.y + placed.pos.y};
  const gui::ViewportId parent_viewport = runtime::toolkit::pass::current_viewport(ctx);
  const gui::ViewportId viewport = vp::viewport_of(id);

  std::optional<CloseReason> reason;
  // The callback captures locals by reference, and reason and memory are read right after the
  // call, so the body and dismissal have to run before show_viewport returns.
  vp::show_viewport(ctx, window, [&](const gui::Context& inner) {
    gui::CentralPanel().show(inner, [&](gui::Ui& ui) {
      const runtime::env::Installed installed =
          runtime::env::Env::install_for(ui, host_layer_scope(inner, id.with("overlay.window_scope"), env));
      body(ui);
      runtime::env::Env::restore(inner, installed);
    });
    if (!fading) {
      const gui::Rect rect = gui::Rect::from_min_size(placed.pos, window.size.value_or(gui::Vec2{}));
      reason = dismissal::dismissal(inner, id, overlay, rect, anchor, policy_of(overlay), memory);
    }
  });
  vp::show_popup(ctx, viewport, parent_viewport);

  // Dismissal ran on the context of the popup's window; this second look reads presses from the
  // context that hosts it. It is skipped once a reason exists, so the earlier reason is kept.
  if (!reason && !fading) {
    const gui::Rect rect = gui::Rect::from_min_size(placed.pos, window.size.value_or(gui::Vec2{}));
    bool pressed = false;
    switch (overlay.dismiss.outside) {
      case props::Outside::Absorb: pressed = runtime::overlay::absorbed_press_raw(ctx).has_value(); break;
      case props::Outside::Close: pressed = dismissal::press_outside(ctx, id, rect, anchor); break;
      case props::Outside::Note: break;
    }
    // A popup window closes only on a press the window runtime saw land in another window.
    if (pressed && overlay.rank.kind == Rank::Kind::Popup) pressed = runtime::windows::pressed_elsewhere(ctx, viewport, appears);
    if (pressed) reason = CloseReason::PressOutside;
  }
  if (reason) close_descendants_once(ctx, id, memory);
  remember(ctx, id, request.layer, std::move(memory));
  if (fading) return std::nullopt;
  return reason;
}

}  // namespace

gui::Id memory_key(gui::Id id) { return id.with("overlay.layer-memory"); }

// Returns an empty LayerMemory when nothing is stored. The caller works on its own value, and
// changes last only if it passes them to remember.
LayerMemory peek_memory(const gui::Context& ctx, gui::Id id) {
  using W = runtime::memory::Wrapped<runtime::memory::TRANSIENT, LayerMemory>;
  auto kept = runtime::toolkit::memory::peek_clone<W>(ctx, memory_key(id));
  return kept ? std::move(kept->value) : LayerMemory{};
}

void remember(const gui::Context& ctx, gui::Id id, gui::Id owner, LayerMemory memory) {
  auto stage = runtime::memory::MemoryStage::open_after(ctx, memory_key(id), owner);
  stage.shown<LayerMemory>(memory_key(id)) = std::move(memory);
  std::move(stage).write_back();
}

void forget_layer(const gui::Context& ctx, gui::Id id, gui::Id owner) {
  // A measuring run must not drop the state of a layer that is really shown, so nothing happens
  // inside one.
  if (runtime::measure::depth(ctx) > 0) return;
  auto stage = runtime::memory::MemoryStage::open_after(ctx, memory_key(id), owner);
  const std::optional<LayerMemory> memory = stage.take<LayerMemory>(memory_key(id));
  std::move(stage).write_back();
  // Covers a layer that goes away without having closed its descendants, by a reason or while
  // fading. With no stored memory nothing is closed here.
  if (memory && !memory->descendants_closed) runtime::overlay::close_descendants(ctx, id);
  const gui::ViewportId viewport = runtime::windows::viewport::viewport_of(id);
  if (runtime::windows::in_family(ctx, viewport)) {
    (void)runtime::windows::native::act(ctx, viewport, runtime::windows::native::action::Close{});
  }
}

void paint_frame_layers(const gui::Context& ctx) { ghost::paint(ctx); }

// The value falls from 1 to 0 while the sine runs through three full swings, and the factor v
// makes them die out. At v 0.75 the course is 0.25 and the sine is -1, so an amplitude of 8 gives
// -6. The offset is 0 at both ends.
float nudge_offset(float v, float amplitude) {
  const float course = 1.0F - std::min(v, 1.0F);
  return std::sin(course * 3.0F * 2.0F * std::numbers::pi_v<float>) * v * amplitude;
}

bool flash_on(float v) {
  if (!(v > 0.0F)) return false;
  // The run is cut into quarters, lit in the first and third: v 1 gives quarter 0 and is on, 0.7
  // gives 1 and is off, 0.5 gives 2 and is on, 0.2 gives 3 and is off.
  const int quarter = static_cast<int>(std::floor((1.0F - std::min(v, 1.0F)) * 4.0F));
  return quarter == 0 || quarter == 2;
}

// Serves a caller that already knows the popup room. An empty room or a full-window overlay leads
// to the area path.
std::optional<CloseReason> host_in(const gui::Context& ctx, const LayerRequest& request,
                                   const std::optional<runtime::windows::PopupRoom>& room, Body body) {
  if (!request.overlay->full_window && room) return native_path(ctx, request, *room, body);
  return layer_path(ctx, request, body);
}

std::optional<CloseReason> host(const gui::Context& ctx, const LayerRequest& request, Body body) {
  // A full-window overlay is settled before popup_room is asked, since it does not use a popup
  // window in either case.
  if (request.overlay->full_window) return layer_path(ctx, request, body);
  return host_in(ctx, request, runtime::windows::popup_room(ctx), body);
}

}  // namespace tovrin_ui_contract::contract::overlay::host
