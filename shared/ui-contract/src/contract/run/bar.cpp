/*
 * Answers whether a bar's view cuts a member, and keeps the rules painted between members until
 * that is known. A painted rule is held under its bar's line; the next member that is not a rule
 * settles the line and, if it is cut, has the held shapes blanked. Both the held rules and the
 * footer rectangles live in pass state and leave it when they are taken.
 */
#include "contract/run/bar.hpp"

#include <utility>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::contract::run {

namespace {
// The bar's view when the scope sits in a bar and the view is known.
const BarView* known_bar_view(const runtime::env::Env& env) {
  if (!env) return nullptr;
  const auto& values = env.inherited().values;
  // Finding a view is not enough: the scope must also be marked as sitting in a bar.
  if (!values.get<runtime::env::values::InBar>().value) return nullptr;
  const BarView* view = values.find<BarView>();
  if (view == nullptr || !view->known) return nullptr;
  return view;
}
}  // namespace

std::optional<gui::Id> bar_line(const runtime::env::Env& env) {
  const BarView* view = known_bar_view(env);
  if (view == nullptr) return std::nullopt;
  return view->line;
}

bool cut_by_bar_view(const runtime::env::Env& env, float left, float right) {
  const BarView* view = known_bar_view(env);
  if (view == nullptr) return false;
  const float s = view->start;
  const float e = view->end;
  // View 0 to 100: a member from 90 to 120 is cut, while one from -10 to 110 is 120 wide and
  // stays.
  if (s - 0.5F > left || right > e + 0.5F) return e - s + 0.5F >= right - left;
  return false;
}

bool bar_member(const gui::Context& ctx, const runtime::env::Env& env, gui::Rect rect, bool rule) {
  const std::optional<gui::Id> line = bar_line(env);
  if (!line) return false;
  const bool cut = cut_by_bar_view(env, rect.min.x, rect.max.x);
  if (!rule && !runtime::measure::active(ctx)) {
    // Settling runs for a visible member too, so that its rule is dropped from the books and a
    // later cut member cannot take it back.
    if (auto held = settle_rules(ctx, *line); held && cut) take_back(ctx, *held);
  }
  return cut;
}

void hold_rule(const gui::Context& ctx, gui::Id line, const HeldRule& rule) {
  runtime::pass_state::with<BarRules>(ctx, [&](BarRules& r) noexcept { r.held[line].push_back(rule); });
}

std::optional<std::vector<HeldRule>> settle_rules(const gui::Context& ctx, gui::Id line) {
  return runtime::pass_state::with<BarRules>(ctx, [&](BarRules& r) noexcept -> std::optional<std::vector<HeldRule>> {
    auto it = r.held.find(line);
    if (it == r.held.end()) return std::nullopt;
    // Moved out before the erase, which destroys the entry.
    std::vector<HeldRule> out = std::move(it->second);
    r.held.erase(it);
    return out;
  });
}

}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::contract::run::footer_slot {

std::optional<gui::Rect> take(const gui::Context& ctx, std::uint64_t id) {
  return runtime::pass_state::with<Slots>(ctx, [&](Slots& s) noexcept -> std::optional<gui::Rect> {
    auto it = s.rects.find(id);
    if (it == s.rects.end()) return std::nullopt;
    const gui::Rect out = it->second;
    s.rects.erase(it);
    return out;
  });
}

}  // namespace tovrin_ui_contract::contract::run::footer_slot
