/*
 * Names the units, holds their number templates and builds the readers for typed quantities.
 * Conversions go by way of the inch: the number of one unit in an inch, divided by that of
 * another, is the factor between the two. The symbols left when a template loses its number, local
 * and English, become the spellings a reader is given. Readers by unit are built once and kept in
 * a table, while length_reader builds one at each call, since its spec brings a pixel resolution.
 */
#include "tovrin_ui_contract/runtime/env/units.hpp"

#include <cmath>
#include <mutex>
#include <string_view>

#include <tovrin_i18n/utf8.hpp>
#include <unicode/uchar.h>
#include <tovrin_utf8/decode.hpp>

#include "tovrin_ui_contract/runtime/word_sets/set.hpp"

namespace tovrin_ui_contract::runtime::env::units {

namespace {

// The English template holds {n} where the number goes. The entry's position is the unit index
// that the key tables and TEMPLATE_FIELD use as well, so all of them must change together.
struct UnitText {
  std::string_view stem;
  std::string_view english;
  std::string_view name;
};

// By unit index.
constexpr std::array<UnitText, UNIT_COUNT> UNIT_TEXTS{{
    {"pixels", "{n} px", "Pixels"},
    {"percent", "{n}%", "Percent"},
    {"degrees", "{n}\u00B0", "Degrees"},
    {"points", "{n} pt", "Points"},
    {"times", "{n}\u00D7", "Times"},
    {"inches", "{n} in", "Inches"},
    {"centimetres", "{n} cm", "Centimetres"},
    {"millimetres", "{n} mm", "Millimetres"},
    {"picas", "{n} pica", "Picas"},
    {"pixelsPerInch", "{n} ppi", "Pixels/Inch"},
    {"pixelsPerCentimetre", "{n} ppcm", "Pixels/Centimetre"},
    {"minutes", "{n} min", "Minutes"},
    {"columns", "{n} col", "Columns"},
    {"linesPerInch", "{n} lpi", "Lines/Inch"},
    {"linesPerCentimetre", "{n} lpcm", "Lines/Centimetre"},
    {"feet", "{n} ft", "Feet"},
    {"yards", "{n} yd", "Yards"},
    {"metres", "{n} m", "Metres"},
    {"q", "{n} Q", "Q"},
    {"ha", "{n} H", "Ha"},
    {"letters", "{n} letters", "Letters"},
    {"hyphens", "{n} hyphens", "Hyphens"},
}};

// The keys are the program's own static texts.
constexpr std::array<std::string_view, UNIT_COUNT> TEMPLATE_KEYS{
    "units.pixels",       "units.percent",      "units.degrees",      "units.points",      "units.times",
    "units.inches",       "units.centimetres",  "units.millimetres",  "units.picas",       "units.pixelsPerInch",
    "units.pixelsPerCentimetre", "units.minutes", "units.columns",    "units.linesPerInch", "units.linesPerCentimetre",
    "units.feet",         "units.yards",        "units.metres",       "units.q",           "units.ha",
    "units.letters",      "units.hyphens"};
// The same unit order as TEMPLATE_KEYS; a key out of place would give a unit another one's name.
constexpr std::array<std::string_view, UNIT_COUNT> NAME_KEYS{
    "units.pixelsName",   "units.percentName",  "units.degreesName",  "units.pointsName",  "units.timesName",
    "units.inchesName",   "units.centimetresName", "units.millimetresName", "units.picasName", "units.pixelsPerInchName",
    "units.pixelsPerCentimetreName", "units.minutesName", "units.columnsName", "units.linesPerInchName",
    "units.linesPerCentimetreName", "units.feetName", "units.yardsName", "units.metresName", "units.qName", "units.haName",
    "units.lettersName",  "units.hyphensName"};

constexpr std::string_view SECONDS_KEY = "units.seconds";
constexpr std::string_view SECONDS_ENGLISH = "{n} s";
// The one field below 23 that TEMPLATE_FIELD leaves free, as seconds have a template but no unit
// index.
constexpr std::size_t SECONDS_FIELD = 9;

// Unit index to template field: the two orders differ.
constexpr std::array<std::uint8_t, UNIT_COUNT> TEMPLATE_FIELD{0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11,
                                                              21, 22, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Each of these has a size in per_inch, which build relies on when it reads the size without a
// check. Pixels are left out because their size depends on a resolution.
constexpr std::array<std::uint8_t, 10> LENGTH_UNITS{POINTS, INCHES, CENTIMETRES, MILLIMETRES, PICAS,
                                                    FEET,   YARDS,  METRES,      Q,           HA};

tovrin_i18n::words::Word unit_word(std::string_view key, std::string_view english) { return {key, english, {}}; }

double points_per_inch(bool traditional) { return traditional ? 72.27 : 72.0; }

// Units of the unit in one inch; none for what is no length (pixels here too).
std::optional<double> per_inch(std::uint8_t unit, bool traditional) {
  switch (unit) {
    case POINTS: return points_per_inch(traditional);
    // Twelve points make a pica, so an inch holds 6 picas, or 6.0225 with traditional points.
    case PICAS: return points_per_inch(traditional) / 12.0;
    case INCHES: return 1.0;
    case CENTIMETRES: return 2.54;
    case MILLIMETRES: return 25.4;
    // An inch is a twelfth of a foot, so the larger units give values below one.
    case FEET: return 1.0 / 12.0;
    case YARDS: return 1.0 / 36.0;
    case METRES: return 0.0254;
    case Q:
    case HA: return 101.6;
    default: return std::nullopt;
  }
}

// Sizes are divided by one another, so none, zero, negative, infinite and NaN sizes are all turned
// away here.
bool usable(std::optional<double> size) { return size && *size > 0.0 && std::isfinite(*size); }

// As `per_inch`, with pixels at the spec's resolution.
std::optional<double> spec_per_inch(std::uint8_t unit, bool traditional, double pixels_per_inch) {
  // The resolution is passed on unchecked; callers put the result through usable.
  if (unit == PIXELS) return pixels_per_inch;
  return per_inch(unit, traditional);
}

// Full lower-casing, one code point at a time.
std::string lowered_unit_spelling(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // An ill-formed part lowers to one U+FFFD.
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, i);
    i += d.length;
    tovrin_i18n::utf8::append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.value))));
  }
  return out;
}

// Removes each {n} and trims white space at both ends: "{n} px" gives "px". Spaces inside the rest
// stay, and a template of nothing but {n} and spaces gives an empty symbol.
std::string symbol_of_template(std::string_view t) {
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    if (t.substr(i, 3) == "{n}") {
      i += 3;
    } else {
      out += t[i++];
    }
  }
  const auto first = out.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t\n\r\f\v");
  return out.substr(first, last - first + 1);
}

}  // namespace

// Both lookups are checked, so a unit index out of range throws std::out_of_range.
const std::string& UnitWords::template_of(std::uint8_t unit) const { return templates.at(TEMPLATE_FIELD.at(unit)); }

UnitWords UnitWords::english() {
  UnitWords w;
  for (std::size_t i = 0; i < UNIT_COUNT; ++i) {
    w.names[i] = label::Label::text(UNIT_TEXTS[i].name);
    w.templates[TEMPLATE_FIELD[i]] = std::string(UNIT_TEXTS[i].english);
  }
  w.templates[SECONDS_FIELD] = std::string(SECONDS_ENGLISH);
  return w;
}

UnitWords UnitWords::localized_in(UnitWords /*english*/, const tovrin_i18n::words::Words& words) {
  UnitWords w;
  for (std::size_t i = 0; i < UNIT_COUNT; ++i) {
    w.names[i] = words::set::label_in(words, unit_word(NAME_KEYS[i], UNIT_TEXTS[i].name));
    w.templates[TEMPLATE_FIELD[i]] = words::set::template_in(words, unit_word(TEMPLATE_KEYS[i], UNIT_TEXTS[i].english));
  }
  w.templates[SECONDS_FIELD] = words::set::template_in(words, unit_word(SECONDS_KEY, SECONDS_ENGLISH));
  // Records which state of the translations these texts were taken from.
  w.generation = words.generation();
  return w;
}

std::shared_ptr<const UnitWords> english_words() {
  static const auto ENGLISH = std::make_shared<const UnitWords>(UnitWords::english());
  return ENGLISH;
}

// Slot 0 is for readers without a unit, and unit u has slot u + 1. Each flag guards the reader at
// the same index.
struct Units::Table {
  std::array<std::once_flag, TEMPLATE_COUNT> once;
  std::array<Reader, TEMPLATE_COUNT> readers;
};

Units Units::new_(std::shared_ptr<const tovrin_i18n::format::Format> format, std::shared_ptr<const UnitWords> words,
                  std::shared_ptr<const tovrin_i18n::words::Words> translations, bool traditional_points) {
  Units u;
  u.format_ = std::move(format);
  u.words_ = std::move(words);
  u.translations_ = std::move(translations);
  u.readers_ = std::make_shared<Table>();
  u.traditional_points_ = traditional_points;
  return u;
}

namespace {

// Adds spellings to one reader. It holds references only, so both word sets and the reader must
// outlive it.
struct UnitAdder {
  const UnitWords& local;
  const UnitWords& english;
  tovrin_behavior::quantity::Reader& reader;

  // Both spellings, the local one first; equal ones both stay.
  void add(std::uint8_t unit, double factor) const {
    for (const UnitWords* w : {&local, &english}) {
      const std::string symbol = symbol_of_template(w->template_of(unit));
      // A symbol that the reader would not take as a unit is left out, and the other language's
      // spelling is still tried.
      if (!tovrin_behavior::quantity::is_unit_spelling(symbol)) continue;
      // The factor is what one of this unit is worth in the reader's base unit. The spelling is
      // stored in lower case.
      reader.units.push_back({std::nullopt, lowered_unit_spelling(symbol), unit, factor});
    }
  }
  // "2p6": picas, then points worth `sub` base units each.
  void add_pica_points(double factor, double sub) const { reader.units.push_back({sub, "p", PICAS, factor}); }
};

// Without a format the reader keeps its own default separators.
void set_separators(tovrin_behavior::quantity::Reader& r, const tovrin_i18n::format::Format* format) {
  if (format == nullptr) return;
  r.decimal = format->written_decimal;
  r.group = format->written_group;
}

}  // namespace

Units::Reader Units::build(std::uint8_t unit) const {
  Reader r;
  set_separators(r, format_.get());
  // Without a valid unit the reader knows the separators but no spelling.
  if (unit == NO_UNIT || unit >= UNIT_COUNT) return r;
  const UnitWords& local = words_ ? *words_ : *english_words();
  const UnitAdder adder{local, *english_words(), r};
  const auto base = per_inch(unit, traditional_points_);
  // Pixels, percent, minutes and the like convert to nothing else here, so such a reader gets just
  // its own unit, at factor 1.
  if (!usable(base)) {
    adder.add(unit, 1.0);
    return r;
  }
  for (const std::uint8_t u : LENGTH_UNITS) {
    const double size = *per_inch(u, traditional_points_);
    // With points as the base, an inch is worth 72 / 1 = 72 and a pica 72 / 6 = 12.
    adder.add(u, *base / size);
    // In points, "2p6" is then 2 × 12 + 6 × 1 = 30. With inches as the base, the point part is
    // worth 1 / 72 each.
    if (u == PICAS) adder.add_pica_points(*base / size, *base / points_per_inch(traditional_points_));
  }
  return r;
}

Units::Reader Units::reader(std::uint8_t unit) const {
  const std::size_t slot = unit == NO_UNIT || unit >= UNIT_COUNT ? 0 : unit + 1U;
  Table& t = *readers_;
  // Callers that meet on one slot wait for a single build. If build throws, the flag stays unset
  // and the next call tries again. The caller gets a copy, so changing it leaves the table as it
  // was.
  std::call_once(t.once[slot], [&] { t.readers[slot] = build(unit); });
  return t.readers[slot];
}

Units::Reader Units::length_reader(const LengthSpec& spec) const {
  Reader r;
  set_separators(r, format_.get());
  const auto c = spec_per_inch(spec.shown_unit, traditional_points_, spec.pixels_per_inch);
  // Without a usable size for the shown unit no factor can be formed, so the reader returns with
  // its separators alone.
  if (!usable(c)) return r;
  const UnitWords& local = words_ ? *words_ : *english_words();
  const UnitAdder adder{local, *english_words(), r};
  // Unlike build, this goes through all units: usable drops those that are no length, and pixels
  // join in when the resolution is usable.
  for (std::uint8_t u = 0; u < UNIT_COUNT; ++u) {
    const auto size = spec_per_inch(u, traditional_points_, spec.pixels_per_inch);
    if (!usable(size)) continue;
    adder.add(u, *c / *size);
    if (u == PICAS) adder.add_pica_points(*c / *size, *c / points_per_inch(traditional_points_));
  }
  const auto reader_size = spec_per_inch(spec.reader_unit, traditional_points_, spec.pixels_per_inch);
  // The worth of one reader unit in shown units: with millimetres shown and centimetres read, 25.4
  // / 2.54 = 10. A reader unit that is no length counts one to one.
  r.default_factor = usable(reader_size) ? *c / *reader_size : 1.0;
  return r;
}

// How many shown units make one scale unit: millimetres shown against inches give 25.4. None if
// either has no usable size.
std::optional<double> Units::length_scale(const LengthSpec& spec) const {
  const auto shown = spec_per_inch(spec.shown_unit, traditional_points_, spec.pixels_per_inch);
  const auto scale = spec_per_inch(spec.scale_unit, traditional_points_, spec.pixels_per_inch);
  if (!usable(shown) || !usable(scale)) return std::nullopt;
  return *shown / *scale;
}

std::string Units::symbol(std::uint8_t unit) const {
  const UnitWords& w = words_ ? *words_ : *english_words();
  return symbol_of_template(w.template_of(unit));
}

std::pair<std::string, std::string> Units::affixes(std::uint8_t unit) const {
  const UnitWords& w = words_ ? *words_ : *english_words();
  const std::string& t = w.template_of(unit);
  const auto at = t.find("{n}");
  // A template without {n} becomes the suffix as a whole, so its text still follows the number.
  if (at == std::string::npos) return {std::string(), t};
  // Spaces stay here, unlike in symbol: "{n} px" gives an empty prefix and " px".
  return {t.substr(0, at), t.substr(at + 3)};
}

}  // namespace tovrin_ui_contract::runtime::env::units
