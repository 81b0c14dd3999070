/*
 * Turns doubles and decimal strings into number and percent text in a region's style, and works
 * out its separators. A value goes through to_decimal, which rounds it to a digit string, then
 * Decimal::parse, then append_body, which maps digits and inserts separators. The Format
 * constructor learns the locale's separators by formatting a probe number, so its steps depend on
 * their order: overrides are settled before anything that calls number. Without locale data,
 * output falls back to Decimal::plain.
 */
#include "tovrin_i18n/format.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "tovrin_i18n/words.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::format {
namespace {

// Bounds on the power of ten of the first and last digit of a Decimal: up to 32768 integer digits
// and 32768 fraction digits pass.
constexpr long MAX_MAGNITUDE = std::numeric_limits<std::int16_t>::max();
constexpr long MIN_MAGNITUDE = std::numeric_limits<std::int16_t>::min();

// The digit set the formatter writes. Percent rows are chosen by it, since one locale can need
// different affixes for each set.
enum class Digits { Latin, Native };

struct PercentRow {
  std::string_view key;
  Digits digits;
  std::string_view prefix;
  std::string_view suffix;
};

constexpr std::string_view NBSP_PERCENT = "\u00A0%";
constexpr std::string_view PLAIN = "%";
constexpr std::string_view PERCENT_NBSP = "%\u00A0";
constexpr std::string_view NNBSP_PERCENT = "\u202F%";
constexpr std::string_view LRM_PERCENT = "\u200E%\u200E";
constexpr std::string_view ARABIC = "\u066A";
constexpr std::string_view ARABIC_ALM = "\u066A\u061C";
constexpr std::string_view NBSP_ARABIC = "\u00A0\u066A";

constexpr Digits L = Digits::Latin;
constexpr Digits N = Digits::Native;

// CLDR percent patterns and signs of the locales whose form is not the plain "50%"; regional
// rows restore the plain form under a parent that differs. Sorted by key.
constexpr PercentRow PERCENT_AFFIXES[] = {
    {"ar", L, "", LRM_PERCENT},       {"ar-BH", N, "", ARABIC_ALM},    {"ar-DJ", N, "", ARABIC_ALM},
    {"ar-EG", N, "", ARABIC_ALM},     {"ar-ER", N, "", ARABIC_ALM},    {"ar-IL", N, "", ARABIC_ALM},
    {"ar-IQ", N, "", ARABIC_ALM},     {"ar-JO", N, "", ARABIC_ALM},    {"ar-KM", N, "", ARABIC_ALM},
    {"ar-KW", N, "", ARABIC_ALM},     {"ar-LB", N, "", ARABIC_ALM},    {"ar-MR", N, "", ARABIC_ALM},
    {"ar-OM", N, "", ARABIC_ALM},     {"ar-PS", N, "", ARABIC_ALM},    {"ar-QA", N, "", ARABIC_ALM},
    {"ar-SA", L, "", ARABIC},         {"ar-SA", N, "", ARABIC_ALM},    {"ar-SD", N, "", ARABIC_ALM},
    {"ar-SO", L, "", ARABIC},         {"ar-SO", N, "", ARABIC_ALM},    {"ar-SS", N, "", ARABIC_ALM},
    {"ar-SY", N, "", ARABIC_ALM},     {"ar-TD", N, "", ARABIC_ALM},    {"ar-YE", N, "", ARABIC_ALM},
    {"az-Arab", N, "", ARABIC},       {"bas", L, "", NBSP_PERCENT},    {"be", L, "", NBSP_PERCENT},
    {"bgn", L, "", ARABIC},           {"bgn", N, "", ARABIC},          {"blo", L, PERCENT_NBSP, ""},
    {"br", L, "", NBSP_PERCENT},      {"bua", L, "", NBSP_PERCENT},    {"ca", L, "", NBSP_PERCENT},
    {"ce", L, "", NBSP_PERCENT},      {"ckb", N, "", NBSP_ARABIC},     {"cs", L, "", NBSP_PERCENT},
    {"cv", L, "", NBSP_PERCENT},      {"da", L, "", NBSP_PERCENT},     {"de", L, "", NBSP_PERCENT},
    {"de-CH", L, "", PLAIN},          {"de-LI", L, "", PLAIN},         {"dsb", L, "", NBSP_PERCENT},
    {"dua", L, "", NBSP_PERCENT},     {"dz", L, "", NBSP_PERCENT},     {"dz", N, "", NBSP_PERCENT},
    {"en-AT", L, "", NBSP_PERCENT},   {"en-DE", L, "", NBSP_PERCENT},  {"en-DK", L, "", NBSP_PERCENT},
    {"en-FI", L, "", NBSP_PERCENT},   {"en-NO", L, "", NBSP_PERCENT},  {"en-SE", L, "", NBSP_PERCENT},
    {"es", L, "", NBSP_PERCENT},      {"es-419", L, "", PLAIN},        {"es-AR", L, "", PLAIN},
    {"es-BO", L, "", PLAIN},          {"es-BR", L, "", PLAIN},         {"es-BZ", L, "", PLAIN},
    {"es-CL", L, "", PLAIN},          {"es-CO", L, "", PLAIN},         {"es-CR", L, "", PLAIN},
    {"es-CU", L, "", PLAIN},          {"es-DO", L, "", PLAIN},         {"es-EC", L, "", PLAIN},
    {"es-GT", L, "", PLAIN},          {"es-HN", L, "", PLAIN},         {"es-MX", L, "", PLAIN},
    {"es-NI", L, "", PLAIN},          {"es-PA", L, "", PLAIN},         {"es-PE", L, "", PLAIN},
    {"es-PR", L, "", PLAIN},          {"es-PY", L, "", PLAIN},         {"es-SV", L, "", PLAIN},
    {"es-US", L, "", PLAIN},          {"es-UY", L, "", PLAIN},         {"es-VE", L, "", PLAIN},
    {"eu", L, PERCENT_NBSP, ""},      {"fa", N, "", ARABIC},           {"fi", L, "", NBSP_PERCENT},
    {"fo", L, "", NBSP_PERCENT},      {"fr", L, "", NBSP_PERCENT},     {"fr-CH", L, "", PLAIN},
    {"gl", L, "", NBSP_PERCENT},      {"gsw", L, "", NBSP_PERCENT},    {"hr", L, "", NBSP_PERCENT},
    {"hsb", L, "", NBSP_PERCENT},     {"ht", L, "", NBSP_PERCENT},     {"kl", L, "", NBSP_PERCENT},
    {"ks", N, "", ARABIC},            {"ksh", L, "", NBSP_PERCENT},    {"ku", L, PLAIN, ""},
    {"ku-Arab", L, "", PLAIN},        {"lb", L, "", NBSP_PERCENT},     {"lrc", N, "", ARABIC},
    {"lt", L, "", NBSP_PERCENT},      {"mk", L, "", NBSP_PERCENT},     {"mzn", N, "", ARABIC},
    {"nb", L, "", NBSP_PERCENT},      {"nds", L, "", NBSP_PERCENT},    {"nn", L, "", NBSP_PERCENT},
    {"no", L, "", NBSP_PERCENT},      {"oc", L, "", NNBSP_PERCENT},    {"pa-Arab", N, "", ARABIC},
    {"ps", N, "", ARABIC},            {"qu", L, "", NBSP_PERCENT},     {"rn", L, "", NBSP_PERCENT},
    {"ro", L, "", NBSP_PERCENT},      {"ru", L, "", NBSP_PERCENT},     {"sd", N, "", ARABIC_ALM},
    {"sdh", N, "", ARABIC_ALM},       {"se", L, "", NBSP_PERCENT},     {"sk", L, "", NBSP_PERCENT},
    {"sl", L, "", NBSP_PERCENT},      {"smn", L, "", NBSP_PERCENT},    {"sv", L, "", NBSP_PERCENT},
    {"tk", L, "", NBSP_PERCENT},      {"tr", L, PLAIN, ""},            {"tt", L, "", NBSP_PERCENT},
    {"uz-Arab", N, "", ARABIC},       {"zgh", L, "", NBSP_PERCENT},
};
// The lookup takes the first row whose key and digits both match, so a key may appear once per
// digit set, as ar-SA does, but a repeated pair would never be reached.
static_assert(std::size(PERCENT_AFFIXES) == 119);

std::string to_text(char32_t c) {
  std::string out;
  utf8::append(out, c);
  return out;
}

// Yields the character only if one decoding step uses up the whole text; empty or longer text
// gives nullopt.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  char32_t c = utf8::next(text, i);
  return i == text.size() ? std::optional<char32_t>(c) : std::nullopt;
}

// A dot or comma is left out here because dot_is_decimal covers those two; what remains are
// separators such as U+066B or a no-break space.
std::optional<char32_t> typed(std::string_view separator) {
  auto c = single_char(separator);
  if (!c || *c == U'.' || *c == U',') return std::nullopt;
  return c;
}

// Skips direction controls, letters, number characters and white space when scanning formatted
// output. A grouping space is therefore never reported as a separator.
bool skipped_in_written(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C) {
    return true;
  }
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0 ||
         u_hasBinaryProperty(u, UCHAR_WHITE_SPACE);
}

// Text for values that to_decimal refused. A finite value gets here when, for instance, too many
// fraction digits were asked for, and shows as NaN.
std::string_view special_text(double value) {
  if (std::isnan(value) || std::isfinite(value)) return "NaN";
  return value > 0 ? "\u221E" : "-\u221E";
}

}  // namespace

// Takes an optional sign, digits, and a dot only if a digit follows it: ".5" and "007" pass, while
// "5.", "-" and "1e5" do not.
std::optional<Decimal> Decimal::parse(std::string_view text) {
  Decimal d;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    d.sign = text[0] == '-' ? Sign::Minus : Sign::Plus;
    text.remove_prefix(1);
  }
  std::size_t dot = text.find('.');
  std::string_view integer = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (integer.empty() && fraction.empty()) return std::nullopt;
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  auto digits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), utf8::is_ascii_digit); };
  if (!digits(integer) || !digits(fraction)) return std::nullopt;
  // For all zeros find_first_not_of gives npos, which min clamps to the size. "007" becomes "7",
  // and "000" becomes empty and is stored as "0" below.
  integer = integer.substr(std::min(integer.find_first_not_of('0'), integer.size()));
  // The cast comes before the subtraction because an empty integer part would otherwise wrap to a
  // huge unsigned value; here it gives -1 and passes.
  if (static_cast<long>(integer.size()) - 1 > MAX_MAGNITUDE || -static_cast<long>(fraction.size()) < MIN_MAGNITUDE) {
    return std::nullopt;
  }
  d.integer = integer.empty() ? "0" : std::string(integer);
  d.fraction = std::string(fraction);
  // Zero carries no sign, so -0.001 rounded to two digits arrives as "-0.00" and is shown as 0.00.
  bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  if (zero) d.sign = Sign::None;
  return d;
}

// ASCII digits without grouping. A plus sign is dropped, so "+5" comes back as "5".
std::string Decimal::plain() const {
  std::string out;
  out.reserve(integer.size() + fraction.size() + 2);
  if (sign == Sign::Minus) out.push_back('-');
  out += integer;
  if (!fraction.empty()) {
    out.push_back('.');
    out += fraction;
  }
  return out;
}

std::optional<Decimal> to_decimal(std::size_t fraction_digits, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Callers keep to the limit; a count beyond it gets no number rather than stopping the program.
  if (fraction_digits > MAX_FRACTION_DIGITS || static_cast<long>(fraction_digits) > -MIN_MAGNITUDE) return std::nullopt;
  std::array<char, 512> small;
  std::vector<char> large;
  // The largest double has 309 integer digits, 311 characters with sign and dot, so 330 leaves
  // room. The stack buffer serves up to 182 fraction digits, the vector more.
  std::size_t size = 330 + fraction_digits;
  char* first = small.data();
  if (size > small.size()) {
    large.resize(size);
    first = large.data();
  }
  // Fixed notation does the rounding and never writes an exponent, which Decimal::parse would
  // reject.
  auto [end, ec] = std::to_chars(first, first + size, value, std::chars_format::fixed, static_cast<int>(fraction_digits));
  if (ec != std::errc{}) return std::nullopt;
  return Decimal::parse(std::string_view(first, static_cast<std::size_t>(end - first)));
}

Format::Format(const region::Region& region, bool latin) : Format(region, latin, data::provider()) {}

Format::Format(const region::Region& region, bool latin, const data::Provider* provider) {
  if (provider != nullptr) formatter = provider->decimal_data(region.numbers_tag, latin);
  generation = words::next_generation();

  // Must run before any override is set, as append_body would apply decimal_override and hide the
  // locale's own sign. Seven integer digits are enough to show grouping with a primary size of 3
  // even when min_grouping is 2.
  Written probe = parts_with(*Decimal::parse("1234567.5"), std::nullopt);
  bool latin_digits = !probe.integer.empty() && utf8::is_ascii_digit(probe.integer[0]);

  std::string effective_decimal = probe.decimal;
  std::string effective_group = probe.group;
  if (latin_digits) {
    if (region.decimal) {
      std::string d = to_text(*region.decimal);
      if (d != probe.decimal) decimal_override = d;
    }
    // No choice keeps the locale's grouping, while an empty string means no separator at all.
    std::optional<std::string> choice;
    if (std::holds_alternative<region::NoGrouping>(region.group)) choice = "";
    if (const auto* c = std::get_if<char32_t>(&region.group)) choice = to_text(*c);
    if (choice && *choice != probe.group) group_override = choice;

    effective_decimal = decimal_override.value_or(probe.decimal);
    effective_group = group_override.value_or(probe.group);
    // The two separators must differ, so the group gives way. If the region sets only the decimal
    // to "," under a locale writing 1,234,567.5, the freed "." becomes the group: 1.234.567,5. If
    // the region chose the group as well, grouping is dropped: 1234567,5.
    if (effective_decimal == effective_group) {
      if (!choice) {
        group_override = probe.decimal != effective_decimal ? probe.decimal : std::string();
      } else {
        group_override = std::string();
      }
      effective_group = *group_override;
    }
  }

  // Try the full tag, then cut its last subtag until a row fits: de-AT takes the row of de,
  // whereas de-CH stops at its own plain one. If no row fits, the affixes keep their initial
  // values.
  std::string_view tag = region.numbers_tag;
  Digits kind = latin_digits ? Digits::Latin : Digits::Native;
  while (true) {
    auto row = std::find_if(std::begin(PERCENT_AFFIXES), std::end(PERCENT_AFFIXES), [&](const PercentRow& r) {
      return r.digits == kind && utf8::equals_ignore_ascii_case(r.key, tag);
    });
    if (row != std::end(PERCENT_AFFIXES)) {
      percent_prefix = row->prefix;
      percent_suffix = row->suffix;
      break;
    }
    std::size_t dash = tag.rfind('-');
    if (dash == std::string_view::npos) break;
    tag = tag.substr(0, dash);
  }

  if (latin_digits) {
    dot_is_decimal = effective_decimal != "," && effective_group != ".";
  } else {
    // With native digits the answer comes from the same region in Latin digits. The inner Format
    // is built with latin true, so it cannot recurse again.
    dot_is_decimal = latin ? true : Format(region, true, provider).dot_is_decimal;
  }
  typed_decimal = typed(effective_decimal);
  typed_group = typed(effective_group);

  // Comes after the overrides because number applies them through write. The text 1,234,567.5
  // gives decimal "." and group ",".
  if (auto found = written_separators(number(1, 1234567.5))) {
    written_decimal = found->first;
    written_group = found->second;
  }
}

// Lays the decimal out after whatever `out` holds; with `parts`, records where the integer part
// ends and the first group and decimal separators.
void Format::append_body(const Decimal& value, const std::string* group_text, std::string& out, Written* parts) const {
  // Callers test formatter first, as it is dereferenced here unchecked. A null group_text means
  // the locale's separator, an empty one none.
  const data::DecimalData& f = *formatter;
  const std::string& group = group_text != nullptr ? *group_text : f.group;
  const std::string& decimal = decimal_override ? *decimal_override : f.decimal;
  std::size_t digits = value.integer.size();
  std::size_t primary = f.primary;
  std::size_t secondary = f.secondary == 0 ? primary : f.secondary;
  // With a primary size of 3 and min_grouping of 2, 1234 stays whole and 12345 is split.
  bool grouping = primary != 0 && digits >= primary + std::max<std::size_t>(1, f.min_grouping);

  std::size_t start = out.size();
  out.reserve(start + (digits + value.fraction.size()) * f.digits[0].size() + digits / 2 * group.size() + decimal.size());
  for (std::size_t i = 0; i < digits; ++i) {
    out += f.digits[static_cast<std::size_t>(value.integer[i] - '0')];
    // Counts the digits still to come. With primary 3 and secondary 2, 1234567 gets separators at
    // magnitudes 5 and 3, giving 12,34,567.
    std::size_t magnitude = digits - 1 - i;
    if (grouping && magnitude >= primary && (magnitude - primary) % secondary == 0) {
      if (parts != nullptr && parts->group.empty()) parts->group = group;
      out += group;
    }
  }
  // Taken before the decimal separator is added, so it holds the digits with their group
  // separators and nothing that was in out earlier.
  if (parts != nullptr) parts->integer = out.substr(start);
  if (!value.fraction.empty()) {
    if (parts != nullptr) parts->decimal = decimal;
    out += decimal;
    for (char c : value.fraction) out += f.digits[static_cast<std::size_t>(c - '0')];
  }
}

const std::string& Format::sign_text(const Decimal& value) const {
  // A reference is returned, so the empty case needs a string that outlives the call.
  static const std::string NONE;
  if (value.sign == Decimal::Sign::Minus) return formatter->minus;
  if (value.sign == Decimal::Sign::Plus) return formatter->plus;
  return NONE;
}

// The group text comes from the caller, not from group_override, whereas decimal_override still
// applies. Without locale data only body is filled, sign included.
Written Format::parts_with(const Decimal& value, const std::optional<std::string>& group_override_text) const {
  Written w;
  if (!formatter) {
    w.body = value.plain();
    return w;
  }
  w.sign = sign_text(value);
  append_body(value, group_override_text ? &*group_override_text : nullptr, w.body, &w);
  return w;
}

std::string Format::write(const Decimal& value) const {
  if (!formatter) return value.plain();
  std::string out = sign_text(value);
  append_body(value, group_override ? &*group_override : nullptr, out, nullptr);
  return out;
}

std::string Format::number(std::size_t fraction_digits, double value) const {
  auto decimal = to_decimal(fraction_digits, value);
  if (!decimal) return std::string(special_text(value));
  return write(*decimal);
}

std::string Format::percent(std::size_t fraction_digits, double fraction) const {
  // Scaling can overflow: 1e307 becomes infinity and is shown as such.
  double value = fraction * 100;
  auto decimal = to_decimal(fraction_digits, value);
  std::string out;
  if (!decimal) {
    out.append(percent_prefix).append(special_text(value)).append(percent_suffix);
    return out;
  }
  if (!formatter) {
    out.append(percent_prefix).append(decimal->plain()).append(percent_suffix);
    return out;
  }
  // The sign goes before the prefix, so minus one half under tr reads -%50.
  out.append(sign_text(*decimal)).append(percent_prefix);
  append_body(*decimal, group_override ? &*group_override : nullptr, out, nullptr);
  out.append(percent_suffix);
  return out;
}

// Takes the last character not skipped as the decimal separator and the first as the group, if
// they differ. "1 234 567,5" yields "," and no group. The text must be unsigned and have a
// fraction, or a sign or group separator would be misread.
std::optional<std::pair<char32_t, std::optional<char32_t>>> Format::written_separators(std::string_view written) {
  std::optional<char32_t> first;
  std::optional<char32_t> last;
  for (std::size_t i = 0; i < written.size();) {
    char32_t c = utf8::next(written, i);
    if (skipped_in_written(c)) continue;
    if (!first) first = c;
    last = c;
  }
  if (!last) return std::nullopt;
  std::optional<char32_t> group;
  if (*first != *last) group = first;
  return std::pair{*last, group};
}

}  // namespace tovrin_i18n::format
