#include "look/missing_faces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <utility>

#include <tovrin_glyph_work/freetype.hpp>

namespace palevo_launcher_ui::missing_faces {

namespace {

// Each script the on-demand fonts search, with a language written in it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> LANGUAGES{{
    {"Arab", "ar"}, {"Armn", "hy"}, {"Beng", "bn"}, {"Bopo", "zh-tw"}, {"Deva", "hi"}, {"Ethi", "am"},
    {"Geor", "ka"}, {"Gujr", "gu"}, {"Guru", "pa"}, {"Hang", "ko"},    {"Hebr", "he"}, {"Kana", "ja"},
    {"Khmr", "km"}, {"Knda", "kn"}, {"Laoo", "lo"}, {"Mlym", "ml"},    {"Mymr", "my"}, {"Orya", "or"},
    {"Sinh", "si"}, {"Taml", "ta"}, {"Telu", "te"}, {"Thai", "th"},    {"Tibt", "bo"},
}};

// Han by region: simplified and traditional Chinese, Hong Kong, Japanese, Korean.
constexpr std::array<std::string_view, 5> HAN_LANGUAGES{"zh-cn", "zh-tw", "zh-hk", "ja", "ko"};

// Whether the face's languages hold `language`, in any territory.
bool speaks(FcPattern* font, const FcChar8* language) {
  FcLangSet* languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, language) != FcLangDifferentLang;
}

// Formats FreeType reads as outlines; bitmap and Type 1 faces are left to fontconfig's own users.
bool scalable(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view name(reinterpret_cast<const char*>(format));
  return name == "TrueType" || name == "CFF";
}

}  // namespace

std::optional<std::string_view> language_of(std::string_view script, std::uint8_t han) {
  if (script == "Hani") return han < HAN_LANGUAGES.size() ? HAN_LANGUAGES[han] : HAN_LANGUAGES[0];
  const auto* found =
      std::find_if(LANGUAGES.begin(), LANGUAGES.end(), [&](const auto& l) { return l.first == script; });
  if (found == LANGUAGES.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> MachineFaces::files_for(std::string_view script, std::uint8_t han) {
  std::vector<std::string> files;
  const auto language = language_of(script, han);
  if (!language) return files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return files;
  const std::string lang(*language);
  const auto* wanted = reinterpret_cast<const FcChar8*>(lang.c_str());
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_LANG, wanted);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (!speaks(font, wanted) || !scalable(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    std::string path(reinterpret_cast<const char*>(file));
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return files;
}

std::optional<std::uint32_t> MachineFaces::face_covering(std::span<const std::uint8_t> bytes, char32_t c) {
  FT_Library library = tovrin_glyph_work::freetype::thread_library();
  if (library == nullptr) return std::nullopt;
  std::uint32_t count = 1;
  for (std::uint32_t i = 0; i < count && i < MAX_FACES; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(i), &face) !=
        0)
      continue;
    count = static_cast<std::uint32_t>(std::max<FT_Long>(face->num_faces, 1));
    const bool covers = FT_Get_Char_Index(face, c) != 0;
    FT_Done_Face(face);
    if (covers) return i;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_ui::missing_faces
