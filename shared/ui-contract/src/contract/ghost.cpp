/*
 * Draws what follows the pointer on top of the interface: the painted cursor, and during a drag
 * the drop mark and its preview. Each call to paint() handles the pointer first and the drag
 * second, both on one shared tooltip layer. A painted cursor goes to the host as an image where
 * that is possible and is otherwise drawn here, wholly or in part. Colours and sizes come from the
 * theme tokens of the environment, with the root environment as fallback for a drag.
 */
#include "contract/ghost.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include <tovrin_host/host.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "primitives/pointer_art.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::ghost {

namespace {

namespace art = primitives::pointer_art;
using tovrin_behavior::cursor::PaintedCursor;
using ColorToken = tovrin_theme::tokens::color::ColorToken;

// Below this a pixel density is not usable.
constexpr float GHOST_MIN_PPP = 1.1920929e-7F;
// X11 takes cursor images up to this side (Xvfb included).
constexpr std::uint16_t GHOST_X11_CURSOR_SIDE = 513;

// These two kinds can be split into a shape and a badge, which lets ghost_pointer() place them
// separately.
bool ghost_shaped(const PaintedCursor& c) {
  return std::holds_alternative<PaintedCursor::Circle>(c.kind) || std::holds_alternative<PaintedCursor::Outline>(c.kind);
}

// The shape alone: no badge, no centre cross.
PaintedCursor ghost_shape_only(PaintedCursor c) {
  if (auto* circle = std::get_if<PaintedCursor::Circle>(&c.kind)) {
    circle->badge.reset();
    circle->centre = false;
  } else if (auto* outline = std::get_if<PaintedCursor::Outline>(&c.kind)) {
    outline->badge.reset();
    outline->centre = false;
  }
  return c;
}

gui::Rect ghost_moved(gui::Rect r, gui::Vec2 d) { return {r.min + d, r.max + d}; }

// Touching edges count as inside here and as overlapping in ghost_overlap(). A cursor that just
// touches a covering layer is therefore already treated as covered.
bool ghost_inside(gui::Rect inner, gui::Rect outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

bool ghost_overlap(gui::Rect a, gui::Rect b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The result refers either to tokens owned by one of the environments or to a static empty set, so
// the environments must outlive its use. The empty set has no theme, which ghost_drag() checks
// for.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ghost_tokens(const runtime::env::Env& env, const runtime::env::Env& fallback) {
  static const tovrin_ui_contract::runtime::theme::tokens::UiTokens NONE{};
  if (env && env.inherited().tokens) return *env.inherited().tokens;
  if (fallback && fallback.inherited().tokens) return *fallback.inherited().tokens;
  return NONE;
}

std::string ghost_label_text(const runtime::env::label::Label& label, const runtime::env::Env& env) {
  static const tovrin_i18n::words::Words ENGLISH{};
  const auto& words = env && env.inherited().words ? *env.inherited().words : ENGLISH;
  return label.text(words);
}

primitives::text::TextRun ghost_run(std::string text, primitives::text::Overflow overflow) {
  primitives::text::TextRun run;
  run.spans.push_back(style::span::Span::owned(std::move(text)));
  run.role = primitives::text::role::LABEL;
  run.overflow = overflow;
  return run;
}

// The shape part of a Circle or Outline cursor: on the ghost layer, or, while its region is in
// use, on the region's own layer clipped to the region, so it lies under whatever covers it.
void ghost_paint_shape(const gui::Context& ctx, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, const PaintedCursor& c,
                       bool pressed, gui::Pos2 p, const std::optional<runtime::cursor::CursorRegion>& region,
                       bool in_use) {
  const art::Art a = art::pointer_art(tokens, false, ghost_shape_only(c), pressed, false);
  if (!in_use || !region) {
    a.paint(gui::Painter(ctx, layer(), gui::Rect::everything()), p);
    return;
  }
  // Region and pointer are in screen coordinates, but a painter on the region's layer works in
  // that layer's own. Both must go through the inverse transform, or the shape would shift on a
  // moved or zoomed layer.
  const gui::TSTransform to_screen = runtime::toolkit::areas::transform_of(ctx, region->layer).value_or(gui::TSTransform{});
  const gui::TSTransform from_screen = to_screen.inverse();
  const gui::Painter painter(ctx, region->layer, from_screen.apply(region->rect));
  a.paint(painter, from_screen.apply(p));
}

void ghost_pointer(const gui::Context& ctx, const runtime::env::Env& root) {
  const auto frame = runtime::pointer::frame_raw(ctx);
  if (!frame.pos) return;
  const auto chosen = runtime::cursor::current(ctx);
  if (!chosen) return;
  const auto* c = std::get_if<PaintedCursor>(&chosen->kind);
  if (c == nullptr) return;
  const tovrin_host::target::ShellInfo shell = runtime::windows::shell::base_shell(ctx);
  // Without this flag from the shell, nothing is painted for the pointer.
  if ((shell.flags & tovrin_host::target::SHELL_SOFTWARE_POINTER) == 0) return;

  const auto& tokens = ghost_tokens(root, root);
  const bool pressed = frame.buttons.contains(tovrin_behavior::press::PointerButton::Primary);
  const gui::Pos2 p{frame.pos->x, frame.pos->y};
  // Shape and badge together; further down, the same call with a true last argument yields the
  // badge alone.
  const art::Art full = art::pointer_art(tokens, false, *c, pressed, false);
  const bool shaped = ghost_shaped(*c);

  // The region is in use when the shape would leave it or lie under a layer above it.
  const auto region = runtime::cursor::current_region(ctx);
  bool in_use = false;
  if (shaped && !full.empty() && region) {
    bool clean = true;
    if (const auto b = full.bounds()) {
      // The bounds are relative to the pointer. With bounds from -10 to 10 and the pointer at
      // (100, 50), the cursor covers x 90 to 110 and y 40 to 60; a region ending at x 105 does not
      // contain it, so the region is in use.
      const gui::Rect placed = ghost_moved(*b, {p.x, p.y});
      clean = ghost_inside(placed, region->rect);
      // One overlapping layer settles the matter, so the loop stops at the first.
      for (const gui::Rect& over : runtime::toolkit::areas::rects_over(ctx, region->layer)) {
        if (!clean) break;
        clean = !ghost_overlap(over, placed);
      }
    }
    in_use = !clean;
  }

  const bool root_viewport = runtime::toolkit::pass::current_viewport(ctx) == gui::ViewportId::ROOT;
  // Image cursors are tried in the root viewport alone; the others go straight to the painting at
  // the end.
  if (root_viewport && !shell.no_image_cursor) {
    const float native = runtime::toolkit::viewports::current(ctx).native_scale.value_or(1.0F);
    const float zoom = ctx.zoom_factor();
    // A zoom other than 1 rules out images unless the shell accepts any zoom, and a badged cursor
    // is always painted.
    if ((shell.any_zoom || zoom == 1.0F) && !std::holds_alternative<PaintedCursor::Badged>(c->kind)) {
      const float scale = shell.cursor_images != tovrin_host::target::CursorImages::Native ? ctx.pixels_per_point() : native;
      const std::uint16_t largest =
          largest_cursor_side(shell.cursor_images, shell.os == tovrin_host::target::Os::Linux);
      // A host image lies above everything and cannot be clipped to the region, so the complete
      // cursor is not offered while the region is in use. If the image is refused, the split below
      // is tried next.
      if (!in_use && runtime::cursor::show_image(ctx, full, largest, scale)) return;
      if (shaped) {
        // Second choice: the badge goes to the host as an image and the shape is painted. This
        // also serves a cursor that is not in use but whose complete image was refused.
        const art::Art badge = art::pointer_art(tokens, false, *c, pressed, true);
        if (runtime::cursor::show_image(ctx, badge, largest, scale)) {
          ghost_paint_shape(ctx, tokens, *c, pressed, p, region, in_use);
          return;
        }
      }
    }
  }

  // Reached when no image was shown. A cursor in use is painted in two parts, the shape clipped in
  // its region's layer and the badge above everything.
  const gui::Painter ghost_painter(ctx, layer(), gui::Rect::everything());
  if (!in_use) {
    full.paint(ghost_painter, p);
    return;
  }
  ghost_paint_shape(ctx, tokens, *c, pressed, p, region, true);
  art::pointer_art(tokens, false, *c, pressed, true).paint(ghost_painter, p);
}

using Segment = std::pair<gui::Pos2, gui::Pos2>;

gui::Pos2 ghost_pt(runtime::drag::Point p) { return {p.x, p.y}; }

gui::Rect ghost_rect(runtime::drag::Rect r) { return {ghost_pt(r.min), ghost_pt(r.max)}; }

// Moves all four edges inward by e, so that bars grown by up to e around these lines stay within
// the rectangle.
void ghost_edges(gui::Rect r, float e, std::vector<Segment>& out) {
  const float l = r.min.x + e;
  const float t = r.min.y + e;
  const float rt = r.max.x - e;
  const float b = r.max.y - e;
  out.push_back({{l, t}, {rt, t}});
  out.push_back({{rt, t}, {rt, b}});
  out.push_back({{rt, b}, {l, b}});
  out.push_back({{l, b}, {l, t}});
}

// Grows a segment into a filled bar on all sides, ends included, which closes the corners of a
// frame. From (10, 20) to (110, 20) with a growth of 2 it becomes (8, 18) to (112, 22). It is a
// bounding box, so it suits horizontal and vertical lines.
gui::Rect ghost_bar(const Segment& s, float grow) {
  return {{std::min(s.first.x, s.second.x) - grow, std::min(s.first.y, s.second.y) - grow},
          {std::max(s.first.x, s.second.x) + grow, std::max(s.first.y, s.second.y) + grow}};
}

void ghost_drag(const gui::Context& ctx, const runtime::env::Env& root) {
  const auto g = runtime::drag::ghost(ctx);
  if (!g) return;
  // The drag's own environment sets the look and the words, so a preview keeps the theme of the
  // place it started in.
  const runtime::env::Env env = g->env ? *g->env : root;
  const auto& ui = ghost_tokens(env, root);
  // Without theme tokens neither mark nor preview can be drawn.
  if (!ui.tokens) return;
  const auto& t = *ui.tokens;
  const gui::Painter painter(ctx, layer(), gui::Rect::everything());
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw draw{painter, notes, ui};
  const bool rtl = false;  // the environment carries no writing direction yet
  const float gap = t.space.gap.inline_;

  // The mark, in this viewport's coordinates. A drag that moves this window shows the mark of the
  // window under it, moved by the difference of the two windows' places on the desktop.
  std::optional<runtime::drag::DropMark> mark;
  const gui::ViewportId here = runtime::toolkit::pass::current_viewport(ctx);
  if (g->shown) {
    if (g->shown->viewport == here) {
      mark = g->shown->mark;
    } else if (g->moves_here) {
      const runtime::windows::host::WindowHost host(ctx);
      const auto theirs = host.inner_on_desktop(g->shown->viewport);
      const auto ours = host.inner_on_desktop(here);
      if (theirs && ours) {
        // Shifts from the other window's coordinates to this one's. If theirs starts at desktop x
        // 500 and ours at 300, dx is 200, and a mark at x 40 there is drawn at 240 here. When
        // either place is unknown, no mark is drawn.
        const float dx = theirs->min.x - ours->min.x;
        const float dy = theirs->min.y - ours->min.y;
        mark = g->shown->mark.mapped([&](runtime::drag::Point q) { return runtime::drag::Point{q.x + dx, q.y + dy}; });
      }
    }
  }

  if (mark) {
    const MarkWidths w = mark_widths(ctx.pixels_per_point(), t.stroke.thick, t.stroke.thin);
    // Half the line plus the halo is exactly how far the halo bars grow, so the outer edge of a
    // frame's halo meets the edge of the marked rectangle.
    const float e = w.line / 2.0F + w.halo;
    const gui::Color32 accent = runtime::theme::color::token(t, ColorToken::AccentSolid);
    const gui::Color32 halo = runtime::theme::color::token(t, ColorToken::OverlayHalo);
    std::vector<Segment> segments;
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, runtime::drag::MarkLine>) {
            segments.push_back({ghost_pt(m.from), ghost_pt(m.to)});
          } else if constexpr (std::is_same_v<M, runtime::drag::MarkRegion>) {
            painter.rect_filled(ghost_rect(m.area), {}, runtime::theme::color::scale(accent, 0.1F));
            ghost_edges(ghost_rect(m.area), e, segments);
            if (m.line) segments.push_back({ghost_pt(m.line->first), ghost_pt(m.line->second)});
          } else {
            ghost_edges(ghost_rect(m.rect), e, segments);
          }
        },
        mark->kind);
    // All halos go down before the first accent bar. Drawn segment by segment, the halo of one
    // edge would cover the accent of its neighbour at the corners.
    for (const Segment& s : segments) painter.rect_filled(ghost_bar(s, w.line / 2.0F + w.halo), {}, halo);
    for (const Segment& s : segments) painter.rect_filled(ghost_bar(s, w.line / 2.0F), {}, accent);

    const auto* region = std::get_if<runtime::drag::MarkRegion>(&mark->kind);
    const auto* in_region = std::get_if<runtime::drag::PreviewInRegion>(&g->preview.form);
    // This preview form needs a region mark to sit in; with another mark, or none, its label is
    // not shown.
    if (region != nullptr && in_region != nullptr) {
      const gui::Rect area = ghost_rect(region->area);
      const gui::Rect room{{area.min.x + gap, area.min.y + gap}, {area.max.x - gap, area.max.y - gap}};
      const float room_w = room.max.x - room.min.x;
      if (room_w > 0.0F) {
        const auto laid = draw.layout(ghost_run(ghost_label_text(in_region->label, env), primitives::text::overflow::TRUNCATE_END),
                                      room_w);
        const gui::Rect box = laid.laid_out ? laid.laid_out->rect : gui::Rect{};
        // The width is handled by truncation, but a label taller than the room is left out
        // entirely, since nothing clips it.
        if (box.height() <= room.max.y - room.min.y) {
          const float x = rtl ? room.max.x - std::min(std::max(room_w, 0.0F), std::max(box.width(), 0.0F)) : room.min.x;
          draw.galley(laid, {x, room.min.y});
        }
      }
    }
  }

  const auto frame = runtime::pointer::frame_raw(ctx);
  // The mark above does not need a pointer position, whereas the card and the chip are placed by
  // it.
  if (!frame.pos) return;
  const gui::Pos2 p{frame.pos->x, frame.pos->y};
  if (const auto* card = std::get_if<runtime::drag::PreviewCard>(&g->preview.form)) {
    // The card is centred on the pointer: a size of 80 by 40 at (100, 100) covers x 60 to 140 and
    // y 80 to 120.
    const gui::Rect r{{p.x - card->size.x / 2.0F, p.y - card->size.y / 2.0F},
                      {p.x + card->size.x / 2.0F, p.y + card->size.y / 2.0F}};
    painter.extend(primitives::kit::outline(t, {primitives::draw::PaintShape::Rect{{}, r}}));
    if (card->label) {
      const auto laid = draw.layout(ghost_run(ghost_label_text(*card->label, env), primitives::text::overflow::SINGLE_LINE),
                                    std::numeric_limits<float>::infinity());
      const float width = laid.width();
      const float room = (r.max.x - gap) - (r.min.x + gap);
      const float x = rtl ? (r.max.x - gap) - std::min(std::max(room, 0.0F), std::max(width, 0.0F)) : r.min.x + gap;
      draw.galley(laid, {x, r.min.y + gap});
    }
  } else if (const auto* chip = std::get_if<runtime::drag::PreviewChip>(&g->preview.form)) {
    const auto laid = draw.layout(ghost_run(ghost_label_text(chip->label, env), primitives::text::overflow::SINGLE_LINE),
                                  std::numeric_limits<float>::infinity());
    const gui::Rect box = laid.laid_out ? laid.laid_out->rect : gui::Rect{};
    const float off = t.size.pointer_tip.y;
    // The chip sits below and to the right of the pointer, by the same offset on both axes. Its
    // surface is the text box plus one gap on every side, and it must be drawn before the text.
    const gui::Pos2 o{p.x + off, p.y + off};
    draw.surface({o, {o.x + box.width() + 2.0F * gap, o.y + box.height() + 2.0F * gap}}, style::surface::SurfaceKind::Tooltip,
                 style::surface_shapes::Corners::All);
    draw.galley(laid, {o.x + gap, o.y + gap});
  }
}

}  // namespace

// The fixed id gives the pointer and the drag the same layer on every call.
gui::LayerId layer() { return {gui::Order::Tooltip, gui::Id::make("tovrin_ui_contract::ghost")}; }

// Rounds widths to whole physical pixels, at least one, and converts back to points. At 1.5 pixels
// per point a width of 1 becomes 1.5, rounds to 2 pixels and returns as 1.33 points. The lower
// bound on the density keeps the division away from zero.
MarkWidths mark_widths(float pixels_per_point, float line_width, float halo_width) {
  const float d = std::max(pixels_per_point, GHOST_MIN_PPP);
  return {std::max(std::round(pixels_per_point * line_width), 1.0F) / d,
          std::max(std::round(pixels_per_point * halo_width), 1.0F) / d};
}

// The X11 limit can lower the side but not raise it: 2048 becomes 513, while 255 stays 255.
std::uint16_t largest_cursor_side(tovrin_host::target::CursorImages images, bool x11) {
  const std::uint16_t side = images == tovrin_host::target::CursorImages::ViewportSmall ? 255 : 2048;
  return x11 ? std::min(side, GHOST_X11_CURSOR_SIDE) : side;
}

void paint(const gui::Context& ctx) {
  const runtime::env::Env root = runtime::env::Env::of_root(ctx);
  ghost_pointer(ctx, root);
  ghost_drag(ctx, root);
}

}  // namespace tovrin_ui_contract::contract::ghost
