/*
 * Builds one I18n service with a German source and hands the same object to each caller. catalog()
 * creates it on the first call and keeps it in a static; german() wraps it in Words set to DE,
 * which has to stay the number the service gives the source in SOURCES.
 */
#pragma once
// An i18n catalog in English and German for the environment's tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/words.hpp>

namespace env_support {

inline constexpr tovrin_i18n::Lang DE = 2;

inline std::shared_ptr<const tovrin_i18n::I18n> catalog() {
  static const std::string DE_COMMON =
      "@id\tcommon.cancel\tAbbrechen\n"
      "@id\tcommon.close\tSchließen\n"
      "@id\tcommon.caption\t{label}:\n"  // placeholders differ: never used
      "@id\tcommon.resetToValue\tZurück auf {value}\n"
      "@id\ttable.headerTip\tKlicken zum Sortieren.\n"
      "@id\tunits.millimetres\t{n} Millimeter\n"
      "@id\tunits.millimetresName\tMillimeter\n"
      "@id\tunits.percent\t{n} %\n"
      "@id\tunits.q\t{n} Qu\n";
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE_COMMON, ""}};
  static const auto SERVICE = [] {
    tovrin_i18n::I18n::Options options;
    // No preferred languages and a fixed de-DE region, so neither setting is taken from the
    // machine that runs the tests.
    options.preferred_languages = [] { return std::vector<std::string>{}; };
    options.region = tovrin_i18n::region::Region::from_tag("de-DE");
    return std::shared_ptr<const tovrin_i18n::I18n>(
        tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service);
  }();
  return SERVICE;
}

inline tovrin_i18n::words::Words german() { return tovrin_i18n::words::Words::from_i18n(catalog(), DE); }

}  // namespace env_support
