/*
 * Checks how a language is labelled and how the one in use is chosen from the setting, the system
 * language and the fonts at hand, with lambdas standing in for the font lookup.
 */
#include <gtest/gtest.h>
#include <palevo_launcher_ui/settings.hpp>

namespace settings_test {

namespace {

using namespace palevo_launcher_ui;
using i18n::lang::Lang;

// The code must be a known one, because the result is dereferenced unchecked.
Lang L(std::string_view code) { return *Lang::from_code(code); }

TEST(LanguageLabel, ByScriptAndInstalledFont) {
  EXPECT_EQ(settings::language_label("auto", std::nullopt), "Auto");
  EXPECT_EQ(settings::language_label("xx", std::nullopt), "Auto");
  EXPECT_EQ(settings::language_label("de", std::nullopt), "Deutsch");
  EXPECT_EQ(settings::language_label("ja", std::nullopt), "Japanese");
  // A font for another language doesn't bring out the native name; the next case shows that a
  // matching one does, whatever the code's letter case.
  EXPECT_EQ(settings::language_label("ja", L("zh-CN")), "Japanese");
  EXPECT_EQ(settings::language_label("JA", L("ja")), "Japanese (日本語)");
}

TEST(EffectiveLanguage, SettingThenSystemThenEnglishWithoutFont) {
  auto with_fonts = [](Lang) { return true; };
  auto without_fonts = [](Lang) { return false; };
  EXPECT_EQ(settings::effective_language("de", L("ja"), with_fonts).lang, L("de"));
  EXPECT_EQ(settings::effective_language("auto", L("ja"), with_fonts).lang, L("ja"));
  EXPECT_EQ(settings::effective_language("nonsense", L("ru"), without_fonts).lang, L("ru"));
  // Georgian needs a font here, Russian above doesn't.
  auto missing = settings::effective_language("auto", L("ka"), without_fonts);
  EXPECT_EQ(missing.lang, L("en"));
  EXPECT_TRUE(missing.font_missing);
  EXPECT_FALSE(settings::effective_language("ka", L("en"), with_fonts).font_missing);
}

}  // namespace

}  // namespace settings_test
