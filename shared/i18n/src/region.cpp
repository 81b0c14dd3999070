/*
 * Derives regional settings such as measurement, paper size, hour cycle, separators and formatting
 * tags from a locale identifier or from the running system. An identifier is split into a Tag, its
 * keywords are applied on top, and the region's defaults fill what is left. The system path reads
 * the environment, the C library and ICU, parses the identifier in the same way and then overrides
 * the parsed settings with what the system reported. The system result is computed once and kept
 * for the life of the process.
 */
#include "tovrin_i18n/region.hpp"

#include <langinfo.h>
#include <locale.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::region {
namespace {

// Counted in characters, not bytes; from_tag cuts longer input before parsing it.
constexpr std::size_t MAX_IDENTIFIER = 64;

// Both region lists hold upper-case codes and are compared exactly, so a Tag's region has to be
// upper-cased before it gets here.
constexpr std::array<std::string_view, 3> US_CUSTOMARY_REGIONS = {"LR", "MM", "US"};
constexpr std::array<std::string_view, 14> LETTER_REGIONS = {
    "BZ", "CA", "CL", "CO", "CR", "GT", "MX", "NI", "PA", "PH", "PR", "SV", "US", "VE",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool all_alpha(std::string_view s) { return std::all_of(s.begin(), s.end(), utf8::is_ascii_alpha); }
// Three to eight letters or digits, the form a value needs to be placed in a tag's -u- extension.
bool is_keyword_value(std::string_view s) {
  return s.size() >= 3 && s.size() <= 8 &&
         std::all_of(s.begin(), s.end(), [](char c) { return utf8::is_ascii_alpha(c) || utf8::is_ascii_digit(c); });
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = utf8::ascii_upper(c);
  return out;
}

std::string title(std::string_view s) {
  std::string out = utf8::ascii_lower(s);
  if (!out.empty()) out[0] = utf8::ascii_upper(out[0]);
  return out;
}

// Cuts a text to at most `max` characters without splitting one.
std::string_view first_chars(std::string_view text, std::size_t max) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < max && i < text.size(); ++n) utf8::next(text, i);
  return text.substr(0, i);
}

// Returns at least one part, even for empty text, so from_tag may read subtags[0] unchecked. Empty
// parts are kept: "a--b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find_first_of(separators, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Unknown keys and values leave the tag unchanged. Values of "ms" and "hc" are matched in lower
// case, which from_tag provides.
void apply(Tag& tag, std::string_view key, std::string_view value) {
  if (key == "ms") {
    if (value == "metric" || value == "uksystem") tag.measurement = Measurement::Metric;
    if (value == "ussystem") tag.measurement = Measurement::UsCustomary;
  } else if (key == "hc") {
    if (value == "h11" || value == "h12") tag.hour_cycle = HourCycle::H12;
    if (value == "h23" || value == "h24") tag.hour_cycle = HourCycle::H24;
  } else if (key == "nu" || key == "numbers") {
    if (is_keyword_value(value)) tag.numbering = utf8::ascii_lower(value);
  } else if (key == "ca" || key == "calendar") {
    // The first valid calendar is kept, whereas for the other keys a later valid value replaces an
    // earlier one.
    if (is_keyword_value(value) && tag.calendar.empty()) tag.calendar = utf8::ascii_lower(value);
  } else if (key == "rg") {
    // The value is a two-letter region padded with "zzzz", so "uszzzz" sets the region to US.
    if (value.size() == 6 && utf8::equals_ignore_ascii_case(value.substr(2), "zzzz") && is_territory(value.substr(0, 2))) {
      tag.region = upper(value.substr(0, 2));
    }
  }
}

// Accepts exactly one character of any byte length; empty or longer text gives nullopt.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  char32_t c = utf8::next(text, i);
  if (i != text.size()) return std::nullopt;
  return c;
}

// The first unquoted hour letter decides. Quoted text is skipped, so "HH 'h'" is a 24-hour format,
// and a doubled quote toggles the flag twice and changes nothing.
std::optional<HourCycle> hour_cycle_of(std::string_view format) {
  bool quoted = false;
  for (char c : format) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && (c == 'H' || c == 'k')) {
      return HourCycle::H24;
    } else if (!quoted && (c == 'h' || c == 'K')) {
      return HourCycle::H12;
    }
  }
  return std::nullopt;
}

}  // namespace

// Gives tags like "ar-EG-u-nu-arab". The calendar is left out because this is also the numbers
// tag; from_parts adds it for dates.
std::string Tag::bcp47() const {
  std::string out = language;
  for (const std::string* part : {&script, &region}) {
    if (part->empty()) continue;
    if (!out.empty()) out.push_back('-');
    out += *part;
  }
  if (!numbering.empty()) out += "-u-nu-" + numbering;
  return out;
}

bool is_territory(std::string_view text) {
  return (text.size() == 2 && all_alpha(text)) ||
         (text.size() == 3 && std::all_of(text.begin(), text.end(), utf8::is_ascii_digit));
}

// Ignores encoding and modifier, so "C.UTF-8" counts as the C locale.
bool is_c_locale(std::string_view text) {
  std::string_view main = utf8::trim(text.substr(0, text.find_first_of("@.")));
  return utf8::equals_ignore_ascii_case(main, "C") || utf8::equals_ignore_ascii_case(main, "POSIX");
}

Region Region::from_parts(const Tag& tag) {
  Region r;
  r.numbers_tag = tag.bcp47();
  r.dates_tag = r.numbers_tag;
  // A tag may have only one -u- extension, so the calendar joins the one for numbering if there is
  // one: "-u-nu-arab-ca-islamic", but "-u-ca-islamic" without numbering.
  if (!tag.calendar.empty()) r.dates_tag += (tag.numbering.empty() ? "-u-ca-" : "-ca-") + tag.calendar;
  // An explicit measurement keyword wins over the region's custom.
  r.measurement = tag.measurement.value_or(contains(US_CUSTOMARY_REGIONS, tag.region) ? Measurement::UsCustomary
                                                                                        : Measurement::Metric);
  r.letter_paper = contains(LETTER_REGIONS, tag.region);
  r.hour_cycle = tag.hour_cycle;
  return r;
}

Region Region::default_region() {
  static const Region DEFAULT = from_parts(Tag{.language = "en", .region = "US"});
  return DEFAULT;
}

Region Region::from_tag(std::string_view identifier) {
  identifier = first_chars(identifier, MAX_IDENTIFIER);
  std::size_t at = identifier.find('@');
  std::string_view main = identifier.substr(0, at);
  std::string_view modifiers = at == std::string_view::npos ? std::string_view{} : identifier.substr(at + 1);
  main = utf8::trim(main.substr(0, main.find('.')));

  // This must come before the language check, where the one-letter "C" would fail and get the
  // plain US default. Here it gets the US tags with metric units, a '.' decimal and no grouping.
  if (is_c_locale(identifier)) {
    Region r = default_region();
    r.measurement = Measurement::Metric;
    r.letter_paper = false;
    r.decimal = U'.';
    r.group = NoGrouping{};
    return r;
  }

  std::vector<std::string_view> subtags = split(main, "-_");
  // Without a language of two or three letters nothing else is read, and the result is the default
  // region.
  if (subtags[0].size() < 2 || subtags[0].size() > 3 || !all_alpha(subtags[0])) return default_region();

  Tag tag;
  tag.language = utf8::ascii_lower(subtags[0]);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    std::string_view sub = subtags[i];
    // A single character starts an extension and ends the ordinary subtags. Only "u" is read;
    // whatever follows another one is ignored.
    if (sub.size() == 1) {
      if ((sub == "u" || sub == "U") && i + 1 < subtags.size()) {
        std::optional<std::string> key;
        for (++i; i < subtags.size(); ++i) {
          std::string_view s = subtags[i];
          if (s.size() == 1) break;
          if (s.size() == 2) {
            key = utf8::ascii_lower(s);
          } else if (key) {
            // Only the first value after a key is kept, so "ca-islamic-civil" gives "islamic". The
            // key is reset because a moved-from optional still counts as set.
            pairs.emplace_back(std::move(*key), utf8::ascii_lower(s));
            key.reset();
          }
        }
      }
      break;
    }
    // Once the region is known, variants are skipped, but the loop goes on so that a later -u-
    // extension is still reached.
    if (!tag.region.empty()) continue;
    if (sub.size() == 4 && all_alpha(sub)) {
      if (tag.script.empty()) tag.script = title(sub);
    } else if (is_territory(sub)) {
      tag.region = upper(sub);
    }
  }

  if (at != std::string_view::npos) {
    // Handles both "@calendar=buddhist;numbers=thai" and a bare script name as in "sr_RS@latin",
    // which replaces a script given earlier.
    for (std::string_view item : split(modifiers, ";")) {
      std::size_t eq = item.find('=');
      if (eq != std::string_view::npos) {
        pairs.emplace_back(utf8::ascii_lower(utf8::trim(item.substr(0, eq))),
                           utf8::ascii_lower(utf8::trim(item.substr(eq + 1))));
      } else if (utf8::equals_ignore_ascii_case(item, "cyrillic")) {
        tag.script = "Cyrl";
      } else if (utf8::equals_ignore_ascii_case(item, "latin")) {
        tag.script = "Latn";
      }
    }
  }
  // Keywords are applied after the subtags so that "rg" can override the region:
  // "en-GB-u-rg-uszzzz" ends up with US, and so with US customary units and letter paper.
  for (const auto& [key, value] : pairs) apply(tag, key, value);
  // Comes after the keywords, since "rg" may already have supplied a region for plain "en".
  if (tag.language == "en" && tag.region.empty()) tag.region = "US";
  return from_parts(tag);
}

// Measurement and separators come from the system even when the identifier implied others, while
// the tags and paper size stay as parsed. The hour cycle changes only if the system's pattern
// shows one.
Region Region::from_system(const SystemLocale& system) {
  Region r = from_tag(system.identifier);
  r.measurement = system.uses_metric ? Measurement::Metric : Measurement::UsCustomary;
  r.decimal = single_char(system.decimal_separator);
  if (system.grouping_separator.empty()) {
    r.group = NoGrouping{};
  } else if (auto c = single_char(system.grouping_separator)) {
    r.group = *c;
  } else {
    // A separator of several characters cannot be stored as one, so the grouping is left unset,
    // which is distinct from NoGrouping.
    r.group = std::monostate{};
  }
  if (system.hour_format) {
    if (auto cycle = hour_cycle_of(*system.hour_format)) r.hour_cycle = *cycle;
  }
  return r;
}

Region Region::system() {
  // Read on the first call only, so later changes to the environment have no effect.
  static const Region SYSTEM = from_system(read_system_locale());
  return SYSTEM;
}

SystemLocale read_system_locale() {
  SystemLocale out;
  // The numeric locale decides how numbers are written; the usual environment order applies.
  std::string identifier = "C";
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') {
      identifier = value;
      break;
    }
  }
  out.identifier = identifier;

  locale_t loc = newlocale(LC_NUMERIC_MASK | LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
  // An empty name asks for the environment's locale, which fails if that locale is not installed;
  // the C locale then takes its place.
  if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_NUMERIC_MASK | LC_MEASUREMENT_MASK, "C", nullptr);
  if (loc != static_cast<locale_t>(nullptr)) {
    // Both strings are copied before freelocale, after which the returned pointers may no longer
    // be valid.
    out.decimal_separator = nl_langinfo_l(RADIXCHAR, loc);
    out.grouping_separator = nl_langinfo_l(THOUSEP, loc);
    // glibc answers 1 for metric and 2 for US customary.
    out.uses_metric = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc)[0] != 2;
    freelocale(loc);
  } else {
    out.decimal_separator.assign(1, '.');
  }

  // Parsing turns a POSIX name like "de_DE.UTF-8" into the tag "de-DE" for ICU.
  Region parsed = Region::from_tag(identifier);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(parsed.dates_tag, status);
  if (U_SUCCESS(status)) {
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
      // In ICU "j" asks for the locale's preferred hour format, such as "HH" or "h a", which
      // hour_cycle_of reads later. If any ICU step fails, hour_format stays unset and the
      // identifier's own hour cycle stands.
      icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
      if (U_SUCCESS(status)) {
        std::string text;
        pattern.toUTF8String(text);
        out.hour_format = std::move(text);
      }
    }
  }
  return out;
}

}  // namespace tovrin_i18n::region
