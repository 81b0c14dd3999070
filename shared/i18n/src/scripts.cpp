/*
 * Works out from a language tag which scripts its text uses and which regional Han forms suit it,
 * and finds a text's base direction from its characters. Subtags::parse reduces the tag to
 * lower-case language, script and region; scripts() then tries the script, the script implied by
 * the region, and the language's default, in that order. han() reads the same region table. The
 * tables are lower case too, so lookups compare exact strings, and returned spans point into
 * static arrays that outlive the call.
 */
#include "tovrin_i18n/scripts.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::scripts {
namespace {

using enum Script;

// Indexed by the numeric value of Script, as is ALL, so the enum and both arrays must keep one
// order; subtag_scripts also pairs them by position.
constexpr std::array<std::string_view, 30> CODES = {
    "arab", "armn", "beng", "cyrl", "deva", "ethi", "geor", "grek", "gujr", "guru",
    "hang", "hani", "hebr", "hira", "kana", "khmr", "knda", "laoo", "latn", "mlym",
    "mong", "mymr", "orya", "sinh", "syrc", "taml", "telu", "thaa", "thai", "tibt",
};

// One single-script list per script, so that answers can point into static storage.
constexpr std::array<Script, 30> ALL = {
    Arab, Armn, Beng, Cyrl, Deva, Ethi, Geor, Grek, Gujr, Guru, Hang, Hani, Hebr, Hira, Kana,
    Khmr, Knda, Laoo, Latn, Mlym, Mong, Mymr, Orya, Sinh, Syrc, Taml, Telu, Thaa, Thai, Tibt,
};
constexpr std::array<Script, 3> JAPANESE = {Hani, Hira, Kana};
constexpr std::array<Script, 2> KOREAN = {Hang, Hani};

std::span<const Script> one(Script s) { return std::span<const Script>(&ALL[static_cast<std::size_t>(s)], 1); }

// A language may have several rows, one for each script. The script is kept as text because han()
// must tell "hans" from "hant", while subtag_scripts folds both into Hani.
struct RegionRow {
  std::string_view language;
  std::initializer_list<std::string_view> regions;
  std::string_view script;
};

const RegionRow REGION_SCRIPTS[] = {
    {"az", {"iq", "ir"}, "arab"},
    {"az", {"ru"}, "cyrl"},
    {"ha", {"cm", "sd"}, "arab"},
    {"kk", {"af", "cn", "ir", "mn"}, "arab"},
    {"ku", {"iq", "ir", "lb"}, "arab"},
    {"ku", {"am", "az", "ge", "tm"}, "cyrl"},
    {"ky", {"cn"}, "arab"},
    {"ky", {"tr"}, "latn"},
    {"ms", {"cc"}, "arab"},
    {"pa", {"pk"}, "arab"},
    {"sd", {"in"}, "deva"},
    {"sr", {"me", "ro", "tr"}, "latn"},
    {"tg", {"pk"}, "arab"},
    {"ug", {"kz", "mn"}, "cyrl"},
    {"uz", {"af"}, "arab"},
    {"uz", {"cn"}, "cyrl"},
    {"yue", {"cn"}, "hans"},
    {"zh", {"au", "bn", "gb", "gf", "hk", "id", "mo", "pa", "pf", "ph", "sr", "th", "tw", "us", "vn"}, "hant"},
};

struct LanguageRow {
  std::initializer_list<std::string_view> languages;
  Script script;
};

// Defaults for when neither script nor region decides. A language absent from here ends up as
// Latn: plain "az" is Latn, though "az-ir" is Arab through the region table.
const LanguageRow LANGUAGE_SCRIPTS[] = {
    {{"am", "ti"}, Ethi},
    {{"ar", "fa", "ks", "ps", "sd", "ug", "ur", "ckb"}, Arab},
    {{"as", "bn", "mni"}, Beng},
    {{"ba", "be", "bg", "ce", "cv", "kk", "ky", "mk", "mn", "ru", "sr", "tg", "tt", "uk", "sah"}, Cyrl},
    {{"bo", "dz"}, Tibt},
    {{"dv"}, Thaa},
    {{"el"}, Grek},
    {{"gu"}, Gujr},
    {{"he", "yi"}, Hebr},
    {{"hi", "mr", "ne", "sa", "kok", "mai", "bho"}, Deva},
    {{"hy"}, Armn},
    {{"ka"}, Geor},
    {{"km"}, Khmr},
    {{"kn"}, Knda},
    {{"lo"}, Laoo},
    {{"ml"}, Mlym},
    {{"my"}, Mymr},
    {{"or"}, Orya},
    {{"pa"}, Guru},
    {{"si"}, Sinh},
    {{"ta"}, Taml},
    {{"te"}, Telu},
    {{"th"}, Thai},
    {{"zh", "yue", "wuu"}, Hani},
    {{"syr"}, Syrc},
};

bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool is_region(std::string_view s) {
  return (s.size() == 2 && all_of(s, utf8::is_ascii_alpha)) || (s.size() == 3 && all_of(s, utf8::is_ascii_digit));
}

}  // namespace

std::string_view code(Script script) { return CODES[static_cast<std::size_t>(script)]; }

// Accepts hyphenated tags and POSIX locale names alike: "sr_RS.UTF-8@latin" becomes language "sr",
// region "rs" and script "latn".
Subtags Subtags::parse(std::string_view tag) {
  std::string lower = utf8::ascii_lower(utf8::trim_unicode(tag));
  std::string_view text = lower;
  std::string base(text.substr(0, text.find_first_of("@.")));
  std::replace(base.begin(), base.end(), '_', '-');

  Subtags out;
  // The modifier is read before the subtags, and a script it sets is not replaced by a later
  // script subtag.
  if (auto at = text.find('@'); at != std::string_view::npos) {
    std::string_view modifier = text.substr(at + 1);
    if (modifier == "cyrillic") out.script = "cyrl";
    if (modifier == "latin") out.script = "latn";
  }
  std::string_view rest = base;
  bool first = true;
  while (!rest.empty()) {
    std::size_t dash = rest.find('-');
    std::string_view sub = rest.substr(0, dash);
    rest = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
    if (sub.empty()) continue;
    if (first) {
      out.language = std::string(sub);
      first = false;
      continue;
    }
    if (is_region(sub)) {
      out.region = std::string(sub);
      // Stopping at the region keeps later parts from being taken for a script: "zh-tw-hans" has
      // region "tw" and no script.
      break;
    }
    if (sub.size() == 4 && all_of(sub, utf8::is_ascii_alpha) && !out.script) out.script = std::string(sub);
  }
  return out;
}

// Expects lower-case arguments. Three-digit regions give nothing, and so does a region where the
// language keeps its default script, such as "sr" with "rs".
std::optional<std::string_view> region_script(std::string_view language, std::string_view region) {
  if (region.size() != 2 || !all_of(region, utf8::is_ascii_alpha)) return std::nullopt;
  for (const RegionRow& row : REGION_SCRIPTS) {
    if (row.language != language) continue;
    if (std::find(row.regions.begin(), row.regions.end(), region) != row.regions.end()) return row.script;
  }
  return std::nullopt;
}

std::optional<std::span<const Script>> subtag_scripts(std::string_view code) {
  if (code == "hans" || code == "hant" || code == "hani") return one(Hani);
  if (code == "jpan") return std::span<const Script>(JAPANESE);
  if (code == "kore") return std::span<const Script>(KOREAN);
  // Both codes are in CODES and would otherwise give a single script; with no answer here,
  // scripts() goes on, and "ja-hira" gets the whole Japanese list.
  if (code == "hira" || code == "kana") return std::nullopt;
  for (std::size_t i = 0; i < CODES.size(); ++i) {
    if (CODES[i] == code) return one(ALL[i]);
  }
  return std::nullopt;
}

// The result is never empty. "uz-af" gives Arab by region, "uz-latn-af" gives Latn by script, and
// an unknown script code is passed over in favour of region and language.
std::span<const Script> scripts(std::string_view tag) {
  Subtags t = Subtags::parse(tag);
  if (t.script) {
    if (auto list = subtag_scripts(*t.script)) return *list;
  }
  if (t.region) {
    if (auto code = region_script(t.language, *t.region)) {
      if (auto list = subtag_scripts(*code)) return *list;
    }
  }
  if (t.language == "ja") return JAPANESE;
  if (t.language == "ko") return KOREAN;
  for (const LanguageRow& row : LANGUAGE_SCRIPTS) {
    if (std::find(row.languages.begin(), row.languages.end(), t.language) != row.languages.end()) {
      return one(row.script);
    }
  }
  return one(Latn);
}

std::optional<Han> han(std::string_view tag) {
  Subtags t = Subtags::parse(tag);
  const std::string& lang = t.language;
  if (lang == "ja") return Han::Japanese;
  if (lang == "ko") return Han::Korean;

  std::optional<std::string_view> script;
  // "hani" does not tell simplified from traditional, so the region decides as if no script were
  // given.
  if (t.script && *t.script != "hani") {
    script = *t.script;
  } else if (t.region) {
    script = region_script(lang, *t.region);
  }
  bool zh_or_wuu = lang == "zh" || lang == "wuu";
  std::string_view region = t.region ? std::string_view(*t.region) : std::string_view{};
  if (script == "hans") {
    if (zh_or_wuu || lang == "yue") return Han::Simplified;
    return std::nullopt;
  }
  if (script == "hant") {
    // "zh-tw" is Traditional and "zh-hk" HongKong; for yue, HongKong is the default and only "tw"
    // gives Traditional.
    if (zh_or_wuu) return (region == "hk" || region == "mo") ? Han::HongKong : Han::Traditional;
    if (lang == "yue") return region == "tw" ? Han::Traditional : Han::HongKong;
    return std::nullopt;
  }
  if (zh_or_wuu) return Han::Simplified;
  if (lang == "yue") return Han::HongKong;
  return std::nullopt;
}

// The first strong character outside isolates decides. Digits, spaces and punctuation are passed
// over, so "123" before a Hebrew letter gives Rtl. A paragraph separator ends the search without
// an answer.
std::optional<Direction> base_direction(std::string_view text) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<UChar32>(utf8::next(text, i));
    switch (u_charDirection(c)) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        if (depth == 0) return Direction::Rtl;
        break;
      case U_LEFT_TO_RIGHT:
        if (depth == 0) return Direction::Ltr;
        break;
      case U_BLOCK_SEPARATOR:
        return std::nullopt;
      case U_FIRST_STRONG_ISOLATE:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
        // Isolated content is skipped whatever its kind. An isolate left open hides the rest of
        // the text; an unmatched closer is ignored, so depth cannot wrap below zero.
        ++depth;
        break;
      case U_POP_DIRECTIONAL_ISOLATE:
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace tovrin_i18n::scripts
