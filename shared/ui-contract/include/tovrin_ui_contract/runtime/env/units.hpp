#pragma once
// Units of measure in the user's language: the localised unit words, and the quantity readers that
// know every accepted spelling of a unit with its conversion factor. Lengths convert through their
// size per inch; a point is 1/72 inch, or 1/72.27 with traditional points.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <tovrin_behavior/quantity.hpp>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace tovrin_ui_contract::runtime::env::units {

// Unit indices; 255 is no unit.
enum Unit : std::uint8_t {
  PIXELS = 0,
  PERCENT = 1,
  DEGREES = 2,
  POINTS = 3,
  TIMES = 4,
  INCHES = 5,
  CENTIMETRES = 6,
  MILLIMETRES = 7,
  PICAS = 8,
  PIXELS_PER_INCH = 9,
  PIXELS_PER_CENTIMETRE = 10,
  MINUTES = 11,
  COLUMNS = 12,
  LINES_PER_INCH = 13,
  LINES_PER_CENTIMETRE = 14,
  FEET = 15,
  YARDS = 16,
  METRES = 17,
  Q = 18,
  HA = 19,
  LETTERS = 20,
  HYPHENS = 21,
  NO_UNIT = 255,
};
inline constexpr std::size_t UNIT_COUNT = 22;
inline constexpr std::size_t TEMPLATE_COUNT = 23;  // the units' templates and "units.seconds"

// The application value that picks traditional points (72.27 to the inch).
struct TraditionalPoints {
  bool value = false;
};

struct UnitWords {
  std::array<label::Label, UNIT_COUNT> names;  // by unit index
  // In the order pixels, percent, degrees, points, times, inches, centimetres, millimetres, picas,
  // seconds, pixelsPerInch, pixelsPerCentimetre, linesPerInch, linesPerCentimetre, feet, yards,
  // metres, q, ha, letters, hyphens, minutes, columns.
  std::array<std::string, TEMPLATE_COUNT> templates;
  std::uint64_t generation = 0;

  // The template of a unit index.
  const std::string& template_of(std::uint8_t unit) const;

  static UnitWords english();
  static UnitWords localized_in(UnitWords english, const tovrin_i18n::words::Words& words);
};

// The English unit words, made once per process.
std::shared_ptr<const UnitWords> english_words();

// What a number field passes for a length.
struct LengthSpec {
  double pixels_per_inch = 0.0;
  std::uint8_t reader_unit = NO_UNIT;  // what a length reader's scale refers to
  std::uint8_t scale_unit = NO_UNIT;   // what `length_scale` refers to
  std::uint8_t shown_unit = NO_UNIT;   // what the field shows and reads
};

class Units {
 public:
  using Reader = tovrin_behavior::quantity::Reader;

  // With an empty reader table: each reader is built on first use.
  static Units new_(std::shared_ptr<const tovrin_i18n::format::Format> format, std::shared_ptr<const UnitWords> words,
                    std::shared_ptr<const tovrin_i18n::words::Words> translations, bool traditional_points);

  // The reader for a unit index (0 to 21) or NO_UNIT, built once per slot and shared.
  std::shared_ptr<const Reader> reader(std::uint8_t unit) const;
  // A reader for typing lengths in the spec's shown unit; not cached.
  Reader length_reader(const LengthSpec& spec) const;
  // Shown units in one scale unit; none when either is no usable length.
  std::optional<double> length_scale(const LengthSpec& spec) const;
  // "{n} px" gives "px".
  std::string symbol(std::uint8_t unit) const;
  // The same as one shared text, made once per unit: fields label their unit with it every pass.
  std::shared_ptr<const std::string> symbol_text(std::uint8_t unit) const;
  // The texts before and after the number, untrimmed.
  std::pair<std::string, std::string> affixes(std::uint8_t unit) const;

  const std::shared_ptr<const tovrin_i18n::format::Format>& format() const { return format_; }
  const std::shared_ptr<const UnitWords>& words() const { return words_; }
  const std::shared_ptr<const tovrin_i18n::words::Words>& translations() const { return translations_; }
  bool traditional_points() const { return traditional_points_; }

 private:
  struct Table;
  Reader build(std::uint8_t unit) const;

  std::shared_ptr<const tovrin_i18n::format::Format> format_;
  std::shared_ptr<const UnitWords> words_;
  std::shared_ptr<const tovrin_i18n::words::Words> translations_;
  std::shared_ptr<Table> readers_;
  bool traditional_points_ = false;
};

}  // namespace tovrin_ui_contract::runtime::env::units
