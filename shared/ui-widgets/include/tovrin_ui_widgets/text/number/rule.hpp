#pragma once
// The value rule of a number field: the codec between its text and its optional number, carrying
// what the field decided for this pass (bounds, step, snapping, rounding, unit affixes and the
// factor between the stored and the shown value). Bounds, step and all text work are in shown
// units; shown = stored × `scale`.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/text/value.hpp>

namespace tovrin_ui_widgets::text::number::rule {

// x rounded half away from zero to `decimals` decimals; x itself when x × 10^decimals is not finite
// (a huge x, or so many decimals that the factor overflows and would turn even 0 into NaN).
double round_to_decimals(double x, std::size_t decimals);

// A plain number rather than an arithmetic expression: signs, digits, separators and unit words.
bool is_plain(std::string_view text);

// What `Ruled::parse` makes of a text.
struct Outcome {
  enum class Kind : std::uint8_t { Empty, Number, Refused };
  Kind kind = Kind::Empty;
  double value = 0.0;  // stored units, clamped into the bounds
  bool out_of_range = false;
  double typed = 0.0;  // shown units, as the codec read it
  std::optional<std::uint32_t> unit_tag{};
  bool entry = false;  // the codec's entry flag, passed through
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Ruled {
  using Value = std::optional<double>;
  using Codec = tovrin_behavior::codec::NumberCodec;
  using Words = std::vector<std::pair<std::uint32_t, std::string>>;

  std::optional<std::size_t> round_to{};
  Codec codec{};
  Words words{};
  std::optional<std::pair<std::string, std::string>> affixes{};  // prefix, suffix
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  double step = 1.0;
  double scale = 1.0;
  bool snap_to_step = false;
  bool needs_value = false;
  bool positive_only = false;

  Outcome parse(std::string_view text, std::optional<double> previous) const;
  // The same outcome in the codec interface's terms: a clamped number keeps what was typed.
  tovrin_behavior::codec::Parsed parse_tagged(std::string_view text, std::optional<double> previous) const;
  std::string format(std::optional<double> value) const;
  // The widest text the field may have to show, to measure it.
  std::string sample(std::optional<double> value) const;
  // The committed value's text replaces whatever was typed.
  std::string normalise(std::string_view typed, std::optional<double> value) const;
  // The text without its affixes.
  std::string_view unwritten(std::string_view text) const;

  // The rule as the framework's text reads and writes the field's text with it (a copy).
  tovrin_ui_contract::contract::text::NumberRule text_rule() const;
  // The same, reading through the rule itself, which must outlive what is returned: its calls
  // copy no rule and need no storage of their own.
  tovrin_ui_contract::contract::text::NumberRule borrowed_text_rule() const;

  // Whether a typed character stays in the text.
  bool admits_char(char32_t c) const;
  // Whether a half-typed text is proposed as the value before the commit.
  bool proposes_live(std::string_view text, const Outcome& outcome) const;

 private:
  std::string with_affixes(std::string number) const;
};

}  // namespace tovrin_ui_widgets::text::number::rule
