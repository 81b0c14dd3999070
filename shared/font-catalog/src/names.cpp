/*
 * Turns a font's naming table into cached lists of names, and style names into weight, width and
 * italic values. A Names object keeps one cache entry per name id: first() decodes a single
 * record, while records() decodes many, and both all_names() and localized() filter what records()
 * kept. All text one Names decodes is charged to the TextBudget it was given, so earlier calls
 * leave less for later ones. The free functions of the same names start a fresh budget for each
 * call.
 */
#include "tovrin_font_catalog/scan.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_catalog::scan {
namespace {

// Counts the records looked at, usable or not. MAX_KEPT bounds the distinct results, and with them
// the linear duplicate searches below.
constexpr std::size_t MAX_RECORDS = 512;
constexpr std::size_t MAX_KEPT = 128;

bool alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// The first table word found anywhere in the normalized style wins, so a word must stand before
// any word it contains. "Semi-Bold Italic" becomes "semibolditalic" and gives 600, as "semibold"
// is tried before "bold"; the other way round it would give 700.
template <std::size_t N>
float first_word(std::string_view style, const std::pair<std::string_view, float> (&table)[N], float none) {
  std::string key = norm(style);
  for (const auto& [word, value] : table)
    if (key.find(word) != std::string::npos) return value;
  return none;
}

constexpr std::pair<std::string_view, float> WEIGHTS[] = {
    {"extralight", 200}, {"ultralight", 200}, {"semibold", 600}, {"demibold", 600}, {"extrabold", 800},
    {"ultrabold", 800},  {"hairline", 100},   {"thin", 100},     {"light", 300},    {"medium", 500},
    {"bold", 700},       {"black", 900},      {"heavy", 900}};
constexpr std::pair<std::string_view, float> WIDTHS[] = {
    {"ultracondensed", 50}, {"extracondensed", 62.5}, {"semicondensed", 87.5}, {"condensed", 75},
    {"narrow", 75},         {"ultraexpanded", 200},   {"extraexpanded", 150},  {"semiexpanded", 112.5},
    {"expanded", 125},      {"extended", 125},        {"wide", 125}};

}  // namespace

Names::Names(const Font& font, TextBudget& budget) : table_(font.table("name").value_or(std::string_view()), budget) {}

const std::optional<std::string>& Names::first(std::uint16_t id) {
  Of& of = ids_[id];
  if (!of.first) {
    // Chosen by language alone, so that only the record taken is decoded.
    const auto found = table_.records(id);
    const NameTable::Record* chosen = nullptr;
    for (std::string_view want : {"en-US", "en"}) {
      for (const auto& r : found)
        if (!chosen && table_.language_is(r, want)) chosen = &r;
    }
    // With no English record, the first one in table order is taken.
    if (!chosen && !found.empty()) chosen = &found.front();
    // The outer optional says the id was looked up, the inner one whether text came of it, so a
    // missing or refused name is not tried again.
    of.first = chosen ? table_.text(*chosen) : std::nullopt;
  }
  return *of.first;
}

const std::vector<NameRecord>& Names::records(std::uint16_t id) {
  Of& of = ids_[id];
  if (!of.records) {
    of.records.emplace();
    for (const auto& r : table_.records(id, MAX_RECORDS)) {
      auto text = table_.text(r);
      // Text fails only when a limit was hit, after which the table decodes nothing more. The
      // records read so far stay.
      if (!text) break;
      auto language = table_.language(r);
      // An unknown language is kept as an empty optional. Only refused() tells it from a tag that
      // hit a limit, whose record is dropped.
      if (table_.refused()) break;
      of.records->push_back({std::move(*text), std::move(language)});
    }
  }
  return *of.records;
}

std::optional<std::string> Names::name(std::initializer_list<std::uint16_t> ids) {
  for (auto id : ids) {
    const auto& s = first(id);
    if (s && !s->empty()) return s;
  }
  return std::nullopt;
}

const std::vector<std::string>& Names::all_names(std::uint16_t id) {
  Of& of = ids_[id];
  if (!of.all) {
    std::vector<std::string> out;
    for (const auto& r : records(id)) {
      if (out.size() >= MAX_KEPT) break;
      if (r.text.empty() || std::find(out.begin(), out.end(), r.text) != out.end()) continue;
      out.push_back(r.text);
    }
    of.all = std::move(out);
  }
  return *of.all;
}

const Localized& Names::localized(std::uint16_t id) {
  Of& of = ids_[id];
  if (!of.localized) {
    Localized out;
    for (const auto& r : records(id)) {
      if (out.size() >= MAX_KEPT) break;
      if (r.text.empty()) continue;
      std::pair<std::optional<std::string>, std::string> p{r.language, r.text};
      // Language and text are compared together, so one text in two languages is kept twice,
      // unlike in all_names().
      if (std::find(out.begin(), out.end(), p) != out.end()) continue;
      out.push_back(std::move(p));
    }
    of.localized = std::move(out);
  }
  return *of.localized;
}

std::optional<std::string> name(const Font& font, std::initializer_list<std::uint16_t> ids) {
  TextBudget budget(MAX_FILE_NAME_TEXT);
  return Names(font, budget).name(ids);
}

std::vector<std::string> all_names(const Font& font, std::uint16_t id) {
  TextBudget budget(MAX_FILE_NAME_TEXT);
  // The list belongs to the temporary Names, so it must be returned by value.
  return Names(font, budget).all_names(id);
}

Localized localized(const Font& font, std::uint16_t id) {
  TextBudget budget(MAX_FILE_NAME_TEXT);
  return Names(font, budget).localized(id);
}

// Keeps letters and digits alone, in lower case, so that spellings compare equal: "Extra-Light 2"
// and "extralight2" give the same key.
std::string norm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      char c = text[i++];
      if (c >= 'A' && c <= 'Z') out += char(c - 'A' + 'a');
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
      continue;
    }
    const auto d = tovrin_utf8::decode(text, i);
    i += d.length;
    const auto c = static_cast<UChar32>(d.value);
    if (!d.ok || !alphanumeric(c)) continue;
    // The full lower case of this letter is two code points, which u_tolower, mapping one to one,
    // cannot return.
    if (c == 0x0130) {
      out += "i\u0307";
      continue;
    }
    tovrin_i18n::utf8::append(out, static_cast<char32_t>(u_tolower(c)));
  }
  return out;
}

float style_weight(std::string_view style) { return first_word(style, WEIGHTS, 400); }
float style_width(std::string_view style) { return first_word(style, WIDTHS, 100); }

bool style_italic(std::string_view style) {
  std::string key = norm(style);
  // "it" counts only as the whole key, since it also occurs inside words such as "white".
  return key == "it" || key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos;
}

void sort_dedup(std::vector<std::string>& keys) {
  std::erase_if(keys, [](const std::string& k) { return k.empty(); });
  // std::unique drops only neighbours that are equal, so the sort must come first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool is_font_file(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  // A name that only begins with a dot, such as ".ttf", has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

}  // namespace tovrin_font_catalog::scan
