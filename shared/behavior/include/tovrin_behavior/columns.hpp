#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace tovrin_behavior::columns {

// The identity of a table column. A static and an owned name with the same text are the same column; an index
// never equals a name.
class ColumnKey {
 public:
  ColumnKey() = default;
  static ColumnKey index(std::uint32_t i) { return ColumnKey(i); }
  // The name must live as long as the program (a literal).
  static ColumnKey named(std::string_view static_name) { return ColumnKey(static_name); }
  static ColumnKey owned(std::string name) { return ColumnKey(std::move(name)); }

  bool is_index() const { return std::holds_alternative<std::uint32_t>(value_); }
  std::uint32_t as_index() const { return is_index() ? std::get<std::uint32_t>(value_) : 0; }
  // The name's text; empty for an index.
  std::string_view name() const;

  friend bool operator==(const ColumnKey& a, const ColumnKey& b);

 private:
  explicit ColumnKey(std::uint32_t i) : value_(i) {}
  explicit ColumnKey(std::string_view s) : value_(s) {}
  explicit ColumnKey(std::string s) : value_(std::move(s)) {}

  std::variant<std::uint32_t, std::string_view, std::string> value_{std::uint32_t{0}};
};

}  // namespace tovrin_behavior::columns

template <>
struct std::hash<tovrin_behavior::columns::ColumnKey> {
  std::size_t operator()(const tovrin_behavior::columns::ColumnKey& k) const noexcept {
    return k.is_index() ? std::hash<std::uint32_t>{}(k.as_index()) : std::hash<std::string_view>{}(k.name()) ^ 0x5bd1e995U;
  }
};

template <>
struct fmt::formatter<tovrin_behavior::columns::ColumnKey> : fmt::formatter<std::string_view> {
  auto format(const tovrin_behavior::columns::ColumnKey& k, format_context& ctx) const {
    if (k.is_index()) return fmt::format_to(ctx.out(), "Index({})", k.as_index());
    return fmt::format_to(ctx.out(), "Name(\"{}\")", k.name());
  }
};
