/*
 * Holds the table of interface languages and finds a row from a code, a system locale tag or an
 * index. A language is passed around as a Lang, which stands for a row of LANGUAGES, and the row
 * supplies its names, plural rule and catalog. A row's catalog is parsed on its first use.
 * lang_from_tag cuts a locale tag into subtags before it asks from_code, and for_picker orders the
 * rows by picker_key.
 */
#include "palevo_launcher_ui/i18n/lang.hpp"

#include <algorithm>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <tovrin_utf8/decode.hpp>

#include "embedded_catalogs.hpp"

namespace palevo_launcher_ui::i18n::lang {

// A plural rule maps a count to an index into the catalog's forms for that text. Its result has to
// stay below the form count in the table rows that use it.
std::size_t plural_none(std::uint64_t) { return 0; }
std::size_t plural_one_other(std::uint64_t n) { return n == 1 ? 0 : 1; }
std::size_t plural_zero_one(std::uint64_t n) { return n <= 1 ? 0 : 1; }
std::size_t plural_czech(std::uint64_t n) {
  if (n == 1) return 0;
  if (n >= 2 && n <= 4) return 1;
  return 2;
}
// The last digit decides, except for 12 to 14: 22 gives 1, while 12 and 112 give 2. Only 1 itself
// gives 0, so 21 gives 2.
std::size_t plural_polish(std::uint64_t n) {
  if (n == 1) return 0;
  std::uint64_t tens = n % 10;
  std::uint64_t hundreds = n % 100;
  if (tens >= 2 && tens <= 4 && !(hundreds >= 12 && hundreds <= 14)) return 1;
  return 2;
}
// The teens are settled before the last digit is looked at, or 11 would pass for a 1: 11 and 111
// give 2, 21 gives 0 and 24 gives 1. Unlike in the Polish rule, 21 and 101 share the form of 1.
std::size_t plural_bosnian(std::uint64_t n) {
  std::uint64_t hundreds = n % 100;
  if (hundreds >= 11 && hundreds <= 14) return 2;
  std::uint64_t tens = n % 10;
  if (tens == 1) return 0;
  if (tens >= 2 && tens <= 4) return 1;
  return 2;
}

using enum ScriptFont;

// Row order matters: row 0 is what Lang::at and translate's current_row fall back to, and
// for_picker lists it first. constinit has the table ready before dynamic initialisers run, so
// other static objects can use it.
constinit std::array<LangInfo, LANGUAGE_COUNT> LANGUAGES{{
    {"en", "English", "English", "", 2, plural_one_other, std::nullopt},
    {"ru", "Русский", "Russian", embedded::RU, 3, plural_bosnian, std::nullopt},
    {"zh-CN", "简体中文", "Simplified Chinese", embedded::ZH_CN, 1, plural_none, SimplifiedChinese},
    {"zh-TW", "繁體中文", "Traditional Chinese (Taiwan)", embedded::ZH_TW, 1, plural_none, TraditionalChinese},
    {"de", "Deutsch", "German", embedded::DE, 2, plural_one_other, std::nullopt},
    {"fr", "Français", "French", embedded::FR, 2, plural_zero_one, std::nullopt},
    {"pt-BR", "Português (Brasil)", "Portuguese (Brazil)", embedded::PT_BR, 2, plural_one_other, std::nullopt},
    {"es", "Español", "Spanish", embedded::ES, 2, plural_one_other, std::nullopt},
    {"cs", "Čeština", "Czech", embedded::CS, 3, plural_czech, std::nullopt},
    {"pl", "Polski", "Polish", embedded::PL, 3, plural_polish, std::nullopt},
    {"hu", "Magyar", "Hungarian", embedded::HU, 2, plural_one_other, std::nullopt},
    {"ja", "日本語", "Japanese", embedded::JA, 1, plural_none, Japanese},
    {"ka", "ქართული", "Georgian", embedded::KA, 2, plural_one_other, Georgian},
    {"uk", "Українська", "Ukrainian", embedded::UK, 3, plural_bosnian, std::nullopt},
    {"bs", "Bosanski", "Bosnian", embedded::BS, 3, plural_bosnian, std::nullopt},
}};

// The first call parses the row's embedded text; threads that arrive meanwhile wait in call_once
// and then share the one catalog. Since it isn't freed, string views into it, such as those t
// returns, don't dangle.
const catalog::Catalog& LangInfo::catalog() const {
  std::call_once(catalog_once, [this] {
    // Lives for the rest of the process, like the table.
    catalog_cell.store(new catalog::Catalog(catalog::Catalog::parse(catalog_text)), std::memory_order_release);
  });
  return *catalog_cell.load(std::memory_order_acquire);
}

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Drops the accent, for sorting only. The groups hold lower-case letters, so the caller has to
// lower first; a letter in no group, such as a Cyrillic or Chinese one, comes back as it is.
char32_t base_letter(char32_t c) {
  static constexpr std::pair<std::u32string_view, char32_t> GROUPS[] = {
      {U"àáâãäåāăą", U'a'}, {U"çćč", U'c'},      {U"èéêëēęěếệ", U'e'}, {U"ìíîïī", U'i'},
      {U"ñńň", U'n'},       {U"òóôõöøő", U'o'}, {U"ùúûüūůű", U'u'},   {U"ýÿ", U'y'},
      {U"śš", U's'},        {U"źżž", U'z'},
  };
  for (const auto& [letters, base] : GROUPS) {
    if (letters.find(c) != std::u32string_view::npos) return base;
  }
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  char buffer[4];
  std::int32_t length = 0;
  UBool error = false;
  // For a value UTF-8 can't encode, such as a lone surrogate, error is set and nothing is added to
  // out.
  U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
  if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

// Sort key of a language name: each character is lowered and then cut to its base letter, so
// Čeština becomes cestina and sorts between Bosanski and Deutsch instead of after the plain Latin
// names.
std::string picker_key(std::string_view name) {
  std::string key;
  for (std::size_t i = 0; i < name.size();) {
    const auto d = tovrin_utf8::decode(name, i);
    i += d.length;
    const auto c = static_cast<UChar32>(d.value);
    // Full lower-case mapping of one character, which can give several.
    UChar in[2];
    std::int32_t in_length = 0;
    U16_APPEND_UNSAFE(in, in_length, c);
    UChar lowered[8];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = u_strToLower(lowered, 8, in, in_length, "", &status);
    // When lowering fails, the character still enters the key, with its case kept.
    if (U_FAILURE(status)) {
      append_utf8(key, base_letter(static_cast<char32_t>(c)));
      continue;
    }
    std::int32_t j = 0;
    while (j < length) {
      UChar32 l = 0;
      U16_NEXT(lowered, j, length, l);
      append_utf8(key, base_letter(static_cast<char32_t>(l)));
    }
  }
  return key;
}

Lang Lang::at(std::size_t index) { return Lang{index < LANGUAGE_COUNT ? index : 0}; }

std::optional<Lang> Lang::from_code(std::string_view code) {
  for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
    if (equals_ignore_ascii_case(LANGUAGES[i].code, code)) return Lang{i};
  }
  return std::nullopt;
}

std::vector<Lang> Lang::for_picker() {
  // Built on the first call and copied out on each. Comparing UTF-8 bytes follows code point
  // order, so after row 0 come the Latin names, then Cyrillic, Georgian, and last Japanese and
  // Chinese.
  static const std::vector<Lang> ORDER = [] {
    std::vector<std::pair<std::string, std::size_t>> keyed;
    for (std::size_t i = 1; i < LANGUAGE_COUNT; ++i) keyed.emplace_back(picker_key(LANGUAGES[i].native_name), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Lang> out{Lang{0}};
    for (const auto& entry : keyed) out.push_back(Lang{entry.second});
    return out;
  }();
  return ORDER;
}

// Reduces a locale name to a table row: de_AT.UTF-8 loses its encoding, becomes de-at, and is
// tried as de-at and then as de. A tag without subtags or with an unlisted language gives nothing.
std::optional<Lang> lang_from_tag(std::string_view tag) {
  std::string_view head = tag.substr(0, tag.find_first_of(".@"));
  // Bounds the work on text that comes from the environment: a head over 64 bytes is refused,
  // while subtags past the eighth are merely ignored.
  if (head.size() > 64) return std::nullopt;
  std::string normal;
  for (char c : head) normal.push_back(c == '_' ? '-' : ascii_lower(c));

  std::vector<std::string_view> subtags;
  std::string_view rest = normal;
  while (subtags.size() < 8) {
    std::size_t dash = rest.find('-');
    std::string_view piece = rest.substr(0, dash);
    if (!piece.empty()) subtags.push_back(piece);
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  if (subtags.empty()) return std::nullopt;

  auto any = [&](std::initializer_list<std::string_view> wanted) {
    return std::any_of(subtags.begin(), subtags.end(), [&](std::string_view s) {
      return std::find(wanted.begin(), wanted.end(), s) != wanted.end();
    });
  };
  std::string_view language = subtags.front();
  // The C and POSIX locales count as a request for English, so in detect_from they end the search
  // instead of letting a later entry win.
  if (language == "c" || language == "posix") return Lang::from_code("en");
  // A script outranks a region, so zh-Hant-CN gives zh-TW. Plain zh means zh-CN, but zh with only
  // unlisted subtags gives nothing, which lets detect_from go on to its next entry.
  if (language == "zh") {
    if (any({"hant"})) return Lang::from_code("zh-TW");
    if (any({"hans"})) return Lang::from_code("zh-CN");
    if (any({"tw", "hk", "mo"})) return Lang::from_code("zh-TW");
    if (subtags.size() == 1) return Lang::from_code("zh-CN");
    if (any({"cn", "sg"})) return Lang::from_code("zh-CN");
    return std::nullopt;
  }
  // Any Portuguese tag, pt-PT included, gets the table's one Portuguese row.
  if (language == "pt") return Lang::from_code("pt-BR");

  for (std::size_t count = subtags.size(); count > 0; --count) {
    std::string candidate;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) candidate.push_back('-');
      candidate.append(subtags[i]);
    }
    if (auto found = Lang::from_code(candidate)) return found;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_ui::i18n::lang
