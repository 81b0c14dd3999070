/*
 * Turns a language tag or POSIX locale name into an ordered list of tags to try, and loads plural
 * rules for a locale. The candidate path lower-cases the name, cuts it into subtags, moves a
 * script modifier into place and then shortens the tag step by step, with special handling for
 * scripts, Chinese and Portuguese. The plural path checks the language against a fixed list,
 * parses the provider's rule text and probes it to learn which categories occur.
 */
#include "negotiation.hpp"

#include <algorithm>

#include "tovrin_i18n/data.hpp"
#include "tovrin_i18n/scripts.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::negotiation {

// The array size is repeated in the header's declaration, so adding or removing an entry means
// changing both. Entries are lower case because they are compared exactly with a lower-cased
// language.
const std::array<std::string_view, 222> PLURAL_LANGUAGES = {
    "af",  "ak",  "am",  "an",  "ar",  "ars", "as",  "asa", "ast", "az",  "bal", "be",  "bem", "bez", "bg",
    "bho", "blo", "bm",  "bn",  "bo",  "br",  "brx", "bs",  "ca",  "ce",  "ceb", "cgg", "chr", "ckb", "cs",
    "csw", "cv",  "cy",  "da",  "de",  "doi", "dsb", "dv",  "dz",  "ee",  "el",  "en",  "eo",  "es",  "et",
    "eu",  "fa",  "ff",  "fi",  "fil", "fo",  "fr",  "fur", "fy",  "ga",  "gd",  "gl",  "gsw", "gu",  "guw",
    "gv",  "ha",  "haw", "he",  "hi",  "hnj", "hr",  "hsb", "hu",  "hy",  "ia",  "id",  "ie",  "ig",  "ii",
    "io",  "is",  "it",  "iu",  "ja",  "jbo", "jgo", "jmc", "jv",  "jw",  "ka",  "kab", "kaj", "kcg", "kde",
    "kea", "kk",  "kkj", "kl",  "km",  "kn",  "ko",  "kok", "ks",  "ksb", "ksh", "ku",  "kw",  "ky",  "lag",
    "lb",  "lg",  "lij", "lkt", "lld", "ln",  "lo",  "lt",  "lv",  "mas", "mg",  "mgo", "mk",  "ml",  "mn",
    "mo",  "mr",  "ms",  "mt",  "my",  "nah", "naq", "nb",  "nd",  "ne",  "nl",  "nn",  "nnh", "no",  "nqo",
    "nr",  "nso", "ny",  "nyn", "om",  "or",  "os",  "osa", "pa",  "pap", "pcm", "pl",  "prg", "ps",  "pt",
    "rm",  "ro",  "rof", "ru",  "rwk", "sah", "saq", "sat", "sc",  "scn", "sd",  "sdh", "se",  "seh", "ses",
    "sg",  "sgs", "sh",  "shi", "si",  "sk",  "sl",  "sma", "smi", "smj", "smn", "sms", "sn",  "so",  "sq",
    "sr",  "ss",  "ssy", "st",  "su",  "sv",  "sw",  "syr", "ta",  "te",  "teo", "th",  "ti",  "tig", "tk",
    "tl",  "tn",  "to",  "tpi", "tr",  "ts",  "tzm", "ug",  "uk",  "und", "ur",  "uz",  "ve",  "vec", "vi",
    "vo",  "vun", "wa",  "wae", "wo",  "xh",  "xog", "yi",  "yo",  "yue", "zh",  "zu",
};

namespace {

using Subtags = std::vector<std::string>;

bool is_script(std::string_view s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), utf8::is_ascii_alpha);
}

bool is_region(std::string_view s) {
  return (s.size() == 2 && std::all_of(s.begin(), s.end(), utf8::is_ascii_alpha)) ||
         (s.size() == 3 && std::all_of(s.begin(), s.end(), utf8::is_ascii_digit));
}

// Gives the script that a plain language tag stands for when the language is written in several,
// such as "cyrl" for "sr". For languages outside the table there is no answer, and from_subtags
// then removes nothing.
std::optional<std::string_view> default_script(std::string_view language) {
  struct Row {
    std::string_view script;
    std::initializer_list<std::string_view> languages;
  };
  static const Row ROWS[] = {
      {"cyrl", {"be", "kk", "ky", "mn", "sr", "tg"}},
      {"hans", {"zh"}},
      {"latn", {"az", "bs", "ha", "ku", "ms", "uz"}},
      {"arab", {"ks", "sd", "ug"}},
      {"guru", {"pa"}},
  };
  for (const Row& row : ROWS) {
    if (std::find(row.languages.begin(), row.languages.end(), language) != row.languages.end()) return row.script;
  }
  return std::nullopt;
}

std::string join(const Subtags& subtags, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back('-');
    out += subtags[i];
  }
  return out;
}

// Compares whole subtags, so "latn" is found in "sr-latn" but not in "sr-latnx".
bool has_subtag(std::string_view tag, std::string_view subtag) {
  std::size_t start = 0;
  while (start <= tag.size()) {
    std::size_t end = tag.find('-', start);
    if (end == std::string_view::npos) end = tag.size();
    if (tag.substr(start, end - start) == subtag) return true;
    start = end + 1;
  }
  return false;
}

// Expects at least one subtag, all in lower case, with any script in second place. When the region
// implies a script, the tag as given comes first, followed by the candidates of the tag with that
// script inserted. A four-letter script in second place fails the region test, so the recursion
// goes only one level deep.
std::vector<std::string> from_subtags(const Subtags& subtags) {
  const std::string& language = subtags[0];
  if (subtags.size() > 1 && !is_script(subtags[1]) && language != "zh" && is_region(subtags[1])) {
    if (auto script = scripts::region_script(language, subtags[1])) {
      Subtags with_script = subtags;
      with_script.insert(with_script.begin() + 1, std::string(*script));
      std::vector<std::string> out{join(subtags, subtags.size())};
      for (std::string& c : from_subtags(with_script)) out.push_back(std::move(c));
      return out;
    }
  }

  std::vector<std::string> out;
  // Drops subtags from the end: "de-at-1996" gives "de-at-1996", "de-at" and "de".
  for (std::size_t n = subtags.size(); n > 0; --n) out.push_back(join(subtags, n));

  // A reader of a non-default script should not fall back to the default one. For "sr-latn-rs" the
  // list keeps "sr-latn-rs" and "sr-latn" but loses "sr", which stands for Cyrillic; "sr-cyrl"
  // keeps "sr".
  if (subtags.size() > 1 && is_script(subtags[1]) && language.size() == 2) {
    auto fallback = default_script(language);
    if (fallback && *fallback != subtags[1]) {
      const std::string& script = subtags[1];
      std::erase_if(out, [&](const std::string& c) { return !has_subtag(c, script); });
    }
  }

  if (language == "zh") {
    bool named = std::any_of(subtags.begin(), subtags.end(), [](const std::string& s) { return s == "hans" || s == "hant"; });
    if (!named) {
      bool traditional = std::any_of(subtags.begin() + 1, subtags.end(), [](const std::string& s) {
        return is_region(s) && scripts::region_script("zh", s) == "hant";
      });
      // The script tag goes just before the last entry, so plain "zh" gives "zh-hans" and then
      // "zh". The list holds at least the full tag, so end() - 1 is valid.
      out.insert(out.end() - 1, traditional ? "zh-hant" : "zh-hans");
    }
  }

  // Brazilian Portuguese is the last resort for other Portuguese tags: "pt" gives "pt", then
  // "pt-br".
  if (language == "pt" && std::find(out.begin(), out.end(), "pt-br") == out.end()) out.emplace_back("pt-br");
  return out;
}

}  // namespace

// For "sr_RS.UTF-8@latin" the base is "sr_rs" and the modifier inserts "latn", which leads to
// "sr-latn-rs" and "sr-latn".
std::vector<std::string> candidates_unchecked(std::string_view tag) {
  std::string lower = utf8::ascii_lower(tag);
  std::string_view text = lower;
  std::string_view base = text.substr(0, text.find_first_of("@."));

  Subtags subtags;
  std::size_t start = 0;
  while (start <= base.size()) {
    std::size_t end = base.find_first_of("-_", start);
    if (end == std::string_view::npos) end = base.size();
    // Empty parts are skipped, so "de--at" reads like "de-at", and a tag with no parts at all
    // gives an empty list.
    if (end > start) subtags.emplace_back(base.substr(start, end - start));
    start = end + 1;
  }
  if (subtags.empty()) return {};

  if (auto at = text.find('@'); at != std::string_view::npos) {
    std::string_view modifier = text.substr(at + 1);
    // The script goes right after the language because from_subtags looks for it only there.
    if (modifier == "cyrillic") subtags.insert(subtags.begin() + 1, "cyrl");
    if (modifier == "latin") subtags.insert(subtags.begin() + 1, "latn");
  }
  return from_subtags(subtags);
}

std::optional<plural::LocaleRules> plural_rules(std::string_view tag) { return plural_rules(tag, data::provider()); }

std::optional<plural::LocaleRules> plural_rules(std::string_view tag, const data::Provider* provider) {
  auto id = data::parse_tag(tag);
  if (!id) return std::nullopt;
  std::string language = utf8::ascii_lower(id->language);
  // A tag without a language uses the "und" entry of the list.
  if (language.empty()) language = "und";
  if (std::find(PLURAL_LANGUAGES.begin(), PLURAL_LANGUAGES.end(), language) == PLURAL_LANGUAGES.end()) {
    return std::nullopt;
  }
  // The data's plain pt is Brazilian; every other Portuguese follows the European rule.
  std::string locale = language;
  if (language == "pt") locale = utf8::equals_ignore_ascii_case(id->region, "BR") ? "pt" : "pt_PT";

  // A null provider gives no rules, just like an unlisted language or rule text that fails to
  // parse.
  if (provider == nullptr) return std::nullopt;
  auto text = provider->plural_rules(locale);
  if (!text) return std::nullopt;
  auto rules = plural::Rules::parse(*text);
  if (!rules) return std::nullopt;

  std::array<bool, 6> seen{};
  // Records which categories the counts 0 to 1000 reach; one that first occurs at 1000000 would
  // not be listed. The probe must run before the rules are moved into the result.
  for (std::uint64_t n = 0; n <= 1000; ++n) seen[static_cast<std::size_t>(rules->category(n))] = true;
  plural::LocaleRules out{std::move(*rules), {}};
  // Walking the flags by index lists each category once, in enum order.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i]) out.categories.push_back(static_cast<plural::Category>(i));
  }
  return out;
}

}  // namespace tovrin_i18n::negotiation
