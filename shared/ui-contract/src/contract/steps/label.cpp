#include "tovrin_ui_contract/contract/steps/label.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"

namespace tovrin_ui_contract::contract::steps::label {

namespace {

bool press_under_way(const tovrin_ui_contract::runtime::sensing::PressState& p) { return p.phase != tovrin_ui_contract::runtime::sensing::Phase::None; }

std::optional<gui::Pos2> gui_pos(const std::optional<tovrin_behavior::geom::Pos2>& p) {
  if (!p) return std::nullopt;
  return gui::Pos2{p->x, p->y};
}

// A label leaf's press, stamped with its pass so that a later pass reads none.
struct LabelPress {
  LabelFacts facts{};
  std::uint64_t pass = 0;
};

gui::Id press_key(gui::Id leaf) { return leaf.with("label.press"); }

}  // namespace

void note_label_press(const gui::Context& ctx, gui::Id leaf, const LabelFacts& facts) {
  runtime::toolkit::memory::put(ctx, press_key(leaf), LabelPress{facts, runtime::pointer::pass_of(ctx)});
}

std::optional<LabelFacts> side_label(const CxCore& core) {
  const auto inside = core.part_results.find(tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("inside_label"), std::nullopt});
  if (inside != core.part_results.end()) {
    return LabelFacts{inside->second.press, gui_pos(inside->second.pos), inside->second.lit};
  }
  // A label leaf beside the field tells its facts through the field's scope; the leaf runs before
  // the field, so its press of this pass is there.
  const auto label = runtime::access::scope::field_label(core.ctx);
  if (!label) return std::nullopt;
  if (label->label_node != gui::Id{}) {
    auto noted = runtime::toolkit::memory::peek_clone<LabelPress>(core.ctx, press_key(label->label_node));
    if (noted && noted->pass == runtime::pointer::pass_of(core.ctx)) return noted->facts;
  }
  return LabelFacts{};
}

std::optional<ScrubPress> scrub_press(const RunCx& cx, const ScrubSpec& spec) {
  return scrub_press(internal::core_of(cx), spec);
}

std::optional<ScrubPress> scrub_press(const CxCore& core, const ScrubSpec& spec) {
  for (const ScrubPart& p : spec.parts) {
    const auto r = core.part_results.find(p.part);
    if (r != core.part_results.end() && press_under_way(r->second.press)) {
      return ScrubPress{r->second.press, gui_pos(r->second.pos), p.rate};
    }
  }
  if (spec.by_label) {
    // The field's label senses drags from the next pass on.
    if (spec.active) runtime::access::scope::register_scrub(core.ctx);
    if (const auto l = side_label(core); l && press_under_way(l->press)) return ScrubPress{l->press, l->pos, std::nullopt};
  }
  if (spec.by_body && !core.text_part && core.press.phase != tovrin_ui_contract::runtime::sensing::Phase::None) {
    ScrubPress out;
    out.press.phase = core.press.phase;
    out.press.clicks = core.press.clicks;
    out.press.button = core.press.button;
    out.press.mods = core.press.mods;
    out.pos = core.press.pos;
    return out;
  }
  return std::nullopt;
}

bool settle_warp(ScrubWarp& warp, gui::Pos2 pointer) {
  if (!warp.pending) return true;
  const gui::Pos2 target = warp.from + warp.jump;
  if (pointer.distance(warp.from) > pointer.distance(target)) {
    // The warp took the jump away from the pointer; the offset gives it back, so pointer plus
    // offset runs on across the wrap instead of leaping back by twice the window.
    warp.offset = warp.offset - warp.jump;
    warp.pending = false;
    return true;
  }
  return false;
}

std::optional<gui::Vec2> edge_jump(gui::Rect content, gui::Pos2 pointer, bool vertical) {
  const float at = vertical ? pointer.y : pointer.x;
  const float lo = vertical ? content.min.y : content.min.x;
  const float hi = vertical ? content.max.y : content.max.x;
  float target = 0.0F;
  if (at <= lo + 2.0F) {
    target = hi - 4.0F;
  } else if (at >= hi - 2.0F) {
    target = lo + 4.0F;
  } else {
    return std::nullopt;
  }
  return vertical ? gui::Vec2{0.0F, target - at} : gui::Vec2{target - at, 0.0F};
}

gui::Vec2 scrub_warp(const gui::Context& ctx, gui::Id component, const ScrubSpec& spec, gui::Pos2 pointer) {
  if (!spec.active) return {};
  const gui::Id key = component.with("scrub_warp");
  auto stage = runtime::memory::MemoryStage::open_after(ctx, key, component);
  ScrubWarp& warp = stage.shown<ScrubWarp>(key);
  // One warp at a time: a second is asked for only once the first was seen.
  const bool may_warp = settle_warp(warp, pointer);
  const gui::Vec2 offset = warp.offset;
  const std::optional<gui::Pos2> raw = ctx.input([](const gui::InputState& i) { return i.pointer.hover_pos(); });
  if (may_warp && raw) {
    const gui::Rect content = ctx.input([](const gui::InputState& i) { return i.screen_rect; });
    const auto jump = edge_jump(content, *raw, spec.vertical);
    const runtime::windows::host::WindowHost host(ctx);
    const std::optional<gui::Pos2> desktop = jump ? host.desktop_pointer() : std::nullopt;
    if (jump && desktop && host.warp_pointer(*desktop + *jump)) {
      warp.pending = true;
      warp.from = *raw;
      warp.jump = *jump;
    }
  }
  std::move(stage).write_back();
  return offset;
}

}  // namespace tovrin_ui_contract::contract::steps::label
