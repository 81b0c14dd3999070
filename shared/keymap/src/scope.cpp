/*
 * Checks scope names and ranks how near a scope is to the place where a key is pressed, with 0 as
 * the nearest. Scopes is filled through chained calls on a temporary, and the ranking reads its
 * panels, contexts, shared pairs and fallback flag.
 */
#include "tovrin_keymap/scope.hpp"

#include <algorithm>

#include "text.hpp"

namespace tovrin_keymap::scope {

namespace {

constexpr std::size_t NAME_LIMIT = 64;

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::optional<Scope> Scope::make(std::string_view name) {
  if (name.empty() || name.size() > NAME_LIMIT) return std::nullopt;
  // White space at either end is refused, not trimmed away.
  if (text::trim(name).size() != name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size();) {
    const auto d = text::decode(name, i);
    // A colon divides scope from chord in a binding such as "layers: Ctrl+N", so no name may hold
    // one.
    if (text::is_control(d.ch) || d.ch == ':') return std::nullopt;
    i += d.size;
  }
  return Scope(std::string(name));
}

Scopes Scopes::with_panel(std::string_view name) && {
  if (!contains(panels, name)) panels.emplace_back(name);
  return std::move(*this);
}

Scopes Scopes::with_context(std::string_view name) && {
  if (!contains(contexts, name)) contexts.emplace_back(name);
  return std::move(*this);
}

bool Scopes::knows(std::string_view name) const {
  if (name == APPLICATION || contains(panels, name) || contains(contexts, name)) return true;
  return std::any_of(shared.begin(), shared.end(), [&](const auto& p) { return p.first == name || p.second == name; });
}

bool Scopes::is_context(std::string_view name) const { return contains(contexts, name); }

bool Scopes::shares(std::string_view a, std::string_view b) const {
  return std::any_of(shared.begin(), shared.end(), [&](const auto& p) {
    return (p.first == a && p.second == b) || (p.first == b && p.second == a);
  });
}

std::optional<Rank> Scopes::rank_nested(std::string_view name, const Site& site,
                                        std::span<const std::string> further) const {
  if (name == APPLICATION) return 4;
  if (is_context(name)) {
    if (std::find(site.active.begin(), site.active.end(), name) != site.active.end()) return 0;
    // An inactive context ends here, before the fallback below could let it match.
    return std::nullopt;
  }
  if (site.panel && *site.panel == name) return 1;
  if (std::find(further.begin(), further.end(), name) != further.end()) return 2;
  if (site.panel && shares(*site.panel, name)) return 3;
  // Rank 5 lies behind the application's 4, so an unrelated panel wins only where no application
  // binding matches.
  if (fallback) return 5;
  return std::nullopt;
}

}  // namespace tovrin_keymap::scope
