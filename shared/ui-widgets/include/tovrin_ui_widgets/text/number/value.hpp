#pragma once
// The value side of a number field that its caller reads: the shown decimals, the alert that
// names the value inserted for a typed number outside the range, and the application switches
// the field copies from its environment.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::text::number::value {

using namespace tovrin_ui_contract::widget;

using Unit = units::Unit;

// The unit is written into the text as affixes instead of a separate label.
struct UnitsInText {
  bool value = false;
};
// The alternative table of shown decimals for lengths.
struct AltDecimals {
  bool value = false;
};
// Which labels scrub: 0 side and inside, 1 only the side label, 2 neither.
struct ScrubSources {
  std::uint8_t value = 0;
};

// The least and greatest count of decimals shown; the codec writes at most `greatest`.
struct ShownDecimals {
  std::size_t least = 0;
  std::size_t greatest = 0;
  friend bool operator==(ShownDecimals, ShownDecimals) = default;
};

// Built when a committed typed number lay outside the range; values in shown units.
struct RangeAlert {
  std::optional<Label> unit_label{};
  double low = 0.0;  // an infinite bound is replaced by the largest finite number of its sign
  double high = 0.0;
  ShownDecimals decimals{};
  double typed = 0.0;
  double inserted = 0.0;
  bool integer = false;  // the field takes whole numbers only
  Unit unit = units::NO_UNIT;
  friend bool operator==(const RangeAlert&, const RangeAlert&) = default;
};

// Two optional values the field shows alike: both absent, equal, or equal once scaled and rounded
// to the greatest shown decimals.
bool same_shown(std::optional<double> a, std::optional<double> b, double scale, std::size_t greatest);

}  // namespace tovrin_ui_widgets::text::number::value
