// Measuring a container body: the room it opens with, the room its mount offers, the key of what
// its measure depends on, and the decision whether a kept measure stands in for measuring.
#include "tovrin_ui_contract/contract/body/measure.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "style/label_widths.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
using tovrin_behavior::flow::Axis;
using tovrin_theme::tokens::Tokens;

// A size from application props that is NaN or negative counts as absent.
std::optional<float> ms_sane(std::optional<float> v) {
  if (!v || std::isnan(*v) || *v < 0.0F) return std::nullopt;
  return v;
}

const Tokens& ms_tokens(const runtime::env::Env* env) {
  static const Tokens NONE{};
  if (env == nullptr || !*env) return NONE;
  const auto& t = env->inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

float ms_ppp(const gui::Context& ctx) {
  const float p = ctx.pixels_per_point();
  return std::isfinite(p) && p > 0.0F ? p : 1.0F;
}

bool ms_overlay_mount(const container::ContainerProps& p) {
  return std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);
}

// Whether the mount hands the body its width (`axis` 0) or its height (`axis` 1) in a flow.
bool ms_mount_gives(const container::ContainerProps& p, bool fills_mount, int axis) {
  const auto inline_gives = [&] { return axis == 0 ? props::takes_width(p.width_fill) : props::takes_height(p.width_fill); };
  if (std::holds_alternative<M::Inline>(p.mount.kind)) return inline_gives();
  if (const auto* pane = std::get_if<M::InPane>(&p.mount.kind)) {
    const bool side = pane->pane.side == mount::Pane::Side::Start || pane->pane.side == mount::Pane::Side::End;
    if (!pane->pane.own_ui) return true;
    return axis == 0 ? !side : side;
  }
  if (std::holds_alternative<M::FullWindow>(p.mount.kind)) return fills_mount || inline_gives();
  return true;  // layers, overlays and window content
}

float ms_nan_min(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

}  // namespace

namespace measure {

gui::Id header_key(gui::Id body) { return region_id(body, 1); }
gui::Id footer_key(gui::Id body) { return region_id(body, 2); }
gui::Id end_key(gui::Id body) { return region_id(body, 3); }

bool operator==(const MeasuredProps& ma, const MeasuredProps& mb) {
  if (ma.props == mb.props) return ma.props != nullptr || mb.props == nullptr;
  if (!ma.props || !mb.props) return false;
  const container::ContainerProps& a = *ma.props;
  const container::ContainerProps& b = *mb.props;
  const auto same_label = [](const std::optional<props::Label>& x, const std::optional<props::Label>& y) {
    if (x.has_value() != y.has_value()) return false;
    return !x || label::props::same_label(*x, *y);
  };
  // In order of the cheap settings first; the first difference ends it.
  return a.mount == b.mount &&
         a.pad == b.pad && a.pad_axes == b.pad_axes && a.width_fill == b.width_fill && a.no_scroll == b.no_scroll &&
         a.spacing == b.spacing && a.gutter == b.gutter && a.gutter_side == b.gutter_side &&
         a.height_mode == b.height_mode && a.content_gap == b.content_gap &&
         a.fixed_height == b.fixed_height && a.room_height == b.room_height && a.transform == b.transform &&
         a.end_region == b.end_region &&
         a.layout == b.layout && a.header == b.header && a.scroll == b.scroll && a.footer == b.footer &&
         same_label(a.label, b.label) && a.collapsible == b.collapsible && a.side_label_kind == b.side_label_kind &&
         a.row_first == b.row_first && a.row_second == b.row_second && a.theme_scope == b.theme_scope &&
         a.side_label == b.side_label && a.no_bars == b.no_bars &&
         a.capped == b.capped && a.in_bar_check == b.in_bar_check && a.least_extent == b.least_extent &&
         a.fit_rank == b.fit_rank && a.child_values == b.child_values && a.label_scheme == b.label_scheme &&
         a.extent_float == b.extent_float && a.line_off == b.line_off;
}

MeasureKey kept_key(MeasureKey key) {
  std::shared_ptr<const container::ContainerProps>& p = key.props.props;
  if (!p) return key;
  // A grid's column list may be a span of the caller's, freed before the next pass compares it.
  const auto* grid = std::get_if<layout::body::BodyLayout::Grid>(&p->layout.value);
  const bool borrowed_tracks = grid != nullptr && std::holds_alternative<std::span<const layout::body::Track>>(grid->tracks);
  // A run borrows its component's settings without an owner; a kept key must own its copy.
  if (p.use_count() != 0 && !borrowed_tracks) return key;
  auto own = std::make_shared<container::ContainerProps>(*p);
  if (borrowed_tracks) {
    auto& tracks = std::get<layout::body::BodyLayout::Grid>(own->layout.value).tracks;
    const auto list = std::get<std::span<const layout::body::Track>>(tracks);
    tracks = std::vector<layout::body::Track>(list.begin(), list.end());
  }
  p = std::move(own);
  return key;
}

size::EnvFacts env_facts(const runtime::env::Env& env) {
  size::EnvFacts f;
  if (!env) return f;
  const runtime::env::Scoped& s = *env;
  using namespace layout::facts;
  f.floats = {room_width(s), given_width(s), fill_share(s), wrap_width(s)};
  f.row_line = row_line(s);
  const auto& tokens = env.inherited().tokens;
  f.values = {tokens ? tokens->key : 0, fill_key(s).value(), flow_row(s).value()};
  const auto axis = fill_axis(s);
  f.bytes = {static_cast<std::uint8_t>(right_to_left(s)),
             static_cast<std::uint8_t>(least_size(s)),
             static_cast<std::uint8_t>(fill_off(s, Axis::Horizontal)),
             static_cast<std::uint8_t>(fill_off(s, Axis::Vertical)),
             static_cast<std::uint8_t>(holds_widths(s)),
             static_cast<std::uint8_t>(axis ? 1 + static_cast<int>(*axis) : 0),
             static_cast<std::uint8_t>(axis_flag(s, Axis::Vertical)),
             static_cast<std::uint8_t>(label_column(s) | (width_by_content(s) << 1U) | (height_by_content(s) << 2U)),
             static_cast<std::uint8_t>(s.first_on)};
  return f;
}

bool axis_serves(float room, float kept, float extent, float tol, bool may_narrow) {
  if (room == kept || std::fabs(room - kept) <= tol) return true;
  return may_narrow && extent <= room + tol && extent < kept - tol;
}

}  // namespace measure

measure::OpenRoom BodyHooks::measure_open_room(const run::MeasuringInputs& in, gui::Id id, bool open, bool in_flow) {
  const container::ContainerProps& p = *props;
  gui::Ui& ui = *in.ui;
  const gui::Context& ctx = ui.ctx();
  const runtime::env::Env env = in.env != nullptr && *in.env ? *in.env : runtime::env::Env::of(ui);
  const Tokens& t = ms_tokens(&env);
  const runtime::env::Scoped& s = *env;
  const bool sizing = ui.is_sizing_pass();

  // 1. Open state.
  open = open || measure_as_open;
  open_now = open;
  open_shown = open;
  if (open) {
    open_fraction = 1.0F;
  } else if (p.collapsible && p.collapsible->keep_measure) {
    open_fraction = was_open ? 1.0F : 0.0F;
  } else {
    open_fraction = 0.0F;
  }
  was_open = open_fraction > 0.0F;

  // 2. Per-pass records.
  content_took.reset();
  fit_draft.reset();
  scroll_measure.reset();
  fit.reset();
  body_extent.reset();
  region_sizes.reserved_footer = {};
  pass_sizes = {};

  // 3. Gaps.
  base_gap = size::gap_token(t, 2);
  end_gap = p.end_region ? size::gap_token(t, p.end_region->gap) : base_gap;
  header_gap = p.header && p.header->gap ? size::gap_token(t, *p.header->gap) : 0.0F;

  // 4-5. Flow start and rule bands.
  const gui::Id flow = layout::facts::flow_row(s);
  flow_start_fact.reset();
  if (flow.value() != 0) flow_start_fact = layout::body::flow_start(ctx, flow).value_or(false);
  flow_start = flow_start_fact.value_or(false);
  const float ppp = ms_ppp(ctx);
  rules = regions::RuleBands::of(p, env, flow_start_fact, ppp);

  // 6. Side-label width.
  side_label_width = p.side_label_kind
                         ? style::label_widths::side_label_width(t, std::to_underlying(p.side_label_kind->kind), p.side_label_kind->factor)
                         : 0.0F;

  // 7. Room.
  gui::Vec2 room;
  const std::optional<float> offered = in.width && !std::isnan(*in.width) ? in.width : std::nullopt;
  // A layer opened by an opener is placed against it over the window: the width the opener's flow
  // offers is not its room, and taking it left the height unbounded, so a long menu ran off a short
  // window.
  const bool own_room =
      ms_overlay_mount(p) && !fills_mount && p.overlay() != nullptr && p.overlay()->opener.has_value() && !in.rect;
  if (offered && !own_room) {
    room = {*offered, ms_sane(p.fixed_height).value_or(INFINITY)};
  } else {
    room = mount_room(ui, id, in, env);
  }
  given_room = room;

  // 8. Given axes.
  GivenFlags flags;
  flags.fixed = in.rect.has_value();
  flags.in_bar = env.inherited().values.get<runtime::env::values::InBar>().value;
  flags.label_column = layout::facts::label_column(s);
  flags.width_by_content = layout::facts::width_by_content(s);
  flags.height_by_content = layout::facts::height_by_content(s);
  flags.row_line = layout::facts::row_line(s).has_value();
  std::tie(width_given, height_given) = given_axes(flags);
  height_given = height_given || given_room_fits(ctx, id, flags.fixed, layout::facts::axis_flag(s, Axis::Vertical),
                                                 layout::facts::row_line(s), ppp);
  // What `sized` reads once measured; left from an earlier extent it would size a filler as content.
  fills_x = width_given;
  fills_y = height_given;

  // 9. Capping, fill and held widths.
  const bool is_inline = std::holds_alternative<M::Inline>(p.mount.kind);
  given_capping = height_given && (!is_inline || flags.fixed || p.height_mode == container::HeightMode::Room || p.height_mode == container::HeightMode::Content);
  env_fill = !(!is_inline || flags.fixed || p.height_mode < container::HeightMode::Content) && layout::facts::fill_axis(s).has_value();
  holds_widths_inline = is_inline && layout::facts::holds_widths(s) && p.height_mode < container::HeightMode::Content;
  const auto held = layout::facts::held(s);
  held_width = holds_widths_inline && held && held->holding;

  // 10. A held width.
  if (held_width && !offered) room.x = held->width;

  // 11.
  in_label_column = label::step::in_column(ui);

  // 12. Flow room and sharing.
  const layout::body::Room flow_room = layout::body::flow_room(ui);
  const auto view = layout::facts::view(s);
  bool share = !std::isfinite(flow_room.height) && layout::facts::fill_axis(s) == Axis::Vertical && view &&
               view->filled.y;

  // 13. A filling body reports nothing while its parent counts fills.
  if (in_flow && sizing) {
    // Unbounded rooms count too: the shown pass shares the room it gets among every filler.
    if (width_given && layout::body::counting_fills(ui, Axis::Horizontal)) {
      given_room = room;
      return {true, {}, false};
    }
    if (height_given && layout::body::counting_fills(ui, Axis::Vertical)) {
      given_room = room;
      return {true, {}, false};
    }
  }

  // 14. The sharing context's share.
  const auto axis = layout::facts::fill_axis(s);
  const auto part = layout::facts::fill_share(s);
  if (in_flow && width_given && part && axis == Axis::Horizontal && !std::isnan(*part)) room.x = *part;
  if (in_flow && height_given && part && axis == Axis::Vertical && !std::isnan(*part)) {
    room.y = *part;
  } else {
    share = false;
  }
  given_room = room;

  // 15-16.
  if (sizing && width_given && height_given && std::isfinite(room.x) && std::isfinite(room.y) && !share) {
    return {true, room, false};
  }
  return {false, {}, share};
}

namespace {

// `here`: where a layer with no opener is shown, as its mount anchors it (none: the region stands in).
gui::Vec2 ms_overlay_room(const container::ContainerProps& p, const gui::Context& ctx, gui::Id id,
                          const runtime::env::Env& env, const std::optional<runtime::windows::PopupRoom>& popup,
                          std::optional<gui::Rect> here) {
  const auto* overlay = p.overlay();
  if (overlay == nullptr) return {INFINITY, INFINITY};
  // 8-9. The room rectangle of the overlay's region.
  const auto region = overlay::placement::region_for(env ? env.inherited().values : runtime::env::app_values::AppValues{},
                                                     overlay->rank);
  gui::Vec2 fraction{1.0F, 1.0F};
  const auto* frac = std::get_if<overlay::place_request::SizeMode::Fraction>(&overlay->max_size.kind);
  if (frac != nullptr && !region) fraction = {frac->width, frac->height};
  const gui::Rect screen = popup ? popup->room : runtime::toolkit::areas::safe_rect_raw(ctx);
  gui::Rect r = region ? overlay::placement::bounds_of(screen, region) : screen;
  if (frac != nullptr) r = gui::Rect::from_min_size(r.min, {r.width() * fraction.x, r.height() * fraction.y});
  const gui::Vec2 S = r.size();

  // 10-12. The remembered layer and the opener's choice, as the overlay host makes it.
  overlay::props::LayerMemory memory = overlay::host::peek_memory(ctx, id);
  if (!overlay->opener && overlay->place.anchored() == nullptr) return S;
  const overlay::host::Opened opened = overlay::host::open_steps(ctx, *overlay, memory);

  // 13. Fit, region and anchor.
  std::optional<overlay::props::Overlay> storage;
  // The copy, when there is one, is the chosen overlay (its pointer would not survive a move).
  const overlay::props::Overlay& chosen = opened.copy ? *opened.copy : *opened.overlay;
  const overlay::props::Overlay& fitted = chosen.in_screen(1.0F, {}, storage);
  const auto fitted_region = overlay::placement::region_for(
      env ? env.inherited().values : runtime::env::app_values::AppValues{}, fitted.rank);
  const gui::Rect placement_region = fitted_region ? overlay::placement::bounds_of(screen, fitted_region) : screen;
  const float margin = ms_tokens(&env).space.pad.regular;
  // Anchored at the whole region, a layer with no opener would find no room above or below it.
  const gui::Rect anchor = overlay::placement::resolve_anchor(ctx, id, fitted, here.value_or(placement_region), gui::TSTransform{});
  const gui::Rect resolved =
      overlay::placement::resolved_anchor(ctx, fitted, anchor, placement_region, memory.pointer_point, margin);

  // 14. Bounds and the content room, at most S.
  const gui::Rect bounded = overlay::placement::bounds_of(placement_region, fitted.bounds);
  const bool rtl = env && layout::facts::right_to_left(*env);
  const gui::Vec2 room =
      overlay::placement::content_room(fitted, opened.at_point, placement_region, bounded, resolved, rtl);
  return {ms_nan_min(room.x, S.x), ms_nan_min(room.y, S.y)};
}

}  // namespace

gui::Vec2 BodyHooks::overlay_room(const gui::Context& ctx, gui::Id id, const runtime::env::Env& env,
                                  const std::optional<runtime::windows::PopupRoom>& popup) const {
  return ms_overlay_room(*props, ctx, id, env, popup, std::nullopt);
}

gui::Vec2 BodyHooks::mount_room(const gui::Ui& parent, gui::Id id, const run::MeasuringInputs& in,
                                const runtime::env::Env& env) const {
  const container::ContainerProps& p = *props;
  const gui::Context& ctx = parent.ctx();
  const auto* overlay = p.overlay();

  if (ms_overlay_mount(p) && !fills_mount && overlay != nullptr) {
    return ms_overlay_room(p, ctx, id, env, runtime::windows::popup_room(ctx),
                           gui::Rect::from_min_size(parent.cursor().min, {}));
  }

  // 1. A pane's fixed rectangle, the measuring input's rectangle.
  if (const auto* pane = p.pane(); pane != nullptr && pane->own_ui && pane->fixed_rect) {
    // A pane extent that is NaN or negative counts as absent.
    const gui::Vec2 size = pane->fixed_rect->size();
    if (ms_sane(size.x) && ms_sane(size.y)) return size;
  }
  if (in.rect) return in.rect->size();

  // 2-3. The flow's room, offered or not.
  const layout::body::Room flow = layout::body::flow_room(parent);
  float w = flow.width;
  float h = flow.height;
  const bool offered = std::isfinite(w) && ms_mount_gives(p, fills_mount, 0);

  // 4. What a shrinking row kept for the body.
  if (!offered && env) {
    if (const auto row = layout::facts::row_report(*env); row && row->kind == layout::facts::ShrinkMode::Apply) {
      if (const auto kept = runtime::layout_memory::shrink(ctx, layout::body::shrink_key(gui::Id::from_hash(row->key), id))) {
        const float kw = kept->first.pair_a.y;
        if (!std::isnan(kw)) w = std::min(w, kw);
      }
    }
  }

  // 5. The height left in an enclosing bracket.
  if (!std::isfinite(h) && ms_mount_gives(p, fills_mount, 1) && parent.layout().is_vertical() && env) {
    const gui::Id bracket = layout::facts::bracket_row(*env);
    if (bracket.value() != 0) {
      if (const auto took = layout::body::read_bracket(ctx, bracket); took && took->bracket) {
        const gui::Rect b = *took->bracket;
        const float left = b.height() - (parent.available_rect_before_wrap().min.y - b.min.y);
        if (!std::isnan(left)) h = std::max(0.0F, left);
      }
    }
  }

  // 6. The row line's height.
  if (std::holds_alternative<M::Inline>(p.mount.kind) && props::takes_height(p.width_fill) && env &&
      layout::facts::axis_flag(*env, Axis::Vertical)) {
    if (const auto& line = layout::facts::row_line(*env); line && line->settled) {
      const auto height = layout::facts::height_of(*line);
      if (height && *height > 0.0F && std::isfinite(*height)) h = *height;
    }
  }

  // 7. The props' height.
  if (const auto rh = ms_sane(p.room_height)) h = *rh;
  return {w, h};
}

measure::MeasurePlan BodyHooks::measure_plan(const run::MeasuringInputs& in, gui::Id id, bool share) const {
  const container::ContainerProps& p = *props;
  const gui::Ui& ui = *in.ui;
  const gui::Context& ctx = ui.ctx();
  const runtime::env::Env env = in.env != nullptr && *in.env ? *in.env : runtime::env::Env::of(ui);
  const Tokens& t = ms_tokens(&env);
  const bool rtl = env && layout::facts::right_to_left(*env);

  measure::MeasurePlan plan;
  plan.ctx = &ctx;
  plan.id = id;
  plan.share = share;

  // 1-3. Frame, bounded height and tolerance.
  plan.frame = frame_size(t, caption_band(ctx, id, t, rtl));
  if (p.no_bars) {
    plan.height_bounded = false;
  } else if (p.scrolls() && p.scroll) {
    plan.height_bounded = p.scroll->axes != container::Axes::Horizontal;
  } else {
    const auto* o = p.overlay();
    plan.height_bounded = ms_overlay_mount(p) && o != nullptr && o->scroll;
  }
  plan.tolerance = 0.5F / ms_ppp(ctx);

  // 4. The key.
  measure::MeasureKey& key = plan.key;
  key.offered = in.width;
  key.env = measure::env_facts(env);
  key.open = open_now;
  key.open_fraction = open_fraction;
  key.props = measure::MeasuredProps{props};
  key.room = given_room;
  key.flags = {width_given, height_given, in_label_column, flow_start,
               static_cast<std::uint8_t>(width_given || env_fill ? 1 : held_width)};

  // 5. Outside measuring only a sizing pass may reuse, and never with a held width.
  const bool sizing = ui.is_sizing_pass();
  if ((!measuring && !sizing) || (held_width && sizing)) return plan;

  // 6-7. This pass's measure, else a kept one at the outermost level.
  if (runtime::layout_memory::run_found(ctx, id)) {
    plan.decision = measure::Decision::ReuseThisPass;
  } else {
    // Serving notes the kept layout and applies the contributions kept with the measure.
    if (!runtime::layout_memory::reuse_allowed(ctx) || runtime::measure::depth(ctx) != 1) return plan;
    if (!runtime::layout_memory::kept_serves(ctx, id, key)) return plan;
    plan.decision = measure::Decision::ReuseKept;
  }

  // 9. The kept record and region sizes.
  const auto kept = runtime::layout_memory::measured(ctx, id);
  if (!kept) {
    plan.decision = measure::Decision::Measure;
    return plan;
  }
  const gui::Vec2 kept_room = kept->pair_a;
  const gui::Vec2 kept_content = kept->pair_b;
  const auto region = [&](bool present, gui::Id k) {
    if (!present) return gui::Vec2{};
    const auto r = runtime::layout_memory::measured(ctx, k);
    return r ? r->pair_b : gui::Vec2{};
  };
  const gui::Vec2 header = region(p.header.has_value(), measure::header_key(id));
  const gui::Vec2 footer = region(p.footer.has_value(), measure::footer_key(id));
  const gui::Vec2 end = region(p.end_region.has_value(), measure::end_key(id));

  // 10-11. Width and height tests.
  const gui::Vec2 full = regions_size(kept_content, header, footer, end);
  const bool narrow_w = !width_given && !env_fill && !held_width;
  const bool w_ok = measure::axis_serves(given_room.x, kept_room.x, full.x + plan.frame.x, plan.tolerance, narrow_w);
  const bool h_ok =
      measure::axis_serves(given_room.y, kept_room.y, full.y + plan.frame.y, plan.tolerance, !height_given);
  if (!w_ok || !h_ok) {
    plan.decision = measure::Decision::Measure;
    return plan;
  }

  // 12. The reused extent.
  const gui::Vec2 content = open_now ? kept_content : gui::Vec2{};
  const gui::Vec2 sized = regions_size(content, header, footer, end);
  plan.reused = {sized.x + plan.frame.x, sized.y + plan.frame.y};
  return plan;
}

gui::Vec2 BodyHooks::take_reused(const measure::MeasurePlan& plan) const {
  if (plan.decision == measure::Decision::ReuseThisPass && plan.ctx != nullptr) {
    runtime::layout_memory::kept_also_under(*plan.ctx, plan.id, plan.key, &measure::kept_key);
  }
  return plan.reused;
}

}  // namespace tovrin_ui_contract::contract::body

