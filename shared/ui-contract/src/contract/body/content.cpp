// A container's content and extent steps: header, label, body, end column and footer run in one
// call, then the finishing paint; the extent it asks of its parent, measured first when its body is
// open or animating.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/body/window.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
namespace lm = runtime::layout_memory;

// The width the header's content took, kept for a header that keeps its width.
constexpr std::uint64_t HEADER_WIDTH_SALT = runtime::type_id::fnv1a("body.header_width");
// A container's own values and the scope made of them, kept across passes.
constexpr std::uint64_t CONTENT_ENV_SALT = runtime::type_id::fnv1a("body.content_env");

// The type's own values are refilled every run; while they keep their types and styling over the
// same parent record, the scope made of them last time serves again, seeing the new values in
// place, so the scopes kept below it stay too.
struct KeptContentEnv {
  runtime::env::app_values::AppValues own;
  std::shared_ptr<const runtime::env::Scoped> parent;
  runtime::env::Env made;
};

const Tokens& ct_tokens(const runtime::env::Env& env) {
  static const Tokens NONE{};
  if (!env) return NONE;
  const auto& t = env.inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

float ct_num(float v) { return std::isnan(v) ? 0.0F : v; }

bool ct_overlay_mount(const ContainerProps& p) {
  return std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);
}

// The used size of a region ui, from its top-left corner.
gui::Vec2 ct_used(const gui::Ui& ui) {
  const gui::Rect r = ui.min_rect();
  if (!(r.max.x >= r.min.x) || !(r.max.y >= r.min.y)) return {};
  return r.size();
}

// Runs `f` with the environment installed for the ui and the earlier one restored after.
template <class F>
void ct_in_env(gui::Ui& ui, const runtime::env::Env& env, F&& f) {
  if (!env) {
    f(ui);
    return;
  }
  runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) { f(in); });
}

// The surface a mount paints under its body; an inline body paints none.
std::optional<style::surface::SurfaceKind> ct_surface(const ContainerProps& p) {
  using K = style::surface::SurfaceKind;
  if (ct_overlay_mount(p)) {
    // A piece of the window's own frame lies over what the window drew there and shows it.
    if (const auto* o = p.overlay(); o != nullptr && o->window_parts) return std::nullopt;
    return K::Popup;
  }
  if (std::holds_alternative<M::InPane>(p.mount.kind)) return K::Panel;
  if (std::holds_alternative<M::FullWindow>(p.mount.kind) || std::holds_alternative<M::WindowContent>(p.mount.kind)) {
    return K::Background;
  }
  return std::nullopt;
}

}  // namespace

gui::Id header_width_key(gui::Id body) { return body.with(HEADER_WIDTH_SALT); }

void BodyHooks::take_close_request(const BodyCx& b) {
  // A measuring sweep's regions ask nothing, and a body already closing closes no further.
  if (!b.close_request || b.measuring || !open_wanted) return;
  pending_close = true;
  if (!close_reason) close_reason = b.close_request;
}

void BodyHooks::content(CxCore& core, gui::Ui& ui) {
  const gui::Id id = core.response ? core.response->id() : run_id;
  const runtime::env::Env env = core.env != nullptr && *core.env ? *core.env : runtime::env::Env::of(ui);
  // The place step took the body's rectangle in the parent; the content lays out inside it.
  gui::UiBuilder b;
  b.max_rect = core.rect;
  if (core.mirrored) b.layout = gui::Layout::top_down(gui::Align::Max);
  gui::Ui frame = ui.new_child(std::move(b));
  given_room = core.rect.size();
  run_content(frame, env, id, &core);
}

void BodyHooks::run_content(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, CxCore* core) {
  const ContainerProps& p = *props;
  const gui::Context& ctx = ui.ctx();
  const Tokens& t = ct_tokens(env);
  const bool enabled = core == nullptr || core->facts == nullptr || core->facts->enabled;

  // 1. Plan.
  plan::PlanBox planned = plan_content(ui, env, id, enabled, nullptr, std::nullopt);
  plan::BodyPlan& plan = *planned;
  const bool measuring_sweep = !plan.shown;
  BodyCx bcx;
  bcx.id = id;
  bcx.stage = core != nullptr ? core->stage : nullptr;
  bcx.measuring = measuring_sweep;
  // Only a labelled body opens the scope its content hands a message up to.
  if (p.side_label) bcx.message = runtime::access::scope::message(ctx, id);
  // The type's own values for everything inside it, refilled in every run.
  if (ops != nullptr && plan.planned) {
    const gui::Id kept_id = id.with(CONTENT_ENV_SALT);
    using KeptBox = std::shared_ptr<KeptContentEnv>;
    KeptBox kept = runtime::toolkit::memory::peek_clone<KeptBox>(ctx, kept_id).value_or(nullptr);
    const bool first = kept == nullptr;
    if (first) kept = std::make_shared<KeptContentEnv>();
    KeptContentEnv& k = *kept;
    BodyCx values_cx = bcx;
    values_cx.env = &plan.planned;
    k.own.begin_refill();
    ops->content_env(values_cx, k.own);
    const bool same = k.own.end_refill();
    if (k.own.empty()) {
      k.made = {};
      k.parent = {};
    } else {
      if (!same || !k.made || k.parent != plan.planned.ptr()) {
        auto scope = std::make_shared<runtime::env::Scoped>(*plan.planned);
        scope->inherited_mut().values.extend(k.own);
        scope->derived = {};
        scope->recompute_key();
        k.made = runtime::env::Env(std::move(scope));
        k.parent = plan.planned.ptr();
      }
      plan.planned = k.made;
      plan.body_scope = k.made;
      plan.footer_scope = k.made;
    }
    if (first) runtime::toolkit::memory::put(ctx, kept_id, std::move(kept));
  }
  const auto region_frame = [&] {
    plan::RegionFrame f;
    f.spacing = {t.space.gap.item, t.space.gap.item};
    f.id = id;
    f.access_parent = plan.owner;
    return f;
  };

  // 2. Header.
  if (p.header) {
    std::vector<runtime::focus::registration::Stop> deferred;
    if (core != nullptr) std::swap(deferred, core->steps.deferred_stops);
    const float pad = size::pad_token(t, p.header->pad);
    runtime::env::Env header_env = plan.planned;
    if (!plan.shown && plan.planned) header_env = runtime::env::Env(std::make_shared<runtime::env::Scoped>(*plan.planned));
    gui::Rect r = plan.regions.header;
    r.min.x += pad;
    r.max.x -= pad;
    if (p.header->keep_width && last_keep_width && std::isfinite(r.width())) {
      const float w = *last_keep_width;
      if (plan.right_to_left) {
        r.max.x = std::min(r.max.x, r.min.x + w);
      } else {
        r.min.x = std::max(r.min.x, r.max.x - w);
      }
    }
    gui::Ui region = region_frame().region(ui, "header", r);
    bcx.env = &header_env;
    ct_in_env(region, header_env, [&](gui::Ui& in) {
      if (ops != nullptr) ops->header(in, bcx);
    });
    take_close_request(bcx);
    const gui::Vec2 used = ct_used(region);
    const gui::Vec2 size{2.0F * pad + used.x, used.y};
    // Sweeps and shown passes keep the region sizes alike; the record step keeps them for the next.
    swept_header = size;
    if (measuring_sweep) lm::emit(ctx, header_width_key(id), lm::Measured{given_room, {used.x, 0.0F}, 0});
    for (const auto& stop : deferred) runtime::focus::register_stop(ctx, stop);
    if (core != nullptr) {
      // Stops the header set aside come after any it registered, and the list keeps its capacity.
      deferred.clear();
      std::swap(deferred, core->steps.deferred_stops);
    }
  }

  // 3. Line step.
  line_step(plan);

  // 4. End region first while measuring.
  if (measuring_sweep && p.end_region && plan.body_runs) end_step(ui, plan, env, core);

  // 5. A docked footer is settled before the label.
  const bool docked = p.footer && p.footer->place == container::FooterPlace::Docked;
  if (docked && measuring_sweep && plan.body_runs) {
    gui::Ui region = region_frame().region(ui, "footer", plan.regions.footer);
    bcx.env = &plan.footer_scope;
    ct_in_env(region, plan.footer_scope, [&](gui::Ui& in) {
      if (ops != nullptr) ops->footer(in, bcx);
    });
    const gui::Vec2 used = ct_used(region);
    swept_footer = used;
  }

  // 6. Label step.
  label_step(ui, env, enabled, plan);

  if (plan.body_runs) {
    // 8. Body.
    const plan::LabelStepped& stepped = plan::label_ran(plan);
    BodyRun in;
    in.rect = plan.content;
    in.id = id;
    in.layout = &p.layout;
    // The floor a row's line starts from while measuring; 0 when the settings give none.
    in.line_floor = p.extent_float.value_or(0.0F);
    in.scope = &stepped.content_scope;
    in.scroll = plan.scroll;
    const float gap = p.content_gap ? plan.spacing.y : size::gap_token(t, p.spacing);
    in.spacing = {gap, gap};
    in.right_to_left = plan.right_to_left;
    in.owner = plan.owner;
    in.shown = plan.shown;
    in.clip_to_rect = p.clip;
    in.transform = p.transform;
    body_mode = run_mode(p, {fills_x, row_line_flags[1], row_aligns_first, row_line_flags[2]});
    in.mode = body_mode;
    // While the body collapses it shows its base plus its share of what it measured.
    if (plan.animate && progress < 1.0F && last_content) {
      const float shown_height = ct_num(progress) * last_content->y;
      in.clip = gui::Rect{plan.content.min, {plan.content.max.x, plan.content.min.y + std::max(shown_height, 0.0F)}};
    }
    BodyCx body_cx = bcx;
    body_cx.env = &stepped.content_scope;
    auto children_fn = [&](gui::Ui& child) {
      if (ops != nullptr) ops->body(child, body_cx);
    };
    layout::body::RunCallback children(children_fn);
    BarsOut bars;
    float body_end_height = 0.0F;
    const auto body_end = [&](gui::Ui& body_ui) {
      if (ops == nullptr) return;
      const float before = body_ui.min_rect().max.y;
      ops->body_end(body_ui, body_cx);
      body_end_height = std::max(ct_num(body_ui.min_rect().max.y - before), 0.0F);
    };
    const bool fitting = measuring_sweep && p.end_region && p.end_region->fitting && !fit;
    if (fitting) (void)layout::body::ask_shortfall(ctx, id);
    const auto [measured_main, extent] = run_transformed(in, ui, plan.content, children, bars, body_end);
    static_cast<void>(measured_main);
    static_cast<void>(extent);
    if (fitting) {
      row_shortfall = layout::body::take_shortfall(ctx, id);
      if (row_shortfall) fit_draft = row_shortfall;
    }
    if (body_end_height > 0.0F) {
      swept_body_end = gui::Vec2{body_extent ? body_extent->x : 0.0F, body_end_height};
    }

    // 9. After body.
    after_body(ui, env, plan);
    if (body_extent) content_took = *body_extent;

    // 10. End region last when shown.
    if (!measuring_sweep && p.end_region) end_step(ui, plan, env, core);
  } else {
    // 7. The body does not run.
    body_skipped = true;
    skipped_with_open = p.open.has_value();
  }

  // 11. The label's scope.
  close_label(ctx, plan);

  // 12. Footer.
  if (p.footer && (!docked || !measuring_sweep)) {
    gui::Rect box = plan.regions.footer;
    float start_inset = 0.0F;
    if (!docked) {
      region_record = plan.regions;
      const plan::FooterPlaced placed = place_footer(plan.frame, plan.content, plan.right_to_left);
      box = placed.box;
      start_inset = placed.start_inset;
    } else if (!last_footer) {
      box = plan::EMPTY_PLAN_RECT;
    }
    static_cast<void>(start_inset);
    if (box.min.x <= box.max.x) {
      const float gap = p.footer->gap ? size::gap_token(t, *p.footer->gap) : 0.0F;
      const float pad = size::pad_token(t, p.footer->pad);
      gui::Rect r = box;
      r.min.y += gap + pad;
      r.min.x += pad;
      r.max.x -= pad;
      if (!std::isfinite(r.max.y) || r.max.y < r.min.y) r.max.y = r.min.y + measure::UNBOUNDED_LENGTH;
      gui::Ui region = region_frame().region(ui, "footer", r);
      bcx.env = &plan.footer_scope;
      ct_in_env(region, plan.footer_scope, [&](gui::Ui& in) {
        if (ops != nullptr) ops->footer(in, bcx);
      });
      take_close_request(bcx);
      if (!docked) {
        const gui::Vec2 used = ct_used(region);
        const bool any = used.x > 0.0F || used.y > 0.0F;
        const gui::Vec2 size{any ? 2.0F * pad + used.x : 0.0F, (any ? gap + pad + used.y : 0.0F) + rules.footer_rule};
        swept_footer = size;
      }
    }
  }

  // 13. The finishing paint; the plan goes back to its pool with the box.
  finish_content(ui, plan, env);
}

void BodyHooks::end_step(gui::Ui& ui, plan::BodyPlan& plan, const runtime::env::Env& env, CxCore* core) {
  const Tokens& t = ct_tokens(env);
  plan::RegionFrame f;
  f.spacing = {t.space.gap.item, t.space.gap.item};
  f.id = plan.id;
  f.access_parent = plan.owner;
  gui::Rect r = plan.regions.end;
  if (!std::isfinite(r.max.y) || r.max.y < r.min.y) r.max.y = r.min.y + measure::UNBOUNDED_LENGTH;
  gui::Ui region = f.region(ui, "end", r);
  BodyCx bcx;
  bcx.id = plan.id;
  bcx.env = &plan.planned;
  bcx.stage = core != nullptr ? core->stage : nullptr;
  bcx.measuring = !plan.shown;
  ct_in_env(region, plan.planned, [&](gui::Ui& in) {
    if (ops != nullptr) ops->end(in, bcx);
  });
  const gui::Vec2 used = ct_used(region);
  swept_end = used;
  // The parent learns the space the column used.
  if (used.x > 0.0F && used.y > 0.0F) ui.advance_cursor_after_rect(gui::Rect::from_min_size(r.min, used));
}

void BodyHooks::finish_content(gui::Ui& ui, plan::BodyPlan& plan, const runtime::env::Env& env) {
  const ContainerProps& p = *props;
  if (!plan.shown) return;
  const Tokens& t = ct_tokens(env);
  const gui::Context& ctx = ui.ctx();

  // The surface under everything the body drew, sized to what it took.
  if (plan.surface) {
    if (const auto kind = ct_surface(p)) {
      gui::Rect area = plan.frame;
      area.min.x -= plan.padding.x;
      area.max.x += plan.padding.x;
      area.min.y -= std::max(plan.padding.y, plan.caption);
      area.max.y += plan.padding.y;
      if (std::isfinite(area.width()) && std::isfinite(area.height())) plan.surface->paint(t, *kind, area, plan.right_to_left);
    }
  }

  // The rules between the regions, and a pane's edge.
  regions::paint_rules(ui, env, plan.regions.rules);
  if (p.edge_rule) {
    if (pane_rect) regions::paint_edge_rule(ui, p, env, *pane_rect);
  }

  // The scroll bars with the fades over hidden content.
  if (plan.scroll && !p.no_bars && scroll.view_known) {
    const gui::Rect view = scroll.view;
    const scroll::Bars bars = scroll_geometry(view, plan.right_to_left, t);
    const style::paint::ScrollBarLook look = style::paint::scroll_bar_look_of(t);
    const gui::Painter& painter = ui.painter();
    for (const scroll::BarGeometry& bar : bars) {
      // Content that fits its view hides nothing: no bar.
      if (bar.content <= bar.end - bar.offset) continue;
      primitives::scroll_bar::ScrollRange range;
      range.content_end = bar.content;
      range.visible_start = bar.offset;
      range.visible_end = bar.end;
      const auto shapes = primitives::scroll_bar::ScrollBar::shapes(look, bar.track, bar.axis == scroll::BarAxis::Vertical, plan.right_to_left,
                                                                    range, {});
      for (const gui::Shape& s : shapes) painter.add(s);
    }
    const float hidden_x = std::max(ct_num(scroll.content.x - view.width()), 0.0F);
    const float hidden_y = std::max(ct_num(scroll.content.y - view.height()), 0.0F);
    const float x = static_cast<float>(scroll.x);
    const float y = static_cast<float>(scroll.y);
    const std::array<float, 4> hidden{std::clamp(ct_num(x), 0.0F, hidden_x), std::max(hidden_x - ct_num(x), 0.0F),
                                      std::clamp(ct_num(y), 0.0F, hidden_y), std::max(hidden_y - ct_num(y), 0.0F)};
    const gui::Color32 base = runtime::theme::color::premultiply(t.color.surface.shadow);
    primitives::scroll_bar::each_fade(view, hidden, base, [&](gui::Shape s) { painter.add(std::move(s)); });
  }
  static_cast<void>(ctx);
}

// ---- Extent ----

gui::Vec2 BodyHooks::extent_of(const gui::Ui& parent, const run::MeasuringInputs& in) {
  const ContainerProps& p = *props;
  const gui::Context& ctx = parent.ctx();
  const runtime::env::Env env = in.env != nullptr && *in.env ? *in.env : runtime::env::Env::of(parent);
  const Tokens& t = ct_tokens(env);
  const gui::Id id = in.id;

  // 1. The mount's room.
  given_room = mount_room(parent, id, in, env);

  // 2-4. Given axes and the row line.
  GivenFlags flags;
  flags.fixed = in.rect.has_value();
  if (env) {
    const runtime::env::Scoped& s = *env;
    flags.label_column = layout::facts::label_column(s);
    flags.width_by_content = layout::facts::width_by_content(s);
    flags.height_by_content = layout::facts::height_by_content(s);
    flags.row_line = layout::facts::row_line(s).has_value();
  }
  const auto [gx, gy] = given_axes(flags);
  fills_x = gx;
  fills_y = gy;
  const bool is_inline = std::holds_alternative<M::Inline>(p.mount.kind);
  if (env) {
    const runtime::env::Scoped& s = *env;
    const auto& row = layout::facts::row_line(s);
    const bool in_row = row.has_value();
    row_line_flags[0] = fills_y && (!is_inline || flags.fixed || !props::takes_height(p.width_fill));
    row_line_flags[1] = is_inline && !props::takes_width(p.width_fill) && in_row && layout::facts::active(*row);
    row_line_flags[2] = in_row && props::takes_width(p.width_fill);
    row_aligns_first = in_row && row->first.has_value();
    in_label_column = flags.label_column;
  }
  const float ppp = std::isfinite(ctx.pixels_per_point()) && ctx.pixels_per_point() > 0.0F ? ctx.pixels_per_point() : 1.0F;
  const std::optional<runtime::env::values::RowLine> row_line =
      env ? layout::facts::row_line(*env) : std::optional<runtime::env::values::RowLine>{};
  if (given_room_fits(ctx, id, flags.fixed, fills_y, row_line, ppp)) fills_y = true;
  width_given = fills_x;
  height_given = fills_y;

  // 5. The collapse share.
  const gui::Vec2 content = last_content.value_or(gui::Vec2{});
  collapse_share = shown ? ct_num(content.y) * std::clamp(ct_num(progress), 0.0F, 1.0F) : 0.0F;

  // 6-7. The content's extent with its regions, inside the room less the padding.
  const gui::Vec2 pad = padding(t);
  const gui::Vec2 room{std::max(ct_num(given_room.x - 2.0F * pad.x), 0.0F), std::max(ct_num(given_room.y - 2.0F * pad.y), 0.0F)};
  const bool animated = p.open && p.open->animated;
  // A collapsing body asks for its base plus its open share of what it measured.
  const gui::Vec2 body{shown ? content.x : 0.0F, animated ? collapse_share : (shown ? content.y : 0.0F)};
  gui::Vec2 need = regions_size(body, last_header.value_or(gui::Vec2{}), last_footer.value_or(gui::Vec2{}),
                                last_end.value_or(gui::Vec2{}));
  need.x = std::max(need.x, least_size);
  gui::Vec2 out = need;
  if (std::isfinite(given_room.x)) out.x = std::min(out.x, room.x);
  if (std::isfinite(given_room.y) && fills_y) out.y = std::min(out.y, room.y);
  overflow_width = std::max(ct_num(need.x - out.x), 0.0F);
  overflows = overflow_width > 0.0F;

  // 8-9. The caption band and the frame.
  const bool rtl = env && layout::facts::right_to_left(*env);
  const float caption = caption_band(ctx, id, t, rtl);
  const gui::Vec2 frame = frame_size(t, caption);
  pass_size = {out.x + frame.x, out.y + frame.y};
  return pass_size;
}

void BodyHooks::read_kept(const gui::Context& ctx, gui::Id id) {
  const auto value = [&](gui::Id key) -> std::optional<gui::Vec2> {
    if (const auto m = lm::measured(ctx, key)) return m->pair_b;
    return std::nullopt;
  };
  const ContainerProps& p = *props;
  last_content = value(id);
  // The kept extent of a scrolled body is already bounded by its room: what it scrolls through is
  // the whole content its scrolled run measured, so the parts and update steps see the overflow.
  if (p.scroll && !p.no_scroll) {
    if (const auto whole = value(measure::scroll_measure_key(id))) {
      scroll.content = *whole;
    } else if (last_content) {
      scroll.content = *last_content;
    }
  }
  last_body = lm::read(ctx, id);
  last_header = p.header ? value(measure::header_key(id)) : std::nullopt;
  last_footer = p.footer ? value(measure::footer_key(id)) : std::nullopt;
  last_end = p.end_region ? value(measure::end_key(id)) : std::nullopt;
  // Region planning lays the regions out from these.
  region_sizes.header = last_header;
  region_sizes.end = last_end;
  if (last_content) content_took = last_content;
  last_keep_width.reset();
  if (const auto w = value(header_width_key(id))) last_keep_width = w->x;
}

gui::Vec2 BodyHooks::pass_extent_of(const run::MeasuringInputs& in, runtime::memory::MemoryStage& stage) {
  const ContainerProps& p = *props;
  gui::Ui& parent = *in.ui;
  const gui::Context& ctx = parent.ctx();
  const gui::Id id = in.id;

  // 1. A closed overlay body whose animation rests at 0 is not measured.
  bool measure = true;
  const bool overlay_like = ct_overlay_mount(p) || std::holds_alternative<M::FullWindow>(p.mount.kind);
  if (overlay_like && !open_wanted) {
    const auto tween = runtime::toolkit::memory::peek_clone<runtime::motion::Tween<float>>(
        ctx, runtime::memory::sub(id, {"anim", "open"}));
    measure = tween && !(tween->value <= 0.0F && tween->to <= 0.0F && tween->value == tween->to);
  }

  // 2. Otherwise a measuring copy measures the body.
  if (measure) {
    BodyHooks copy = measuring_hooks(open_wanted || closing);
    run::typed::measured_extent(copy, in, stage);
  }

  // 3-4. What the last measure kept, then the extent.
  read_kept(ctx, id);
  return extent_of(parent, in);
}

gui::Vec2 BodyHooks::measured_extent(const run::MeasuringInputs& inputs, CxCore& core) const {
  // A strategy asked through a read-only path measures a copy; the run's own engine keeps its state.
  BodyHooks copy = measuring_hooks(open_wanted);
  copy.measuring_copy = false;
  return copy.measuring_extent(inputs, core);
}

gui::Vec2 BodyHooks::measuring_extent(const run::MeasuringInputs& inputs, CxCore& core) {
  auto step = [](BodyHooks& h, gui::Ui& ui, const runtime::env::Env& env, runtime::env::app_values::AppValues&) {
    h.run_content(ui, env, h.sweep_id, nullptr);
  };
  sweep_id = inputs.id;
  measure::SweepCx cx{inputs.id, inputs.ui, inputs.env, inputs.rect, &core, measure::ContentStep(step)};
  return measured_extent(inputs, cx);
}

std::optional<gui::Rect> BodyHooks::geometry(const gui::Context& ctx, gui::Id id, gui::Rect frame,
                                             const regions::RegionRecord& laid, bool rtl) const {
  const ContainerProps& p = *props;
  if (!p.header || runtime::measure::active(ctx)) return std::nullopt;
  (void)regions::boundary(ctx, id, regions::HeaderParts::of(frame, laid.header, p.header->beside(), rtl));
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::body
