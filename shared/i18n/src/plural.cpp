/*
 * Parses plural rule text and picks the category for an integer count. The text is split at
 * semicolons into one rule per category, and a small reader turns each condition into a list of
 * alternatives, each a list of relations that must all hold. Choosing a category evaluates the
 * stored conditions in category order. A malformed rule rejects the whole text.
 */
#include "tovrin_i18n/plural.hpp"

#include <array>
#include <charconv>
#include <string>

#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::plural {
namespace {

// The order must match the Category enum, because names and categories are converted by index.
constexpr std::array<std::string_view, 6> NAMES = {"zero", "one", "two", "few", "many", "other"};

// A cursor over a borrowed text, which must outlive it. Reads skip leading white space, so callers
// never handle it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && utf8::is_ascii_space(text_[pos_])) ++pos_;
  }
  bool at_end() {
    skip_space();
    return pos_ >= text_.size();
  }
  // Returns '\0' at the end, which is not an operand letter and so makes read_relation fail.
  char peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // On a mismatch only white space is consumed, so callers can try one token after another. The
  // word check stops "i" from being read off the front of "in". The token must not be empty.
  bool eat(std::string_view token) {
    skip_space();
    if (text_.substr(pos_, token.size()) != token) return false;
    // A word must not run on into another word.
    if (utf8::is_ascii_alpha(token.back()) && pos_ + token.size() < text_.size() &&
        utf8::is_ascii_alpha(text_[pos_ + token.size()])) {
      return false;
    }
    pos_ += token.size();
    return true;
  }
  // Fails without moving past the digits when there is no number or it does not fit in 64 bits.
  std::optional<std::uint64_t> number() {
    skip_space();
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads an operand, an optional modulus, an operator and a range list. "n % 100 = 3..10,13" gives
// modulus 100 and the ranges 3 to 10 and 13 to 13.
std::optional<Rules::Relation> read_relation(Reader& r) {
  Rules::Relation rel;
  char op = r.peek();
  if (std::string_view("nivwftce").find(op) == std::string_view::npos || !r.eat(std::string_view(&op, 1))) {
    return std::nullopt;
  }
  rel.operand = op;
  if (r.eat("mod") || r.eat("%")) {
    auto m = r.number();
    // Zero is refused because holds takes a modulus of 0 to mean that there is none.
    if (!m || *m == 0) return std::nullopt;
    rel.modulus = *m;
  }
  if (r.eat("!=")) {
    rel.negated = true;
  } else if (r.eat("=")) {
  } else if (r.eat("is")) {
    rel.negated = r.eat("not");
  } else {
    rel.negated = r.eat("not");
    if (r.eat("within")) {
      rel.within = true;
    } else if (!r.eat("in")) {
      return std::nullopt;
    }
  }
  do {
    auto low = r.number();
    if (!low) return std::nullopt;
    std::uint64_t high = *low;
    if (r.eat("..")) {
      auto h = r.number();
      if (!h || *h < *low) return std::nullopt;
      high = *h;
    }
    rel.ranges.push_back({*low, high});
  } while (r.eat(","));
  return rel;
}

// "and" binds tighter than "or", so "n = 1 or n % 10 = 2 and n != 12" has two alternatives, the
// second with two relations. Blank text gives an empty condition, and leftover text is an error.
std::optional<Rules::Condition> read_condition(std::string_view text) {
  Reader r(text);
  Rules::Condition condition;
  if (r.at_end()) return condition;
  do {
    Rules::AndCondition all;
    do {
      auto rel = read_relation(r);
      if (!rel) return std::nullopt;
      all.push_back(std::move(*rel));
    } while (r.eat("and"));
    condition.push_back(std::move(all));
  } while (r.eat("or"));
  if (!r.at_end()) return std::nullopt;
  return condition;
}

// For the count 113, "n % 100 = 3..10" reduces to 13 and is false, and "!=" would make it true.
// The within flag is not consulted, since whole numbers give the same answer either way.
bool holds(const Rules::Relation& rel, std::uint64_t count) {
  // Only integer counts occur: n = i = the count, and every fraction operand is 0.
  std::uint64_t value = (rel.operand == 'n' || rel.operand == 'i') ? count : 0;
  if (rel.modulus != 0) value %= rel.modulus;
  bool in = false;
  for (const auto& range : rel.ranges) {
    if (value >= range.low && value <= range.high) {
      in = true;
      break;
    }
  }
  return in != rel.negated;
}

}  // namespace

std::string_view name(Category category) { return NAMES[static_cast<std::size_t>(category)]; }

std::optional<Category> from_name(std::string_view n) {
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    if (NAMES[i] == n) return static_cast<Category>(i);
  }
  return std::nullopt;
}

// Accepts text such as "one: n = 1 @integer 1; other: @integer 0". If a category is repeated, the
// later condition replaces the earlier one.
std::optional<Rules> Rules::parse(std::string_view text) {
  Rules rules;
  bool any = false;
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::string_view rule = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    rule = utf8::trim(rule);
    if (rule.empty()) continue;
    std::size_t colon = rule.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto category = from_name(utf8::trim(rule.substr(0, colon)));
    if (!category) return std::nullopt;
    std::string_view body = rule.substr(colon + 1);
    body = body.substr(0, body.find('@'));  // samples
    any = true;
    // Other is the fallback and needs no condition, so its body is not read. It still counts as a
    // rule, which makes text with only "other:" valid.
    if (*category == Category::Other) continue;
    auto condition = read_condition(body);
    if (!condition) return std::nullopt;
    if (condition->empty()) continue;
    rules.conditions_[static_cast<std::size_t>(*category)] = std::move(*condition);
  }
  if (!any) return std::nullopt;
  return rules;
}

// The first category in enum order whose condition holds wins, whatever the order in the text.
Category Rules::category(std::uint64_t count) const {
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    if (!conditions_[i]) continue;
    for (const AndCondition& all : *conditions_[i]) {
      bool ok = true;
      for (const Relation& rel : all) {
        if (!holds(rel, count)) {
          ok = false;
          break;
        }
      }
      if (ok) return static_cast<Category>(i);
    }
  }
  return Category::Other;
}

}  // namespace tovrin_i18n::plural
