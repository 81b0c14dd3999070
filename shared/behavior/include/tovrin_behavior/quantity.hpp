#pragma once
// Reading typed quantities such as "12.5 mm", "3 * 2pt + 1", "5ft 3" or "50%" into base units.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_behavior::quantity {

struct Unit {
  // A bare number right after this unit is a smaller quantity worth `then` base units each ("5ft3").
  std::optional<double> then;
  std::string spelling;  // lower case
  std::optional<std::uint32_t> tag;  // reported back when this unit is typed
  double factor = 1.0;  // base units per one of this unit
  friend bool operator==(const Unit&, const Unit&) = default;
};

struct Tagged {
  double value = 0.0;  // base units
  std::optional<std::uint32_t> tag;  // unit of the last number read
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

struct Reader {
  std::vector<Unit> units;  // searched in order
  double default_factor = 1.0;  // base units per bare number
  char32_t decimal = U'.';
  std::optional<char32_t> group;

  // The whole text as an expression; `current` enables relative entries ("+5", "*2", "/4").
  std::optional<Tagged> read_tagged(std::string_view text, std::optional<double> current) const;
  // "N%" as the fraction N/100.
  std::optional<double> share(std::string_view text) const;

  friend bool operator==(const Reader&, const Reader&) = default;
};

// A reader of bare numbers with a point for decimals, made once.
const std::shared_ptr<const Reader>& plain_reader();

// Not empty, and every character a letter or one of '%', '°', '‰', '′', '″'.
bool is_unit_spelling(std::string_view word);

// The cursor of one reading.
class Parse {
 public:
  Parse(const Reader& reader, std::u32string_view chars) : reader_(reader), chars_(chars) {}

  std::optional<double> number();
  // `term`: a quantity that stands alone or is added, rather than a multiplier or divisor.
  std::optional<double> factor(bool term);
  // The number in base units, by the unit spelled after it or by the default factor.
  std::optional<double> quantity(double number, bool term);
  std::optional<double> expression(std::optional<double> start);

  bool at_end() const { return pos_ >= chars_.size(); }
  std::size_t pos() const { return pos_; }
  std::optional<std::uint32_t> tag() const { return tag_; }

 private:
  std::optional<char32_t> peek() const;

  std::optional<std::uint32_t> tag_;
  const Reader& reader_;
  std::u32string_view chars_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace tovrin_behavior::quantity
