#include "tovrin_ui_contract/runtime/focus/registration.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/focus/press.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::focus::registration {

namespace {

// Stores the fact in place of the one before and ties it to its owner's lifetime.
template <class T>
void store_fact(const gui::Context& ctx, gui::Id id, T fact) {
  toolkit::memory::put<T>(ctx, id, std::move(fact));
  memory::adopt<T>(ctx, id, id);
}

// A fact counts while at most one pass old.
template <class T>
std::optional<T> fresh_fact(const gui::Context& ctx, gui::Id id) {
  auto fact = toolkit::memory::peek_clone<T>(ctx, id);
  if (!fact || fact->pass + 1 < pointer::pass_of(ctx)) return std::nullopt;
  return fact;
}

}  // namespace

void record_tree(const gui::Context& ctx, gui::Id list, bool left_right) {
  store_fact(ctx, list, TreeFact{pointer::pass_of(ctx), left_right});
}

void drive(const gui::Context& ctx, gui::Id entry, gui::Id list, bool home_end) {
  store_fact(ctx, entry, Drive{list, pointer::pass_of(ctx), home_end});
}

std::optional<Drive> drive_of(const gui::Context& ctx, gui::Id entry) { return fresh_fact<Drive>(ctx, entry); }

std::optional<TreeFact> tree_of(const gui::Context& ctx, gui::Id list) { return fresh_fact<TreeFact>(ctx, list); }

std::optional<Dropdown> dropdown_target(const gui::Context& ctx, gui::Id stop, const std::optional<PartRef>& part) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<Dropdown> {
    if (s.last_opened.empty() || s.last_scopes.empty()) return std::nullopt;
    const Target wanted{stop, part};
    for (auto it = s.last_opened.rbegin(); it != s.last_opened.rend(); ++it) {
      const auto found = s.last_scopes.find(*it);
      if (found == s.last_scopes.end()) continue;
      const ScopeRec& rec = found->second;
      if (rec.policy.initial != policy::Initial::Anchored || rec.closing || rec.came_from != wanted) continue;
      const auto& list = rec.policy.list_target;
      if (!list) return std::nullopt;
      const bool registered =
          std::any_of(s.last_stops.begin(), s.last_stops.end(), [&](const StopRec& r) { return r.id == *list; });
      if (!registered) return std::nullopt;
      return Dropdown{*it, *list, rec.policy};
    }
    return std::nullopt;
  });
}

}  // namespace tovrin_ui_contract::runtime::focus::registration

namespace tovrin_ui_contract::runtime::focus::press {

std::optional<gui::Id> held_draft(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept -> std::optional<gui::Id> {
    if (s.held_focus == gui::Id{}) return std::nullopt;
    return s.held_focus;
  });
}

}  // namespace tovrin_ui_contract::runtime::focus::press
