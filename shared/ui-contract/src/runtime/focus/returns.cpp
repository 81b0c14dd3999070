// Where focus goes back to when menus, bars, pickers and dialogs close.

#include <algorithm>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"

namespace tovrin_ui_contract::runtime::focus {

void return_from_pick(const gui::Context& ctx, gui::Id scope) {
  const gui::Id focused = toolkit::focus::focused(ctx).value_or(gui::Id{});
  const Acts acts = with_state(ctx, [&](State& s) noexcept {
    s.focused_widget = focused;
    const StopRec* stop = s.stop_of_focus();
    if (stop == nullptr) return Acts{};
    const auto walk = s.walk_out(scope);
    const bool inside = std::any_of(walk.scopes.begin(), walk.scopes.end(),
                                    [&](gui::Id closing) { return s.within(stop->scope, closing); });
    if (!inside || walk.stop == nullptr) return Acts{};
    Target target = walk.stop->target();
    if (s.bar_return && s.bar_return->bar == target.id) {
      target = s.bar_return->target;
      s.bar_return.reset();
    }
    const StopRec* rec = s.find_stop(target);
    if (rec == nullptr) return Acts{};
    return s.enter_stop(*rec, FocusOrigin::Keyboard);
  });
  focus::apply(ctx, acts);
}

std::optional<MenuReturn> out_of_menus(const gui::Context& ctx, gui::Id scope) {
  auto found = with_state(ctx, [&](State& s) noexcept -> std::optional<MenuReturn> {
    const gui::Id menu = s.menu_scope(scope);
    if (menu == gui::Id{}) return std::nullopt;
    const auto walk = s.walk_out(menu);
    if (walk.stop == nullptr || walk.scopes.empty()) return std::nullopt;
    return MenuReturn{walk.stop->target(), walk.scopes.back(), false};
  });
  if (!found) return std::nullopt;
  if (auto past = bar_return_of(ctx, found->target.id)) {
    found->target = *std::move(past);
    found->via_bar = true;
  }
  return found;
}

std::optional<Target> bar_return_of(const gui::Context& ctx, gui::Id bar) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<Target> {
    if (!s.bar_return || s.bar_return->bar != bar) return std::nullopt;
    return s.bar_return->target;
  });
}

bool give_back_bar(const gui::Context& ctx) {
  auto taken = with_state(ctx, [](State& s) noexcept { return std::exchange(s.bar_return, std::nullopt); });
  if (!taken) return false;
  request(ctx, policy::FocusTarget{taken->target});
  return true;
}

std::optional<std::pair<gui::Id, policy::FocusPolicy>> escaping_dialog(const gui::Context& ctx) {
  const auto stop = focused_rec(ctx);
  if (!stop) return std::nullopt;
  auto dialog = with_state(ctx, [&](State& s) noexcept -> std::optional<std::pair<gui::Id, policy::FocusPolicy>> {
    gui::Id scope = stop->scope;
    std::size_t left = s.walk_limit();
    while (scope != gui::Id{} && left-- > 0) {
      const ScopeRec* rec = s.scope_rec(scope);
      if (rec == nullptr) return std::nullopt;
      const auto role = rec->policy.role;
      if (role == policy::ScopeRole::Dialog) {
        if (rec->policy.escape_mode != policy::EscapeMode::Eager) return std::nullopt;
        return std::pair{scope, rec->policy};
      }
      if (role != policy::ScopeRole::Pane && role != policy::ScopeRole::Plain) return std::nullopt;
      scope = rec->parent;
    }
    return std::nullopt;
  });
  if (!dialog) return std::nullopt;
  if (overlay::top(ctx) != dialog->first) return std::nullopt;
  const auto entry = overlay::entry(ctx, dialog->first);
  if (!entry || !entry->rank.is_modal()) return std::nullopt;
  return dialog;
}

std::vector<gui::Id> menus_closed_from(const gui::Context& ctx, gui::Id scope) {
  return with_state(ctx, [&](State& s) noexcept {
    const auto walk = s.walk_out(scope);
    return std::vector<gui::Id>(walk.scopes.begin(), walk.scopes.end());
  });
}

bool keyboard_in_menu(const gui::Context& ctx) {
  const auto stop = focused_rec(ctx);
  if (!stop) return false;
  return with_state(ctx, [&](State& s) noexcept { return s.focus_visible && s.menu_scope(stop->scope) != gui::Id{}; });
}

bool popup_above_focus(const gui::Context& ctx, gui::Pos2 pointer) {
  const auto focused = toolkit::focus::focused(ctx);
  if (!focused) return false;
  const auto focused_layer = toolkit::focus::layer_of(ctx, *focused);
  if (!focused_layer) return false;
  const auto under = toolkit::focus::layer_at(ctx, pointer);
  if (!under) return false;
  return overlay::popup_above(ctx, *under, *focused_layer);
}

}  // namespace tovrin_ui_contract::runtime::focus
