#include <gtest/gtest.h>
#include <palevo_launcher_ui/settings.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <atomic>

namespace settings_test {

namespace {

using namespace palevo_launcher_ui;
using i18n::lang::Lang;
using i18n::lang::ScriptFont;

Lang L(std::string_view code) { return *Lang::from_code(code); }

TEST(LanguageLabel, ByScriptAndInstalledFont) {
  EXPECT_EQ(settings::language_label("auto", std::nullopt), "Auto");
  EXPECT_EQ(settings::language_label("xx", std::nullopt), "Auto");
  EXPECT_EQ(settings::language_label("de", std::nullopt), "Deutsch");
  EXPECT_EQ(settings::language_label("ja", std::nullopt), "Japanese");
  EXPECT_EQ(settings::language_label("ja", L("zh-CN")), "Japanese");
  EXPECT_EQ(settings::language_label("JA", L("ja")), "Japanese (日本語)");
}

TEST(EffectiveLanguage, SettingThenSystemThenEnglishWithoutFont) {
  auto with_fonts = [](Lang) { return true; };
  auto without_fonts = [](Lang) { return false; };
  EXPECT_EQ(settings::effective_language("de", L("ja"), with_fonts).lang, L("de"));
  EXPECT_EQ(settings::effective_language("auto", L("ja"), with_fonts).lang, L("ja"));
  EXPECT_EQ(settings::effective_language("nonsense", L("ru"), without_fonts).lang, L("ru"));
  auto missing = settings::effective_language("auto", L("ka"), without_fonts);
  EXPECT_EQ(missing.lang, L("en"));
  EXPECT_TRUE(missing.font_missing);
  EXPECT_FALSE(settings::effective_language("ka", L("en"), with_fonts).font_missing);
}

TEST(ScriptFonts, CachedPerLanguageAndOnlyForScripts) {
  tovrin_test_support::TempDir dir;
  dir.write("georgian.ttf", "font bytes");
  std::atomic<int> asked{0};
  theme::FontCache cache{[&](ScriptFont script) -> std::optional<std::filesystem::path> {
    ++asked;
    if (script == ScriptFont::Georgian) return dir.path() / "georgian.ttf";
    if (script == ScriptFont::Japanese) return dir.path() / "missing.ttf";
    return std::nullopt;
  }};
  auto georgian = cache.find(L("ka"));
  ASSERT_TRUE(georgian);
  EXPECT_EQ(std::string(georgian->bytes.begin(), georgian->bytes.end()), "font bytes");
  EXPECT_EQ(cache.find(L("ka")), georgian);
  EXPECT_FALSE(cache.find(L("ja")));  // unreadable file
  EXPECT_FALSE(cache.find(L("ja")));
  EXPECT_FALSE(cache.find(L("de")));  // Latin: never asked
  EXPECT_EQ(asked.load(), 2);
}

TEST(ScriptFonts, FontconfigFindsAnInstalledScriptFont) {
  // Georgian faces come with the Noto fonts of the package list.
  auto path = theme::fontconfig_locator(ScriptFont::Georgian);
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::exists(*path));
  auto data = theme::cjk_font(L("ka"));
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->bytes.empty());
  EXPECT_EQ(theme::cjk_font(L("ka")), data);
  EXPECT_FALSE(theme::cjk_font(L("de")));
  EXPECT_EQ(settings::effective_language("ka", L("en")).lang, L("ka"));
}

}  // namespace

}  // namespace settings_test
