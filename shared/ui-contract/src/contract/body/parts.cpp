// The parts a body declares each pass: scroll bars and their thumbs, the strips of a strip-scrolled
// body, the reorder band of a section, the move band and resize grips of a window-like body and
// the grip of a docked pane. Declaring them also clamps the offsets and registers the wheel.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::cursor::CursorIcon;
using tovrin_behavior::sense::Sense;

// These notes go into the command field of the declared parts and tell how the same action is done
// without the pointer.
constexpr std::string_view SCROLL_NOTE = "Page Up and Page Down scroll the region";
constexpr std::string_view STRIP_NOTE = "The arrow keys, Page Up and Page Down and the wheel scroll the rows";
constexpr std::string_view REORDER_NOTE = "Cmd+] and Cmd+[ move the section, with Shift to the ends";
constexpr std::string_view WINDOW_NOTE = "the Move and Size commands of the window command set do the same";
// This note fills the same field with the reason why no command exists.
constexpr std::string_view PANE_NOTE = "no command resizes a docked pane; its extent is the app's layout";

// Shared by the scroll strips, both bands, the resize grips and the pane grip; the scroll bars do
// not take it.
constexpr Sense GRIP_SENSE = Sense::HOVER | Sense::CLICK | Sense::DRAG;

// The cursor of each resize grip, in grip order.
constexpr CursorIcon GRIP_CURSORS[8] = {CursorIcon::ResizeWest,      CursorIcon::ResizeEast,
                                        CursorIcon::ResizeNorth,     CursorIcon::ResizeSouth,
                                        CursorIcon::ResizeNorthWest, CursorIcon::ResizeSouthEast,
                                        CursorIcon::ResizeNorthEast, CursorIcon::ResizeSouthWest};

// Written as negated comparisons so that a NaN coordinate also counts as empty, along with
// zero-sized and inside-out rectangles.
bool parts_empty(gui::Rect r) { return !(r.max.x > r.min.x) || !(r.max.y > r.min.y); }

// A NaN or negative measure counts as nothing.
float parts_sane(float v) { return std::isfinite(v) && v > 0.0F ? v : 0.0F; }

tovrin_behavior::geom::Rect parts_geom(gui::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// The rectangle of grip `g` inside `f`: a band along an edge between the corner squares, or a
// corner square, `t` thick.
gui::Rect grip_rect(gui::Rect f, std::size_t g, float t) {
  const window::Grip grip = window::GRIPS[g];
  // Turns a grip's direction on one axis into a span: with lo 0, hi 100 and t 10, -1 gives 0 to
  // 10, 1 gives 90 to 100 and 0 gives 10 to 90. On a side shorter than twice `t` the middle span
  // comes out reversed, and parts() drops it through parts_empty.
  const auto span = [&](int d, float lo, float hi) -> std::pair<float, float> {
    if (d < 0) return {lo, lo + t};
    if (d > 0) return {hi - t, hi};
    return {lo + t, hi - t};
  };
  const auto [x0, x1] = span(grip.dx, f.min.x, f.max.x);
  const auto [y0, y1] = span(grip.dy, f.min.y, f.max.y);
  return {{x0, y0}, {x1, y1}};
}

// A corner grip moves two edges, so one pinned edge is enough to rule it out.
bool grip_pinned(const window::Pinned& pin, std::size_t g) {
  const window::Grip grip = window::GRIPS[g];
  return (grip.dx < 0 && pin.left) || (grip.dx > 0 && pin.right) || (grip.dy < 0 && pin.top) ||
         (grip.dy > 0 && pin.bottom);
}

// An edge grip needs its own edge in the mask and a corner needs both of its edges; an axis the
// grip does not move (0) passes both of its tests.
bool grip_in_mask(overlay::props::Edges mask, std::size_t g) {
  const window::Grip grip = window::GRIPS[g];
  return (grip.dx >= 0 || mask.left) && (grip.dx <= 0 || mask.right) && (grip.dy >= 0 || mask.top) &&
         (grip.dy <= 0 || mask.bottom);
}

}  // namespace

// `no_scroll` beats an explicit setting, which beats the overlay's flag; that flag alone gives a
// default Scroll. plan_regions picks its scroll in the same order, so the two must change
// together.
std::optional<container::Scroll> BodyHooks::effective_scroll() const {
  const ContainerProps& p = *props;
  if (p.no_scroll) return std::nullopt;
  if (p.scroll) return p.scroll;
  const auto* o = p.overlay();
  if (o != nullptr && o->scroll) return container::Scroll{};
  return std::nullopt;
}

// The height of one scroll strip, or zero when the body has no strips, scrolls sideways only, or
// its content overflows by half a point or less. A strip takes at most a third of the view, so the
// rows keep at least a third: a view 60 high with a wanted strip of 24 gets two of 20 and 20 for
// the rows.
float BodyHooks::strip_extent(gui::Rect view, const container::Scroll& setting, float strip) const {
  if (setting.bars != container::Bars::Strips || setting.axes == container::Axes::Horizontal) return 0.0F;
  // Negated so that a NaN height ends here with no strip.
  if (!(scroll.content.y - view.height() > 0.5F)) return 0.0F;
  const float third = view.height() / 3.0F;
  const float r = std::isnan(third) ? strip : std::min(third, strip);
  return r > 0.0F ? r : 0.0F;
}

// Runs in sizing passes as well as shown ones. Region geometry comes first because the scroll
// parts, the reorder band and the move band are all cut from it. Geometry and the native window's
// hit areas are left alone while sizing, when the rectangles are not the shown ones.
void BodyHooks::parts(cx::PartsCx& pcx, const Tokens& tokens) {
  const ContainerProps& p = *props;
  gui::Ui& ui = pcx.ui();
  const gui::Context& ctx = ui.ctx();
  const gui::Id id = pcx.facts().id;
  const bool rtl = pcx.mirrored();
  const bool sizing = ui.is_sizing_pass();
  const gui::Rect frame = pcx.rect();
  const auto* o = p.overlay();

  keyboard_step = tokens.space.gap.row;
  base_gap = tokens.space.gap.tight;
  edge_zone = tokens.size.control.md;
  edge_inset = {tokens.size.control.sm, tokens.size.control.sm};

  // Regions.
  const gui::Vec2 gut = gutters(tokens);
  // plan_regions reserves its caption through this same function, so a change to its conditions
  // moves the planned content and the declared parts together.
  const float caption = caption_band(ctx, id, tokens, rtl);
  const gui::Vec2 pad = padding(tokens);
  const gui::Rect inner = inner_rect(tokens, frame, caption);
  const regions::RegionRecord rr =
      regions(inner, rtl, region_sizes, gut.x, gut.y, std::max(frame.width() - 2.0F * pad.x, 0.0F),
              std::max(frame.height() - 2.0F * pad.y, 0.0F), !sizing);
  if (!sizing) (void)geometry(ctx, id, inner, rr, rtl);

  // Scroll parts.
  const std::optional<container::Scroll> setting = p.no_bars || !open_wanted ? std::nullopt : effective_scroll();
  // False for a body with `no_bars` or one not wanted open, even where effective_scroll() has a
  // value.
  edge_step_on = setting.has_value();
  if (setting) {
    const gui::Rect view = rr.content;
    scroll.view = view;
    scroll.view_known = true;
    body_view = {true, view};
    const float strip = strip_extent(view, *setting, tokens.size.control.sm);
    // Both strips come off the visible height, and the clamp and the wheel range use what is left.
    // With a view of 300, strips of 24 and content of 500, 252 is visible and the last offset is
    // 248, not 200; otherwise the last rows would stay under the forward strip.
    const float visible_h = std::max(view.height() - 2.0F * strip, 0.0F);
    const std::pair<double, double> c = clamped(setting, view.width(), visible_h, scroll.x, scroll.y);
    // Stored back before the bars and the wheel room are worked out, since the wheel room is
    // computed from these offsets.
    scroll.x = c.first;
    scroll.y = c.second;

    const float min_thumb = style::paint::scroll_bar_look_of(tokens).min_thumb;
    for (const scroll::BarGeometry& bar : scroll_geometry(view, rtl, tokens)) {
      const bool vertical = bar.axis == scroll::BarAxis::Vertical;
      const primitives::scroll_bar::ScrollRange range{0.0, bar.content, bar.offset, bar.end};
      cx::ScrollBarDecl decl;
      decl.track = bar.track;
      // Only a horizontal bar is mirrored in right-to-left reading; `reversed` below must use the
      // same condition or the thumb and its declaration would disagree.
      decl.thumb = primitives::scroll_bar::ScrollBar::thumb(bar.track, vertical, rtl && !vertical, range, min_thumb);
      decl.name = cx::PartKey(bar.part);
      decl.min = 0.0;
      decl.max = bar.content;
      decl.offset = bar.offset;
      decl.end = bar.end;
      decl.min_thumb = min_thumb;
      decl.vertical = vertical;
      decl.reversed = rtl && !vertical;
      pcx.scroll_bar(decl);
      // The two parts the bar just declared carry its keyboard note.
      auto& extras = internal::parts_step_of(pcx).decls.extras;
      // Counts from the end of the list, so nothing may be declared between scroll_bar() and this
      // step: the note would land on the wrong part. With fewer than two extras the unsigned index
      // would wrap.
      extras[extras.size() - 1].command = SCROLL_NOTE;
      extras[extras.size() - 2].command = SCROLL_NOTE;
    }
    // The strips lie inside the view, at its top and bottom, and both are declared whatever the
    // offset, including at either end of the content.
    if (strip > 0.0F) {
      const gui::Rect back{{view.min.x, view.min.y}, {view.max.x, view.min.y + strip}};
      const gui::Rect forward{{view.min.x, view.max.y - strip}, {view.max.x, view.max.y}};
      (void)pcx.part(cx::PartKey("body_scroll_strip_back"), back).sense(GRIP_SENSE).command(STRIP_NOTE);
      (void)pcx.part(cx::PartKey("body_scroll_strip_forward"), forward).sense(GRIP_SENSE).command(STRIP_NOTE);
    }

    // Wheel.
    const double max_x = std::max<double>(scroll.content.x - view.width(), 0.0);
    const double max_y = std::max<double>(scroll.content.y - visible_h, 0.0);
    // An axis takes the wheel only if the setting allows it and the content overflows on it; when
    // neither does, no taker is registered.
    const bool can_x = setting->axes != container::Axes::Vertical && max_x > 0.0;
    const bool can_y = setting->axes != container::Axes::Horizontal && max_y > 0.0;
    if (can_x || can_y) {
      // An infinite or NaN setting falls back to 3. For the Lines kind the value is multiplied by
      // the text row size, so 3 lines at a row of 20 make a notch of 60 points; otherwise it is
      // already in points.
      const float value = std::isfinite(setting->value) ? setting->value : 3.0F;
      runtime::wheel::Taker taker;
      taker.notch = runtime::wheel::WheelNotch::points(setting->kind == container::Scroll::Kind::Lines ? value * tokens.size.row.text : value);
      taker.owner = id;
      taker.rect = parts_geom(view);
      // A positive delta moves the content down or right, shrinking the offsets.
      taker.room = runtime::wheel::WheelRoom{{static_cast<float>(scroll.x), static_cast<float>(scroll.y)},
                                             {static_cast<float>(max_x - scroll.x), static_cast<float>(max_y - scroll.y)}};
      // The room above is filled in for both axes, even one the setting excludes, so these flags
      // carry the choice of axis. With a largest offset of 248 and an offset of 100, the vertical
      // room is 100 back and 148 ahead.
      taker.horizontal = can_x;
      taker.vertical = can_y;
      taker.scrolls = true;
      runtime::wheel::register_taker(ctx, taker);
    }
  }

  // Reorder band.
  if (p.header && p.header->role == container::HeaderRole::Reorder) {
    // The band is the gap between header and content, as wide as the content: a header ending at
    // 40 and content starting at 48 give a band 8 high. Without a gap there is no band.
    const gui::Rect band{{rr.content.min.x, rr.header.max.y}, {rr.content.max.x, rr.content.min.y}};
    if (!parts_empty(band)) {
      (void)pcx.part(cx::PartKey("reorder_band"), band)
          .sense(GRIP_SENSE)
          .cursor(Cursor{window_mode.drag_rect ? CursorIcon::Grabbing : CursorIcon::Grab})
          .command(REORDER_NOTE);
    }
  }

  // Which window parts the body has.
  const runtime::env::Env env = runtime::env::Env::of(ui);
  std::optional<gui::ViewportId> native = window::os_window(p, ctx, id, env);
  window::WindowParts wparts;
  // The first match decides. An overlay marked as window parts uses the viewport it is drawn in,
  // replacing what os_window found; a native window is asked for its parts; a layer, window or
  // full-window mount without one gets both band and grips.
  if (o != nullptr && o->window_parts) {
    native = runtime::toolkit::pass::current_viewport(ctx);
    wparts = window::WindowParts::of(ctx, *native);
  } else if (native) {
    wparts = window::WindowParts::of(ctx, *native);
  } else if (std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::FullWindow>(p.mount.kind) ||
             std::holds_alternative<M::Window>(p.mount.kind)) {
    wparts = {true, true};
  }
  // A full-window mount is left out, so its band depends on the header's role and not on the
  // overlay's `movable`.
  const bool overlay_mount = std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);

  // Move band.
  if (p.header && wparts.move_band) {
    // A layer that is a piece of the window's frame has the window's band, never one of its own.
    const bool movable = overlay_mount ? o != nullptr && (o->movable || o->window_parts)
                                       : p.header->role == container::HeaderRole::MoveWindow;
    gui::Rect band = rr.header;
    // With the header beside the content, the whole row becomes the band, clipped to the inner
    // rectangle. An empty end region stays out of the union so that its position cannot stretch
    // the band.
    if (p.header->beside()) {
      band = rr.header.union_with(rr.content);
      if (!parts_empty(rr.end)) band = band.union_with(rr.end);
      band = band.intersect(inner);
    }
    if (movable && !parts_empty(band)) {
      const bool shell_moves = native && !runtime::windows::app_moves(ctx, *native);
      auto b = pcx.part(cx::PartKey("move_band"), band).sense(GRIP_SENSE).command(WINDOW_NOTE);
      // When the shell moves the window the band sets no cursor; otherwise the cursor shows
      // whether a drag or a move is under way.
      if (!shell_moves) {
        const bool held = window_mode.drag_rect.has_value() || window_mode.move.has_value();
        (void)std::move(b).cursor(Cursor{held ? CursorIcon::Grabbing : CursorIcon::Grab});
      }
      // The other branch reads `o` without a null check: an overlay mount gets here only if
      // `movable` held, which requires `o`. Keep that condition when changing `movable`.
      if (native) {
        if (!sizing) {
          runtime::windows::hit::note_exclusive(ctx, id, cx::PartRef{cx::PartKey("move_band"), std::nullopt},
                                                runtime::windows::hit::Move{}, band);
        }
      } else if (overlay_mount && o->fixed_pos && opened_by_host) {
        // A press that opened the overlay goes on as a drag of its band.
        const gui::Pos2 at{o->fixed_pos->x + frame.min.x, o->fixed_pos->y + frame.min.y};
        // `fixed_pos` is taken relative to the frame's corner: (30, 10) in a frame at (200, 100)
        // hands the press over at (230, 110).
        tovrin_ui_contract::runtime::sensing::hand_over_press(ctx, id, cx::PartRef{cx::PartKey("move_band"), std::nullopt}, {at.x, at.y});
      }
    }
  }

  // Resize grips.
  if (wparts.resize_grips) {
    overlay::props::Edges mask{};
    // The mount's own edges come first. Otherwise the overlay decides: a full-window overlay in a
    // native window offers all edges, and others offer their `resize_edges`.
    if (const auto* wc = std::get_if<M::WindowContent>(&p.mount.kind)) {
      mask = wc->edges;
    } else if (o != nullptr) {
      mask = std::holds_alternative<M::Window>(p.mount.kind) && native && o->full_window ? overlay::props::Edges::all()
                                                                                         : o->resize_edges;
    }
    const window::Pinned pin = o != nullptr ? window::Pinned::of(*o, ctx, id, rtl) : window::Pinned{};
    // A negative or non-finite token gives a thickness of 0, and the loop then declares no grip.
    // An edge of 4 makes grips 8 thick, so in a frame from 0 to 200 the west grip spans 0 to 8 and
    // the top one 8 to 192.
    const float t = 2.0F * parts_sane(tokens.size.hit.edge);
    // The index selects the entry in GRIPS and in GRIP_CURSORS and is part of the part's key, so
    // both tables must keep the same order.
    for (std::size_t g = 0; g < 8 && t > 0.0F; ++g) {
      if (!grip_in_mask(mask, g) || grip_pinned(pin, g)) continue;
      const gui::Rect r = grip_rect(frame, g, t);
      if (parts_empty(r)) continue;
      (void)pcx.part(cx::PartRef{cx::PartKey("resize_grip"), g}, r)
          .sense(GRIP_SENSE)
          .cursor(Cursor{GRIP_CURSORS[g]})
          .command(WINDOW_NOTE);
      if (native && !sizing) {
        // The cast checks nothing: the `handle` values in GRIPS have to match the numbering of
        // ResizeEdge.
        const auto edge = static_cast<runtime::windows::hit::ResizeEdge>(window::GRIPS[g].handle);
        runtime::windows::hit::note_exclusive(ctx, id, cx::PartRef{cx::PartKey("resize_grip"), g},
                                              runtime::windows::hit::Resize{edge}, r);
      }
    }
  }

  // Pane grip.
  grip_edge = regions::NO_EDGE;
  // A pane with a fixed rectangle gets no grip, and `grip_edge` keeps the NO_EDGE set just above,
  // so no edge from an earlier pass remains.
  if (const auto* pane = p.pane(); pane != nullptr && !pane->fixed_rect) {
    using Side = mount::Pane::Side;
    const float t = parts_sane(tokens.size.hit.edge);
    Side side = pane->side;
    // After this swap Start means the left side and End the right, which the switch relies on.
    if (rtl && side == Side::Start) side = Side::End;
    else if (rtl && side == Side::End) side = Side::Start;
    gui::Rect band{};
    bool horizontal = true;
    // The grip sits on the edge opposite the docked side, inside the frame: a pane docked left
    // from 0 to 240 with a thickness of 4 is grabbed between 236 and 240. A central pane has no
    // such edge.
    switch (side) {
      case Side::Start: grip_edge = regions::Edge::Right; band = {{frame.max.x - t, frame.min.y}, {frame.max.x, frame.max.y}}; break;
      case Side::End: grip_edge = regions::Edge::Left; band = {{frame.min.x, frame.min.y}, {frame.min.x + t, frame.max.y}}; break;
      case Side::Top: grip_edge = regions::Edge::Bottom; horizontal = false; band = {{frame.min.x, frame.max.y - t}, {frame.max.x, frame.max.y}}; break;
      case Side::Bottom: grip_edge = regions::Edge::Top; horizontal = false; band = {{frame.min.x, frame.min.y}, {frame.max.x, frame.min.y + t}}; break;
      case Side::Central: break;
    }
    if (grip_edge != regions::NO_EDGE) {
      // Written only when there is a grip edge, so for other bodies these two may hold older
      // values and `grip_edge` has to be checked first. They are set even if the band is empty and
      // no part is declared.
      pane_least = tokens.size.pane.least;
      pane_rect = frame;
      if (!parts_empty(band)) {
        (void)pcx.part(cx::PartKey("pane_grip"), band)
            .sense(GRIP_SENSE)
            .cursor(Cursor{horizontal ? CursorIcon::ResizeHorizontal : CursorIcon::ResizeVertical})
            .command(PANE_NOTE);
      }
    }
  }
}

}  // namespace tovrin_ui_contract::contract::body
