// The after-body step: the body's outline, the side label's room and reports around the body run.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using layout::column_group::ColumnKey;

bool after_empty(gui::Rect r) { return !(r.max.x > r.min.x) || !(r.max.y > r.min.y); }

// Reports `width` to the named column group around the body, when one is open; `group` is static.
void after_report(const gui::Context& ctx, std::string_view group, float width) {
  const ColumnKey key = ColumnKey::named(group);
  const auto open = layout::column_group::report_beyond(ctx, std::span<const ColumnKey>(&key, 1));
  if (!open) return;
  layout::column_group::report(ctx, open->first, layout::column_group::Report::one(key, width));
}

// Four rules around `rect`, each on the physical pixel grid.
void after_outline(const gui::Painter& painter, gui::Rect r, float thickness, gui::Color32 color, float ppp) {
  const gui::Stroke stroke{thickness, color};
  const float top = regions::snap_rule(r.min.y, thickness, ppp);
  const float bottom = regions::snap_rule(r.max.y, thickness, ppp);
  const float left = regions::snap_rule(r.min.x, thickness, ppp);
  const float right = regions::snap_rule(r.max.x, thickness, ppp);
  painter.line_segment({r.min.x, top}, {r.max.x, top}, stroke);
  painter.line_segment({r.min.x, bottom}, {r.max.x, bottom}, stroke);
  painter.line_segment({left, r.min.y}, {left, r.max.y}, stroke);
  painter.line_segment({right, r.min.y}, {right, r.max.y}, stroke);
}

// Stores this pass's label facts where the next plan takes them back, in the box this plan took.
void after_keep_label(const gui::Context& ctx, plan::BodyPlan& plan) {
  const plan::LabelRecord record{plan.content, plan.label, plan.label_column_width, plan.label_extra};
  std::optional<gui::Boxed> box = std::exchange(plan.label_box, std::nullopt);
  if (box) {
    *box->get<plan::LabelRecord>() = record;
  } else {
    box.emplace(gui::Boxed::temp(record));
  }
  // What the put displaces is dropped after the lock.
  std::optional<gui::Boxed> displaced = runtime::toolkit::memory::locked(ctx, [&](gui::IdTypeMap& m) {
    return runtime::toolkit::memory::put_raw(m, runtime::toolkit::memory::key_of<plan::LabelRecord>(plan.label_record),
                                             std::move(*box));
  });
}

}  // namespace

void BodyHooks::after_body(gui::Ui& body_ui, const runtime::env::Env& env, plan::BodyPlan& plan) {
  const container::ContainerProps& p = *props;
  const gui::Context& ctx = body_ui.ctx();
  const bool rtl = plan.right_to_left;
  const tovrin_theme::tokens::Tokens* tokens =
      env && env.inherited().tokens && env.inherited().tokens->tokens ? env.inherited().tokens->tokens.get() : nullptr;
  const float ppp = std::isfinite(ctx.pixels_per_point()) && ctx.pixels_per_point() > 0.0F ? ctx.pixels_per_point() : 1.0F;

  // 1. The outline, in a shown pass, around what the body took.
  if (p.outline && !*p.outline && plan.shown && tokens != nullptr) {
    gui::Rect r = body_ui.min_rect();
    if (!after_empty(r) && std::isfinite(r.min.x) && std::isfinite(r.max.x)) {
      const float inset = tokens->space.gap.tight;
      if (rtl) {
        r.max.x -= inset;
      } else {
        r.min.x += inset;
      }
      const float e = regions::rule_thickness(tokens->stroke.thin, ppp);
      after_outline(body_ui.painter(), r, e, runtime::theme::color::premultiply(tokens->color.line.outline), ppp);
    }
  }

  // 2. The side label's room in a sizing pass, when no leaf is built for it.
  if (plan.sizing && plan.label_result) {
    const plan::LabelResult& label = *plan.label_result;
    plan.reported_label_width = label.width;
    const bool no_leaf = !(label.width > 0.0F) && label.kind_hidden;
    if (no_leaf) {
      const float gap = label::props::label_gap(env);
      gui::Rect content = label.rect;
      if (label.column) {
        const float a = layout::column_group::ambient_width(ctx, ColumnKey::named("labels"), 0.0F).value_or(0.0F);
        if (a > 0.0F && label.room >= plan.reported_label_width + gap + a) {
          const gui::Rect row = label.row;
          const float col = std::min(row.width(), a);
          const float after = std::clamp(gap, 0.0F, std::max(row.width() - col, 0.0F));
          content = row;
          if (rtl) {
            content.max.x = row.max.x - col - after;
          } else {
            content.min.x = row.min.x + col + after;
          }
        }
      }
      plan.content = content;
      plan.label = plan::EMPTY_PLAN_RECT;
      plan.label_column_width = 0.0F;
      plan.label_extra = regions::label_extra_of(label.row, plan.content, plan.label, !rtl);
    } else if (label.request && label.request->side != nullptr) {
      // The label leaf is decided and measured in a child ui of its own, in the label's environment.
      gui::UiBuilder b;
      b.global_id = label.owner.with(plan::LABEL_LEAF_SALT);
      b.max_rect = label.row;
      // Placed in the body's reading direction, as the shown pass places it.
      if (rtl) b.layout = gui::Layout::top_down(gui::Align::Max);
      gui::Ui leaf_ui = body_ui.new_child(std::move(b));
      const runtime::env::Env label_env = steps::env::child_env(env, {});
      // The body keeps the width it just measured beside its label.
      label::step::LabelRequest request = *label.request;
      if (body_extent) request.field_width = body_extent->x;
      runtime::env::Env::run_in(leaf_ui, label_env, [&](gui::Ui& in_leaf) {
        const label::step::Decided decided = label::step::decide_step(in_leaf, label_env, request);
        plan.label = decided.label_rect;
        plan.content = decided.field_rect;
        plan.label_column_width = decided.column_width;
      });
      plan.label_extra = regions::label_extra_of(label.row, plan.content, plan.label, !rtl);
    }
  }

  // 3. The body's extent with the label's room, and the label column's reports.
  if (body_extent) {
    float w = body_extent->x;
    float h = body_extent->y;
    const bool column_env = env && layout::facts::label_column(*env);
    if (column_env && p.side_label) {
      const float x = rtl ? plan.content.max.x - w : plan.content.min.x;
      plan.column_rect = gui::Rect::from_min_size({x, plan.content.min.y}, {w, h});
    }
    if (plan.sizing && p.side_label && column_env && !(plan.label_extra.y > 0.0F) && plan.label_extra.x > 0.0F) {
      const bool glyphs = plan.label_result && plan.label_result->glyph_wide;
      after_report(ctx, glyphs ? "glyphs" : "labels", label::props::label_gap(env) + w);
    }
    w = std::max(plan.label_column_width, plan.label_extra.x + w);
    h += plan.label_extra.y;
    body_extent = gui::Vec2{w, h};
    if (plan.sizing && p.side_label && column_env) {
      label::step::report_after_reach(ctx, env, *p.side_label, plan.regions.content, plan.content, w, rtl);
    }
  }

  // 4. The body's rectangle, kept in the engine, and the label facts the next pass plans from.
  content_rect = plan.content;
  content_rect_known = true;
  if (p.side_label) after_keep_label(ctx, plan);
}

}  // namespace tovrin_ui_contract::contract::body

