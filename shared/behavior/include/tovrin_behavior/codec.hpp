#pragma once
// Control values to text and back.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tovrin_behavior/quantity.hpp"

namespace tovrin_behavior::codec {

// What a text-editing component needs of a value's codec; `parse_tagged`, `sample` and `normalise`
// are asked for only by the components that use them.
template <class C>
concept Codec = requires(const C& c, const typename C::Value& v) {
  { c.format(v) } -> std::convertible_to<std::string>;
};

struct Parsed {
  // Empty or whitespace only: the value becomes none.
  struct Empty { friend bool operator==(Empty, Empty) = default; };
  struct Value {
    double value = 0.0;
    std::optional<double> clamped_from;  // as typed, before a wrapper clamped it
    std::optional<std::uint32_t> unit_tag;
    bool cut = false;  // the text was cut at a second decimal separator
    friend bool operator==(const Value&, const Value&) = default;
  };
  struct Invalid { friend bool operator==(Invalid, Invalid) = default; };

  std::variant<Empty, Value, Invalid> kind;
  friend bool operator==(const Parsed&, const Parsed&) = default;
};

struct PlainText {
  using Value = std::string;
  std::string format(const std::string& value) const { return value; }
};

// Text of the special words of a field (such as "auto") to their number.
using Fallback = std::function<std::optional<double>(std::string_view)>;

struct NumberCodec {
  using Value = std::optional<double>;

  // The most decimals `format` writes; larger counts are clamped.
  static constexpr std::size_t MAX_DECIMALS = 65535;
  // What `format` writes for values that have no digits.
  static constexpr std::string_view INFINITY_TEXT = "inf";
  static constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-inf";
  static constexpr std::string_view NAN_TEXT = "NaN";

  // Shared between copies: fields copy their codec every pass, and a reader's spellings are made
  // once per unit. Never null.
  std::shared_ptr<const quantity::Reader> reader = quantity::plain_reader();
  std::size_t decimals = 0;
  std::shared_ptr<const Fallback> fallback;  // shared between clones
  bool keep_zeros = false;
  bool fraction_entry = false;  // "a/b" as a ratio in per cent; a second decimal separator cuts the text
  bool share_entry = false;     // "N%" as N per cent of the current value

  Parsed parse_tagged(std::string_view text, std::optional<double> current) const;
  std::string format(std::optional<double> value) const;
  // The longest text `format` makes for a range, to size a field.
  std::string widest(std::pair<double, double> range) const;
};

// How many decimals (0 to 12) a step size needs.
std::size_t decimals_for_step(double step);

}  // namespace tovrin_behavior::codec
