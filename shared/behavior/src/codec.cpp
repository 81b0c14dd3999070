/*
 * Turns typed text into a number and numbers back into text, using the decimal sign of the codec's
 * reader. Parsing trims the text, then follows either the fraction path or the chain of share,
 * reader and fallback; finite results leave through value_of. Formatting works with '.' throughout
 * and swaps in the reader's sign last. widest builds on format to find a long text for a range,
 * and decimals_for_step derives a digit count from a step.
 */
#include "tovrin_behavior/codec.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "utf8.hpp"

namespace tovrin_behavior::codec {
namespace {

// The result is a view into the caller's buffer, which must outlive it.
std::u32string_view trimmed(std::u32string_view s) {
  while (!s.empty() && utf8::is_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && utf8::is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

Parsed invalid() { return {Parsed::Invalid{}}; }

Parsed value_of(double v, std::optional<std::uint32_t> tag = std::nullopt, bool cut = false) {
  // Catches overflow in the callers' arithmetic too: a quotient or share that reaches infinity
  // becomes Invalid.
  if (!std::isfinite(v)) return invalid();
  return {Parsed::Value{v, std::nullopt, tag, cut}};
}

// Counts the bytes that do not continue a UTF-8 sequence, so a multi-byte decimal sign counts
// once.
std::size_t count_scalars(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

Parsed NumberCodec::parse_tagged(std::string_view text, std::optional<double> current) const {
  const std::u32string all = utf8::decode(text);
  std::u32string_view chars = trimmed(all);
  if (chars.empty()) return {Parsed::Empty{}};

  // This branch always returns, so `current`, share entry and the fallback play no part in it.
  if (fraction_entry) {
    bool cut = false;
    // A second decimal sign ends the entry: with '.', "1.2.3" is read as "1.2" and marked cut.
    if (const auto first = chars.find(reader->decimal); first != std::u32string_view::npos) {
      if (const auto second = chars.find(reader->decimal, first + 1); second != std::u32string_view::npos) {
        chars = chars.substr(0, second);
        cut = true;
      }
    }
    // The search starts at index 1, leaving a leading minus to the reader.
    if (chars.find(U'-', 1) != std::u32string_view::npos) return invalid();
    double value = 0.0;
    if (const auto slash = chars.find(U'/'); slash != std::u32string_view::npos) {
      const auto left = reader->read_tagged(utf8::encode(chars.substr(0, slash)), std::nullopt);
      const auto right = reader->read_tagged(utf8::encode(chars.substr(slash + 1)), std::nullopt);
      if (!left || !right || right->value == 0.0) return invalid();
      // A fraction becomes a percentage, 3/4 giving 75, while a plain number is kept as read.
      value = left->value / right->value * 100.0;
    } else {
      const auto whole = reader->read_tagged(utf8::encode(chars), std::nullopt);
      if (!whole) return invalid();
      value = whole->value;
    }
    return value_of(value, std::nullopt, cut);
  }

  const std::string text_trimmed = utf8::encode(chars);
  if (share_entry) {
    if (const auto s = reader->share(text_trimmed)) {
      // A share has no meaning without a current value, so it fails here and does not go on to the
      // reader. A share of 0.5 with current 80 gives 40.
      if (!current) return invalid();
      return value_of(*s * *current);
    }
  }
  if (const auto read = reader->read_tagged(text_trimmed, current)) return value_of(read->value, read->tag);
  if (fallback && *fallback) {
    if (const auto v = (*fallback)(text_trimmed)) return value_of(*v);
  }
  return invalid();
}

std::string NumberCodec::format(std::optional<double> value) const {
  if (!value) return {};
  if (std::isnan(*value)) return std::string(NAN_TEXT);
  if (std::isinf(*value)) return std::string(*value > 0 ? INFINITY_TEXT : NEGATIVE_INFINITY_TEXT);
  const std::size_t places = std::min(decimals, MAX_DECIMALS);
  std::string text = fmt::format("{:.{}f}", *value, static_cast<int>(places));
  // fmt stops at the last digit a double can hold; the rest are zeros.
  if (const auto point = text.find('.'); point != std::string::npos && text.size() - point - 1 < places) {
    text.append(places - (text.size() - point - 1), '0');
  }
  // Drops the sign when only zeros follow: -0.001 at two places gives "-0.00", then "0.00".
  if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  // Requiring a point keeps "100" from shrinking to "1". The first erase turns "2.00" into "2.",
  // the second into "2".
  if (!keep_zeros && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    text.erase(text.find_last_not_of('.') + 1);
  }
  if (reader->decimal == U'.') return text;
  std::string out;
  // A UTF-8 character takes at most four bytes, three more than the '.' it replaces.
  out.reserve(text.size() + 3);
  for (const char c : text) {
    if (c == '.') {
      tovrin_i18n::utf8::append(out, reader->decimal);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string NumberCodec::widest(std::pair<double, double> range) const {
  const auto [a, b] = range;
  const double unit = std::pow(10.0, -static_cast<double>(std::min<std::size_t>(decimals, 2147483647)));
  std::optional<double> candidates[4] = {a, b, std::nullopt, std::nullopt};
  // Values one unit inside the ends can be longer than the ends: for 0 to 100 with two decimals
  // and zeros dropped, 99.99 beats 100.
  if (decimals != 0 && std::abs(b - a) >= unit) {
    const double toward = b > a ? unit : -unit;
    candidates[2] = a + toward;
    candidates[3] = b - toward;
  }
  std::string best;
  std::size_t best_len = 0;
  for (const auto& c : candidates) {
    if (!c) continue;
    std::string text = format(*c);
    const std::size_t len = count_scalars(text);
    // On equal length the later candidate wins. Length is in characters, not drawn width.
    if (best.empty() || len >= best_len) {
      best = std::move(text);
      best_len = len;
    }
  }
  return best;
}

// Finds the fewest decimals that show the step: 0.25 scales to 0.25, 2.5, then 25, giving 2. The
// tolerance grows with the scaled value to absorb binary rounding. Zero and non-finite steps give
// 0.
std::size_t decimals_for_step(double step) {
  if (step == 0.0 || !std::isfinite(step)) return 0;
  const double x = std::abs(step);
  double scale = 1.0;
  for (std::size_t k = 0; k <= 11; ++k, scale *= 10.0) {
    const double y = x * scale;
    // A step that rounds to 0 at k decimals would show as 0: it needs more.
    if (std::round(y) != 0.0 && std::abs(y - std::round(y)) <= std::max(y, 1.0) * 1e-9) return k;
  }
  // Reached when no count up to 11 fits, as with a step of 1e-13.
  return 12;
}

}  // namespace tovrin_behavior::codec
