#pragma once
// Numbers and percentages written the way the user's region writes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovrin_i18n/data.hpp"
#include "tovrin_i18n/region.hpp"

namespace tovrin_i18n::format {

// The most fraction digits a caller may ask for.
inline constexpr std::size_t MAX_FRACTION_DIGITS = 65535;

// An exact signed decimal number. Its magnitudes, from the highest integer digit down to the
// last fraction digit, stay within those of a signed 16-bit number.
struct Decimal {
  enum class Sign { None, Minus, Plus };
  Sign sign = Sign::None;
  std::string integer = "0";  // ASCII digits without leading zeros
  std::string fraction;       // ASCII digits, trailing zeros kept

  // Reads plain positional text such as "-1234.50"; nothing when it is not such a number or
  // lies beyond the magnitude range.
  static std::optional<Decimal> parse(std::string_view text);
  // ASCII digits, "-" for minus, "." before the fraction, no grouping.
  std::string plain() const;
  bool operator==(const Decimal&) const = default;
};

// The value with exactly `fraction_digits` fraction digits, rounded to nearest from the exact
// value of the float with ties to even. Nothing for NaN and infinities, and for a count beyond
// MAX_FRACTION_DIGITS or the magnitude range.
std::optional<Decimal> to_decimal(std::size_t fraction_digits, double value);

// One formatting run.
struct Written {
  std::string sign;     // sign affixes, kept apart from the digits
  std::string body;     // digits with group and decimal separators
  std::string integer;  // the integer part as first written
  std::string group;    // the first group separator written
  std::string decimal;  // the decimal separator written
};

class Format {
 public:
  // Uses the shared locale data provider; `latin` forces Latin digits.
  explicit Format(const region::Region& region, bool latin = false);
  // With a given provider; none writes plain ASCII numbers.
  Format(const region::Region& region, bool latin, const data::Provider* provider);

  // The value with exactly that many fraction digits; "NaN", "∞" or "-∞" for what is no number.
  std::string number(std::size_t fraction_digits, double value) const;
  // fraction × 100 as a percentage.
  std::string percent(std::size_t fraction_digits, double fraction) const;
  std::string write(const Decimal& value) const;
  Written parts_with(const Decimal& value, const std::optional<std::string>& group_override) const;

  // The decimal and group separators shown by a written number: what is left once letters,
  // digits, white space and bidi controls are skipped. Nothing when nothing is left.
  static std::optional<std::pair<char32_t, std::optional<char32_t>>> written_separators(std::string_view written);

  std::optional<std::string> group_override;    // "" writes no grouping
  std::optional<std::string> decimal_override;
  char32_t written_decimal = U'.';
  std::optional<char32_t> written_group;
  std::optional<data::DecimalData> formatter;
  std::string_view percent_prefix;
  std::string_view percent_suffix = "%";
  std::uint64_t generation = 0;
  std::optional<char32_t> typed_decimal;
  std::optional<char32_t> typed_group;
  bool dot_is_decimal = true;

 private:
  void append_body(const Decimal& value, const std::string* group, std::string& out, Written* parts) const;
  const std::string& sign_text(const Decimal& value) const;
};

}  // namespace tovrin_i18n::format
