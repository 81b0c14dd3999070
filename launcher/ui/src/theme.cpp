/*
 * Finds an installed font for a language whose script needs one and loads the file into memory. A
 * lookup starts at cjk_font, whose shared FontCache answers from its slot for that language or
 * else asks its locator for a path and reads the file. The locator used here queries fontconfig
 * for fonts covering the language. Failures are kept like successes, so a font installed later is
 * not seen by a cache that has already looked.
 */
#include "palevo_launcher_ui/theme.hpp"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>

namespace palevo_launcher_ui::theme {
namespace {

// Gives the language tag in fontconfig's spelling, which the query matches against the fonts'
// coverage.
const char* fontconfig_lang(i18n::lang::ScriptFont script) {
  switch (script) {
    case i18n::lang::ScriptFont::SimplifiedChinese: return "zh-cn";
    case i18n::lang::ScriptFont::TraditionalChinese: return "zh-tw";
    case i18n::lang::ScriptFont::Japanese: return "ja";
    case i18n::lang::ScriptFont::Georgian: return "ka";
  }
  return "en";
}

std::optional<std::vector<std::uint8_t>> read_all(const std::filesystem::path& path) {
  std::ifstream in{path, std::ios::binary};
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
  // An empty file counts as a failure, so a successful read has at least one byte.
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::filesystem::path> fontconfig_locator(i18n::lang::ScriptFont script) {
  // A configuration of our own, released after the query, so nothing stays loaded for a
  // question asked once per language.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  const char* lang = fontconfig_lang(script);
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  // Fonts in the result carry only the properties listed here, so FC_FILE must be among them for
  // the path to be read below. The null ends the argument list.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_LANG, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  std::optional<std::filesystem::path> found;
  if (fonts != nullptr) {
    // Regular faces first, so that the fallback font does not draw everything bold.
    for (int pass = 0; pass < 2 && !found; ++pass) {
      // With "A-Bold.ttf" before "A-Regular.ttf", the first pass skips the bold file and takes the
      // other. If no file name contains "Regular", the second pass takes the first font that has a
      // file.
      for (int i = 0; i < fonts->nfont && !found; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        // Copies the name, which belongs to the font set and is gone once the set is destroyed.
        std::filesystem::path path{reinterpret_cast<const char*>(file)};
        if (pass == 0 && path.filename().string().find("Regular") == std::string::npos) continue;
        found = path;
      }
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

std::shared_ptr<const FontData> FontCache::find(i18n::lang::Lang lang) {
  // Held through the search and the read, so threads asking at once do not load a font twice; the
  // others wait meanwhile.
  std::lock_guard lock{mutex_};
  auto& slot = found_[lang.index()];
  // An empty slot means not looked up yet, while a slot holding null means looked up without
  // success; both kinds of answer return here.
  if (slot) return *slot;
  std::shared_ptr<const FontData> result;
  if (auto script = lang->script) {
    if (auto path = locator_(*script)) {
      if (auto bytes = read_all(*path)) result = std::make_shared<const FontData>(FontData{*path, std::move(*bytes), 0});
    }
  }
  slot = result;
  return result;
}

// Serves every language with a script font, Georgian included; a language without one gets null.
std::shared_ptr<const FontData> cjk_font(i18n::lang::Lang lang) {
  static FontCache CACHE{fontconfig_locator};
  return CACHE.find(lang);
}

}  // namespace palevo_launcher_ui::theme
