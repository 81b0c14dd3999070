/*
 * Checks which font families and faces the launcher theme defines, at which variation coordinates,
 * and what the compiled-in font files hold. Definitions come from theme::font_definitions, with or
 * without a language, and are compared with the toolkit's defaults or opened straight in FreeType,
 * which shows what a single face covers without any fallback. Where a gui::Context is needed,
 * theme::install_fonts puts the definitions in and the context's fonts are asked instead.
 * Expectations on fallbacks and on the script font depend on fonts installed on the machine.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <palevo_launcher_ui/theme.hpp>

namespace fonts_test {

namespace {

using gui::FontFamily;
using palevo_launcher_ui::i18n::lang::Lang;
namespace theme = palevo_launcher_ui::theme;

// The result is dereferenced unchecked, so pass only codes that Lang::from_code knows.
Lang L(std::string_view code) { return *Lang::from_code(code); }

// Takes `head` by value, so the caller's list stays as it was. Order is the point: {"Inter"} with
// a tail {"A", "B"} gives {"Inter", "A", "B"}.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(FontDefinitions, FacesHeadTheirFamiliesBeforeTheToolkitDefaults) {
  const auto defaults = gui::default_font_definitions();
  const auto& fallback = defaults.families.at(FontFamily::proportional());
  ASSERT_FALSE(fallback.empty()) << "the toolkit finds a sans-serif face through fontconfig";
  const auto d = theme::font_definitions(std::nullopt);

  // The toolkit's proportional list is the expected tail of all eight families, the monospaced
  // ones included.
  const std::pair<FontFamily, std::vector<std::string>> families[] = {
      {FontFamily::proportional(), {"Inter"}},
      {FontFamily::named("medium"), {"Inter-Medium"}},
      {FontFamily::named("semibold"), {"Inter-SemiBold"}},
      {FontFamily::named("bold"), {"Inter-Bold"}},
      {FontFamily::named("display"), {"Archivo-Display", "Archivo-Display-Ext"}},
      {FontFamily::monospace(), {"GeistMono"}},
      {FontFamily::named("mono"), {"GeistMono-Medium"}},
      {FontFamily::named("mono-bold"), {"GeistMono-Bold"}},
  };
  // Whole lists are compared, so an extra, lost or reordered face fails too.
  for (const auto& [family, faces] : families) EXPECT_EQ(d.families.at(family), with(faces, fallback)) << family.to_string();
  EXPECT_EQ(d.families.size(), std::size(families));
  EXPECT_FALSE(d.font_data.contains("CJK"));
  // The fallback lists name these faces, so their data has to stay in the definitions beside the
  // launcher's own.
  for (const auto& [name, data] : defaults.font_data) EXPECT_EQ(d.font_data.at(name), data) << name;

  using V = std::vector<gui::FontVariation>;
  auto v = [](std::string_view tag, float value) { return gui::FontVariation::make(tag, value); };
  // The coordinates must lie inside the axes that BuiltInFonts pins below: Archivo's weight 620 is
  // within 100 to 900 and its width 118 within 62 to 125.
  const std::pair<const char*, V> coordinates[] = {
      {"Inter", {v("wght", 400), v("opsz", 14)}},          {"Inter-Medium", {v("wght", 500), v("opsz", 14)}},
      {"Inter-SemiBold", {v("wght", 600), v("opsz", 14)}}, {"Inter-Bold", {v("wght", 700), v("opsz", 14)}},
      {"Archivo-Display", {v("wght", 620), v("wdth", 118)}}, {"Archivo-Display-Ext", {v("wght", 620), v("wdth", 118)}},
      {"GeistMono", {v("wght", 400)}},                    {"GeistMono-Medium", {v("wght", 500)}},
      {"GeistMono-Bold", {v("wght", 700)}},
  };
  for (const auto& [name, vars] : coordinates) {
    const auto& data = *d.font_data.at(name);
    EXPECT_EQ(data.variations, vars) << name;
    EXPECT_EQ(data.index, 0U);
    EXPECT_EQ(data.tweak, gui::FontTweak{});
  }
}

TEST(FontDefinitions, ScriptFontFollowsEveryFamilyAndInstallsRepeatably) {
  const auto script = theme::cjk_font(L("zh-CN"));
  ASSERT_TRUE(script) << "Noto Sans CJK comes with the package list";
  const auto d = theme::font_definitions(L("zh-CN"));
  EXPECT_EQ(d.font_data.at("CJK"), script);
  // The script font stands last, so it is reached only for characters that no earlier face has.
  for (const auto& [family, faces] : d.families) EXPECT_EQ(faces.back(), "CJK") << family.to_string();
  EXPECT_EQ(theme::font_definitions(L("zh-CN")), d);
  EXPECT_EQ(theme::font_definitions(std::nullopt), theme::font_definitions(L("de")));  // no script font needed

  gui::Context ctx;
  // Installing twice must leave the same definitions as one call, with no second "CJK" entry in
  // the lists.
  theme::install_fonts(ctx, L("zh-CN"));
  theme::install_fonts(ctx, L("zh-CN"));
  EXPECT_EQ(gui::fonts(ctx)->definitions(), d);
}

// Archivo has no Cyrillic: a Russian heading takes it from the toolkit's faces behind it, not from
// Inter; Chinese comes from the script font.
TEST(FontDefinitions, LettersTheBuiltInFacesLackComeFromTheFallbacks) {
  const auto d = theme::font_definitions(L("zh-CN"));
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  // Looks in one face alone. FreeType returns glyph index 0 for a character the face lacks, and a
  // face that cannot be opened counts as not covering it.
  auto covers = [&](const std::string& name, char32_t c) {
    const auto& bytes = *d.font_data.at(name)->bytes;
    FT_Face face = nullptr;
    // FreeType does not copy the bytes; `d` keeps them alive until the face is closed.
    if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), d.font_data.at(name)->index, &face) != 0) {
      return false;
    }
    const bool has = FT_Get_Char_Index(face, c) != 0;
    FT_Done_Face(face);
    return has;
  };
  EXPECT_FALSE(covers("Archivo-Display", U'Д'));
  EXPECT_FALSE(covers("Archivo-Display-Ext", U'Д'));
  const auto& display = d.families.at(FontFamily::named("display"));
  // Walks the family in fallback order, so the first face found is the one expected to draw the
  // letter.
  const auto drawer = std::find_if(display.begin(), display.end(), [&](const auto& n) { return covers(n, U'Д'); });
  ASSERT_NE(drawer, display.end());
  EXPECT_NE(*drawer, "Inter");
  EXPECT_TRUE(gui::default_font_definitions().font_data.contains(*drawer));
  EXPECT_TRUE(covers("Archivo-Display-Ext", U'Ő'));
  EXPECT_TRUE(covers("CJK", U'中'));

  gui::Context ctx;
  theme::install_fonts(ctx, L("zh-CN"));
  // This asks the whole family: the Cyrillic needs a toolkit face and the Chinese needs "CJK", so
  // one missing link fails the mixed string.
  EXPECT_TRUE(gui::fonts(ctx)->has_glyphs(FontFamily::named("display"), "Привет 中文"));
  EXPECT_TRUE(gui::fonts(ctx)->has_glyphs(FontFamily::named("mono-bold"), "Привет 中文"));
  FT_Done_FreeType(lib);
}

// The compiled-in files are the versions and axes the launcher was designed with.
TEST(BuiltInFonts, VersionsAndAxes) {
  const auto d = theme::font_definitions(std::nullopt);
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  struct Expect {
    const char* face;
    const char* version;
    // Each tuple is tag, minimum, default and maximum, in the order the file lists its axes.
    std::vector<std::tuple<std::string, double, double, double>> axes;
  };
  const Expect fonts[] = {
      {"Inter", "Version 4.001", {{"opsz", 14, 14, 32}, {"wght", 100, 400, 900}}},
      {"Archivo-Display", "Version 2.001", {{"wght", 100, 600, 900}, {"wdth", 62, 100, 125}}},
      {"Archivo-Display-Ext", "Version 2.001", {{"wght", 100, 600, 900}, {"wdth", 62, 100, 125}}},
      {"GeistMono", "Version 1.700", {{"wght", 100, 400, 900}}},
  };
  for (const auto& f : fonts) {
    const auto& bytes = *d.font_data.at(f.face)->bytes;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0) << f.face;
    std::string version;
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
      FT_SfntName n{};
      // Name 5 is the version string, and platform 3 is Windows, whose names are stored as
      // big-endian UTF-16.
      if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != 5 || n.platform_id != 3) continue;
      // Several languages may each carry a version record; clearing keeps them from running
      // together, and the last one wins.
      version.clear();
      // The high byte comes first, so the odd offsets hold the letters: 00 56 00 65 reads as "Ve".
      for (FT_UInt k = 1; k < n.string_len; k += 2) version.push_back(static_cast<char>(n.string[k]));  // ASCII in UTF-16

    }
    EXPECT_TRUE(version.starts_with(f.version)) << f.face << ": " << version;
    FT_MM_Var* mm = nullptr;
    // This call fails for a font without variation axes. The structure it allocates is released by
    // FT_Done_MM_Var below.
    ASSERT_EQ(FT_Get_MM_Var(face, &mm), 0) << f.face;
    std::vector<std::tuple<std::string, double, double, double>> axes;
    for (FT_UInt a = 0; a < mm->num_axis; ++a) {
      // A tag packs four letters with the first in the top byte: 0x77676874 unpacks to "wght".
      const auto tag = mm->axis[a].tag;
      const std::string t{static_cast<char>(tag >> 24U), static_cast<char>(tag >> 16U), static_cast<char>(tag >> 8U),
                          static_cast<char>(tag)};
      // Axis values are 16.16 fixed point: 26214400 / 65536 is 400. The division is exact in a
      // double, so plain equality works.
      axes.emplace_back(t, mm->axis[a].minimum / 65536.0, mm->axis[a].def / 65536.0, mm->axis[a].maximum / 65536.0);
    }
    EXPECT_EQ(axes, f.axes) << f.face;
    FT_Done_MM_Var(lib, mm);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

}  // namespace

}  // namespace fonts_test
