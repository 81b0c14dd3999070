// The body run of a container: its own child ui, an optional scaled layer of its own, and an
// optional scroll area with bars or strips, whose offsets snap to physical pixels, follow a lazily
// built anchor and stay clamped to the content.
#include <gui/areas.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <tovrin_log/log.hpp>
#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "contract/run/bar.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

constexpr std::string_view RUN_RERUN_TARGET = "tovrin_ui::rerun";
// Bounds a scrolled axis so that children lay out once at their natural extent.
constexpr float RUN_UNBOUNDED = 32768.0F;
// The layer of a body drawn scaled: the same with and without a transform, so ids stay.
constexpr std::string_view RUN_LAYER_SALT = "body.layer";
// The site of the scope that tells a scrolled body's children its scroll facts.
constexpr std::uint64_t RUN_SCROLL_SITE_SALT = runtime::type_id::fnv1a("body.scroll_facts");

const Tokens& run_tokens(const runtime::env::Env* env) {
  static const Tokens NONE{};
  if (env == nullptr || !*env) return NONE;
  const auto& t = env->inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

// Whole physical pixels, then the 1/32-point grid; not a number counts as 0.
double run_snap(double v, float ppp) {
  if (!std::isfinite(v)) return 0.0;
  const double px = std::round(v * ppp) / ppp;
  return std::round(px * 32.0) / 32.0;
}

struct RunReserve {
  float w = 0.0F;  // the vertical bar
  float v = 0.0F;  // the horizontal bar
  float d = 0.0F;  // each strip
  friend bool operator==(RunReserve, RunReserve) = default;
};

RunReserve run_reserve(const container::Scroll& s, float thickness, gui::Vec2 view, gui::Vec2 content, float strip_depth) {
  RunReserve r;
  if (s.bars == container::Bars::Gutters) return r;
  const bool vertical = s.axes != container::Axes::Horizontal;
  const bool taller = content.y > view.y + 0.5F;
  if (vertical && s.bars != container::Bars::Strips && taller) r.w = thickness;
  if (s.axes != container::Axes::Vertical && content.x > view.x + 0.5F) r.v = thickness;
  if (s.bars == container::Bars::Strips && vertical && taller) {
    r.d = std::max(std::min(strip_depth, view.y / 3.0F), 0.0F);
    if (std::isnan(r.d)) r.d = 0.0F;
  }
  return r;
}

// The body-run mode is the body's column-group role: an inline body passes its children's column
// reports through to an enclosing group (a natural one marks them for that group), a settling body
// groups its children's columns itself, a labelled body keeps its children out of the enclosing
// label columns, and a mounted body keeps them out of every enclosing group.
// The settled widths are lent to the children's run, not copied; `take_group` puts them back.
void run_group(RunMode mode, gui::Id body, float width, std::optional<ColumnWidths>& settled,
               layout::body::RunCallback& children) {
  children.group = layout::body::grouping_of_role(mode, body, std::isfinite(width) ? width : 0.0F);
  if (mode == RunMode::Settling && settled) children.offered = std::exchange(settled, std::nullopt);
}

// What a body that passes its children's column reports through kept of a sweep: each span that
// reached an enclosing group, as a column report in the body's content coordinates, so that its
// measuring run reports it on from where the body stands. A span's own width is how far its column
// ends from the start of the reading direction; the columns it spans end there.
void run_column_reports(BodyHooks& h, const BodyRun& in, layout::body::RunCallback& children, float content_width) {
  if (in.shown) return;
  std::optional<layout::column_group::Reached> reached = std::exchange(children.through_result, std::nullopt);
  if (!reached || reached->empty()) {
    h.column_reports.reset();
    return;
  }
  std::vector<measure::ColumnReport> reports;
  reports.reserve(reached->size());
  for (layout::column_group::ReachedSpan& span : *reached) {
    measure::ColumnReport r;
    r.keys = std::move(span.keys);
    if (in.right_to_left) {
      r.start = content_width - span.width;
      r.end = r.start + span.columns;
    } else {
      r.end = span.width;
      r.start = r.end - span.columns;
    }
    reports.push_back(std::move(r));
  }
  h.column_reports = std::move(reports);
  h.reports_reversed = in.right_to_left;
}

}  // namespace

// What a settling body's children reported in a sweep: the draft its settling sweeps take.
void BodyHooks::take_group(const BodyRun& in, layout::body::RunCallback& children) {
  if (children.offered) settled_widths = std::exchange(children.offered, std::nullopt);
  if (in.mode != RunMode::Settling || in.shown) return;
  if (children.scope_widths && !children.scope_widths->empty()) settle_draft = std::move(*children.scope_widths);
  children.scope_widths.reset();
}

std::pair<bool, gui::Vec2> BodyHooks::run_transformed(const BodyRun& in, gui::Ui& parent, gui::Rect rect,
                                                      layout::body::RunCallback& children, BarsOut& bars,
                                                      absl::FunctionRef<void(gui::Ui&)> body_end) {
  const gui::Id layer_id = in.id.with(RUN_LAYER_SALT);
  if (!in.shown || !in.transform) {
    gui::UiBuilder b;
    b.global_id = layer_id;
    b.max_rect = rect;
    gui::Ui plain = parent.new_child(std::move(b));
    return run_body(in, plain, rect, children, bars, body_end);
  }
  const gui::Context& ctx = parent.ctx();
  const float s = std::isfinite(in.transform->scale) && in.transform->scale > 0.0F ? in.transform->scale : 1.0F;
  const gui::Vec2 a{in.transform->x, in.transform->y};
  const gui::TSTransform transform{s, {(1.0F - s) * a.x, (1.0F - s) * a.y}};
  const gui::LayerId parent_layer = parent.layer_id();
  const gui::LayerId layer{parent_layer.order, layer_id};
  ctx.set_transform_layer(layer, transform);
  ctx.set_sublayer(parent_layer, layer);
  const gui::TSTransform back = transform.inverse();
  const gui::Rect clip = back.apply(parent.clip_rect());
  const gui::Rect body = back.apply(rect);
  std::pair<bool, gui::Vec2> out{false, {}};
  // The layer's area names itself the parent of what it holds; it sits where the body would.
  ctx.register_access_parent(layer_id, parent.access_parent().value_or(parent.id()));
  gui::Area(layer_id).order(parent_layer.order).fixed_pos(rect.min).show(ctx, [&](gui::Ui& ui) {
    ui.set_clip_rect(clip);
    runtime::pointer::record_body_layer(ctx, layer, parent_layer, in.id);
    out = run_body(in, ui, body, children, bars, body_end);
  });
  return out;
}

std::pair<bool, gui::Vec2> BodyHooks::run_body(const BodyRun& in, gui::Ui& parent, gui::Rect rect,
                                               layout::body::RunCallback& children, BarsOut& bars,
                                               absl::FunctionRef<void(gui::Ui&)> body_end) {
  // 1. The body ui.
  gui::UiBuilder b;
  b.global_id = in.id;
  b.max_rect = rect;
  // Off, the body keeps the parent's accessibility parent, so what it holds sits where the
  // container would.
  if (in.owner) b.access_parent = in.id;
  if (in.right_to_left) b.layout = gui::Layout::top_down(gui::Align::Max);
  gui::Ui body_ui = parent.new_child(std::move(b));
  body_ui.spacing_mut().item_spacing = in.spacing;
  if (in.clip) body_ui.shrink_clip_rect(*in.clip);
  if (in.clip_to_rect && !in.transform) body_ui.shrink_clip_rect(rect);

  // 2. The content scope.
  const runtime::env::Env scope = in.scope != nullptr && *in.scope ? *in.scope : runtime::env::Env::of(parent);
  runtime::env::Restore restore(parent.ctx(), runtime::env::Env::install_for(body_ui, scope));

  bool measured = false;
  gui::Vec2 extent{};
  bool has_extent = false;
  if (!in.scroll) {
    // 3. Plainly, the children grouped by the body-run mode.
    run_group(in.mode, in.id, rect.width(), settled_widths, children);
    const auto width = layout::body::run_body_measured(body_ui, scope, in.id, *in.layout, in.line_min, in.line_floor,
                                                       children, in.spacing.x, in.spacing.y);
    take_group(in, children);
    if (width) {
      measured = true;
      extent = {*width, body_ui.min_rect().height()};
      has_extent = true;
    }
    run_column_reports(*this, in, children, has_extent ? extent.x : body_ui.min_rect().width());
  } else {
    // 4. Scrolled, its outer extent taken in the body ui.
    const auto [flag, outer] = run_scrolled(in, body_ui, rect, children, bars);
    measured = flag;
    extent = outer;
    has_extent = true;
    body_ui.allocate_space(outer);
  }
  const float before = body_ui.min_rect().max.y;

  // 5-6. The body-end hook, then the environment back.
  body_end(body_ui);
  if (auto installed = restore.take()) runtime::env::Env::restore(parent.ctx(), std::move(*installed));

  // 7. The extent, grown by what the body-end hook added.
  if (has_extent) {
    extent.y += std::max(body_ui.min_rect().max.y - before, 0.0F);
  } else {
    extent = body_ui.min_rect().size();
  }
  body_extent = extent;
  return {measured, extent};
}

std::pair<bool, gui::Vec2> BodyHooks::run_scrolled(const BodyRun& in, gui::Ui& body_ui, gui::Rect given,
                                                   layout::body::RunCallback& children, BarsOut& bars) {
  const gui::Context& ctx = body_ui.ctx();
  const container::Scroll& s = *in.scroll;
  const runtime::env::Env scope = in.scope != nullptr && *in.scope ? *in.scope : runtime::env::Env::of(body_ui);
  const float ppp = [&] {
    const float p = ctx.pixels_per_point();
    return std::isfinite(p) && p > 0.0F ? p : 1.0F;
  }();
  const bool scroll_x = s.axes != container::Axes::Vertical;
  const bool scroll_y = s.axes != container::Axes::Horizontal;

  // 1-3. Reservations against the last pass's content.
  const float thickness = style::paint::scroll_bar_look_of(run_tokens(&scope)).thumb_thickness.rest;
  const gui::Vec2 given_size = given.size();
  const RunReserve used = run_reserve(s, thickness, given_size, scroll.last_content, scroll.strip_depth);
  gui::Rect view = given;
  if (in.right_to_left) view.min.x += used.w;
  else view.max.x -= used.w;
  view.max.y -= used.v;
  view.min.y += used.d;
  view.max.y -= used.d;

  // 4. Bounds: a scrolling axis is open.
  const gui::Vec2 bounds{s.axes == container::Axes::Vertical ? view.width() : RUN_UNBOUNDED,
                         s.axes == container::Axes::Horizontal ? view.height() : RUN_UNBOUNDED};

  // 5-6. Snapped offsets and the content's origin.
  const double ox = scroll_x ? run_snap(scroll.x, ppp) : 0.0;
  const double oy = scroll_y ? run_snap(scroll.y, ppp) : 0.0;
  gui::Pos2 origin{in.right_to_left ? view.max.x - bounds.x + static_cast<float>(ox) : view.min.x - static_cast<float>(ox),
                   view.min.y - static_cast<float>(oy)};
  if (scroll.asked) {
    const float dx = scroll_x ? static_cast<float>(run_snap(scroll.asked->x, ppp) - ox) : 0.0F;
    origin.x += in.right_to_left ? dx : -dx;
    origin.y -= scroll_y ? static_cast<float>(run_snap(scroll.asked->y, ppp) - oy) : 0.0F;
  }

  // 7. The scroll ui.
  gui::UiBuilder b;
  b.global_id = in.id.with("scroll");
  b.max_rect = gui::Rect::from_min_size(origin, bounds);
  if (in.right_to_left) b.layout = gui::Layout::top_down(gui::Align::Max);
  gui::Ui scroll_ui = body_ui.new_child(std::move(b));
  scroll_ui.spacing_mut().item_spacing = in.spacing;
  scroll_ui.set_clip_rect(view.intersect(body_ui.clip_rect()));

  // 8. A shown pass notes where the body stands for the lazy store.
  const bool lazy_step = in.shown && !runtime::measure::active(ctx);
  if (lazy_step) {
    runtime::lazy::Geometry g;
    g.floats = {view.min.x, view.min.y, view.max.x, view.max.y, origin.x, origin.y, static_cast<float>(ox),
                static_cast<float>(oy)};
    g.id = in.id;
    g.flags = {static_cast<std::uint8_t>(s.axes), static_cast<std::uint8_t>(in.right_to_left), 0};
    runtime::lazy::begin(ctx, g, anchor_item, std::nullopt);
  }

  // 9-10. Children learn the scroll facts, then run; a body at rest keeps the scope that says them.
  layout::facts::View v;
  v.min_x = view.min.x;
  v.min_y = view.min.y;
  v.max_x = view.max.x;
  v.max_y = view.max.y;
  v.origin_x = origin.x;
  v.origin_y = origin.y;
  v.end_x = origin.x + bounds.x;
  v.right_to_left = in.right_to_left;
  v.filled = {scroll_x, scroll_y};
  namespace kept = runtime::env::kept;
  const std::uint64_t flags = (in.right_to_left ? 1U : 0U) | (scroll_x ? 2U : 0U) | (scroll_y ? 4U : 0U);
  const kept::Edit edit{kept::pair_bits(v.min_x, v.min_y), kept::pair_bits(v.max_x, v.max_y),
                        kept::pair_bits(v.origin_x, v.origin_y), (kept::pair_bits(v.end_x, 0.0F) | flags)};
  const runtime::env::Env facts = kept::copy_of(ctx, in.id.with(RUN_SCROLL_SITE_SALT).value(), scope, edit, [&] {
    runtime::env::Env made = scope;
    runtime::env::Scoped& sc = made.local_mut();
    layout::facts::set_view(sc, v);
    layout::facts::set_scrolls(sc, layout::body::Axis::Horizontal, scroll_x);
    layout::facts::set_scrolls(sc, layout::body::Axis::Vertical, scroll_y);
    // What its children ask to bring into view, the focused one among them, this body scrolls to.
    sc.room.scroll_owner = in.id;
    return made;
  });
  {
    runtime::env::Restore restore(ctx, runtime::env::Env::install_for(scroll_ui, facts));
    run_group(in.mode, in.id, view.width(), settled_widths, children);
    (void)layout::body::run_body_measured(scroll_ui, facts, in.id, *in.layout, in.line_min, in.line_floor, children,
                                          in.spacing.x, in.spacing.y);
    take_group(in, children);
  }
  const gui::Rect used_rect = scroll_ui.min_rect();
  const gui::Vec2 content{std::max(in.right_to_left ? origin.x + bounds.x - used_rect.min.x : used_rect.max.x - origin.x, 0.0F),
                          std::max(used_rect.max.y - origin.y, 0.0F)};
  run_column_reports(*this, in, children, content.x);

  // 11. Keep the followed anchor in place while lazily built content changes size.
  std::optional<runtime::lazy::Placed> record;
  if (lazy_step) {
    if (const auto rules = run::settle_rules(ctx, in.id)) run::take_back(ctx, *rules);
    record = runtime::lazy::placed(ctx, in.id);
    if (!record->present) record.reset();
    if (record && !bar_drag && !jumped) {
      runtime::lazy::Anchor anchor{anchor_item, anchor_offset};
      const gui::Vec2 extent = view.size();
      runtime::lazy::Room room{static_cast<float>(ox), static_cast<float>(oy),
                               std::max(content.x - extent.x - static_cast<float>(ox), 0.0F),
                               std::max(content.y - extent.y - static_cast<float>(oy), 0.0F)};
      const gui::Vec2 delta{static_cast<float>(scroll.x - scroll.last_x), static_cast<float>(scroll.y - scroll.last_y)};
      const auto fix = runtime::lazy::follow(anchor, *record, room, scroll_x, scroll_y, delta, extent);
      anchor_item = anchor.item;
      anchor_offset = anchor.offset;
      if (fix && std::isfinite(fix->x) && std::isfinite(fix->y)) {
        scroll.x += fix->x;
        scroll.y += fix->y;
        if (tovrin_log::enabled(tovrin_log::Level::Debug, RUN_RERUN_TARGET)) {
          tovrin_log::write(tovrin_log::Level::Debug, RUN_RERUN_TARGET,
                            fmt::format("a scroll body keeps {} in place by {}, {}",
                                        anchor.item ? fmt::format("{:016x}", anchor.item->value()) : "nothing",
                                        fix->x, fix->y));
        }
        runtime::toolkit::sizing::request_discard(ctx,
                                                  runtime::toolkit::sizing::Rerun::Input{"tovrin_ui: a scroll body follows its anchor"});
      }
    }
  }

  // 12. The clamp, while the store knows the body.
  if (clamp_active && record) {
    const double most_x = std::max<double>(content.x - view.width(), 0.0);
    const double most_y = std::max<double>(content.y - view.height(), 0.0);
    const double cx = scroll_x ? std::min(std::max(scroll.x, 0.0), most_x) : scroll.x;
    const double cy = scroll_y ? std::min(std::max(scroll.y, 0.0), most_y) : scroll.y;
    clamped_offset = {cx, cy};
    if (cx != scroll.x || cy != scroll.y) {
      scroll.x = cx;
      scroll.y = cy;
      ctx.request_repaint_of(runtime::toolkit::pass::current_viewport(ctx));
    }
  } else if (lazy_step) {
    clamp_active = false;
  }

  // 13-14. This pass's content extent; a sizing pass checks its reservation against it.
  scroll.content = content;
  scroll_measure = content;
  const RunReserve needed = run_reserve(s, thickness, given_size, content, scroll.strip_depth);
  if (!in.shown && (!(needed == used) || scroll.view != view)) scroll.remeasure = true;
  scroll.view = view;
  scroll.view_known = true;

  // 15-16. The bars needed, and the outer extent.
  bars = {needed.w, needed.v};
  bars_used = bars;
  gui::Vec2 outer{content.x + needed.w, content.y + needed.v + 2.0F * needed.d};
  if (scroll_x) outer.x = std::min(outer.x, given_size.x);
  if (scroll_y) outer.y = std::min(outer.y, given_size.y);
  return {true, outer};
}

}  // namespace tovrin_ui_contract::contract::body
