#pragma once
// Text-level checks on a decoded SVG document, run before any XML reader sees it: entity
// expansion, markup in entities, attribute floods and deep nesting. Each is one forward scan over
// the bytes; none builds a tree or changes the text. Positions are byte offsets.

#include "tovrin_svg/tree.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin_svg::guard {

// Every value declared for a name, in document order; a later declaration never replaces one.
using EntityTable = std::unordered_map<std::string_view, std::vector<std::string_view>>;
using ExpansionMemo = std::unordered_map<std::string_view, std::uint64_t>;

// Just past the declaration whose "<!" is at p.
std::size_t declaration_end(std::string_view text, std::size_t p);
// Just past the "]" closing an internal subset that starts at q, or the text length.
std::size_t subset_end(std::string_view text, std::size_t q);

EntityTable declared(std::string_view text);

// The names of the entity references in a text, in order.
class References {
 public:
  explicit References(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  // The next ';' and the next white space at or after the current '&', found once and reused,
  // so that a run of '&' costs no more than one pass.
  std::size_t semi_ = 0;
  std::size_t space_ = 0;
  bool semi_known_ = false;
  bool space_known_ = false;
};
inline References references(std::string_view text) { return References(text); }

std::uint64_t expanded(std::string_view name, const EntityTable& table, ExpansionMemo& memo, unsigned depth);

bool entity_holds_markup(std::string_view text);
bool entities_expand_past(std::string_view text, std::uint64_t limit);
bool too_wide(std::string_view text, std::uint64_t per_element, std::uint64_t total);
// True when the nesting score (ten per level of markup inside the internal subset, one per body
// level) exceeds limit.
bool prescan(std::string_view text, std::uint64_t limit);

// All checks in their fixed order; the first refusal is returned.
std::expected<void, tree::Error> check(std::string_view text, const tree::ParseLimits& limits);

}  // namespace tovrin_svg::guard
