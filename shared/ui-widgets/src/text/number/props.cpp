/*
 * Turns a number field's settings into the arithmetic behind it: bounds, steps, drags, decimals,
 * unit text and the rule that reads and writes the text. Two kinds of number run through it, the
 * stored value and the shown value, which is stored times scale. Bounds and steps are in shown
 * units, and methods that hand back a value to store divide by scale at the end. settle sets scale
 * for a length unit, so it has to run before the methods that use it.
 */
#include "tovrin_ui_widgets/text/number/props.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <tovrin_behavior/press.hpp>
#include <tovrin_i18n/utf8.hpp>

namespace tovrin_ui_widgets::text::number {

namespace {

namespace set = tovrin_ui_contract::widget::word_set;
using tovrin_behavior::codec::decimals_for_step;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double BIG = std::numeric_limits<double>::max();
constexpr double FIRST_REPEAT = 0.45;
constexpr double REPEAT_EVERY = 0.06;

constexpr tovrin_i18n::words::Word MIXED = set::word("textField.mixed", "Mixed");
constexpr tovrin_i18n::words::Word AUTOMATIC = set::word("textField.automatic", "Auto");
constexpr std::string_view EMPTY_DASH = "\u2014";

// Counts the repeats due once a press has lasted x: none below 0.45, one at 0.45, then one more
// per 0.06, so 0.58 gives floor(0.13 / 0.06) + 1 = 3. The negated test sends NaN to 0 too, and the
// cap keeps the count finite for an infinite x.
double repeats(double x) {
  if (!(x >= FIRST_REPEAT)) return 0.0;
  return std::min(std::max(std::floor((x - FIRST_REPEAT) / REPEAT_EVERY), 0.0), 4294967295.0) + 1.0;
}

bool finite(std::optional<double> v) { return v && std::isfinite(*v); }

// One character that is neither a letter nor a digit, such as "%", takes no space before it.
bool single_mark(const std::string& text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  const char32_t c = tovrin_i18n::utf8::next(text, i);
  // next moves i past one character, so an i short of the end means the text holds more than one.
  if (i != text.size()) return false;
  const auto u = static_cast<UChar32>(c);
  return u_isUAlphabetic(u) == 0 && u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) == U_NT_NONE;
}

}  // namespace

// std::clamp needs lo <= hi, which NumberProps::bounds ensures by ordering the two ends.
double Bounds::clamp(double v) const { return std::clamp(v, lo, hi); }

// An open range becomes the largest finite doubles, so that limits passed to drags and alerts are
// real numbers.
Bounds Bounds::finite() const { return {std::max(lo, -BIG), std::min(hi, BIG)}; }

// Keeps no state between passes: the steps due now are the repeats counted at t less those counted
// at t - dt, so a slow pass delivers what it skipped. With t0 = 0, t = 0.52 and dt = 0.1 that is 2
// - 0 = 2 steps.
ChevronRun chevron_run(double t0, double t, double dt, bool pressed_now) {
  ChevronRun out;
  if (pressed_now) {
    out.steps = 1;
  } else {
    const double n = repeats(t - t0) - repeats(t - dt - t0);
    out.steps = n > 0.0 ? static_cast<std::uint64_t>(n) : 0;
  }
  // The time of the repeat after those already counted: 0.52 after t0 two have fired, so it is
  // 0.45 + 2 * 0.06 = 0.57 and next_in is 0.05.
  const double next =
      t - t0 < FIRST_REPEAT ? t0 + FIRST_REPEAT : t0 + FIRST_REPEAT + repeats(t - t0) * REPEAT_EVERY;
  out.next_in = std::max(next - t, 0.0);
  return out;
}

double wheel_delta(double dx, double dy, bool right_to_left) {
  // Vertical movement wins however small it is; the horizontal one counts only when dy is exactly
  // 0, and is mirrored for right-to-left layouts.
  if (dy != 0.0) return dy;
  return right_to_left ? -dx : dx;
}

tovrin_behavior::value::CancelReason scrub_cancel_reason(std::optional<std::uint8_t> reason) {
  using tovrin_behavior::value::CancelReason;
  if (!reason) return CancelReason::Escaped;
  return *reason == tovrin_behavior::press::PressCancel::SOURCE_CANCELLED ? CancelReason::Gone : CancelReason::Lost;
}

bool differs_from_reset(std::optional<std::optional<double>> shown, std::optional<double> reset) {
  // The two levels differ: an outer nullopt means there is no shown value to compare and counts as
  // different, while an inner one is an empty value, which equals only an empty reset.
  if (!shown) return true;
  if (!*shown) return reset.has_value();
  return !reset || **shown != *reset;
}

void NumberProps::settle(const AppValues& values, const units::Units& units) {
  units_in_text = !percent && values.get<value::UnitsInText>().value;
  alt_decimals = values.get<value::AltDecimals>().value;
  // A unit without a length scale falls back to 1, which makes stored and shown equal. Without a
  // length unit the scale already set stays.
  if (length_unit) scale = units.length_scale(*length_unit).value_or(1.0);
}

Bounds NumberProps::bounds() const {
  if (!range) return {-INF, INF};
  double a = range->first * scale;
  double b = range->second * scale;
  // Both not numbers: no range at all.
  if (std::isnan(a) && std::isnan(b)) return {-INF, INF};
  // A single NaN end collapses onto the other, so {NaN, 5} at scale 1 allows only 5. Ordering the
  // ends after scaling also copes with a reversed range and a negative scale.
  if (std::isnan(a)) a = b;
  if (std::isnan(b)) b = a;
  return {std::min(a, b), std::max(a, b)};
}

// A missing, zero, negative or non-finite step counts as 1, so stepped can divide by the result.
double NumberProps::effective_step() const { return step && *step > 0.0 && std::isfinite(*step) ? *step : 1.0; }

double NumberProps::effective_scrub_step() const {
  return scrub_step && *scrub_step > 0.0 && std::isfinite(*scrub_step) ? *scrub_step : effective_step();
}

// The first case that applies wins, so the order is the rule: a codec's decimals beat fixed ones,
// those beat a maximum, and only then does the unit decide. A fixed count of 2 gives {2, 2}, a
// maximum of 2 gives {0, 2}.
ShownDecimals NumberProps::shown_decimals() const {
  using units::Unit;
  if (codec) return {0, codec->decimals};
  if (fixed_decimals) return {*fixed_decimals, *fixed_decimals};
  if (max_decimals) return {0, std::min<std::size_t>(*max_decimals, 12)};
  if (unit == units::PERCENT) {
    // round_to is optional, and an absent one does not equal 0, so it leaves the one decimal
    // below.
    if (alt_decimals || round_to == 0U) return {0, 0};
    return {1, 1};
  }
  if (!unit || *unit == units::NO_UNIT) return {0, 3};
  const Unit u = *unit;
  if (alt_decimals && length_unit) {
    const bool three = u == units::PIXELS || u == units::POINTS || u == units::PICAS || u == units::Q || u == units::HA;
    return {0, three ? 3U : 4U};
  }
  switch (u) {
    case units::PIXELS:
    case units::MINUTES:
    case units::LETTERS:
    case units::HYPHENS: return {0, 0};
    case units::PERCENT:
    case units::DEGREES:
    case units::POINTS: return {0, 1};
    case units::INCHES:
    case units::COLUMNS: return {0, 3};
    case units::FEET:
    case units::YARDS:
    case units::METRES: return {0, 4};
    default: return {0, 2};
  }
}

// Bundles the settings into a rule for the field's text. min, max and step go in as shown units,
// which is why scale goes along: the rule needs it to turn what it reads into a stored value.
Ruled NumberProps::ruled(const units::Units& units, const tovrin_i18n::words::Words& words, bool needs_value,
                         Ruled::Words special) const {
  Ruled r;
  if (codec) {
    r.codec = *codec;
  } else {
    r.codec.reader = length_unit ? std::make_shared<const tovrin_behavior::quantity::Reader>(units.length_reader(*length_unit))
                                 : units.reader(unit.value_or(units::NO_UNIT));
    r.codec.decimals = shown_decimals().greatest;
    // Percent without a maximum has an exact count of decimals in shown_decimals, so it keeps its
    // zeros as fixed decimals do.
    r.codec.keep_zeros = fixed_decimals.has_value() || (unit == units::PERCENT && !max_decimals);
  }
  const Bounds b = bounds();
  r.min = b.lo;
  r.max = b.hi;
  r.step = effective_step();
  r.round_to = round_to;
  r.snap_to_step = snap_to_step;
  r.positive_only = positive_only;
  r.scale = scale;
  r.needs_value = needs_value;
  r.words = std::move(special);
  // percent is tested first because settle turns units_in_text off for it; tested later, its
  // symbol would drop out of the text.
  if (percent) {
    r.affixes = std::pair{std::string(), units.symbol(units::PERCENT)};
  } else if (hides_unit || !units_in_text) {
    r.affixes.reset();
  } else if (unit_label) {
    std::string text = unit_label->text(words);
    r.affixes = std::pair{std::string(), single_mark(text) ? std::move(text) : " " + text};
  } else if (unit && *unit != units::NO_UNIT) {
    r.affixes = units.affixes(*unit);
  }
  return r;
}

bool NumberProps::fine_steps_allowed() const {
  // A tenth of a step makes sense only if the shown decimals can express it; otherwise the text
  // would round the change away.
  return shown_decimals().greatest >= decimals_for_step(effective_step() / 10.0);
}

// Shift and Alt together cancel out. The wheel gets its tenth even where the decimals are too few
// for the keys to have one.
double NumberProps::step_multiplier(bool shift, bool alt, bool wheel) const {
  if (shift && alt) return 1.0;
  if (shift) return 10.0;
  if (alt) return wheel || fine_steps_allowed() ? 0.1 : 1.0;
  return 1.0;
}

KeyStep NumberProps::key_step(Move move, bool shift, bool alt) const {
  switch (move) {
    case Move::Left: return {-1, 1.0};
    case Move::Right: return {1, 1.0};
    case Move::Up: return {1, step_multiplier(shift, alt, false)};
    case Move::Down: return {-1, step_multiplier(shift, alt, false)};
    case Move::PageUp: return {1, 10.0};
    case Move::PageDown: return {-1, 10.0};
    case Move::Home:
    case Move::End: break;
  }
  // Home and End come here with a count of 0, which means no step.
  return {0, 1.0};
}

// Without a custom stepper, steps land on multiples of the step, not on current plus step. With
// step 5, 12 has q = 2.4: one up gives ceil(2.4) + 1 - 1 = 3, so 15, and one down gives floor(2.4)
// - 1 + 1 = 2, so 10. From 15, already on the grid, one up gives 20.
double NumberProps::stepped(std::optional<double> current, std::int32_t count, double multiplier) const {
  const Bounds b = bounds();
  // A value that is not a finite number steps like no value: from 0 in the range.
  const double cur = finite(current) ? *current * scale : b.clamp(0.0);
  double v = 0.0;
  if (stepper) {
    v = b.clamp(stepper(count, cur, multiplier));
  } else {
    const double unit = multiplier * effective_step();
    const double q = cur / unit;
    const double r = std::round(q);
    double n = 0.0;
    // A quotient such as 2.9999999999 has to count as 3. Otherwise ceil would give 3 again and a
    // step up would leave the value where it is.
    if (std::abs(q - r) < 1e-9) {
      n = r + count;
    } else if (count >= 1) {
      n = std::ceil(q) + count - 1;
    } else {
      n = std::floor(q) + count + 1;
    }
    // Rounding drops binary noise such as 3 * 0.1 = 0.30000000000000004, and the clamp comes after
    // it so that the range has the last word.
    v = b.clamp(rule::round_to_decimals(n * unit, decimals_for_step(unit)));
  }
  return v / scale;
}

// Unlike stepped, this adds to the current value without seeking the grid, so 12 with step 5 goes
// to 17. nullopt means there is nothing to change, for instance when the value already sits at its
// bound.
std::optional<double> NumberProps::wheeled(std::optional<double> current, double delta, double notches,
                                           double multiplier) const {
  if (delta == 0.0 || std::isnan(delta)) return std::nullopt;
  const Bounds b = bounds();
  const double cur = finite(current) ? *current * scale : b.clamp(0.0);
  // A fraction of a notch still counts as one, and 2.7 notches count as 2.
  const double n = std::max(std::floor(std::abs(notches)), 1.0);
  const double sign = delta > 0.0 ? 1.0 : -1.0;
  double v = b.clamp(cur + sign * effective_step() * multiplier * n);
  if (stepper) {
    // With a custom stepper the sum above only tells the direction and whether there is room to
    // move; the stepper gets a single step, whatever the notches and the multiplier were.
    if (v != cur) v = stepper(v > cur ? 1 : -1, cur, 1.0);
  } else {
    v = rule::round_to_decimals(v, decimals_for_step(effective_step() / 10.0));
  }
  // The stepper or the rounding may have left the range, so it is clamped again before the
  // comparison.
  v = b.clamp(v);
  if (v == cur || std::isnan(v)) return std::nullopt;
  return v / scale;
}

std::optional<double> NumberProps::requested(double shown) const {
  if (!std::isfinite(shown)) return std::nullopt;
  return bounds().finite().clamp(shown) / scale;
}

RangeAlert NumberProps::range_alert(bool has_value, double typed, double current) const {
  const Bounds b = bounds();
  const ShownDecimals d = shown_decimals();
  RangeAlert a;
  a.unit_label = unit_label;
  a.low = b.finite().lo;
  a.high = b.finite().hi;
  a.decimals = d;
  a.typed = typed;
  // Without a current value the number that went in is the typed one clamped: 150 in a range of 0
  // to 100 reports 100.
  a.inserted = has_value ? current : b.clamp(typed);
  a.integer = round_to == 0U || d.greatest == 0;
  a.unit = unit.value_or(units::NO_UNIT);
  return a;
}

bool NumberProps::same(std::optional<double> a, std::optional<double> b) const {
  // Compares at the precision the field shows: at scale 1 with 3 decimals, 1.0001 and 1.0002 are
  // the same value.
  return value::same_shown(a, b, scale, shown_decimals().greatest);
}

// The drag runs in shown units: to_drag gives its starting number, and from_drag turns its result
// back into a stored one.
tovrin_behavior::value_drag::ValueDrag NumberProps::label_drag() const {
  const Bounds f = bounds().finite();
  tovrin_behavior::value_drag::ValueDrag d;
  d.coarse = 10.0;
  d.mode = tovrin_behavior::value_drag::Relative{effective_scrub_step()};
  d.min = f.lo;
  d.max = f.hi;
  d.fine = 0.1;
  return d;
}

std::optional<tovrin_behavior::value_drag::ValueDrag> NumberProps::slider_drag() const {
  if (!slider || !(slider_width > 0.0F)) return std::nullopt;
  tovrin_behavior::value_drag::ValueDrag d;
  // Dragging across the whole width covers the whole range: 0 to 200 over a width of 100 moves 2
  // per unit at scale 1. The width test above guards this division and refuses NaN too.
  d.mode = tovrin_behavior::value_drag::Relative{(slider->max - slider->min) * scale / slider_width};
  d.min = slider->min * scale;
  d.max = slider->max * scale;
  d.fine = 0.1;
  return d;
}

double NumberProps::to_drag(std::optional<double> stored) const {
  // A value that is not a finite number scrubs from 0, as no value does.
  return finite(stored) ? *stored * scale : 0.0;
}

double NumberProps::from_drag(double shown) const {
  // Rounds while the number is still in shown units, so the decimals cut off are those the text
  // doesn't show.
  return rule::round_to_decimals(shown, shown_decimals().greatest) / scale;
}

double NumberProps::clamped_stored(double stored) const { return bounds().clamp(stored * scale) / scale; }

std::optional<double> NumberProps::slider_start(std::optional<double> current) const {
  if (!slider) return std::nullopt;
  if (current) return current;
  // An empty value starts at the middle of the slider, pulled into the field's range, which may be
  // narrower: a slider of 0 to 100 in a field of 60 to 100 starts at 60.
  return clamped_stored((slider->min + slider->max) * 0.5);
}

std::optional<double> NumberProps::slider_popup_step() const {
  // An unusable step gives none here instead of the 1 that effective_step falls back to.
  if (!slider_steps || !step || !(*step > 0.0) || !std::isfinite(*step)) return std::nullopt;
  return *step / scale;
}

std::optional<Label> NumberProps::unit_label_of(const units::Units& units) const {
  if (percent || hides_unit) return std::nullopt;
  if (unit_label) return unit_label;
  if (unit && *unit != units::NO_UNIT) return Label::shared(units.symbol_text(*unit));
  return std::nullopt;
}

std::optional<Label> NumberProps::painted_unit(const units::Units& units, bool has_record,
                                               std::optional<double> current) const {
  if (units_in_text) return std::nullopt;
  // derived_text already carries the unit inside its parentheses, so painting it here would show
  // it twice.
  if (shows_derived_text && finite(current)) return std::nullopt;
  if (!has_record || (current && !std::isfinite(*current))) return std::nullopt;
  return unit_label_of(units);
}

std::string NumberProps::derived_text(const std::string& sample, const units::Units& units,
                                      const tovrin_i18n::words::Words& words) const {
  const std::optional<Label> label = unit_label_of(units);
  if (!label || units_in_text) return "(" + sample + ")";
  return "(" + sample + " " + label->text(words) + ")";
}

std::optional<Label> NumberProps::placeholder(bool shows_value, std::optional<double> current) const {
  if (!shows_value) return mixed ? Label::word(MIXED) : Label::text(EMPTY_DASH);
  // Tested before automatic, so NaN or a missing percentage shows the dash even in an automatic
  // field.
  if ((current && !std::isfinite(*current)) || (!current && percent)) return Label::text(EMPTY_DASH);
  if (automatic) return Label::word(AUTOMATIC);
  return std::nullopt;
}

// Returns how much each padding gives up, in proportion to its size. Paddings of 6 and 2 with 50
// needed and 46 of room give 4 / 8 = 0.5, so 3 and 1. The cap at 1 stops a side from giving more
// than it has, and the negated tests make NaN give up nothing.
std::pair<float, float> paddings_giving_way(float left, float right, float needed, float room) {
  if (!(room < needed) || !(left + right > 0.0F)) return {0.0F, 0.0F};
  const float h = std::min(std::max(needed - room, 0.0F) / (left + right), 1.0F);
  return {left * h, right * h};
}

float measured_width(float text, float own, float extra, std::optional<float> standard) {
  const float w = text + own;
  if (!standard) return w + extra;
  if (std::isnan(*standard)) return extra + w;
  // Text can't push the width beyond standard plus extra: with a standard of 100 and an extra of
  // 20, w = 70 gives max(90, 100) = 100 and w = 300 gives max(120, 100) = 120.
  return std::max(extra + std::min(w, *standard), *standard);
}

}  // namespace tovrin_ui_widgets::text::number
