// Planning a container body's pass: rule bands, the edge step, named region frames, the region
// plan with the children's environment, the line step, the content plan and the footer's place.
#include "contract/body/plan.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/scroll.hpp"
#include "tovrin_ui_contract/contract/body/size.hpp"
#include "tovrin_ui_contract/contract/body/window.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
using tovrin_theme::tokens::Tokens;

const Tokens* plan_tokens(const runtime::env::Env& env) {
  if (!env) return nullptr;
  const auto& t = env.inherited().tokens;
  return t && t->tokens ? t->tokens.get() : nullptr;
}

// A size from application props that is NaN or negative counts as absent.
std::optional<float> plan_sane(std::optional<float> v) {
  if (!v || std::isnan(*v) || *v < 0.0F) return std::nullopt;
  return v;
}

bool plan_is_layer(const container::ContainerProps& p) { return std::holds_alternative<M::Overlay>(p.mount.kind); }
bool plan_is_overlay(const container::ContainerProps& p) { return std::holds_alternative<M::Window>(p.mount.kind); }

// Spare plans of this thread.
std::vector<std::unique_ptr<plan::BodyPlan>>& plan_pool() {
  thread_local std::vector<std::unique_ptr<plan::BodyPlan>> pool;
  return pool;
}

// Everything the children's scope is made of besides the body's id. The parent scope is held, so
// its address names one record for as long as the entry lives.
struct PlanScopeRecipe {
  std::shared_ptr<const runtime::env::Scoped> parent{};
  bool new_layer = false;
  std::optional<float> floor{};
  bool enabled = true;
  bool width_open = true;
  bool by_content = false;
  container::ChildValues child_values{};
  std::optional<label::props::LabelScheme> label_scheme{};
  std::optional<gui::Id> window_push{};
  bool reorder = false;
  std::optional<std::string> instance_scope{};

  bool serves(const PlanScopeRecipe& probe, std::optional<std::string_view> scope) const {
    return parent == probe.parent && new_layer == probe.new_layer && floor == probe.floor && enabled == probe.enabled &&
           width_open == probe.width_open && by_content == probe.by_content && child_values == probe.child_values &&
           label_scheme == probe.label_scheme && window_push == probe.window_push && reorder == probe.reorder &&
           instance_scope.has_value() == scope.has_value() && (!scope || *instance_scope == *scope);
  }
};

struct PlanLabelScope {
  std::optional<plan::ContentRecipe> recipe{};
  runtime::env::Env content{};
  std::uint64_t used = 0;  // the entry's use count at the scope's latest use
};

struct PlanScopeEntry {
  PlanScopeRecipe recipe{};
  runtime::env::Env child{};
  runtime::env::Env content{};
  std::uint64_t pass = 0;
  // The scopes the label step made for the body's content from `content`, and what each was made
  // of: the two latest, as a frame's measuring sweeps and its shown pass offer the content
  // different room.
  std::array<PlanLabelScope, 2> label_scopes{};
  std::uint64_t label_uses = 0;
};

// A body's two latest sets of scopes: its measuring sweeps may plan it from other inputs than its
// shown pass (a width-open body's children are sized by their content only while measured).
struct PlanScopeSlots {
  std::array<PlanScopeEntry, 2> slots{};
  std::uint8_t current = 0;  // the slot the body's latest planning used
  std::uint64_t pass = 0;    // the latest pass that planned the body
};

// The scopes each body made in its latest passes, per viewport: a body whose inputs stay put plans
// its children in the same records again, so a steady pass derives no scope.
struct PlanScopes {
  absl::flat_hash_map<std::uint64_t, PlanScopeSlots, runtime::toolkit::memory::IdHash> entries{};
  std::uint64_t swept = 0;
};
using PlanScopeStore = runtime::frame::PerViewport<PlanScopes>;

// Bodies not planned for this many passes give their scopes up.
constexpr std::uint64_t PLAN_SCOPE_PASSES = 2;

// The sites of the line step's body scope and footer scope, kept from pass to pass.
constexpr std::uint64_t PLAN_LINE_SITE_SALT = runtime::type_id::fnv1a("body.line_scope");
constexpr std::uint64_t PLAN_FOOTER_SITE_SALT = runtime::type_id::fnv1a("body.footer_scope");

// The children's scope (first) and the content's (second) made from `base`.
std::pair<runtime::env::Env, runtime::env::Env> plan_derive_scopes(const runtime::env::Env& base,
                                                                   const container::ContainerProps& p,
                                                                   const PlanScopeRecipe& r, gui::Id id) {
  // A fresh layer for every layer-like mount, with its floor.
  runtime::env::Env child = r.new_layer ? base.capture() : base;
  runtime::env::Scoped& s = child.local_mut();
  // The container's own place among its parent's children (a grid cell, a row line) is not its
  // children's: they would be placed by the parent's cursor.
  if (s.item.any()) s.item = {};
  if (r.floor) s.inherited_mut().values.set(overlay::props::LayerFloor{*r.floor});

  // What the children inherit.
  s.enabled = s.enabled && r.enabled;
  if (r.label_scheme) s.inherited_mut().values.set(*r.label_scheme);
  if (r.by_content) layout::facts::set_width_by_content(s, true);

  // The command chain.
  runtime::commands::CommandChain chain;
  if (const auto* c = s.inherited->values.find<steps::env::Commands>()) chain = c->chain;
  if (r.window_push) chain = chain.pushed(runtime::commands::CommandScope("window"), *r.window_push);
  if (r.reorder) chain = chain.pushed(runtime::commands::CommandScope("reorder"), id);
  if (p.instance_scope) {
    const auto items = chain.items();
    const bool innermost = !items.empty() && items.back().first.name() == *p.instance_scope && items.back().second == id;
    if (!innermost) chain = chain.pushed(runtime::commands::CommandScope(*p.instance_scope), id);
  }
  s.inherited_mut().values.set(steps::env::Commands{std::move(chain)});

  // The children's size value, then the style key over what changed.
  if (p.child_values.second && r.width_open) s.presentation.style_salt = *p.child_values.second ? 1 : 0;
  s.derived = {};
  s.recompute_key();

  // The content's scope.
  runtime::env::Env content = child;
  if (p.child_values.first) {
    auto clone = std::make_shared<runtime::env::Scoped>(*child);
    clone->presentation.control_size =
        *p.child_values.first ? runtime::theme::ControlSize::Medium : runtime::theme::ControlSize::Small;
    clone->recompute_key();
    content = runtime::env::Env(std::move(clone));
  }
  return {std::move(child), std::move(content)};
}

// The scopes of the body's last pass when they were made of the same inputs, else new ones, kept
// for the next pass.
std::pair<runtime::env::Env, runtime::env::Env> plan_children_scopes(gui::Ui& ui, const runtime::env::Env& env,
                                                                     gui::Id id, const container::ContainerProps& p,
                                                                     PlanScopeRecipe recipe) {
  if (!env) return plan_derive_scopes(runtime::env::Env::of(ui), p, recipe, id);
  recipe.parent = env.ptr();
  const gui::Context& ctx = ui.ctx();
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, viewport);
  std::optional<std::pair<runtime::env::Env, runtime::env::Env>> kept;
  PlanScopeStore::visit(ctx, viewport, [&](PlanScopes& s) noexcept {
    const auto it = s.entries.find(id.value());
    if (it == s.entries.end()) return;
    PlanScopeSlots& at = it->second;
    for (std::uint8_t i = 0; i < at.slots.size(); ++i) {
      PlanScopeEntry& e = at.slots[i];
      if (!e.child || !e.recipe.serves(recipe, p.instance_scope)) continue;
      e.pass = pass;
      at.pass = pass;
      at.current = i;
      kept.emplace(e.child, e.content);
      return;
    }
  });
  if (kept) return *std::move(kept);

  auto made = plan_derive_scopes(env, p, recipe, id);
  if (p.instance_scope) recipe.instance_scope.emplace(*p.instance_scope);
  PlanScopeEntry entry{std::move(recipe), made.first, made.second, pass};
  // What leaves the store is dropped after its lock.
  std::vector<PlanScopeEntry> dropped;
  PlanScopeStore::visit(ctx, viewport, [&](PlanScopes& s) noexcept {
    PlanScopeSlots& at = s.entries[id.value()];
    // An empty slot, else the one planned least lately, else the one the latest planning did not use.
    const auto older = [&]() -> std::uint8_t {
      if (!at.slots[0].child) return 0;
      if (!at.slots[1].child) return 1;
      if (at.slots[0].pass != at.slots[1].pass) return at.slots[0].pass < at.slots[1].pass ? 0 : 1;
      return at.current == 0 ? 1 : 0;
    }();
    std::swap(at.slots[older], entry);
    at.current = older;
    at.pass = pass;
    if (s.swept == pass) return;
    s.swept = pass;
    for (auto it = s.entries.begin(); it != s.entries.end();) {
      if (it->second.pass + PLAN_SCOPE_PASSES < pass) {
        for (PlanScopeEntry& e : it->second.slots) dropped.push_back(std::move(e));
        s.entries.erase(it++);
      } else {
        ++it;
      }
    }
  });
  return made;
}

}  // namespace

namespace plan {

runtime::env::Env content_scope_of(const gui::Context& ctx, gui::Id id, const ContentRecipe& recipe,
                                   absl::FunctionRef<runtime::env::Env()> make) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  std::optional<runtime::env::Env> kept;
  PlanScopeStore::visit(ctx, viewport, [&](PlanScopes& s) noexcept {
    const auto it = s.entries.find(id.value());
    if (it == s.entries.end()) return;
    // The recipe names its base record, so at most one slot's scopes can match it.
    for (PlanScopeEntry& e : it->second.slots) {
      for (PlanLabelScope& l : e.label_scopes) {
        if (l.recipe != recipe) continue;
        l.used = ++e.label_uses;
        kept.emplace(l.content);
        return;
      }
    }
  });
  if (kept) return *std::move(kept);

  runtime::env::Env made = make();
  // A body planning keeps no scopes for keeps no content scope either; the content scope goes with
  // the scopes the body's planning just used, in place of the one of them used least lately, which
  // is dropped after the store's borrow.
  PlanLabelScope replaced{recipe, made, 0};
  PlanScopeStore::visit(ctx, viewport, [&](PlanScopes& s) noexcept {
    const auto it = s.entries.find(id.value());
    if (it == s.entries.end()) return;
    PlanScopeEntry& e = it->second.slots[it->second.current];
    replaced.used = ++e.label_uses;
    PlanLabelScope& older = e.label_scopes[0].used <= e.label_scopes[1].used ? e.label_scopes[0] : e.label_scopes[1];
    std::swap(older, replaced);
  });
  return made;
}

void PlanDrop::operator()(BodyPlan* plan) const noexcept {
  std::unique_ptr<BodyPlan> owned(plan);
  auto& pool = plan_pool();
  if (pool.size() < 64) {
    *owned = BodyPlan{};
    pool.push_back(std::move(owned));
  }
}

PlanBox take_plan() {
  auto& pool = plan_pool();
  if (pool.empty()) return PlanBox(new BodyPlan{});
  BodyPlan* p = pool.back().release();
  pool.pop_back();
  return PlanBox(p);
}

gui::Ui RegionFrame::region(gui::Ui& parent, std::string_view name, gui::Rect rect) const {
  gui::UiBuilder b;
  b.global_id = id.with(name);
  b.max_rect = rect;
  switch (flow) {
    case RegionFlow::LeftToRight: b.layout = gui::Layout::left_to_right(); break;
    case RegionFlow::RightToLeft: b.layout = gui::Layout::right_to_left(); break;
    // Top down in the parent's reading direction, so a right-to-left header starts at the right.
    case RegionFlow::TopDown:
      b.layout = parent.layout().prefer_right_to_left() ? gui::Layout::top_down(gui::Align::Max) : gui::Layout::top_down();
      break;
  }
  if (access_parent) b.access_parent = id;
  gui::Ui child = parent.new_child(std::move(b));
  child.spacing_mut().item_spacing = spacing;
  return child;
}

}  // namespace plan

namespace regions {

float rule_thickness(float width, float ppp) {
  if (std::isnan(width)) width = 0.0F;
  const float p = std::isfinite(ppp) ? ppp : 1.0F;
  return std::max(std::round(width * p), 1.0F) / std::max(p, 1.1920929e-7F);
}

float snap_rule(float at, float thickness, float ppp) {
  const float p = std::isfinite(ppp) && ppp > 0.0F ? ppp : 1.0F;
  const auto pixels = static_cast<long>(std::lround(thickness * p));
  if (pixels % 2 == 1) return (std::floor(at * p) + 0.5F) / p;
  return std::round(at * p) / p;
}

RuleBands RuleBands::of(const container::ContainerProps& p, const runtime::env::Env& env, std::optional<bool> flow_start,
                        float ppp) {
  RuleBands out;
  const Tokens* t = plan_tokens(env);
  const float e = rule_thickness(t != nullptr ? t->stroke.thin : 0.0F, ppp);
  if (p.header && p.header->rule_above() && !flow_start.value_or(false)) out.top_rule = e;
  bool g = false;
  if (out.top_rule == e && e > 0.0F && env) {
    if (const auto* gap = env.inherited().values.find<plan::HeaderGap>()) g = gap->value;
  }
  if (g && !flow_start && t != nullptr) {
    float o = 0.0F;
    const auto& m = env->measured;
    if (m && m->first == layout::facts::flow_row(*env).value() && !std::isnan(m->second)) o = m->second;
    out.top_offset = std::max(t->space.gap.section - o, 0.0F);
  }
  if (g && t != nullptr) out.top_gap = t->space.gap.row;
  if (p.header && p.header->rule && !p.header->beside()) out.header_rule = e;
  if (p.footer && p.footer->rule) out.footer_rule = e;
  if (p.end_region && p.end_region->rule) out.end_rule = e;
  return out;
}

}  // namespace regions

namespace scroll {

float edge_step_body(bool can_scroll, float s, float p, float v, float r) {
  if (std::isnan(s) || std::isnan(p) || std::isnan(v)) return 0.0F;
  if (!can_scroll || !(r > 0.0F)) return 0.0F;
  const float z = std::min(v / 2.0F, s);
  if (!(z > 0.0F)) return 0.0F;
  const bool backward = p < z;
  const float t = backward ? (z - p) / z : (p - (v - z)) / z;
  if (!(t > 0.0F)) return 0.0F;
  const float step = s * std::min(t, 1.0F) * 4.0F;
  return backward ? -step : step;
}

}  // namespace scroll

float BodyHooks::caption_band(const gui::Context& ctx, gui::Id id, const Tokens& tokens, bool rtl) const {
  const container::ContainerProps& p = *props;
  const auto* overlay = p.overlay();
  if (overlay == nullptr || !(plan_is_layer(p) || plan_is_overlay(p))) return 0.0F;
  if (plan_is_overlay(p) && runtime::windows::mount_window(ctx, id)) return 0.0F;
  if (!p.header || p.header->beside() || overlay->window_parts) return 0.0F;
  const bool top_resizable = overlay->resizable && overlay->resize_edges.top;
  if (overlay->movable || (top_resizable && !window::Pinned::of(*overlay, ctx, id, rtl).top)) return tokens.size.handle.sm;
  return 0.0F;
}

plan::PlanBox BodyHooks::plan_regions(gui::Ui& parent, const runtime::env::Env& env, gui::Id id, bool core_enabled,
                                      const plan::ContentPlan& input) const {
  const container::ContainerProps& p = *props;
  const gui::Context& ctx = parent.ctx();
  const Tokens* tokens = plan_tokens(env);
  static const Tokens NO_TOKENS{};
  const Tokens& tk = tokens != nullptr ? *tokens : NO_TOKENS;

  plan::PlanBox out = plan::take_plan();
  plan::BodyPlan& plan = *out;
  plan.props = props;
  plan.ctx = &ctx;
  plan.id = id;
  plan.first_lines = {id.with(plan::FIRST_LINE_SALT), id.with(plan::FIRST_LINE_FOOTER_SALT)};
  plan.label_record = id.with(plan::LABEL_RECORD_SALT);
  plan.spacing = input.spacing;
  plan.style = input.style;
  plan.owner = input.owner;
  plan.line_clear = input.line_clear;
  plan.line = input.line;
  plan.sizing = parent.is_sizing_pass();
  plan.shown = !plan.sizing;
  plan.open_wanted = open_wanted;
  plan.right_to_left = env && layout::facts::right_to_left(*env);

  // 1. Effective scroll.
  const auto* overlay = p.overlay();
  if (!p.no_scroll) {
    if (p.scroll) {
      plan.scroll = p.scroll;
    } else if (overlay != nullptr && overlay->scroll) {
      plan.scroll = container::Scroll{};
    }
  }

  // 2-4. Padding, caption band and content origin.
  plan.padding = padding(tk);
  const bool overlay_like = plan_is_layer(p) || plan_is_overlay(p);
  plan.caption = caption_band(ctx, id, tk, plan.right_to_left);
  const gui::Pos2 at = parent.cursor().min;
  plan.origin = {at.x + plan.padding.x, std::max(at.y + plan.padding.y, at.y + plan.caption)};

  // 5. Regions.
  const float room_w = std::isnan(given_room.x) ? INFINITY : given_room.x;
  const float room_h = std::isnan(given_room.y) ? INFINITY : given_room.y;
  plan.frame = {plan.origin, {plan.origin.x + std::max(room_w - 2.0F * plan.padding.x, 0.0F),
                              plan.origin.y + std::max(room_h - 2.0F * plan.padding.y, 0.0F)}};
  const gui::Vec2 gut = gutters(tk);
  plan.regions = regions(plan.frame, plan.right_to_left, region_sizes, gut.x, gut.y, plan.frame.width(),
                         plan.frame.height(), !plan.sizing);
  plan.least_extent = plan_sane(least_extent);

  // 6. Surface slot with its placeholder.
  plan.surface = style::surface_shapes::SurfaceSlot::reserve(parent, plan_is_layer(p));
  plan.placeholder = plan.surface->index.index;

  // 7. Command scopes.
  const bool window_scoped =
      overlay_like && overlay != nullptr && (overlay->movable || overlay->resizable || overlay->resize_edges.any());
  const bool scope_is_window = p.instance_scope && *p.instance_scope == "window";
  if (window_scoped) plan.window_scope = scope_is_window ? id : id.with(plan::WINDOW_SCOPE_SALT);
  if (!plan.sizing) {
    const std::optional<gui::Id> drawing = runtime::overlay::drawing_parent(ctx);
    if (p.instance_scope) {
      runtime::commands::board::register_in(ctx, runtime::commands::CommandScope(*p.instance_scope), id, drawing);
    }
    if (window_scoped && plan.window_scope != id) {
      runtime::commands::board::register_in(ctx, runtime::commands::CommandScope("window"), plan.window_scope, drawing);
    }
  }

  // 8-13. The children's scope and the content's.
  PlanScopeRecipe recipe;
  recipe.new_layer = env && (plan_is_layer(p) || plan_is_overlay(p) || std::holds_alternative<M::FullWindow>(p.mount.kind));
  if (overlay_like && overlay != nullptr) {
    float m = 0.0F;
    if (const auto* fixed = std::get_if<overlay::place_request::MinWidth::Fixed>(&overlay->min_width.kind)) {
      m = fixed->width > 0.0F ? fixed->width : 0.0F;
    } else if (std::holds_alternative<overlay::place_request::MinWidth::MatchAnchor>(overlay->min_width.kind) &&
               overlay->opener) {
      m = std::max(overlay->opener->rect.width(), 0.0F);
    }
    recipe.floor = std::max(m - 2.0F * plan.padding.x, 0.0F);
  }
  recipe.enabled = core_enabled;
  recipe.width_open = !width_given;
  recipe.by_content = plan.sizing && recipe.width_open;
  recipe.child_values = p.child_values;
  recipe.label_scheme = p.label_scheme;
  if (window_scoped && plan.window_scope != id) recipe.window_push = plan.window_scope;
  recipe.reorder = p.header && p.header->role == container::HeaderRole::Reorder;
  const runtime::env::Env content = plan_children_scopes(parent, env, id, p, std::move(recipe)).second;
  plan.planned = content;
  plan.body_scope = content;
  plan.footer_scope = content;

  // 14. The label facts the last pass left.
  if (p.side_label) {
    runtime::toolkit::memory::locked(ctx, [&](gui::IdTypeMap& m) {
      auto boxed = runtime::toolkit::memory::take_raw<plan::LabelRecord>(m, plan.label_record);
      if (boxed) {
        if (const auto* r = boxed->get<plan::LabelRecord>()) {
          plan.label_facts = *r;
          plan.label_box = std::move(boxed);
        }
      }
    });
  }

  // 15. First-line records of a sizing pass.
  if (plan.sizing) layout::body::open_first_lines(ctx, plan.first_lines);
  return out;
}

plan::PlanBox BodyHooks::plan_content(gui::Ui& parent, const runtime::env::Env& env, gui::Id id, bool core_enabled,
                                      const void* style, std::optional<bool> line) {
  const container::ContainerProps& p = *props;
  plan::ContentPlan c;
  const Tokens* t = plan_tokens(env);
  const float gap = t != nullptr && p.content_gap ? size::gap_token(*t, *p.content_gap) : 0.0F;
  c.spacing = {gap, gap};
  c.style = style;
  c.gap = gap;
  c.owner = ops == nullptr || ops->access_parent();
  c.line = line;
  c.line_clear = line.has_value() && !*line;
  if (ops != nullptr) ops->content_plan(c);
  return plan_regions(parent, env, id, core_enabled, c);
}

void BodyHooks::line_step(plan::BodyPlan& plan) const {
  const container::ContainerProps& p = *props;
  const bool keep_shown = p.open && p.open->animated;
  plan.body_runs = plan.open_wanted || (keep_shown && open_shown);
  plan.animate = keep_shown;
  // Both scopes are kept from pass to pass while the planned scope stays the same record.
  namespace kept = runtime::env::kept;
  const auto kept_copy = [&](std::uint64_t salt, const kept::Edit& edit, auto&& make) {
    if (plan.ctx == nullptr) return make();
    return kept::copy_of(*plan.ctx, plan.id.with(salt).value(), plan.planned, edit, make);
  };
  const bool line_set = plan.line.value_or(true);
  if (!line_set || p.roving) {
    const std::uint64_t mark = p.roving ? steps::update::roving_group_id(plan.id).value() : 0;
    plan.body_scope = kept_copy(PLAN_LINE_SITE_SALT, {line_set ? 1U : 0U, p.roving ? 1U : 0U, mark, 0}, [&] {
      auto clone = std::make_shared<runtime::env::Scoped>(*plan.planned);
      clone->first_on = clone->first_on && line_set;
      // The same group the body's update step registers, so its members' report finds it.
      if (p.roving) clone->layer.line_mark = mark;
      return runtime::env::Env(std::move(clone));
    });
  }
  if (p.footer && (p.footer->place == container::FooterPlace::Docked || (p.footer->in_end_column() && p.end_region))) {
    plan.footer_scope = kept_copy(PLAN_FOOTER_SITE_SALT, {}, [&] {
      auto clone = std::make_shared<runtime::env::Scoped>(*plan.planned);
      layout::facts::set_width_by_content(*clone, true);
      return runtime::env::Env(std::move(clone));
    });
  }
  if (plan.shown && plan.ctx != nullptr) runtime::focus::take_app_widgets(*plan.ctx, std::nullopt);
  const bool column = std::holds_alternative<layout::body::BodyLayout::Column>(p.layout.value);
  plan.column_body = column && !width_given;
}

plan::FooterPlaced BodyHooks::place_footer(gui::Rect frame, gui::Rect area, bool rtl) {
  const container::ContainerProps& p = *props;
  gui::Rect& footer = region_record.footer;
  if (!std::isfinite(frame.max.y)) {
    const bool kept = p.end_region && p.footer && p.footer->in_end_column();
    if (!kept) {
      const float took = content_took ? content_took->y : 0.0F;
      float top = region_record.content.min.y + (std::isnan(took) ? 0.0F : took);
      if (p.end_region && !p.end_region->spans) {
        const float end_h = region_sizes.end ? region_sizes.end->y : 0.0F;
        const float e = region_record.end.min.y + end_h;
        if (!std::isnan(e)) top = std::max(top, e);
      }
      const float reserved = std::isnan(region_sizes.reserved_footer.y) ? 0.0F : region_sizes.reserved_footer.y;
      footer.min.y = top;
      footer.max.y = top + reserved;
    }
  }
  plan::FooterPlaced out{footer, 0.0F};
  if (!p.side_label) return out;
  // A footer area turned inside out or not a number has no defined placement: it stays.
  if (!(footer.min.x <= footer.max.x)) return out;
  if (rtl) {
    const float r = std::clamp(std::isnan(area.max.x) ? footer.max.x : area.max.x, footer.min.x, footer.max.x);
    out.box.max.x = r;
    out.start_inset = footer.max.x - r;
  } else {
    const float l = std::clamp(std::isnan(area.min.x) ? footer.min.x : area.min.x, footer.min.x, footer.max.x);
    out.box.min.x = l;
    out.start_inset = l - footer.min.x;
  }
  return out;
}

}  // namespace tovrin_ui_contract::contract::body
