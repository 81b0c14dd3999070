/*
 * Builds the translation service from embedded catalogs, looks up texts and plurals, and picks the
 * language to show. A Lang is an index into the locale list, where create puts "en" and "pseudo"
 * in slots 0 and 1 and the sources from slot 2 on. Lookups walk a locale's fallbacks and parse
 * each catalog on first use. Formats, dates, marked texts and the system language are also made on
 * demand and kept, guarded by mutexes or a once flag.
 */
#include "tovrin_i18n/i18n.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "bidi.hpp"
#include "tovrin_i18n/message.hpp"
#include "negotiation.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n {
namespace {

// Two letters or three digits, as in br or 419. A four-letter script subtag fails, so zh-hant gets
// no fallback to zh.
bool is_region_subtag(std::string_view s) {
  if (s.size() == 2) return utf8::is_ascii_alpha(s[0]) && utf8::is_ascii_alpha(s[1]);
  if (s.size() == 3) return utf8::is_ascii_digit(s[0]) && utf8::is_ascii_digit(s[1]) && utf8::is_ascii_digit(s[2]);
  return false;
}

}  // namespace

// Concurrent first callers wait for a single parse. The tag, texts and plural_count must be final
// before that, as later changes are not read.
const catalog::Parsed& Locale::parsed() const {
  std::call_once(parsed_once_, [this] {
    auto read = std::make_unique<const catalog::Parsed>(catalog::parse_locale(tag, common, app, plural_count));
    for (const auto& error : read->errors) tovrin_log::warn("tovrin_i18n", "translation catalog: {}; row skipped", error);
    parsed_ = std::move(read);
  });
  return *parsed_;
}

I18n::Created I18n::create(std::span<const LocaleSource> sources, std::span<const std::string_view> matchable) {
  return create(sources, matchable, Options{});
}

I18n::Created I18n::create(std::span<const LocaleSource> sources, std::span<const std::string_view> matchable,
                           Options options) {
  // system_lang calls this without testing it, so it must be filled here.
  if (!options.preferred_languages) options.preferred_languages = environment_languages;
  auto service = std::make_shared<I18n>(std::move(options));
  std::vector<std::string> warnings;
  // These come first so that a source tagged en or pseudo fails the duplicate check below. They
  // get no fallbacks, so find returns nothing for them.
  for (std::string_view reserved : {"en", "pseudo"}) {
    auto locale = std::make_unique<Locale>();
    locale->tag = reserved;
    service->locales_.push_back(std::move(locale));
  }
  for (const auto& source : sources) {
    std::string tag = utf8::ascii_lower(source.tag);
    bool taken = false;
    for (const auto& existing : service->locales_) taken = taken || existing->tag == tag;
    if (taken) {
      warnings.push_back(fmt::format("{}: reserved or embedded twice; skipped", tag));
      continue;
    }
    auto locale = std::make_unique<Locale>();
    locale->tag = tag;
    locale->common = source.common;
    locale->app = source.app;
    if (auto rules = negotiation::plural_rules(tag, service->options_.provider)) {
      locale->plural_rules = std::move(rules->rules);
      locale->categories = std::move(rules->categories);
      locale->plural_count = locale->categories.size();
    } else {
      warnings.push_back(fmt::format("{}: no plural rules; plurals show in English", tag));
    }
    // This limits match_tag only; an unlisted locale still loads and can serve as a fallback
    // parent.
    for (std::string_view m : matchable) locale->matchable = locale->matchable || utf8::equals_ignore_ascii_case(tag, m);
    service->locales_.push_back(std::move(locale));
  }
  auto& locales = service->locales_;
  // A second pass, since a parent may be listed after its region. pt-br gets itself, then pt. Only
  // one subtag is cut, and English is not in the chain.
  for (Lang i = 2; i < locales.size(); ++i) {
    locales[i]->fallbacks = {i};
    std::string_view tag = locales[i]->tag;
    std::size_t dash = tag.rfind('-');
    if (dash == std::string_view::npos || !is_region_subtag(tag.substr(dash + 1))) continue;
    std::string_view parent = tag.substr(0, dash);
    for (Lang j = 2; j < locales.size(); ++j) {
      if (j != i && locales[j]->tag == parent) {
        locales[i]->fallbacks.push_back(j);
        break;
      }
    }
  }
  return {std::move(service), std::move(warnings)};
}

std::optional<std::string_view> I18n::find(Lang lang, std::span<const Key> keys) const {
  if (lang >= locales_.size()) return std::nullopt;
  // Locales form the outer loop, so any key found in the regional catalog wins over the first key
  // in its parent.
  for (Lang c : locales_[lang]->fallbacks) {
    if (c >= locales_.size()) continue;
    const auto& parsed = locales_[c]->parsed();
    for (const auto& [context, source] : keys) {
      if (auto found = parsed.find(context, source)) return found;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> I18n::find(Lang lang, std::initializer_list<Key> keys) const {
  return find(lang, std::span<const Key>{keys.begin(), keys.size()});
}

std::string I18n::trn(Lang lang, std::uint64_t n, std::string_view one, std::string_view other) const {
  // Built from the integer's own digits rather than a double, so counts above 2^53 stay exact.
  std::string number = format()->write(format::Decimal{format::Decimal::Sign::None, std::to_string(n), ""});
  // Plural rows are looked up by both English forms joined with a bar, so changing either form
  // loses the translation.
  std::string key;
  key.reserve(one.size() + other.size() + 1);
  key.append(one).push_back('|');
  key.append(other);

  std::optional<std::string> chosen;
  if (lang < locales_.size()) {
    for (Lang c : locales_[lang]->fallbacks) {
      if (c >= locales_.size()) continue;
      const Locale& locale = *locales_[c];
      auto row = locale.parsed().find("@plural", key);
      if (!row || !locale.plural_rules) continue;
      plural::Category category = locale.plural_rules->category(n);
      const auto& categories = locale.categories;
      auto at = std::find(categories.begin(), categories.end(), category);
      // A category the locale does not list takes the place of Few, or the last place if there is
      // no Few.
      if (at == categories.end()) at = std::find(categories.begin(), categories.end(), plural::Category::Few);
      std::size_t index = at != categories.end() ? static_cast<std::size_t>(at - categories.begin())
                                                 : (categories.empty() ? 0 : categories.size() - 1);
      std::string_view rest = *row;
      std::optional<std::string_view> piece;
      // Cuts the row at its bars: for "a|b|c" and index 1, "a|" is removed and "b" taken. A row
      // with too few pieces sends the search to the next fallback.
      for (std::size_t k = 0;; ++k) {
        std::size_t bar = rest.find('|');
        if (k == index) {
          piece = rest.substr(0, bar);
          break;
        }
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
      }
      if (!piece) continue;
      chosen = std::string{*piece};
      break;
    }
  }
  std::string_view text = chosen ? std::string_view{*chosen} : (n == 1 ? one : other);
  // The isolate keeps the number's digits and separators in order inside right-to-left text.
  std::string isolated = bidi::wrap(bidi::LRI, number);
  std::string result = message::fill(text, {{"n", isolated}}, true, false);
  if (lang == PSEUDO) return pseudo_localise(result);
  return result;
}

// Brackets each line on its own, so a two-line text gets two pairs. Going byte by byte works
// because a newline byte never occurs inside a multibyte UTF-8 character.
std::string pseudo_localise(std::string_view text) {
  std::string out = "\u27E6";
  for (char c : text) {
    if (c == '\n') {
      out += "\u27E7\n\u27E6";
    } else {
      out.push_back(c);
    }
  }
  out += "\u27E7";
  return out;
}

// The returned view points into marks_ and outlives the lock, so entries must not be erased or
// changed while callers may hold views.
std::string_view I18n::mark(std::string_view text) const {
  std::lock_guard lock{marks_mutex_};
  auto it = marks_.find(text);
  if (it == marks_.end()) {
    std::string made = pseudo_localise(text);
    made.shrink_to_fit();
    it = marks_.emplace(std::string{text}, std::move(made)).first;
  }
  return it->second;
}

std::shared_ptr<const format::Format> I18n::format() const {
  {
    std::shared_lock read{format_mutex_};
    if (format_) return format_;
  }
  std::unique_lock write{format_mutex_};
  // Checked again because another thread may have built it between the two locks.
  if (!format_) {
    region::Region region = options_.region ? *options_.region : region::Region::system();
    format_ = std::make_shared<const format::Format>(region, false, options_.provider);
  }
  return format_;
}

// Locks in the same two steps as format(), but on its own mutex, so building one does not hold up
// the other.
std::shared_ptr<const date::DateFormat> I18n::dates() const {
  {
    std::shared_lock read{dates_mutex_};
    if (dates_) return dates_;
  }
  std::unique_lock write{dates_mutex_};
  if (!dates_) {
    region::Region region = options_.region ? *options_.region : region::Region::system();
    dates_ = std::make_shared<const date::DateFormat>(region);
  }
  return dates_;
}

std::optional<Lang> I18n::match_tag(std::string_view tag) const {
  tag = utf8::trim_unicode(tag);
  if (tag.size() > 128) return std::nullopt;
  auto candidates = negotiation::candidates_unchecked(tag);
  if (candidates.empty()) return std::nullopt;
  if (candidates.front() == "c" || candidates.front() == "posix") return ENGLISH;
  for (const auto& candidate : candidates) {
    // A language preference cannot select the pseudo language.
    if (candidate == "pseudo") continue;
    for (Lang i = 0; i < locales_.size(); ++i) {
      if (!utf8::equals_ignore_ascii_case(locales_[i]->tag, candidate)) continue;
      if (i == ENGLISH) return ENGLISH;
      if (i >= 2 && locales_[i]->matchable) return i;
      // Tags are unique, so a locale that is found but not matchable ends this scan and the next
      // candidate is tried.
      break;
    }
  }
  return std::nullopt;
}

// The first preferred entry that matches is kept, and later changes to the preferences go unseen.
// With no match, system_ keeps its initial value.
Lang I18n::system_lang() const {
  std::call_once(system_once_, [this] {
    for (const auto& entry : options_.preferred_languages()) {
      if (auto lang = match_tag(entry)) {
        system_ = *lang;
        return;
      }
    }
  });
  return system_;
}

std::vector<std::string> environment_languages() {
  std::vector<std::string> out;
  auto add = [&](std::string_view entry) {
    if (!utf8::valid(entry)) return false;
    if (!entry.empty()) out.emplace_back(entry);
    return true;
  };
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest = list;
    for (;;) {
      std::size_t colon = rest.find(':');
      // An entry that is not valid UTF-8 ends the collection, so the variables below are not read
      // either.
      if (!add(rest.substr(0, colon))) return out;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // Only the first of the three that is set and not empty counts, added after the LANGUAGE
    // entries.
    if (value != nullptr && *value != '\0') {
      add(value);
      break;
    }
  }
  return out;
}

}  // namespace tovrin_i18n
