// Region layout of a body in its frame, the room a side label adds, and the rules between regions.
#include "tovrin_ui_contract/contract/body/regions.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/primitives/rule.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
using Side = mount::Pane::Side;

// Stands in for a width that is not finite in a right-to-left body, whose left edge is found by
// subtracting the width from the frame's right edge.
constexpr float UNBOUNDED = 32768.0F;

// "max" and "min" that ignore a NaN operand unless both are NaN.
float rg_max(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
float rg_min(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

// NaN and negative components become 0, while positive infinity passes through, so later steps
// still have to allow for it.
gui::Vec2 rg_sane(gui::Vec2 v) {
  return {std::isnan(v.x) || v.x < 0.0F ? 0.0F : v.x, std::isnan(v.y) || v.y < 0.0F ? 0.0F : v.y};
}

// A missing header or end stays missing rather than becoming zero, because the layout tests their
// presence before it gives them a column.
regions::RegionSizes rg_sane(const regions::RegionSizes& s) {
  regions::RegionSizes out;
  if (s.header) out.header = rg_sane(*s.header);
  if (s.end) out.end = rg_sane(*s.end);
  out.reserved_footer = rg_sane(s.reserved_footer);
  return out;
}

// FillFrame ends at the frame's bottom, FillRoom takes the height offered, and Follow takes the
// content's height, capped by the height offered.
enum class HeightRule : std::uint8_t { FillFrame, FillRoom, Follow };

// The keys of the two header boundaries under a body's id.
constexpr std::uint64_t RG_HEADER_START_SALT = runtime::type_id::fnv1a("body.header_parts.start");
constexpr std::uint64_t RG_HEADER_END_SALT = runtime::type_id::fnv1a("body.header_parts.end");

// One boundary read back (marking it placed in this pass) and kept; true when it moved.
bool rg_boundary(const gui::Context& ctx, gui::Id key, float at) {
  // A position that is not finite is neither recorded nor reported as a move, so the last kept
  // value stays for comparison.
  if (!std::isfinite(at)) return false;
  // The read has to come before the record, which writes the new position under the same key.
  const std::optional<gui::Vec2> before = runtime::layout_memory::read(ctx, key);
  runtime::layout_memory::record(ctx, key, {at, 0.0F});
  // With nothing kept yet there is no move to report. The negated comparison also makes a NaN
  // difference or tolerance count as a move.
  return before && !(std::abs(before->x - at) <= runtime::layout_memory::tolerance(ctx));
}

}  // namespace

// Works from the bands above the content to the heights, then the body's width, and last cuts the
// header and end columns out of that width. It changes no hook state; everything goes into the
// returned record.
regions::RegionRecord BodyHooks::regions(gui::Rect f, bool rtl, const regions::RegionSizes& given_sizes,
                                         float side_gutter, float bottom_gutter, float available_width,
                                         float available_height, bool outside_sizing) const {
  const ContainerProps& p = *props;
  regions::RegionRecord out;
  // A measure that went wrong counts as nothing measured, so no rectangle turns NaN.
  const regions::RegionSizes sizes = rg_sane(given_sizes);
  // The minimum corner is repaired first because the maximum falls back to it, leaving a frame of
  // no extent on that axis. An infinite bottom is kept, as it means the bottom is unknown.
  if (std::isnan(f.min.x)) f.min.x = 0.0F;
  if (std::isnan(f.min.y)) f.min.y = 0.0F;
  if (std::isnan(f.max.x)) f.max.x = f.min.x;
  if (std::isnan(f.max.y)) f.max.y = f.min.y;
  if (std::isnan(side_gutter)) side_gutter = 0.0F;
  if (std::isnan(bottom_gutter)) bottom_gutter = 0.0F;

  // 1. Bands above the content.
  const float hh = p.header && sizes.header ? sizes.header->y : 0.0F;
  const bool side = p.header && p.header->beside();
  // Distance from the header's top to the content's top. A header 20 tall with a gap of 8, half
  // open, and a rule of 1 gives 4 + 1 + 20 = 25. A header beside the content takes no height from
  // it.
  const float hbk = side ? 0.0F : (hh > 0.0F ? header_gap * open_fraction : 0.0F) + rules.header_rule + hh;
  const float tb = rules.top_offset + rules.top_rule + rules.top_gap;
  const float ht = f.min.y + tb;
  const float hb = p.header ? ht + rg_max(hh, 0.0F) : ht;
  const float ct = ht + hbk;

  // 2. Footer and end column heights.
  const float frh = p.footer && p.footer->place != 3 ? sizes.reserved_footer.y : 0.0F;
  // A footer with place 1 or 2 sits inside the end column when there is one. Its height then
  // counts towards that column (en) and not as a band below the content (rb), so it is never
  // reserved twice.
  const bool fe = p.end_region && p.footer && (p.footer->place == 1 || p.footer->place == 2);
  const float rb = fe ? 0.0F : frh;
  const float en = (fe ? frh : 0.0F) + (sizes.end ? sizes.end->y : 0.0F);
  const bool sp = fe || (p.end_region && p.end_region->spans_footer());

  // 3. Width rule and height rule.
  bool follows_width = false;
  HeightRule rule = HeightRule::Follow;
  const bool given = height_given;
  const bool bottom_known = std::isfinite(f.max.y) || given;
  const auto by_mode = [&] {
    // Depends on the order of the HeightMode enumerators: Content and whatever follows it take
    // their width from the content. The lambda sets this as a side effect, so mounts that never
    // call it choose the width rule themselves.
    follows_width = p.height_mode >= container::HeightMode::Content;
    if (p.height_mode == container::HeightMode::Room) return bottom_known ? HeightRule::FillRoom : HeightRule::Follow;
    if (p.height_mode == container::HeightMode::Content) return HeightRule::Follow;
    return given ? HeightRule::FillFrame : HeightRule::Follow;
  };
  // An overlay or window follows its content on both axes until it has a placed size; after that a
  // given height makes it fill its frame.
  if (std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind)) {
    follows_width = !placed_size;
    rule = placed_size && given ? HeightRule::FillFrame : HeightRule::Follow;
  } else if (std::holds_alternative<M::FullWindow>(p.mount.kind)) {
    rule = placed_size ? (given ? HeightRule::FillFrame : HeightRule::Follow) : by_mode();
  } else if (std::holds_alternative<M::WindowContent>(p.mount.kind)) {
    rule = given ? HeightRule::FillFrame : HeightRule::Follow;
  } else if (const auto* pane = std::get_if<M::InPane>(&p.mount.kind)) {
    const bool start_end = pane->pane.side == Side::Start || pane->pane.side == Side::End;
    if (pane->pane.own_ui && !start_end) {
      rule = bottom_known ? HeightRule::FillRoom : HeightRule::Follow;
    } else {
      follows_width = pane->pane.own_ui && start_end;
      rule = given ? HeightRule::FillFrame : HeightRule::Follow;
    }
  } else {
    rule = by_mode();
  }

  // 4. Heights.
  float cb = 0.0F;
  float fl = 0.0F;
  // Without a finite height to fill, the room would be infinite or NaN, so the frame's bottom is
  // used instead. This must be settled before the switch.
  if (rule == HeightRule::FillRoom && !std::isfinite(available_height)) rule = HeightRule::FillFrame;
  switch (rule) {
    case HeightRule::FillFrame:
      fl = cb = f.max.y - rb;
      break;
    case HeightRule::FillRoom: {
      float r = rg_max(available_height - tb - hbk - rb, 0.0F);
      // With a header beside it, the content area shrinks to the tallest of header, end column and
      // content. For a header of 40, no end column, content of 90 and room of 220, it is 90.
      if (content_took && side) r = rg_min(rg_max(rg_max(hh, en), content_took->y), r);
      cb = ct + r;
      fl = f.max.y - rb;
      break;
    }
    case HeightRule::Follow: {
      float r = rg_max(available_height - tb - hbk - rb, 0.0F);
      if (std::isnan(r)) r = 0.0F;
      float c = rg_min((content_took ? content_took->y : 0.0F) * open_fraction, r);
      if (std::isnan(c)) c = 0.0F;
      if (side) c = rg_max(hh, c);
      // An end column that runs past the footer needs just the part above it to fit here: 120 tall
      // with a footer band of 30 asks for 90.
      const float e = sp ? rg_max(en - rb, 0.0F) : en;
      fl = ct + rg_min(rg_max(e, c), r);
      // The footer follows the content, while the content area normally keeps all the room: from a
      // top of 50, content of 80 and room of 200 put the footer at 130 and the area's bottom at
      // 250. With infinite room, a scrolling body with bars sized from outside stops at the
      // footer's top instead.
      const bool open_ended = outside_sizing && std::isinf(r) && r > 0.0F && !p.no_bars && p.scrolls();
      cb = open_ended ? fl : ct + r;
      break;
    }
  }

  // 5. Box width.
  const gui::Vec2 took = content_took.value_or(gui::Vec2{});
  // The least size raises the body's measure; its regions fill that width too, so the content
  // spans a body widened to it.
  const float needed = rg_max(
      rg_max(regions_size(took, sizes.header.value_or(gui::Vec2{}), sizes.reserved_footer, sizes.end.value_or(gui::Vec2{})).x,
             side_label_width),
      least_size);
  float offered = rg_max(available_width, 0.0F);
  // Until the content has been measured, the whole available width is offered; afterwards no more
  // than the regions, side label or least size need.
  if (content_took) offered = rg_min(offered, needed);
  float w = 0.0F;
  if (follows_width) {
    w = offered;
  } else {
    w = width_given ? f.width() : rg_max(f.width(), offered);
  }
  if (rtl && !std::isfinite(w)) w = UNBOUNDED;
  // The body is anchored at its reading start, so a width different from the frame's moves the
  // left edge in right-to-left and the right edge otherwise.
  const float bl = rtl ? f.max.x - w : f.min.x;
  const float br = rtl ? f.max.x : f.min.x + w;

  // 6. Header and content columns.
  float hl = bl;
  float hr = br;
  float cl = bl;
  float cr = br;
  if (side) {
    // In a body 300 wide, a header of 80 and a gap of 12 start the content at 92. A header not yet
    // measured takes the full width and leaves the content none.
    const float hw = sizes.header ? rg_min(sizes.header->x, w) : w;
    const float o = hw > 0.0F ? rg_min(hw + base_gap, w) : 0.0F;
    if (rtl) {
      hl = br - hw;
      cr = br - o;
    } else {
      hr = bl + hw;
      cl = bl + o;
    }
  }

  // 7. End column.
  float el = bl;
  float er = br;
  if (p.end_region && sizes.end) {
    // The column is widened to hold a footer placed in it. A column of no width also drops its gap
    // and rule, and the clamps below let the content shrink to nothing but never turn inside out.
    const float ew = rg_min(rg_max(sizes.end->x, fe ? sizes.reserved_footer.x : 0.0F), w);
    const float eb = ew > 0.0F ? ew + end_gap + rules.end_rule : 0.0F;
    if (rtl) {
      er = bl + ew;
      cl = rg_min(cl + eb, cr);
    } else {
      el = br - ew;
      cr = rg_max(cr - eb, cl);
    }
  }

  // 8. Footer and end column heights.
  const float pb = sp ? rg_max(fl + rb, ct) : rg_max(fl, ct);
  gui::Rect footer;
  float et = ct;
  float eb = pb;
  const std::uint8_t place = p.footer ? p.footer->place : 0;
  // With a content top of 50, a column bottom of 200 and a footer of 30, place 1 puts the footer
  // at 170 to 200 and the end region at 50 to 170; place 2 puts them at 50 to 80 and 80 to 200.
  if (fe && place == 1) {
    footer = {{el, rg_max(pb - frh, ct)}, {er, pb}};
    eb = footer.min.y;
  } else if (fe && place == 2) {
    footer = {{el, ct}, {er, rg_min(ct + frh, pb)}};
    et = footer.max.y;
  } else if (sp) {
    // The end column runs down beside the footer here, so the footer gets just the content's
    // width.
    footer = {{cl, fl}, {cr, fl + rb}};
  } else {
    footer = {{bl, fl}, {br, rg_max(fl + rb, fl)}};
  }
  out.footer = footer;
  out.end = {{el, et}, {er, eb}};

  // 9. Header into the gutters.
  out.header = {{hl, ht}, {hr, hb}};
  // The gutters change the header's own rectangle alone; the content and the header rule keep
  // positions worked out without them.
  if (p.header && p.header->gutters) {
    out.header.min.x -= side_gutter;
    out.header.max.x += side_gutter;
    out.header.min.y -= bottom_gutter;
    out.header.max.y -= bottom_gutter;
  }

  // 10. Content area.
  out.content = {{cl, ct}, {cr, rg_max(cb, ct)}};
  out.leftover = w - out.content.width();

  // 11. Rules.
  if (rules.top_rule > 0.0F) {
    const float y = f.min.y + rules.top_offset;
    out.rules[0] = {{{f.min.x, y}, {f.max.x, y + rules.top_rule}}, regions::Edge::Top};
  }
  if (!side && rules.header_rule > 0.0F) out.rules[1] = {{{f.min.x, hb}, {f.max.x, hb + rules.header_rule}}, regions::Edge::Top};
  if (rules.footer_rule > 0.0F) {
    const float l = sp ? footer.min.x : f.min.x;
    const float r = sp ? footer.max.x : f.max.x;
    // A footer at the top of the end column has the end region below it, so its rule goes on its
    // lower edge.
    if (p.end_region && place == 2) {
      out.rules[2] = {{{l, footer.max.y - rules.footer_rule}, {r, footer.max.y}}, regions::Edge::Bottom};
    } else {
      out.rules[2] = {{{l, footer.min.y}, {r, footer.min.y + rules.footer_rule}}, regions::Edge::Top};
    }
  }
  const float t = rules.end_rule;
  if (t > 0.0F && out.end.max.x > out.end.min.x) {
    float top = out.end.min.y;
    float bottom = out.end.max.y;
    // The rule runs along the whole column, including the footer that was cut out of it.
    if (fe) {
      top = rg_min(top, footer.min.y);
      bottom = rg_max(bottom, footer.max.y);
    }
    // The rule lies just outside the column, in the strip set aside with the end gap, so the gap
    // stays between rule and content.
    if (rtl) {
      out.rules[3] = {{{out.end.max.x, top}, {out.end.max.x + t, bottom}}, regions::Edge::Left};
    } else {
      out.rules[3] = {{{out.end.min.x - t, top}, {out.end.min.x, bottom}}, regions::Edge::Right};
    }
  }
  return out;
}

namespace regions {

// Distances run from the frame's reading start for a header beside the content, else from its top.
// In a right-to-left frame ending at 400, a header from 300 to 400 gives 0 and 100, the same as
// its mirror image.
HeaderParts HeaderParts::of(gui::Rect frame, gui::Rect header, bool beside, bool rtl) {
  if (!beside) return {header.min.y - frame.min.y, header.max.y - frame.min.y};
  if (rtl) return {frame.max.x - header.max.x, frame.max.x - header.min.x};
  return {header.min.x - frame.min.x, header.max.x - frame.min.x};
}

bool boundary(const gui::Context& ctx, gui::Id body, const HeaderParts& parts) {
  // Both boundaries are evaluated before they are combined; calling them inside the || would skip
  // recording the end whenever the start had moved.
  const bool start = rg_boundary(ctx, body.with(RG_HEADER_START_SALT), parts.start);
  const bool end = rg_boundary(ctx, body.with(RG_HEADER_END_SALT), parts.end);
  return start || end;
}

gui::Vec2 label_extra_of(gui::Rect outer, gui::Rect body, gui::Rect label, bool label_at_start) {
  // The negated comparisons make a label with NaN edges count as empty.
  const bool empty = !(label.max.x > label.min.x) || !(label.max.y > label.min.y);
  const bool beside = label_at_start ? label.max.x <= body.min.x : label.min.x >= body.max.x;
  if (!empty && beside) {
    const gui::Rect u{{std::min(label.min.x, body.min.x), std::min(label.min.y, body.min.y)},
                      {std::max(label.max.x, body.max.x), std::max(label.max.y, body.max.y)}};
    // A body measured against an open bottom is infinitely tall: what is not a number adds nothing.
    const float far = label_at_start ? outer.max.x - body.max.x : body.min.x - outer.min.x;
    // Adds what the label takes on its side to what the outer rectangle has on the other. For a
    // body from 20 to 220, a label from 230 to 280 and an outer start of 0, that is 60 + 20 = 80.
    return {u.width() - body.width() + rg_max(far, 0.0F), rg_max(u.height() - body.height(), 0.0F)};
  }
  // The overhang on one side matters when the outer rectangle does not contain the body: outer 0
  // to 100 and body -30 to 80 differ by -10 in width, yet 20 is needed on the right.
  const float reach_x = rg_max(rg_max(body.min.x - outer.min.x, outer.max.x - body.max.x), 0.0F);
  const float reach_y = rg_max(rg_max(body.min.y - outer.min.y, outer.max.y - body.max.y), 0.0F);
  return {rg_max(reach_x, rg_max(outer.width() - body.width(), 0.0F)),
          rg_max(reach_y, rg_max(outer.height() - body.height(), 0.0F))};
}

void paint_rules_with(const gui::Painter& painter, const style::paint::RuleLook& look, std::span<const Rule> rules) {
  const float ppp = painter.pixels_per_point() > 0.0F ? painter.pixels_per_point() : 1.0F;
  float width = 0.0F;
  if (const auto* line = std::get_if<style::paint::RuleLine>(&look.kind)) width = line->width;
  // Strokes are whole pixels and at least one, even for a look that is not a line. A width of 1 at
  // 1.5 pixels per point rounds to 2 pixels, so half is about 0.67 points; insetting by it keeps
  // the stroke within the rectangle's edge.
  const float pixels = std::max(std::round(width * ppp), 1.0F);
  const float half = pixels / ppp / 2.0F;
  for (const Rule& r : rules) {
    if (r.edge == NO_EDGE) continue;
    gui::Pos2 from;
    gui::Pos2 to;
    switch (r.edge) {
      case Edge::Top: from = {r.rect.min.x, r.rect.min.y + half}; to = {r.rect.max.x, r.rect.min.y + half}; break;
      case Edge::Bottom: from = {r.rect.min.x, r.rect.max.y - half}; to = {r.rect.max.x, r.rect.max.y - half}; break;
      case Edge::Left: from = {r.rect.min.x + half, r.rect.min.y}; to = {r.rect.min.x + half, r.rect.max.y}; break;
      default: from = {r.rect.max.x - half, r.rect.min.y}; to = {r.rect.max.x - half, r.rect.max.y}; break;
    }
    // An unbounded body can yield rules with infinite ends, which are skipped rather than handed
    // to the painter.
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) continue;
    painter.add(primitives::rule::Rule::shapes(look, from, to, ppp));
  }
}

void paint_rules(gui::Ui& ui, const runtime::env::Env& env, std::span<const Rule> rules) {
  const auto& tokens = env.inherited().tokens;
  if (!tokens || !tokens->tokens) return;
  paint_rules_with(ui.painter(), style::paint::rule_look(*tokens->tokens, style::paint::RuleKind::Divider), rules);
}

void paint_edge_rule(gui::Ui& ui, const container::ContainerProps& props, const runtime::env::Env& env, gui::Rect pane) {
  const auto* p = props.pane();
  if (p == nullptr || !props.edge_rule) return;
  const bool rtl = ui.layout().prefer_right_to_left();
  Rule rule{pane, NO_EDGE};
  // The rule goes on the pane's inner edge, so Start and End swap sides in right-to-left while Top
  // and Bottom do not. A central pane gets none.
  switch (p->side) {
    case Side::Start: rule.edge = rtl ? Edge::Left : Edge::Right; break;
    case Side::End: rule.edge = rtl ? Edge::Right : Edge::Left; break;
    case Side::Top: rule.edge = Edge::Bottom; break;
    case Side::Bottom: rule.edge = Edge::Top; break;
    case Side::Central: return;
  }
  paint_rules(ui, env, std::span<const Rule>(&rule, 1));
}

}  // namespace regions

}  // namespace tovrin_ui_contract::contract::body
