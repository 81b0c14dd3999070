#pragma once
// The translation service of a UI application: its locales with their catalogs and fallbacks,
// translated and counted words, pseudo-localisation, tag matching and the shared formats.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_i18n/catalog.hpp"
#include "tovrin_i18n/date.hpp"
#include "tovrin_i18n/format.hpp"
#include "tovrin_i18n/plural.hpp"
#include "tovrin_i18n/region.hpp"

namespace tovrin_i18n {

// A locale's index in its service: 0 is English, 1 the pseudo-locale, then the application's.
using Lang = std::size_t;

inline constexpr Lang ENGLISH = 0;
inline constexpr Lang PSEUDO = 1;

// One embedded locale; the texts are the program's own static data.
struct LocaleSource {
  std::string_view tag;
  std::string_view common;
  std::string_view app;
};

class Locale {
 public:
  std::string tag;  // ASCII lower case
  std::string_view common;
  std::string_view app;
  std::vector<Lang> fallbacks;
  std::optional<plural::Rules> plural_rules;
  std::vector<plural::Category> categories;
  std::size_t plural_count = 1;
  bool matchable = false;

  // Read on the first call, from whichever thread asks first; the others wait.
  const catalog::Parsed& parsed() const;

 private:
  mutable std::once_flag parsed_once_;
  mutable std::unique_ptr<const catalog::Parsed> parsed_;
};

// A (context, source text) key of `I18n::find`.
using Key = std::pair<std::string_view, std::string_view>;

class I18n {
 public:
  struct Options {
    // The host's preferred languages, most preferred first; by default read from the
    // environment (LANGUAGE, then LC_ALL, LC_MESSAGES or LANG).
    std::function<std::vector<std::string>()> preferred_languages;
    // Where numbers and dates are written for; by default the running user's region.
    std::optional<region::Region> region;
    // Plural rules come from here; none gives no locale plural rules.
    const data::Provider* provider = data::provider();
  };

  struct Created {
    std::shared_ptr<I18n> service;
    std::vector<std::string> warnings;
  };

  static Created create(std::span<const LocaleSource> sources, std::span<const std::string_view> matchable);
  static Created create(std::span<const LocaleSource> sources, std::span<const std::string_view> matchable,
                        Options options);

  const std::vector<std::unique_ptr<Locale>>& locales() const { return locales_; }

  // The first translation of the keys along the locale's fallbacks, locale by locale.
  std::optional<std::string_view> find(Lang lang, std::span<const Key> keys) const;
  std::optional<std::string_view> find(Lang lang, std::initializer_list<Key> keys) const;

  std::string trn(Lang lang, std::uint64_t n, std::string_view one, std::string_view other) const;

  // The pseudo-localised text, stored for the life of the service.
  std::string_view mark(std::string_view text) const;

  std::shared_ptr<const format::Format> format() const;
  std::shared_ptr<const date::DateFormat> dates() const;

  std::optional<Lang> match_tag(std::string_view tag) const;
  Lang system_lang() const;

  explicit I18n(Options options) : options_(std::move(options)) {}

 private:
  Options options_;
  std::vector<std::unique_ptr<Locale>> locales_;
  mutable std::mutex marks_mutex_;
  mutable std::map<std::string, std::string, std::less<>> marks_;
  mutable std::once_flag system_once_;
  mutable Lang system_ = ENGLISH;
  mutable std::shared_mutex format_mutex_;
  mutable std::shared_ptr<const format::Format> format_;
  mutable std::shared_mutex dates_mutex_;
  mutable std::shared_ptr<const date::DateFormat> dates_;
};

// The host's preferred interface languages from the environment.
std::vector<std::string> environment_languages();

// "⟦" + each line + "⟧".
std::string pseudo_localise(std::string_view text);

}  // namespace tovrin_i18n
