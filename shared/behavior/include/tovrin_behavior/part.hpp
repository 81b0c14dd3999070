#pragma once
// Names of a component's sub-parts: focus, pointer hits, keyboard intents and accessibility address them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace tovrin_behavior::part {

// The name must live as long as the program (a literal).
struct PartKey {
  std::string_view name;

  constexpr PartKey() = default;
  constexpr explicit PartKey(std::string_view static_name) : name(static_name) {}

  friend constexpr bool operator==(PartKey a, PartKey b) { return a.name == b.name; }
};

struct PartRef {
  PartKey key;
  std::optional<std::uint64_t> index;  // the item of a repeated part

  friend bool operator==(const PartRef&, const PartRef&) = default;
};

}  // namespace tovrin_behavior::part

template <>
struct std::hash<tovrin_behavior::part::PartKey> {
  std::size_t operator()(tovrin_behavior::part::PartKey k) const noexcept { return std::hash<std::string_view>{}(k.name); }
};

template <>
struct std::hash<tovrin_behavior::part::PartRef> {
  std::size_t operator()(const tovrin_behavior::part::PartRef& r) const noexcept {
    const std::size_t h = std::hash<tovrin_behavior::part::PartKey>{}(r.key);
    return r.index ? h ^ (std::hash<std::uint64_t>{}(*r.index) * 0x9e3779b97f4a7c15ULL + 1) : h;
  }
};

template <>
struct fmt::formatter<tovrin_behavior::part::PartKey> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::part::PartKey k, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "PartKey(\"{}\")", k.name);
  }
};

template <>
struct fmt::formatter<tovrin_behavior::part::PartRef> : fmt::formatter<std::string_view> {
  auto format(const tovrin_behavior::part::PartRef& r, format_context& ctx) const {
    if (r.index) return fmt::format_to(ctx.out(), "PartRef {{ key: {}, index: Some({}) }}", r.key, *r.index);
    return fmt::format_to(ctx.out(), "PartRef {{ key: {}, index: None }}", r.key);
  }
};
