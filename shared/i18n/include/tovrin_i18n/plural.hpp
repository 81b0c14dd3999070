#pragma once
// CLDR cardinal plural rules over integer counts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_i18n::plural {

// Also the order of the forms in a catalog's plural rows.
enum class Category : std::uint8_t { Zero, One, Two, Few, Many, Other };

std::string_view name(Category category);
std::optional<Category> from_name(std::string_view name);

class Rules {
 public:
  // Reads rules in CLDR's syntax ("one: i = 1 and v = 0; other: ..."), samples allowed;
  // nothing when the text does not read.
  static std::optional<Rules> parse(std::string_view text);

  // The first of zero, one, two, few and many whose condition holds for the count, else other.
  Category category(std::uint64_t count) const;

  struct Range {
    std::uint64_t low;
    std::uint64_t high;
  };
  struct Relation {
    char operand = 'n';
    std::uint64_t modulus = 0;  // 0: none
    bool negated = false;
    bool within = false;  // also matches between integers; the same for integer operands
    std::vector<Range> ranges;
  };
  using AndCondition = std::vector<Relation>;
  using Condition = std::vector<AndCondition>;  // any of them

 private:
  std::array<std::optional<Condition>, 5> conditions_;
};

struct LocaleRules {
  Rules rules;
  std::vector<Category> categories;  // those that counts 0 to 1000 reach, in category order
};

}  // namespace tovrin_i18n::plural
