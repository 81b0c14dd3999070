#pragma once
// The reader of "tovrin-design-sizes" documents.

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tovrin_theme/format.hpp"
#include "sizes.hpp"

namespace tovrin_theme::format::sizes {

inline constexpr std::string_view SCHEMA = "tovrin-design-sizes";

// A checked size set, or every fault found (never an empty list).
std::expected<tovrin_theme::sizes::SizeSet, FormatErrors> parse_sizes(std::string_view text);

using LeafIndex = std::unordered_map<std::string_view, std::size_t>;

// Reads one object of the "base" tree; `stack` holds the object's own path on entry and on return.
void walk(const nlohmann::json& object, std::vector<std::string>& stack,
          const std::vector<tovrin_theme::sizes::Leaf>& leaves, const LeafIndex& index, std::set<std::size_t>& filled,
          FormatErrors& errors);

FormatError err(const std::vector<std::string>& path, ErrorKind kind);
// Splits a dotted path at every ".".
std::vector<std::string> path_of(std::string_view dotted);

}  // namespace tovrin_theme::format::sizes
