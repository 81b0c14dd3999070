/*
 * Reads digits, separators, grouping sizes and plural rules from ICU and returns them as plain
 * strings and numbers. `Provider::decimal_data` turns a tag into a locale, `resolve` moves locales
 * without data to the root, and `load_decimal` collects the symbols, taking the grouping from the
 * resource bundles through `number_element`. `provider` gives out one shared instance, or null
 * when the ICU data cannot be read, and the outcome of its first call holds for the rest of the
 * process. ICU failures end in empty results or a fallback.
 */
#include "tovrin_i18n/data.hpp"

#include <tovrin_log/log.hpp>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/plurrule.h>
#include <unicode/uclean.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <initializer_list>
#include <memory>

namespace tovrin_i18n::data {
namespace {

const tovrin_log::Logger LOG{"tovrin_i18n::data"};

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

struct BundleCloser {
  void operator()(UResourceBundle* b) const { ures_close(b); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

// A locale without data of its own would be answered from the process's default locale; the
// answer must not depend on the environment, so such a locale is served by the root instead.
icu::Locale resolve(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  Bundle bundle(ures_open(nullptr, locale.getBaseName(), &status));
  if (status != U_USING_DEFAULT_WARNING) return locale;
  icu::Locale root = icu::Locale::getRoot();
  UErrorCode s = U_ZERO_ERROR;
  char value[64];
  int32_t n = locale.getKeywordValue("numbers", value, sizeof value, s);
  // The numbering asked for survives the move to the root. A value that fills the whole buffer
  // would have no terminating NUL, so it is ignored.
  if (U_SUCCESS(s) && n > 0 && n < static_cast<int32_t>(sizeof value)) {
    s = U_ZERO_ERROR;
    root.setKeywordValue("numbers", value, s);
  }
  return root;
}

// A string under NumberElements, looked up through the locale's parent chain up to the root as
// the data's own fallback does.
std::optional<std::string> number_element(const icu::Locale& locale, std::initializer_list<const char*> path) {
  std::string name = locale.getBaseName();
  // `ures_openDirect` does no fallback of its own, so each round tries one bundle and then picks
  // the parent. The limit of 16 rounds ends the walk even if the parent links formed a circle.
  for (int depth = 0; depth < 16; ++depth) {
    UErrorCode status = U_ZERO_ERROR;
    Bundle bundle(ures_openDirect(nullptr, name.empty() ? "root" : name.c_str(), &status));
    if (U_SUCCESS(status)) {
      Bundle node(ures_getByKey(bundle.get(), "NumberElements", nullptr, &status));
      // ICU calls do nothing when handed a failed status, so the path can be walked to its end and
      // checked once afterwards.
      for (const char* key : path) node.reset(ures_getByKey(node.get(), key, nullptr, &status));
      int32_t len = 0;
      const UChar* s = U_SUCCESS(status) ? ures_getString(node.get(), &len, &status) : nullptr;
      if (U_SUCCESS(status) && s != nullptr) return to_utf8(icu::UnicodeString(s, len));
    }
    if (name.empty() || name == "root") return std::nullopt;
    // An explicit parent (es_MX is under es_419) comes before plain truncation.
    UErrorCode ps = U_ZERO_ERROR;
    int32_t len = 0;
    const UChar* parent = bundle ? ures_getStringByKey(bundle.get(), "%%Parent", &len, &ps) : nullptr;
    if (U_SUCCESS(ps) && parent != nullptr) {
      name = to_utf8(icu::UnicodeString(parent, len));
      continue;
    }
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode us = U_ZERO_ERROR;
    // Truncation drops the last part of the name: de_AT leads to de, and de to the empty name,
    // which opens the root.
    int32_t n = uloc_getParent(name.c_str(), buffer, sizeof buffer, &us);
    name = U_SUCCESS(us) ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  return std::nullopt;
}

std::optional<std::string> decimal_pattern(const icu::Locale& locale, const char* numbering) {
  // The locale's own numbering is searched up the whole parent chain before the pattern for Latin
  // digits is tried.
  if (auto p = number_element(locale, {numbering, "patterns", "decimalFormat"})) return p;
  return number_element(locale, {"latn", "patterns", "decimalFormat"});
}

std::uint8_t minimum_grouping(const icu::Locale& locale) {
  auto text = number_element(locale, {"minimumGroupingDigits"});
  // Anything but a single digit from 1 to 4 counts as 1, the value that asks for no extra digits
  // before the first separator.
  if (!text || text->size() != 1 || (*text)[0] < '1' || (*text)[0] > '4') return 1;
  return static_cast<std::uint8_t>((*text)[0] - '0');
}

// Grouping sizes from the integer part of a pattern such as #,##,##0.###.
void grouping_sizes(std::string_view pattern, DecimalData& out) {
  // Whatever follows a semicolon is the pattern for negative numbers and would disturb the count.
  pattern = pattern.substr(0, pattern.find(';'));
  std::size_t begin = pattern.find_first_of("#0@,");
  std::size_t end = pattern.find_first_not_of("#0@,", begin == std::string_view::npos ? 0 : begin);
  std::string_view integer = begin == std::string_view::npos ? std::string_view{} : pattern.substr(begin, end - begin);
  std::size_t last = integer.rfind(',');
  if (last == std::string_view::npos) {
    out.primary = 0;
    out.secondary = 0;
    return;
  }
  // For #,##,##0.### the integer part #,##,##0 has 8 characters with commas at 1 and 4, so the
  // primary size is 8 - 4 - 1 = 3 and the secondary 4 - 1 - 1 = 2. With one comma, as in #,##0,
  // the secondary size stays 0.
  out.primary = static_cast<std::uint8_t>(integer.size() - last - 1);
  std::size_t previous = last == 0 ? std::string_view::npos : integer.rfind(',', last - 1);
  out.secondary = previous == std::string_view::npos ? 0 : static_cast<std::uint8_t>(last - previous - 1);
}

std::optional<DecimalData> load_decimal(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> ns(icu::NumberingSystem::createInstance(locale, status));
  // Algorithmic systems such as Roman numerals have no set of ten digits to fill `digits` with, so
  // they give no data.
  if (U_FAILURE(status) || !ns || ns->isAlgorithmic() || ns->getRadix() != 10) return std::nullopt;
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> digits(icu::NumberingSystem::createInstanceByName(ns->getName(), status));
  if (U_FAILURE(status) || !digits) return std::nullopt;
  icu::UnicodeString description = digits->getDescription();
  if (description.countChar32() != 10) return std::nullopt;

  status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(locale, *ns, status);
  if (U_FAILURE(status)) return std::nullopt;

  DecimalData out;
  out.numbering = ns->getName();
  for (int32_t i = 0, at = 0; i < 10; ++i) {
    // Moves by code point, because digits outside the Basic Multilingual Plane take two UTF-16
    // units and a plain index would split them.
    int32_t next = description.moveIndex32(at, 1);
    out.digits[static_cast<std::size_t>(i)] = to_utf8(description.tempSubStringBetween(at, next));
    at = next;
  }
  using S = icu::DecimalFormatSymbols;
  out.decimal = to_utf8(symbols.getSymbol(S::kDecimalSeparatorSymbol));
  out.group = to_utf8(symbols.getSymbol(S::kGroupingSeparatorSymbol));
  out.minus = to_utf8(symbols.getSymbol(S::kMinusSignSymbol));
  out.plus = to_utf8(symbols.getSymbol(S::kPlusSignSymbol));
  auto pattern = decimal_pattern(locale, ns->getName());
  if (!pattern) return std::nullopt;
  grouping_sizes(*pattern, out);
  out.min_grouping = minimum_grouping(locale);
  return out;
}

}  // namespace

std::optional<LocaleId> parse_tag(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  return LocaleId{locale.getLanguage(), locale.getScript(), locale.getCountry()};
}

std::optional<std::string> Provider::plural_rules(std::string_view name) const {
  // The plural data has its own locale list, wider than the rest, and falls back to the root
  // within it.
  icu::Locale locale(std::string(name).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, UPLURAL_TYPE_CARDINAL, status));
  if (U_FAILURE(status) || !rules) return std::nullopt;
  std::string text = to_utf8(rules->getRules());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<DecimalData> Provider::decimal_data(std::string_view tag, bool latin) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  // A tag that cannot be parsed is answered with the root's data instead of being refused.
  if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
  if (latin) {
    status = U_ZERO_ERROR;
    locale.setUnicodeKeywordValue("nu", "latn", status);
  }
  // Must come after the numbering is set above, since `resolve` carries that keyword over to the
  // root.
  locale = resolve(locale);
  if (auto data = load_decimal(locale)) return data;
  icu::Locale plain(locale.getBaseName());
  // The second try drops the keywords, as a numbering named in the tag may be what made the first
  // one fail. Equal names mean there were no keywords, and loading again would give the same
  // failure.
  if (std::string_view(plain.getName()) == locale.getName()) return std::nullopt;
  return load_decimal(plain);
}

const Provider* provider() {
  static const Provider* const PROVIDER = []() -> const Provider* {
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    if (U_SUCCESS(status)) {
      // A trial read: a failure lands in `status`, and the bundle is closed again at once.
      Bundle root(ures_open(nullptr, "root", &status));
    }
    if (U_FAILURE(status)) {
      LOG.warn("locale data cannot be read: {}", u_errorName(status));
      return nullptr;
    }
    static const Provider instance;
    return &instance;
  }();
  return PROVIDER;
}

}  // namespace tovrin_i18n::data
