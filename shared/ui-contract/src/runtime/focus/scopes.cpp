// Focus scopes: pushing and popping them with their initial focus and body-first order, the walks
// along their parent links, traps, and where focus returns when a scope closes.

#include <algorithm>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/focus/chain.hpp"
#include "tovrin_ui_contract/runtime/focus/nav.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"

namespace tovrin_ui_contract::runtime::focus {

namespace {
// The stop whose toolkit widget is `widget`, this pass's first.
const StopRec* stop_of_widget(const State& s, gui::Id widget) {
  for (const auto* list : {&s.stops, &s.last_stops}) {
    for (const auto& r : *list) {
      if (r.widget == widget) return &r;
    }
  }
  return nullptr;
}
}  // namespace

const ScopeRec* State::scope_rec(gui::Id id) const {
  if (const auto it = scopes.find(id); it != scopes.end()) return &it->second;
  if (const auto it = last_scopes.find(id); it != last_scopes.end()) return &it->second;
  return nullptr;
}

bool State::within(gui::Id a, gui::Id b) const {
  std::size_t left = walk_limit();
  while (a != gui::Id{} && left-- > 0) {
    if (a == b) return true;
    const ScopeRec* s = scope_rec(a);
    if (s == nullptr) return false;
    a = s->parent;
  }
  return false;
}

gui::Id State::menu_scope(gui::Id scope) const {
  std::size_t left = walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const ScopeRec* s = scope_rec(scope);
    if (s == nullptr) return {};
    if (s->policy.role == policy::ScopeRole::Menu) return scope;
    scope = s->parent;
  }
  return {};
}

gui::Id State::trap_of(const StopRec* stop) const {
  if (stop != nullptr) return nearest_last(stop->scope, [](const ScopeRec& s) { return s.policy.trap; });
  for (auto it = last_opened.rbegin(); it != last_opened.rend(); ++it) {
    const auto found = last_scopes.find(*it);
    if (found != last_scopes.end() && found->second.policy.trap) return *it;
  }
  return {};
}

bool State::in_trapping_scope() const {
  const StopRec* stop = stop_of_focus();
  if (stop == nullptr) return false;
  gui::Id scope = stop->scope;
  std::size_t left = walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const ScopeRec* s = scope_rec(scope);
    if (s == nullptr) return false;
    if (s->policy.trap) return true;
    scope = s->parent;
  }
  return false;
}

const StopRec* State::return_stop(gui::Id scope) const {
  const ScopeRec* s = scope_rec(scope);
  if (s == nullptr || !s->policy.returns_focus || !s->came_from) return nullptr;
  const StopRec* r = find_stop(*s->came_from);
  if (r == nullptr || within(r->scope, scope)) return nullptr;
  return r;
}

State::WalkOut State::walk_out(gui::Id scope) const {
  WalkOut out;
  out.scopes.push_back(scope);
  std::size_t left = walk_limit();
  while (left-- > 0) {
    const StopRec* r = return_stop(out.scopes.back());
    if (r == nullptr) return out;
    const gui::Id menu = menu_scope(r->scope);
    if (r->group && *r->group == r->group_owner && menu != gui::Id{}) {
      if (std::find(out.scopes.begin(), out.scopes.end(), menu) != out.scopes.end()) return out;
      out.scopes.push_back(menu);
      continue;
    }
    out.stop = r;
    return out;
  }
  return out;
}

const StopRec* State::restored_focus(gui::Id widget) const {
  Target target{widget, std::nullopt};
  if (const auto it = widget_stops.find(widget); it != widget_stops.end()) target = it->second;
  const StopRec* rec = nullptr;
  for (const auto& r : last_stops) {
    if (r.id == target.id && r.part == target.part) {
      rec = &r;
      break;
    }
  }
  if (rec == nullptr) return nullptr;
  std::optional<Target> candidate;
  gui::Id scope = rec->scope;
  std::size_t left = walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const ScopeRec* s = scope_rec(scope);
    if (s == nullptr) return nullptr;
    const auto open = scopes.find(scope);
    if (open != scopes.end() && !open->second.closing) {
      if (candidate) break;
    } else if (s->policy.returns_focus) {
      candidate = s->came_from;
    }
    scope = s->parent;
  }
  if (!candidate) return nullptr;
  for (const auto& r : stops) {
    if (r.target() == *candidate) return &r;
  }
  return nullptr;
}

void State::push_scope(gui::Id id, const policy::FocusPolicy& policy, std::optional<Target> ret, bool closing,
                       policy::Autofocus autofocus, gui::Id toolkit_focused) {
  ScopeRec rec;
  rec.policy = policy;
  rec.parent = scope_stack.empty() ? gui::Id{} : scope_stack.back().first;
  rec.closing = closing;
  rec.autofocus = autofocus;
  if (const auto it = last_scopes.find(id); it != last_scopes.end()) {
    rec.came_from = it->second.came_from;
  } else if (ret) {
    rec.came_from = std::move(ret);
  } else if (toolkit_focused != gui::Id{}) {
    rec.came_from = Target{toolkit_focused, std::nullopt};
    if (const auto mapped = widget_stops.find(toolkit_focused); mapped != widget_stops.end()) {
      rec.came_from = mapped->second;
    } else if (const StopRec* carrier = stop_of_widget(*this, toolkit_focused)) {
      // Focus a click gave a stop's widget (a text's editor) never went through a stop request.
      rec.came_from = carrier->target();
    }
  }
  scopes.insert_or_assign(id, std::move(rec));
  opened.push_back(id);
  scope_stack.emplace_back(id, stops.size());
}

Acts State::pop_scope(std::uint64_t frame) {
  if (scope_stack.empty()) return {};
  const auto [scope, first] = scope_stack.back();
  if (const auto it = body_starts.find(scope); it != body_starts.end()) {
    const std::size_t count = stops.size();
    const std::size_t body = std::clamp(it->second, std::min(first, count), count);
    body_starts.erase(it);
    // Tab enters a scope's body before its chrome (a title bar registered first).
    if (first < body && body < count) {
      std::rotate(stops.begin() + static_cast<std::ptrdiff_t>(first), stops.begin() + static_cast<std::ptrdiff_t>(body),
                  stops.end());
    }
  }
  scope_stack.pop_back();
  const auto found = scopes.find(scope);
  if (found == scopes.end()) return {};
  const ScopeRec& rec = found->second;
  if (rec.autofocus == policy::Autofocus::Never) return {};
  if (rec.autofocus == policy::Autofocus::OnShowing) {
    absl::erase_if(autofocused, [&](const auto& e) { return e.second + 1 < frame; });
    const bool shown_before = autofocused.contains(scope);
    autofocused.insert_or_assign(scope, frame);
    if (shown_before) return {};
  }
  if (first >= stops.size()) return {};
  const nav::Lists lists = nav::Lists::current(*this);
  const StopRec* first_stop = &stops[first];
  if (first_stop->group) {
    if (const auto g = lists.group(*first_stop->group); g && !g->row) {
      if (const StopRec* a = lists.arrival(*g)) first_stop = a;
    }
  }
  const auto begin = stops.begin() + static_cast<std::ptrdiff_t>(first);
  auto first_with = [&](auto pred) -> const StopRec* {
    const auto it = std::find_if(begin, stops.end(), pred);
    return it == stops.end() ? nullptr : &*it;
  };
  const StopRec* chosen = nullptr;
  switch (rec.policy.initial) {
    case policy::Initial::First: chosen = first_stop; break;
    case policy::Initial::FirstTabAlways:
      chosen = first_with([](const StopRec& r) { return r.tab_always; });
      if (chosen == nullptr) chosen = first_with([](const StopRec& r) { return r.preferred; });
      break;
    case policy::Initial::FirstPreferred:
      chosen = first_with([](const StopRec& r) { return r.preferred; });
      if (chosen == nullptr) chosen = first_stop;
      break;
    case policy::Initial::Named: {
      const std::string_view name = rec.policy.name ? std::string_view(*rec.policy.name) : std::string_view();
      chosen = first_with([&](const StopRec& r) { return r.name && *r.name == name; });
      break;
    }
    default: break;
  }
  if (chosen == nullptr) return {};
  autofocus_applied = true;
  return enter_stop(*chosen, FocusOrigin::Program);
}

// ---- Context operations ----

void push_scope_from(const gui::Context& ctx, gui::Id scope, const policy::FocusPolicy& policy,
                     std::optional<Target> return_to, bool closing, policy::Autofocus autofocus) {
  take_app_widgets(ctx, std::nullopt);
  const gui::Id focused = toolkit::focus::focused(ctx).value_or(gui::Id{});
  with_state(ctx, [&](State& s) noexcept { s.push_scope(scope, policy, std::move(return_to), closing, autofocus, focused); });
}

void pop_scope(const gui::Context& ctx) {
  take_app_widgets(ctx, std::nullopt);
  const std::uint64_t frame = frame::facts(ctx).frame;
  const Acts acts = with_state(ctx, [&](State& s) noexcept { return s.pop_scope(frame); });
  focus::apply(ctx, acts);
}

std::optional<gui::Id> open_scope(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept -> std::optional<gui::Id> {
    if (s.scope_stack.empty()) return std::nullopt;
    return s.scope_stack.back().first;
  });
}

void scope_chain_into(const gui::Context& ctx, const StopRec& stop, std::vector<gui::Id>& out) {
  out.clear();
  with_state(ctx, [&](State& s) noexcept {
    if (stop.scope == gui::Id{}) return;
    if (s.last_scopes.empty()) {
      out.push_back(stop.scope);
      return;
    }
    gui::Id at = stop.scope;
    std::size_t left = s.walk_limit();
    while (at != gui::Id{} && left-- > 0) {
      out.push_back(at);
      const auto it = s.last_scopes.find(at);
      if (it == s.last_scopes.end()) break;
      at = it->second.parent;
    }
  });
}

std::vector<gui::Id> scope_chain(const gui::Context& ctx, const StopRec& stop) {
  std::vector<gui::Id> out;
  scope_chain_into(ctx, stop, out);
  return out;
}

std::optional<gui::Id> menu_scope(const gui::Context& ctx, gui::Id scope) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<gui::Id> {
    const gui::Id m = s.menu_scope(scope);
    if (m == gui::Id{}) return std::nullopt;
    return m;
  });
}

std::optional<StopRec> return_stop(const gui::Context& ctx, gui::Id scope) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<StopRec> {
    if (const auto* r = s.return_stop(scope)) return *r;
    return std::nullopt;
  });
}

std::optional<bool> focus_in_scope(const gui::Context& ctx, gui::Id scope) {
  const auto stop = focused_rec(ctx);
  if (!stop) return std::nullopt;
  return with_state(ctx, [&](State& s) noexcept { return s.within(stop->scope, scope); });
}

void surrender_after_scopes(const gui::Context& ctx, gui::Id component) {
  with_state(ctx, [&](State& s) noexcept { s.surrender = component; });
}

std::optional<Target> focus_in_layer(const gui::Context& ctx, gui::Id layer_scope) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<Target> {
    const ScopeRec* rec = s.scope_rec(layer_scope);
    if (rec == nullptr || rec->policy.initial != policy::Initial::Anchored) return std::nullopt;
    return rec->came_from;
  });
}

bool holds_anchored_layer(const gui::Context& ctx, gui::Id stop) {
  return with_state(ctx, [&](State& s) noexcept {
    return std::any_of(s.last_scopes.begin(), s.last_scopes.end(), [&](const auto& e) {
      const ScopeRec& r = e.second;
      return r.policy.initial == policy::Initial::Anchored && !r.closing && r.came_from && r.came_from->id == stop;
    });
  });
}

void begin_body(const gui::Context& ctx) {
  with_state(ctx, [](State& s) noexcept {
    if (s.scope_stack.empty()) return;
    s.body_starts.try_emplace(s.scope_stack.back().first, s.stops.size());
  });
}

}  // namespace tovrin_ui_contract::runtime::focus
