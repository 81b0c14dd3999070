/*
 * Reads typed text into a stored number and writes a stored number back as text. parse strips the
 * affixes, asks the codec, then snaps, rounds and clamps in shown units and divides by scale last;
 * format goes the opposite way. parse_tagged recasts parse's outcome as the codec's own result
 * type, which is the form the closures of text_rule and borrowed_text_rule hand out.
 */
#include "tovrin_ui_widgets/text/number/rule.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace tovrin_ui_widgets::text::number::rule {

namespace {

using tovrin_behavior::codec::Parsed;

constexpr std::string_view BLANKS = " \t\n\r\f\v";

std::string_view trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(BLANKS);
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(BLANKS);
  return s.substr(a, b - a + 1);
}

// The nearer of the two grid lines around v; an exact tie goes up.
double snapped(double v, double step) {
  const double q = v / step;
  if (std::abs(q - std::round(q)) < 1e-9) return v;
  const double lo = std::floor(q) * step;
  const double hi = std::ceil(q) * step;
  return (v - lo) < (hi - v) ? lo : hi;
}

}  // namespace

double round_to_decimals(double x, std::size_t decimals) {
  // The exponent is capped at 400, where the power is already infinite; the product is then not
  // finite and x comes back unrounded. Halves round away from zero, so at 0 decimals 2.5 becomes 3
  // and -2.5 becomes -3.
  const double factor = std::pow(10.0, static_cast<double>(std::min<std::size_t>(decimals, 400)));
  const double y = x * factor;
  if (!std::isfinite(y)) return x;
  return std::round(y) / factor;
}

bool is_plain(std::string_view text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return true;
  if (t.front() == '/' || t.front() == '*' || t.front() == '+') return false;
  // The search starts at the second character so that a leading minus passes: "-5" is plain, while
  // "5-" and "3*4" are not.
  return t.substr(1).find_first_of("()*+-/") == std::string_view::npos;
}

Outcome Ruled::parse(std::string_view text, std::optional<double> previous) const {
  Outcome out;
  if (trimmed(text).empty() && needs_value) {
    out.kind = Outcome::Kind::Refused;
    return out;
  }
  const std::string_view s = unwritten(text);
  std::optional<double> hint;
  // previous is a stored value while the codec works in shown units, so the hint has to be scaled.
  if (previous && std::isfinite(*previous)) hint = *previous * scale;
  const Parsed parsed = codec.parse_tagged(s, hint);
  if (std::holds_alternative<Parsed::Empty>(parsed.kind)) return out;
  const auto* read = std::get_if<Parsed::Value>(&parsed.kind);
  if (read == nullptr) {
    out.kind = Outcome::Kind::Refused;
    return out;
  }
  double v = read->value;
  if (positive_only && !(v > 0.0) && !std::isnan(v)) {
    out.kind = Outcome::Kind::Refused;
    return out;
  }
  // Snapping, rounding and clamping run in this order so that the range has the last word, even
  // off the grid: with step 5 and a max of 12, a typed 14 snaps to 15 and ends at 12.
  if (snap_to_step) {
    if (std::isfinite(v) && step > 0.0 && std::isfinite(step)) v = snapped(v, step);
    v = round_to_decimals(v, tovrin_behavior::codec::decimals_for_step(step));
  }
  if (round_to) v = round_to_decimals(v, *round_to);
  out.kind = Outcome::Kind::Number;
  out.value = std::clamp(v, min, max) / scale;
  out.typed = read->value;
  // Judged on the number as read, before snapping and rounding, so it tells what was typed rather
  // than what became of it.
  out.out_of_range = read->value < min || read->value > max;
  out.unit_tag = read->unit_tag;
  out.entry = read->cut;
  return out;
}

Parsed Ruled::parse_tagged(std::string_view text, std::optional<double> previous) const {
  const Outcome o = parse(text, previous);
  switch (o.kind) {
    case Outcome::Kind::Empty: return Parsed{Parsed::Empty{}};
    case Outcome::Kind::Refused: return Parsed{Parsed::Invalid{}};
    case Outcome::Kind::Number: break;
  }
  Parsed::Value v;
  v.value = o.value;
  // Set only for a number typed outside the range; one changed by snapping or rounding alone is
  // not reported as clamped.
  if (o.out_of_range) v.clamped_from = o.typed;
  v.unit_tag = o.unit_tag;
  v.cut = o.entry;
  return Parsed{v};
}

std::string Ruled::with_affixes(std::string number) const {
  // An empty number stays empty, so a missing value doesn't leave a lone unit in the text.
  if (!affixes || number.empty()) return number;
  return affixes->first + number + affixes->second;
}

std::string Ruled::format(std::optional<double> value) const {
  std::optional<double> shown;
  // A product that overflows has no digits to show either.
  if (value && std::isfinite(*value) && std::isfinite(*value * scale)) shown = *value * scale;
  return with_affixes(codec.format(shown));
}

std::string Ruled::sample(std::optional<double> value) const {
  // With an open end there is no widest text, so the value itself serves. With both ends finite
  // the sample ignores the value, and a width taken from it holds still while the value changes.
  if (!std::isfinite(min) || !std::isfinite(max)) return format(value);
  Codec narrow = codec;
  if (round_to && *round_to < narrow.decimals) narrow.decimals = *round_to;
  return with_affixes(narrow.widest({min, max}));
}

std::string Ruled::normalise(std::string_view, std::optional<double> value) const { return format(value); }

// Affixes may be typed or left out, and blanks around them don't matter: with a suffix of " px",
// "12px" and "12" both leave 12. The result is a view into text and must not outlive it.
std::string_view Ruled::unwritten(std::string_view text) const {
  if (!affixes) return text;
  std::string_view t = trimmed(text);
  const std::string_view prefix = trimmed(affixes->first);
  const std::string_view suffix = trimmed(affixes->second);
  if (t.starts_with(prefix)) t.remove_prefix(prefix.size());
  if (t.ends_with(suffix)) t.remove_suffix(suffix.size());
  return t;
}

tovrin_ui_contract::contract::text::NumberRule Ruled::text_rule() const {
  tovrin_ui_contract::contract::text::NumberRule r;
  // Each closure owns a copy of the rule, so the result may outlive this object.
  r.read = [rule = *this](std::string_view text, std::optional<double> current) {
    return rule.parse_tagged(text, current);
  };
  r.write = [rule = *this](std::optional<double> value) { return rule.format(value); };
  return r;
}

tovrin_ui_contract::contract::text::NumberRule Ruled::borrowed_text_rule() const {
  tovrin_ui_contract::contract::text::NumberRule r;
  // Only the pointer is captured, which avoids the copies; this object must stay alive and in
  // place as long as the returned rule is used.
  r.read = [rule = this](std::string_view text, std::optional<double> current) { return rule->parse_tagged(text, current); };
  r.write = [rule = this](std::optional<double> value) { return rule->format(value); };
  return r;
}

bool Ruled::admits_char(char32_t c) const {
  if (!codec.fraction_entry) return true;
  if ((c >= U'0' && c <= U'9') || c == U'/' || c == U'-' || c == codec.reader->decimal) return true;
  // Letters are let in only when the rule has words that they could spell.
  if (words.empty()) return false;
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  return u_isUAlphabetic(static_cast<UChar32>(c)) != 0;
}

// Decides whether half-typed text may already change the value. Snapping, a required value, a
// refused outcome or text that is not plain makes it wait.
bool Ruled::proposes_live(std::string_view text, const Outcome& outcome) const {
  if (snap_to_step || needs_value || outcome.kind == Outcome::Kind::Refused) return false;
  const std::string_view bare = unwritten(text);
  if (!is_plain(bare)) return false;
  // Parsed again without a hint, so the text has to read as a value by itself and not by way of
  // the previous one.
  const Parsed p = codec.parse_tagged(affixes ? bare : trimmed(bare), std::nullopt);
  return std::holds_alternative<Parsed::Value>(p.kind);
}

}  // namespace tovrin_ui_widgets::text::number::rule
