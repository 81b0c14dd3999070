// A container's measured extent: the size its body needs, reused from a kept measure, fixed by its
// room, or measured; a body taller than its room is measured once more with its height given.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "contract/steps/id_draft.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::body {

namespace open_state = runtime::memory::open_state;

namespace {

using M = mount::Mount;
namespace lm = runtime::layout_memory;

bool ex_overlay_mount(const ContainerProps& p) {
  return std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);
}

// The width of what the overlay is anchored at: its opener's, or its anchor rectangle's.
float ex_anchor_width(const overlay::props::Overlay& o) {
  using overlay::place_request::Anchor;
  if (o.opener) {
    const auto& anchor = o.opener->anchor;
    if (!anchor || anchor->is<Anchor::OpenerRect>()) return o.opener->rect.width();
    if (const auto* r = std::get_if<Anchor::Rectangle>(&anchor->kind)) return r->rect.width();
    return 0.0F;
  }
  if (const auto* a = o.place.anchored()) {
    if (const auto* r = std::get_if<Anchor::Rectangle>(&a->anchor.kind)) return r->rect.width();
  }
  return 0.0F;
}

std::optional<float> ex_min_width(const overlay::props::Overlay& o) {
  using overlay::place_request::MinWidth;
  if (std::holds_alternative<MinWidth::MatchAnchor>(o.min_width.kind)) {
    const auto* a = o.place.anchored();
    const bool beside_or_fixed = a == nullptr || static_cast<std::uint8_t>(a->side) <= 1;
    return beside_or_fixed ? ex_anchor_width(o) : 0.0F;
  }
  if (const auto* f = std::get_if<MinWidth::Fixed>(&o.min_width.kind)) {
    return std::isfinite(f->width) && f->width > 0.0F ? f->width : 0.0F;
  }
  return std::nullopt;
}

}  // namespace

gui::Vec2 BodyHooks::measured_took(bool height_bounded, gui::Vec2 measured, gui::Vec2 frame, const gui::Context*) {
  const ContainerProps& p = *props;
  float w = measured.x;
  if (const auto* o = p.overlay(); o != nullptr && ex_overlay_mount(p)) {
    if (const auto least = ex_min_width(*o); least && !std::isnan(*least)) w = std::max(w, *least);
  }
  const float with_label = frame.x + side_label_width;
  if (!std::isnan(with_label)) w = std::max(w, with_label);
  overflow_width = std::max(w - given_room.x, 0.0F);
  if (std::isnan(overflow_width)) overflow_width = 0.0F;
  const float width = std::isnan(given_room.x) ? w : std::min(w, given_room.x);
  const float height = height_bounded ? std::min(measured.y, given_room.y) : measured.y;
  return {width, height};
}

std::optional<float> BodyHooks::first_line_of(const gui::Context& ctx, gui::Id id) const {
  const auto kept = lm::measured(ctx, measure::first_line_key(id));
  if (!kept) return std::nullopt;
  return kept->pair_b.y;
}

gui::Vec2 BodyHooks::measured_extent(const run::MeasuringInputs& in, const measure::SweepCx& cx) {
  const ContainerProps& p = *props;
  gui::Ui& parent = *in.ui;
  const gui::Context& ctx = parent.ctx();
  const gui::Id id = cx.id;

  // 1. In the toolkit's sizing pass a mounted body answers without measuring.
  const auto* pane = std::get_if<M::InPane>(&p.mount.kind);
  const bool as_inline = std::holds_alternative<M::Inline>(p.mount.kind) || (pane != nullptr && pane->pane.own_ui);
  if (parent.is_sizing_pass() && !as_inline) {
    read_kept(ctx, id);
    return extent_of(parent, in);
  }

  // 2. Open.
  bool open = open_now;
  if (!measuring_copy) {
    std::optional<bool> layer = overlay::popups::popup_layer_open(ctx, id);
    const auto* o = p.overlay();
    runtime::memory::MemoryStage* stage = cx.core != nullptr ? cx.core->stage : nullptr;
    if (!layer && ex_overlay_mount(p) && o != nullptr && o->opener && stage != nullptr) {
      layer = overlay::container_open::opener_open(*stage, *o->opener);
    }
    if (layer) {
      open = *layer;
    } else if (stage != nullptr) {
      std::optional<runtime::memory::SaveKey> key;
      if (p.open_key) key = runtime::memory::SaveKey::owned(*p.open_key);
      open_state::OpenState& slot = open_state::open_slot(*stage, id, key ? &*key : nullptr);
      if (slot == open_state::OpenState::undecided()) {
        slot = p.open && !p.open->initially ? open_state::OpenState::closed() : open_state::OpenState::open();
      }
      open = slot == open_state::OpenState::open();
    }
  }

  // 3-4. In flow, and the room.
  const bool in_flow = !in.rect && (std::holds_alternative<M::Inline>(p.mount.kind) || pane != nullptr ||
                                    std::holds_alternative<M::WindowContent>(p.mount.kind));
  const measure::OpenRoom opened = measure_open_room(in, id, open, in_flow);
  if (opened.fixed) return opened.size;

  // 5. Reuse.
  const measure::MeasurePlan plan = measure_plan(in, id, opened.share);
  if (plan.decision != measure::Decision::Measure) {
    return measured_took(plan.height_bounded, take_reused(plan), plan.frame, &ctx);
  }

  const float cap = given_room.y + plan.tolerance;
  // One measure in a draft that is kept when `keep(first)` holds; else ids are put back and `again`
  // gives the second measure.
  const auto twice = [&](auto keep, auto before_again, std::optional<gui::Vec2> natural_again) {
    gui::Vec2 first{};
    const steps::id::DraftIds saved(ctx);
    bool kept = true;
    lm::draft(ctx, [&] { first = measure_run(cx, plan.key, std::nullopt); }, [&] {
      kept = keep(first);
      return kept;
    });
    if (kept) return std::pair{first, true};
    saved.put_back();
    before_again();
    return std::pair{measure_run(cx, plan.key, natural_again ? std::optional(first) : std::nullopt), false};
  };

  gui::Vec2 result{};
  const bool scrolls_y = p.scroll && !p.no_bars && p.scroll->axes != container::Axes::Horizontal;
  const bool has_rect = in.rect.has_value();
  if (plan.share) {
    // 6. A shared length: a body taller than its share keeps its first measure.
    height_given = false;
    const auto [m, over] = twice([&](gui::Vec2 f) { return f.y > cap; }, [&] { height_given = true; }, std::nullopt);
    height_given = true;
    static_cast<void>(over);
    result = m;
  } else if (std::holds_alternative<M::Inline>(p.mount.kind) && !has_rect && p.height_mode != container::HeightMode::Room &&
             p.height_mode != container::HeightMode::Content && std::isfinite(given_room.y) && !scrolls_y) {
    // 7. Capped: measured again with its height given, the first measure kept as its natural extent.
    gui::Vec2 first_seen{};
    const auto [m, fits] = twice(
        [&](gui::Vec2 f) {
          first_seen = f;
          return f.y <= cap;
        },
        [&] {
          height_given = true;
          region_sizes.reserved_footer = swept_footer.value_or(gui::Vec2{});
        },
        gui::Vec2{});
    static_cast<void>(fits);
    result = m;
  } else if (ex_overlay_mount(p) && p.footer && std::isfinite(given_room.y)) {
    // 8. Footed: only the footer's room is kept for the second measure.
    const auto [m, fits] = twice([&](gui::Vec2 f) { return f.y <= cap; },
                                 [&] { region_sizes.reserved_footer = swept_footer.value_or(gui::Vec2{}); },
                                 std::nullopt);
    static_cast<void>(fits);
    result = m;
  } else {
    // 9. Plain.
    result = measure_run(cx, plan.key, std::nullopt);
  }
  return measured_took(plan.height_bounded, result, plan.frame, &ctx);
}

}  // namespace tovrin_ui_contract::contract::body
