#include "look/missing_faces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <utility>

#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_glyph_work/freetype.hpp>
#include <tovrin_machine_faces/faces.hpp>

namespace palevo_launcher_ui::missing_faces {

namespace {

// Scripts with a language written in them, whose faces come first among those of a character.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> LANGUAGES{{
    {"Arab", "ar"}, {"Armn", "hy"}, {"Beng", "bn"}, {"Bopo", "zh-tw"}, {"Deva", "hi"}, {"Ethi", "am"},
    {"Geor", "ka"}, {"Gujr", "gu"}, {"Guru", "pa"}, {"Hang", "ko"},    {"Hebr", "he"}, {"Kana", "ja"},
    {"Khmr", "km"}, {"Knda", "kn"}, {"Laoo", "lo"}, {"Mlym", "ml"},    {"Mymr", "my"}, {"Orya", "or"},
    {"Sinh", "si"}, {"Taml", "ta"}, {"Telu", "te"}, {"Thai", "th"},    {"Tibt", "bo"},
}};

// Han by region: simplified and traditional Chinese, Hong Kong, Japanese, Korean.
constexpr std::array<std::string_view, 5> HAN_LANGUAGES{"zh-cn", "zh-tw", "zh-hk", "ja", "ko"};

// The faces a font file holds, as its header counts them.
std::uint32_t faces_in(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || b[0] != 't' || b[1] != 't' || b[2] != 'c' || b[3] != 'f') return 1;
  return (std::uint32_t{b[8]} << 24U) | (std::uint32_t{b[9]} << 16U) | (std::uint32_t{b[10]} << 8U) | b[11];
}

}  // namespace

std::optional<std::string_view> language_of(std::string_view script, std::uint8_t han) {
  if (script == "Hani") return han < HAN_LANGUAGES.size() ? HAN_LANGUAGES[han] : HAN_LANGUAGES[0];
  const auto* found =
      std::find_if(LANGUAGES.begin(), LANGUAGES.end(), [&](const auto& l) { return l.first == script; });
  if (found == LANGUAGES.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> MachineFaces::files_for(std::string_view script, char32_t c, std::uint8_t han) {
  std::vector<std::string> files;
  const char32_t wanted[] = {c};
  for (auto& face :
       tovrin_machine_faces::faces({.characters = wanted, .language = language_of(script, han).value_or("")})) {
    if (std::find(files.begin(), files.end(), face.file) == files.end()) files.push_back(std::move(face.file));
  }
  return files;
}

std::optional<std::uint32_t> MachineFaces::face_covering(std::span<const std::uint8_t> bytes, char32_t c) {
  FT_Library library = tovrin_glyph_work::freetype::thread_library();
  if (library == nullptr) return std::nullopt;
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint32_t count = std::min(faces_in(bytes), MAX_FACES);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Measured from its own tables first: a face whose open alone would cost FreeType seconds is
    // never opened.
    if (!tovrin_glyph_work::cost::opens_within(view, i)) continue;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(i), &face) !=
        0)
      continue;
    const bool covers = FT_Get_Char_Index(face, c) != 0;
    FT_Done_Face(face);
    if (covers) return i;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_ui::missing_faces
