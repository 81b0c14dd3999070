/*
 * Turns a mount request into a host and then runs that host, so that one body can be drawn inline,
 * in a pane, on a layer, over the whole window or in a viewport of its own. host() picks the host
 * from the mount kind and the presence for this pass. The chosen host's run() works out a
 * rectangle, installs or looks up the environment and calls the body with both. Hosts on layers
 * and viewports leave a close reason in dismissal, to be read after run(). Pane sizes pass between
 * frames through two keys, one for a live drag and one for the remembered size.
 */
#include "tovrin_ui_contract/contract/body/mount.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/contract/body/size.hpp"
#include "contract/overlay/dismissal.hpp"
#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::contract::body::mount {

namespace placement = runtime::memory::shown_placement;

namespace ov = tovrin_ui_contract::contract::overlay;

namespace {

constexpr std::string_view MOUNT_TARGET = "tovrin_ui_contract::contract::body";
// Width a start or end pane takes while neither a drag, the pane itself nor layout memory gives
// one.
constexpr float PANE_DEFAULT_WIDTH = 200.0F;
constexpr float PANE_LEAST_WIDTH = 96.0F;
// Starting height for a top or bottom pane of unknown size; PaneHost::run lets the content push it
// further after the body has run.
constexpr float PANE_LEAST_HEIGHT = 20.0F;

using OverlayProps = ov::props::Overlay;
namespace areas = runtime::toolkit::areas;

gui::Rect mount_rounded(gui::Rect r) { return size::round32(r); }

runtime::motion::MotionLevel mount_level(const runtime::env::Env& env) {
  return std::min(env.inherited().motion_mode, runtime::motion::MotionLevel::Off);
}

runtime::motion::AnimSpec spec_of(ov::props::Motion m) {
  return {m.decay, m.category, m.slot};
}

// Whether the layer shows this pass after being hidden and settled; a sizing pass opens nothing.
bool opens_now(const HostRequest& r) {
  // A sizing pass only measures, so it must not report an opening that the real pass would then
  // report again.
  if (!r.shown || r.ui->is_sizing_pass()) return false;
  // The tween is stored under the layer's id when the request has one and under the host's id
  // otherwise. It is only peeked at, so asking does not create or change it.
  const auto tween = runtime::toolkit::memory::peek_clone<runtime::motion::Tween<float>>(
      r.ui->ctx(), runtime::memory::sub(r.layer_id.value_or(r.id), {"anim", "open"}));
  // No tween means the layer has never been animated, which counts as hidden. A tween resting at 0
  // also counts, while one at 0.4 on its way to 0 is still fading and one resting at 1 is already
  // open, so neither of those is a new opening.
  return !tween || (tween->value == tween->to && !(tween->value > 0.0F));
}

// The layer's presence this pass; none once hidden and settled.
std::optional<float> presence_of(const HostRequest& r, ov::props::Motion motion) {
  // A sizing pass skips the animation and measures a shown layer at full presence, so the measured
  // size does not depend on how far a fade has come.
  if (r.ui->is_sizing_pass()) return r.shown ? std::optional<float>(1.0F) : std::nullopt;
  const runtime::env::Env& env = *r.env;
  const runtime::motion::Presence p =
      runtime::motion::layer_presence(r.ui->ctx(), r.layer_id.value_or(r.id), r.id, env.inherited().motion,
                                      mount_level(env), r.shown, spec_of(motion));
  if (!p.shown) return std::nullopt;
  return p.progress;
}

Hosted layer_host(const HostRequest& r, const OverlayProps& o) {
  // Read before presence_of, because that call hands the same layer to the motion code for this
  // pass, and the stored tween may no longer describe the state before it.
  const bool opened = opens_now(r);
  const auto presence = presence_of(r, o.motion);
  if (!presence) return {ClosedHost{r.id}, false};
  LayerHost h;
  h.overlay = o;
  h.save_key = r.save_key;
  h.layer_id = r.layer_id;
  h.body_size = r.body_size;
  h.dragged = r.dragged;
  h.presence = *presence;
  // A layer that is no longer shown but still has presence is on its way out. It keeps running its
  // body until presence_of returns nothing, and only then does a ClosedHost take its place.
  h.fading = !r.shown;
  return {std::move(h), !r.shown, opened};
}

Hosted full_window_host(const HostRequest& r, const FocusPolicy& focus) {
  const bool opened = opens_now(r);
  const auto presence = presence_of(r, ov::props::Motion{});
  if (!presence) return {ClosedHost{r.id}, false};
  return {FullWindowHost{focus, *presence, !r.shown, std::nullopt}, !r.shown, opened};
}

// Returns a pointer into the environment's inherited values, or null when no shell entry was put
// there, so callers test it before use and keep it no longer than the environment.
const ov::placement::ShellEntry* shell_entry(const runtime::env::Env& env) {
  return env.inherited().values.find<ov::placement::ShellEntry>();
}

// Inline, window content and pane mounts never count. FullWindow and Window mounts count whatever
// their focus policy, and a Window counts even when host() ends up drawing it as a layer.
bool counts_for_shell(const Mount& m) {
  if (std::holds_alternative<Mount::FullWindow>(m.kind) || std::holds_alternative<Mount::Window>(m.kind)) return true;
  if (const auto* o = std::get_if<Mount::Overlay>(&m.kind)) return o->overlay.focus.escape_mode == runtime::focus::policy::EscapeMode::Off;
  return false;
}

}  // namespace

// The drag writes its state under this key in pane_drag and pane_size reads it back, so both sides
// must derive the key here.
gui::Id pane_grip_key(gui::Id id) { return id.with("pane.grip"); }
// Holds the remembered size. It is written when a drag commits and when PaneHost::run measures a
// pane of unknown size, and it is read by pane_size.
gui::Id pane_size_key(gui::Id id) { return id.with("pane.size"); }

Hosted host(const HostRequest& r) {
  const gui::Context& ctx = r.ui->ctx();
  Hosted out = std::visit(
      [&](const auto& m) -> Hosted {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Mount::Inline>) {
          return {Inline{}, false};
        } else if constexpr (std::is_same_v<M, Mount::WindowContent>) {
          return {WindowContentHost{}, false};
        } else if constexpr (std::is_same_v<M, Mount::InPane>) {
          return {PaneHost{m.pane}, false};
        } else if constexpr (std::is_same_v<M, Mount::Overlay>) {
          return layer_host(r, m.overlay);
        } else if constexpr (std::is_same_v<M, Mount::FullWindow>) {
          return full_window_host(r, r.focus);
        } else {
          // A window mount gets a viewport of its own only when mount_window says so for this id.
          // Otherwise it falls through to a full-window or layer host with the same overlay
          // settings.
          if (runtime::windows::mount_window(ctx, r.id)) {
            // A viewport has no fade here, so a hidden one becomes a ClosedHost at once, without
            // going through presence_of.
            if (!r.shown) return {ClosedHost{r.id}, false};
            ViewportHost h;
            h.label = r.label;
            h.overlay = m.overlay;
            // The key's text is copied into a string that the host owns, so it does not depend on
            // the request staying alive until run().
            if (r.save_key) h.save_key = std::string(text_of(*r.save_key));
            h.spec = m.spec;
            return {std::move(h), false};
          }
          if (m.overlay.full_window) return full_window_host(r, m.overlay.focus);
          return layer_host(r, m.overlay);
        }
      },
      r.mount->kind);
  // A fading layer still covers the screen, so it goes on counting until it has settled.
  const bool showing = r.shown || out.fading;
  if (showing && !std::holds_alternative<ClosedHost>(out.host) && counts_for_shell(*r.mount)) {
    if (const auto* shell = shell_entry(*r.env); shell != nullptr && shell->counter) {
      // Relaxed order is enough for a plain tally: the increment is atomic but publishes no other
      // data.
      shell->counter->fetch_add(1, std::memory_order_relaxed);
    }
  }
  return out;
}

// ---- Small hosts ----

void Inline::run(gui::Id, gui::Ui& ui, const runtime::env::Env&, BodyFn body) { body(ui, std::nullopt, nullptr); }

void WindowContentHost::run(gui::Id, gui::Ui& ui, const runtime::env::Env&, BodyFn body) {
  const gui::Rect rect = ui.available_rect_before_wrap();
  body(ui, ShowAt::at(rect), nullptr);
  // The whole available rectangle is claimed, however little of it the body used, so nothing
  // placed afterwards lands beside the content.
  ui.advance_cursor_after_rect(mount_rounded(rect));
}

// The body is not called. What remains is to drop the layer's stored state, and a sizing pass
// leaves that state alone.
void ClosedHost::run(gui::Id id, gui::Ui& ui, const runtime::env::Env&, BodyFn) {
  if (ui.is_sizing_pass()) return;
  ov::host::forget_layer(ui.ctx(), id, owner);
}

// ---- Pane host ----

std::optional<float> pane_size(const gui::Context& ctx, gui::Id id, const Pane& pane, bool right_to_left) {
  (void)right_to_left;
  if (pane.side == Pane::Side::Central) return std::nullopt;
  using W = runtime::memory::Wrapped<runtime::memory::TRANSIENT, PaneGrip>;
  // A live drag wins over every other source, so the pane follows the pointer even when its owner
  // passes a size. With pane.size at 240 and the grip at 310, the result is 310. Once the grip is
  // inactive the owner's size applies again.
  if (auto grip = runtime::toolkit::memory::peek_clone<W>(ctx, pane_grip_key(id)); grip && grip->value.active) {
    return grip->value.size;
  }
  if (pane.size) return pane.size;
  if (const auto kept = runtime::layout_memory::read(ctx, pane_size_key(id))) {
    // Layout memory keeps a full width and height, but only the depth across the docked edge
    // matters: y for top and bottom panes, x for side panes.
    return pane.side == Pane::Side::Top || pane.side == Pane::Side::Bottom ? kept->y : kept->x;
  }
  return std::nullopt;
}

void PaneHost::run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body) {
  const gui::Context& ctx = ui.ctx();
  const bool rtl = ui.layout().prefer_right_to_left();
  if (pane.fixed_rect) {
    // Without a ui of its own, the pane lends its rectangle to the body, which draws straight into
    // the caller's ui. No environment is installed and the caller's cursor is not moved here.
    if (!pane.own_ui) {
      body(ui, ShowAt::at(*pane.fixed_rect), nullptr);
      return;
    }
    gui::Layout layout = ui.layout();
    // Start and End follow the reading direction, so each flips its layout when the ui runs right
    // to left. Central and Top keep the caller's layout.
    switch (pane.side) {
      case Pane::Side::Start: layout = rtl ? gui::Layout::right_to_left() : gui::Layout::left_to_right(); break;
      case Pane::Side::End: layout = rtl ? gui::Layout::left_to_right() : gui::Layout::right_to_left(); break;
      case Pane::Side::Bottom: layout = gui::Layout::bottom_up(); break;
      case Pane::Side::Central:
      case Pane::Side::Top: break;
    }
    gui::UiBuilder b;
    b.max_rect = *pane.fixed_rect;
    b.layout = layout;
    gui::Ui child = ui.new_child(std::move(b));
    const runtime::env::Env room = env.new_room();
    const runtime::env::Installed installed = runtime::env::Env::install_for(child, room);
    body(child, ShowAt::free(), &room);
    // Undoes the install before the caller's ui is used again; otherwise later siblings would run
    // under the pane's environment.
    runtime::env::Env::restore(ctx, installed);
    ui.advance_cursor_after_rect(mount_rounded(child.min_rect()));
    return;
  }

  // Start and End are resolved to a physical edge once, so the geometry below needs no further
  // check of the reading direction. In a right-to-left ui, Start becomes Right.
  enum class Edge : std::uint8_t { Left, Right, Top, Bottom, Centre };
  Edge edge = Edge::Centre;
  switch (pane.side) {
    case Pane::Side::Start: edge = rtl ? Edge::Right : Edge::Left; break;
    case Pane::Side::End: edge = rtl ? Edge::Left : Edge::Right; break;
    case Pane::Side::Top: edge = Edge::Top; break;
    case Pane::Side::Bottom: edge = Edge::Bottom; break;
    case Pane::Side::Central: break;
  }
  const std::optional<float> size = pane_size(ctx, id, pane, rtl);
  const gui::Rect room = ui.available_rect_before_wrap();
  gui::Rect panel = room;
  // The panel keeps the full room along its edge and is cut to size across it, never reaching past
  // the room. In a room from x 0 to 800, a width of 240 gives 0 to 240 on the left and 560 to 800
  // on the right. With no known size in a room 150 wide, the default of 200 is cut to 150.
  switch (edge) {
    case Edge::Left: panel.max.x = std::min(room.max.x, room.min.x + size.value_or(PANE_DEFAULT_WIDTH)); break;
    case Edge::Right: panel.min.x = std::max(room.min.x, room.max.x - size.value_or(PANE_DEFAULT_WIDTH)); break;
    case Edge::Top: panel.max.y = std::min(room.max.y, room.min.y + size.value_or(PANE_LEAST_HEIGHT)); break;
    case Edge::Bottom: panel.min.y = std::max(room.min.y, room.max.y - size.value_or(PANE_LEAST_HEIGHT)); break;
    case Edge::Centre: break;
  }
  if (!size && (edge == Edge::Left || edge == Edge::Right)) {
    const float w = std::max(panel.width(), std::min(PANE_LEAST_WIDTH, room.width()));
    if (edge == Edge::Left) panel.max.x = panel.min.x + w;
    else panel.min.x = panel.max.x - w;
  }
  gui::UiBuilder b;
  b.global_id = id.with("pane").with(pane.name_text());
  b.max_rect = panel;
  gui::Ui child = ui.new_child(std::move(b));
  // Content wider or taller than the panel is cut at its border instead of painting over the
  // neighbouring room.
  child.set_clip_rect(ui.clip_rect().intersect(panel));
  const runtime::env::Env scope = env.new_room();
  const runtime::env::Installed installed = runtime::env::Env::install_for(child, scope);
  body(child, ShowAt::at(panel), &scope);
  child.advance_cursor_after_rect(mount_rounded(panel));
  runtime::env::Env::restore(ctx, installed);

  // An unknown top or bottom pane takes what its content used.
  gui::Rect used = panel;
  if (!size && edge == Edge::Top) used.max.y = std::max(panel.max.y, child.min_rect().max.y);
  if (!size && edge == Edge::Bottom) used.min.y = std::min(panel.min.y, child.min_rect().min.y);

  // The panel's room leaves the given ui's remaining room.
  gui::Rect rest = ui.max_rect();
  // Left, right and bottom panes shrink the ui's maximum rectangle, while top and central panes
  // move the cursor past themselves. Panes therefore dock in call order, each taking its share of
  // what the earlier ones left. The max and min calls keep a pane from giving back room that is
  // already taken.
  switch (edge) {
    case Edge::Left: rest.min.x = std::max(rest.min.x, used.max.x); ui.set_max_rect(rest); break;
    case Edge::Right: rest.max.x = std::min(rest.max.x, used.min.x); ui.set_max_rect(rest); break;
    case Edge::Top: ui.advance_cursor_after_rect(used); break;
    case Edge::Bottom: rest.max.y = std::min(rest.max.y, used.min.y); ui.set_max_rect(rest); break;
    case Edge::Centre: ui.advance_cursor_after_rect(mount_rounded(used)); break;
  }
  // Only a size that was unknown is recorded, so a given or dragged size is not overwritten by a
  // measurement. On the next pass pane_size finds this value and the pane holds still. An empty
  // rectangle is skipped, because remembering it would keep the pane collapsed.
  if (!size && edge != Edge::Centre && used.width() > 0.0F && used.height() > 0.0F) {
    runtime::layout_memory::record(ctx, pane_size_key(id), used.size());
  }
}

// ---- Layer host ----

void LayerHost::run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body) {
  if (ui.is_sizing_pass()) return;
  const gui::Context& ctx = ui.ctx();
  using Rank = runtime::overlay::Rank;
  const std::optional<gui::Rect> region = ov::placement::region_for(env.inherited().values, overlay.rank);
  OverlayProps o = overlay;
  // When a region bounds a modal or window layer, a fractional size limit is widened to the full
  // 1.0 by 1.0. Other ranks, and layers without a region, keep the fraction they asked for.
  if ((o.rank.is_modal() || o.rank.kind == Rank::Kind::Window) && region &&
      std::holds_alternative<ov::place_request::SizeMode::Fraction>(o.max_size.kind)) {
    o.max_size.kind = ov::place_request::SizeMode::Fraction{1.0F, 1.0F};
  }
  const gui::TSTransform transform = areas::transform_of(ctx, ui.layer_id()).value_or(gui::TSTransform{});
  runtime::overlay::note_parent_space(ctx, id, transform);
  std::optional<OverlayProps> storage;
  // The returned reference may point into storage, so storage and o must both outlive every use of
  // screen.
  const OverlayProps& screen = o.in_screen(transform.scaling, transform.translation, storage);

  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Shell);
  const auto popup_room = runtime::windows::popup_room(ctx);
  const gui::Rect room = popup_room ? popup_room->room : areas::safe_rect_raw(ctx);
  // Placement is limited to the part of the region that lies inside the usable room, so a region
  // reaching past the room cannot pull the layer outside it.
  const gui::Rect bounds = region ? room.intersect(*region) : room;
  const auto* tokens = env.inherited().tokens && env.inherited().tokens->tokens ? env.inherited().tokens->tokens.get() : nullptr;
  const float margin = tokens != nullptr ? tokens->space.inset.screen : 0.0F;
  const std::optional<std::string_view> key =
      save_key ? std::optional<std::string_view>(text_of(*save_key)) : std::nullopt;
  const placement::Placement shown = placement::shown_placement(ctx, id, key, screen, dragged, margin, bounds);

  OverlayProps placed = screen;
  // With no placed size yet, the preferred size acts as a floor for the layer. A minimum width of
  // 120 with a preferred width of 300 becomes 300, and a larger minimum stays as it is. Once a
  // size is known, this floor is left out so that the layer can be made smaller.
  if (std::holds_alternative<ov::place_request::SizeMode::Preferred>(placed.max_size.kind) && !shown.size &&
      placed.preferred_size) {
    placed.size_limits.min.x = std::max(placed.size_limits.min.x, placed.preferred_size->x);
    placed.size_limits.min.y = std::max(placed.size_limits.min.y, placed.preferred_size->y);
  }
  // A known position replaces the requested placement, so a moved layer stays where it was put and
  // is no longer placed by its anchor.
  if (shown.pos) {
    placed.place.kind = ov::place_request::Fixed{gui::Pos2{shown.pos->first, shown.pos->second},
                                              ov::place_request::Align::Start, ov::place_request::Align::Start};
  }

  // An empty rectangle at the cursor stands for the place in the parent ui where the layer was
  // declared.
  const gui::Rect here = gui::Rect::from_min_size(ui.cursor().min, {});
  const gui::Rect anchor = ov::placement::resolve_anchor(ctx, id, placed, here, transform);
  ov::host::LayerRequest request;
  request.anchor = anchor;
  request.id = id;
  request.layer = layer_id.value_or(id);
  // The request holds only a pointer, so placed has to stay alive and unchanged until the host
  // call below returns.
  request.overlay = &placed;
  request.environment = env;
  request.presence = presence;
  request.region = region;
  // A placed size comes first, then the body's size if both of its sides are positive. Otherwise
  // the request carries no size.
  if (shown.size) {
    request.size = gui::Vec2{shown.size->first, shown.size->second};
  } else if (body_size.x > 0.0F && body_size.y > 0.0F) {
    request.size = body_size;
  }
  request.fading = fading;
  request.right_to_left = ui.layout().prefer_right_to_left();
  const auto reason = ov::host::host(ctx, request, [&](gui::Ui& layer_ui) {
    std::optional<ShowAt> at = ShowAt::free();
    // The body gets an exact rectangle only when position and size are both known. With a size
    // alone it starts at the layer's available corner and is cut to fit: 400 by 300 in a space 320
    // wide becomes 320 by 300. A position alone leaves the body free to choose its size.
    if (shown.pos && shown.size) {
      const gui::Pos2 p{shown.pos->first, shown.pos->second};
      at = ShowAt::at(gui::Rect::from_min_size(p, {shown.size->first, shown.size->second}));
    } else if (shown.size) {
      const gui::Rect avail = layer_ui.available_rect_before_wrap();
      at = ShowAt::at(gui::Rect::from_min_size(
          avail.min, {std::min(shown.size->first, avail.width()), std::min(shown.size->second, avail.height())}));
    }
    const runtime::env::Env layer_env = runtime::env::Env::of(layer_ui);
    body(layer_ui, at, &layer_env);
    if (at->kind == ShowAt::Kind::At) layer_ui.advance_cursor_after_rect(mount_rounded(at->rect));
  });
  // A pass without a reason leaves an earlier dismissal in place.
  if (reason) dismissal = reason;
}

// ---- Full-window host ----

void FullWindowHost::run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body) {
  if (ui.is_sizing_pass()) return;
  const gui::Context& ctx = ui.ctx();
  const auto* shell = shell_entry(env);
  const std::optional<gui::Rect> host_rect = shell != nullptr ? shell->host_rect : std::nullopt;
  // The shell may reserve a smaller area for full-window content; without one, the safe area of
  // the screen is used.
  const gui::Rect rect = host_rect.value_or(areas::safe_rect_raw(ctx));

  OverlayProps o;
  o.focus = focus;
  o.dismiss.on_opener_gone = true;
  o.dismiss.on_commands = true;
  o.dismiss.outside = ov::props::Outside::Note;
  // Fixing the corner and allowing all the room makes the layer start exactly at rect.min, with no
  // anchor involved, which is why the request's anchor can stay empty.
  o.place.kind = ov::place_request::Fixed{rect.min, ov::place_request::Align::Start, ov::place_request::Align::Start};
  o.max_size.kind = ov::place_request::SizeMode::Room{};
  o.opacity = 1.0F;
  o.motion = {};
  o.scroll = true;
  o.window_parts = false;
  o.full_window = true;
  o.reports = true;
  o.report_kind = gui::access::HasPopup::Dialog;
  o.rank = runtime::overlay::Rank::modal(false);
  o.kind = runtime::overlay::OwnerClass::Dialog;

  ov::host::LayerRequest request;
  request.anchor = gui::Rect{};
  request.id = id;
  request.layer = id;
  request.overlay = &o;
  request.environment = env;
  request.presence = presence;
  request.region = host_rect;
  request.fading = fading;
  const auto reason = ov::host::host(ctx, request, [&](gui::Ui& layer_ui) {
    // Forces the layer to cover the whole rectangle even when the body is small, so what lies
    // beneath does not show around it.
    layer_ui.set_min_width(rect.width());
    layer_ui.set_min_height(rect.height());
    const runtime::env::Env layer_env = runtime::env::Env::of(layer_ui);
    body(layer_ui, ShowAt::at(rect), &layer_env);
  });
  if (reason) dismissal = reason;
}

// ---- Viewport host ----

void ViewportHost::run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body) {
  if (ui.is_sizing_pass()) return;
  const gui::Context& ctx = ui.ctx();
  namespace vp = runtime::windows::viewport;
  tovrin_ui_contract::runtime::journal::block(ctx);

  vp::ViewportRequest request;
  request.host_id = id;
  request.title = env.text_of(label);
  request.spec = spec ? spec->clone() : WindowSpec{};
  request.placement_key = save_key;
  request.os_resizes = overlay.resizable;
  // A minimum is passed on when either side is positive; a zero on the other side goes along with
  // it.
  if (overlay.size_limits.min.x > 0.0F || overlay.size_limits.min.y > 0.0F) request.min_size = overlay.size_limits.min;
  request.max_size = overlay.size_limits.max;
  if (overlay.fixed_rect) {
    gui::Vec2 s = overlay.fixed_rect->size();
    // The maximum is applied first and the minimum last, so the minimum wins if the two conflict.
    // A fixed width of 900 with a maximum of 800 and a minimum of 400 gives 800.
    if (overlay.size_limits.max) s = {std::min(s.x, overlay.size_limits.max->x), std::min(s.y, overlay.size_limits.max->y)};
    request.size = gui::Vec2{std::max(s.x, overlay.size_limits.min.x), std::max(s.y, overlay.size_limits.min.y)};
  } else if (overlay.preferred_size && std::holds_alternative<ov::place_request::SizeMode::Preferred>(overlay.max_size.kind)) {
    request.size = overlay.preferred_size;
  } else if (overlay.full_window) {
    // Reached only without a fixed rectangle or a usable preferred size. The size remembered under
    // the host's id is the last fallback, and if that is missing too the request has no size.
    request.size = areas::safe_rect_raw(ctx).size();
  } else if (const auto kept = runtime::layout_memory::read(ctx, id)) {
    request.size = kept;
  }
  const gui::ViewportId viewport = vp::viewport_of(id);
  const bool seen = runtime::windows::with_record(ctx, viewport, [](runtime::windows::Record& r) noexcept { return r.seen; });
  // Saved geometry is applied after the choices above and replaces both size and position, so a
  // restored window overrides even a fixed size.
  if (const auto saved = vp::saved_geometry(ctx, request, seen)) {
    request.size = saved->size;
    request.position = saved->position;
    vp::keep_placed(ctx, viewport, saved->position, saved->size);
  }

  const runtime::overlay::Rank rank = runtime::overlay::Rank::window();
  std::optional<CloseReason> reason;
  // Shared by the embedded and the native path. It captures locals of run() by reference, so it
  // has to finish before run() returns, and it reports its outcome through reason.
  auto inside = [&](gui::Ui& root, gui::Rect content) {
    const gui::Context& in = root.ctx();
    const runtime::env::Installed installed = runtime::env::Env::install_for(root, env.capture());
    const auto memory_before = ov::host::peek_memory(in, id);
    ov::props::LayerMemory memory = memory_before;
    // The autofocus answer is taken from the memory of earlier passes, before focused_once is set
    // on the next line. Swapping the two would make a first pass look like a repeat.
    runtime::focus::push_scope_from(in, id, overlay.focus, memory.focus_return, false, memory.autofocus());
    memory.focused_once = true;
    runtime::overlay::begin_layer(in, id, runtime::overlay::layer_tier(in, rank), false, std::nullopt);
    const runtime::env::Env root_env = runtime::env::Env::of(root);
    body(root, ShowAt::at(content), &root_env);
    // Layer, focus scope and environment are closed in the reverse of the order they were opened,
    // since each one encloses the next.
    runtime::overlay::end_layer(in);
    runtime::focus::pop_scope(in);
    runtime::env::Env::restore(in, installed);

    const bool close_asked = vp::take_close_request(in, id);
    runtime::overlay::record(in, [&] {
      runtime::overlay::OpenEntry entry;
      entry.id = id;
      entry.rank = rank;
      entry.kind = overlay.kind;
      entry.rect = content;
      entry.window = true;
      entry.scoped = !(overlay.focus == FocusPolicy{});
      entry.closes_on_commands = overlay.dismiss.on_commands;
      entry.layer = root.layer_id();
      return entry;
    }());
    // A close request taken from the window itself comes before the overlay's own dismissal rules,
    // which are then not consulted in this pass.
    if (close_asked) {
      reason = CloseReason::Cascade;
    } else if (auto r = ov::dismissal::dismissal(in, id, overlay, content, content,
                                                      overlay.focus == FocusPolicy{} ? std::nullopt
                                                                                      : std::optional<FocusPolicy>(overlay.focus),
                                                      memory)) {
      reason = r;
    }
    // The flag goes into the remembered memory, so descendants are closed once for a dismissal and
    // not again on each pass while the owner still shows the window.
    if (reason && !memory.descendants_closed) {
      runtime::overlay::close_descendants(in, id);
      memory.descendants_closed = true;
    }
    ov::host::remember(in, id, id, std::move(memory));
  };

  auto embedded = [&](const gui::Context& in) {
    gui::ViewportBuilder builder;
    builder.title = request.title;
    builder.inner_size = request.size;
    builder.position = request.position;
    bool open = true;
    bool shown = false;
    gui::show_embedded_viewport(in, viewport, builder, &open, [&](gui::Ui& window_ui) {
      shown = true;
      inside(window_ui, window_ui.available_rect_before_wrap());
    });
    // If the callback did not run, the body was skipped and the layer never recorded, so this is
    // treated as fatal instead of passing for an empty window.
    if (!shown) tovrin_log::fatal(MOUNT_TARGET, "Window did not show");
    // The embedded window's close control clears open. A reason already found by the inner pass is
    // kept.
    if (!open && !reason) reason = CloseReason::Cascade;
  };

  if (ctx.embed_viewports()) {
    embedded(ctx);
  } else {
    vp::show_viewport(
        ctx, request,
        [&](const gui::Context& in) {
          // The callback may be handed a context for some other viewport. The window is then drawn
          // embedded there, because filling that viewport's background would cover its own
          // content.
          if (in.viewport_id() != viewport) {
            embedded(in);
            return;
          }
          const gui::Rect content = areas::safe_rect_raw(in);
          gui::UiBuilder b;
          b.max_rect = content;
          gui::Ui root(in, gui::LayerId::background(), id.with("viewport.root"), std::move(b));
          inside(root, content);
        },
        true);
  }
  // Assigned even when empty, unlike in the layer hosts, so a pass without a close reason clears
  // an earlier one.
  dismissal = reason;
}

}  // namespace tovrin_ui_contract::contract::body::mount
