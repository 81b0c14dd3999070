#include "tovrin_behavior/quantity.hpp"

#include <charconv>
#include <cmath>

#include <unicode/uchar.h>

#include "utf8.hpp"

namespace tovrin_behavior::quantity {
namespace {

// Deeper nesting than any typed entry needs; it keeps hostile input off the stack's end.
constexpr std::size_t MAX_DEPTH = 64;

std::optional<int> digit_value(char32_t c) {
  for (const char32_t zero : {U'0', U'\u0660', U'\u06F0', U'\u0966', U'\uFF10'}) {
    if (c >= zero && c <= zero + 9) return static_cast<int>(c - zero);
  }
  return std::nullopt;
}

bool is_unit_char(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  if (c == U'\u2030' || c == U'\u2032' || c == U'\u2033' || c == U'\u00B0' || c == U'%') return true;
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_mul_op(char32_t c) { return c == U'*' || c == U'/' || c == U'x' || c == U'X' || c == U'\u00D7'; }

std::u32string without_white_space(std::string_view text) {
  std::u32string chars = utf8::decode(text);
  std::erase_if(chars, utf8::is_white_space);
  return chars;
}

}  // namespace

std::optional<char32_t> Parse::peek() const {
  if (at_end()) return std::nullopt;
  return chars_[pos_];
}

std::optional<double> Parse::number() {
  if (at_end()) return std::nullopt;
  std::string text;
  bool seen_decimal = false;
  bool seen_digit = false;
  while (!at_end()) {
    const char32_t c = chars_[pos_];
    if (const auto d = digit_value(c)) {
      text.push_back(static_cast<char>('0' + *d));
      seen_digit = true;
      ++pos_;
    } else if (c == reader_.decimal && !seen_decimal) {
      text.push_back('.');
      seen_decimal = true;
      ++pos_;
    } else if (reader_.group && c == *reader_.group && !seen_decimal) {
      if (!seen_digit) return std::nullopt;
      std::size_t following = 0;
      while (pos_ + 1 + following < chars_.size() && digit_value(chars_[pos_ + 1 + following])) ++following;
      if (following != 3) break;
      ++pos_;
    } else {
      break;
    }
  }
  if (text.empty() || text == ".") return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;  // the finiteness check rejects it
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> Parse::quantity(double n, bool term) {
  std::size_t run = 0;
  while (pos_ + run < chars_.size() && is_unit_char(chars_[pos_ + run])) ++run;
  for (std::size_t len = run; len > 0; --len) {
    std::string word;
    for (std::size_t i = 0; i < len; ++i) tovrin_i18n::utf8::append(word, static_cast<char32_t>(u_tolower(static_cast<UChar32>(chars_[pos_ + i]))));
    for (const Unit& unit : reader_.units) {
      if (unit.spelling != word) continue;
      pos_ += len;
      tag_ = unit.tag;
      double value = n * unit.factor;
      if (unit.then) {
        if (const auto next = peek(); next && (digit_value(*next) || *next == reader_.decimal)) {
          const auto smaller = number();
          if (!smaller) return std::nullopt;
          value += *unit.then * *smaller;
        }
      }
      return value;
    }
  }
  return term ? n * reader_.default_factor : n;
}

std::optional<double> Parse::factor(bool term) {
  bool negative = false;
  while (const auto c = peek()) {
    if (*c == U'+') {
      ++pos_;
    } else if (*c == U'-') {
      negative = !negative;
      ++pos_;
    } else {
      break;
    }
  }
  std::optional<double> value;
  if (peek() == U'(') {
    if (depth_ >= MAX_DEPTH) return std::nullopt;
    ++pos_;
    ++depth_;
    value = expression(std::nullopt);
    --depth_;
    if (!value || peek() != U')') return std::nullopt;
    ++pos_;
  } else {
    const auto n = number();
    if (!n) return std::nullopt;
    tag_.reset();
    if (!term && peek() == U'%') {
      ++pos_;
      value = *n / 100.0;
    } else {
      value = quantity(*n, term);
    }
  }
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<double> Parse::expression(std::optional<double> start) {
  std::optional<double> value = start ? start : factor(true);
  if (!value) return std::nullopt;
  const auto multiply = [this](double& v) {
    while (const auto c = peek()) {
      if (!is_mul_op(*c)) break;
      ++pos_;
      const auto m = factor(false);
      if (!m) return false;
      v = *c == U'/' ? v / *m : v * *m;
    }
    return true;
  };
  if (!multiply(*value)) return std::nullopt;
  while (const auto c = peek()) {
    if (*c != U'+' && *c != U'-') break;
    ++pos_;
    auto t = factor(true);
    if (!t || !multiply(*t)) return std::nullopt;
    *value = *c == U'+' ? *value + *t : *value - *t;
  }
  return value;
}

std::optional<Tagged> Reader::read_tagged(std::string_view text, std::optional<double> current) const {
  const std::u32string chars = without_white_space(text);
  Parse parse(*this, chars);
  std::optional<double> start;
  if (!chars.empty() && current && (chars[0] == U'*' || chars[0] == U'+' || chars[0] == U'/')) start = current;
  const auto value = parse.expression(start);
  if (!value || !parse.at_end() || !std::isfinite(*value)) return std::nullopt;
  return Tagged{*value, parse.tag()};
}

std::optional<double> Reader::share(std::string_view text) const {
  const std::u32string chars = without_white_space(text);
  if (chars.empty() || chars.back() != U'%') return std::nullopt;
  const std::u32string_view digits(chars.data(), chars.size() - 1);
  Parse parse(*this, digits);
  const auto n = parse.number();
  if (!n || !parse.at_end()) return std::nullopt;
  return *n / 100.0;
}

bool is_unit_spelling(std::string_view word) {
  const std::u32string chars = utf8::decode(word);
  if (chars.empty()) return false;
  for (const char32_t c : chars) {
    if (!is_unit_char(c)) return false;
  }
  return true;
}

const std::shared_ptr<const Reader>& plain_reader() {
  static const std::shared_ptr<const Reader> PLAIN = std::make_shared<const Reader>();
  return PLAIN;
}

}  // namespace tovrin_behavior::quantity
