#pragma once
// Bars: a strip of members of which only a span, the bar view, shows. A rule painted in a bar is
// held until the bar's next member is known and taken back when that member is cut, so no rule
// stays in front of a member that is not there.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::run {

// What a bar hands its members through the environment: its line, the span it shows and whether
// that span is known.
struct BarView {
  gui::Id line{};
  float start = 0.0F;
  float end = 0.0F;
  bool known = false;
  friend bool operator==(const BarView&, const BarView&) = default;
};

// The scope's bar when it sits in a bar whose view is known.
std::optional<gui::Id> bar_line(const runtime::env::Env& env);
// Whether the bar cut the member with these left and right edges. A member reaching no more than
// half a point out of the view, or wider than the view, is never cut.
bool cut_by_bar_view(const runtime::env::Env& env, float left, float right);
// Whether the bar cut the member; a visible or cut non-rule member outside measuring settles the
// bar's held rules, taking them back when it is cut.
bool bar_member(const gui::Context& ctx, const runtime::env::Env& env, gui::Rect rect, bool rule);

using HeldRule = ShapeRange;

struct BarRules {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::BarRules;
  absl::flat_hash_map<gui::Id, std::vector<HeldRule>, runtime::toolkit::memory::IdHash> held{};
};

void hold_rule(const gui::Context& ctx, gui::Id line, const HeldRule& rule);
std::optional<std::vector<HeldRule>> settle_rules(const gui::Context& ctx, gui::Id line);

}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::contract::run::footer_slot {

// Rectangles by id. Nothing stores one yet, so `take` answers none.
struct Slots {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::FooterSlots;
  absl::flat_hash_map<std::uint64_t, gui::Rect> rects{};
};

std::optional<gui::Rect> take(const gui::Context& ctx, std::uint64_t id);

}  // namespace tovrin_ui_contract::contract::run::footer_slot
