// The real launcher started in each finished language: the apps page, the settings dialog with its
// install folder panel, and a toast, read through the accessibility tree's names and compared with
// the catalog's rows. Screenshots at the default and at the minimum window size are kept in the
// build folder ("catalog-screenshots") for a person to look for cut labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <palevo_launcher_ui/i18n/lang.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/settings.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "settings_file.hpp"
#include "program_fixture.hpp"

namespace catalogs_e2e_test {

namespace {

using namespace std::chrono_literals;
using palevo_launcher_ui::i18n::lang::Lang;
using tovrin_test_support::eventually;

using program_fixture::Controls;
using program_fixture::Place;

class Languages : public program_fixture::Program, public testing::WithParamInterface<std::string_view> {
 protected:
  // The catalog's text for an English source; a finished catalog has every one.
  std::string shown(std::string_view english) const {
    const Lang lang = *Lang::from_code(GetParam());
    return std::string(palevo_launcher_ui::i18n::translate::tr_ctx(lang, "", english));
  }
  // Kept for a person to look at: the window's resting frame as the screen shows it.
  void screenshot(Controls& controls, const std::string& what) {
    screenshot_as(controls, std::string(GetParam()) + "-" + what);
  }
  void screenshot_as(Controls& controls, const std::string& name) {
    ASSERT_TRUE(drawn(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "catalog-screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / (name + ".png");
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), file.string()})) << file;
  }
  // The names of `wanted` that never showed.
  static std::vector<std::string> missing(Controls& controls, const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const auto& name : wanted)
      if (!controls.settled(name)) out.push_back(name);
    return out;
  }

  // The language stored by an earlier run, as a start after choosing it leaves it.
  void store_language(std::string_view code) {
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings stored;
    stored.language = std::string(code);
    palevo_launcher_ui::settings::write_to(file, stored);
    ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  }

};

TEST_P(Languages, PagesDialogsAndToastsShowTheCatalogsTexts) {
  // A language written in a script of its own needs a system font, found at start: it was stored
  // by the run that chose it.
  if (Lang::from_code(GetParam())->info().script) {
    store_language(GetParam());
    env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");
  } else {
    env_.emplace_back("PALEVO_LAUNCHER_LOCALE", std::string(GetParam()));
  }
  env_.emplace_back("XDG_CONFIG_HOME", std::nullopt);
  // The login item's folder is a file, so that turning the item on fails with a toast.
  std::filesystem::create_directories(dir_ / "home/.config");
  std::ofstream(dir_ / "home/.config/autostart") << "not a folder\n";

  auto& child = open_launcher();
  Controls names(child, sent_, &reading_);

  // The apps page: a sample of its controls.
  const auto expect_shown = [&](std::initializer_list<std::string_view> sources) {
    std::vector<std::string> wanted;
    for (const std::string_view english : sources) {
      wanted.push_back(shown(english));
      ASSERT_NE(wanted.back(), english);
    }
    for (const auto& name : missing(names, wanted)) ADD_FAILURE() << name << " never showed\n" << names.log();
  };
  expect_shown({"Settings", "Search apps", "Show apps as cards", "Show apps as a table"});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(names.seen("Settings")) << names.log();
  screenshot(names, "apps-default");

  // The settings dialog, with the install folder panel.
  const auto settings = names.last(shown("Settings"));
  ASSERT_TRUE(settings);
  ASSERT_TRUE(click(*settings));
  expect_shown({"Done", "Language", "Start Palevo Launcher when I log in", "Install folder", "Use default", "Dark"});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(names.seen("Done")) << names.log();

  // A toast: the login item can't be written. It shows once the dialog is closed.
  const std::string toast = shown("Couldn't change the login item: {e}");
  const std::string prefix = toast.substr(0, toast.find("{e}"));
  ASSERT_FALSE(prefix.empty());
  // The page lies below the Fonts page: the body scrolls until the box stands clear of the footer.
  const auto login = revealed(names, shown("Start Palevo Launcher when I log in"), shown("Done"));
  ASSERT_TRUE(login) << names.log();
  ASSERT_TRUE(click(*login));
  screenshot(names, "settings-default");
  const auto done = names.settled(shown("Done"));
  ASSERT_TRUE(done) << names.log();
  ASSERT_TRUE(click(*done));
  EXPECT_TRUE(names.settled_starting(prefix)) << prefix << "\n" << names.log();
  screenshot(names, "toast-default");

  // The smallest window the launcher allows. The window's corner moves under the pointer, whose
  // place in it is known again only after the next move.
  ASSERT_TRUE(tool({"xdotool", "windowsize", std::to_string(id_), "720", "500"}));
  ASSERT_TRUE(eventually([&] {
    const auto g = tool({"xdotool", "getwindowgeometry", std::to_string(id_)});
    return g && g->find("Geometry: 720x500") != std::string::npos;
  }));
  sent_.pointer.reset();
  screenshot(names, "apps-720x500");
  const auto again = names.settled(shown("Settings"));
  ASSERT_TRUE(again) << names.log();
  ASSERT_TRUE(click(*again));
  ASSERT_TRUE(names.settled(shown("Done"))) << names.log();
  screenshot(names, "settings-720x500");
}

// The languages run in three groups, each a test entry of its own, so that they can run side by side.
std::string language_name(const testing::TestParamInfo<std::string_view>& info) {
  std::string name(info.param);
  std::erase(name, '-');
  return name;
}
INSTANTIATE_TEST_SUITE_P(Latin, Languages, testing::Values("de", "hu", "fr", "es", "pt-BR"), language_name);
INSTANTIATE_TEST_SUITE_P(Slavic, Languages, testing::Values("ru", "uk", "bs", "cs", "pl"), language_name);
INSTANTIATE_TEST_SUITE_P(Scripts, Languages, testing::Values("zh-CN", "zh-TW", "ja", "ka"), language_name);

// Japanese chosen in the settings of a window started in English: its script font is installed and
// the window speaks Japanese from the next frames on, with no restart. It stayed English until the
// next start, and nothing said why.
TEST_F(Languages, JapaneseChosenInTheSettingsShowsWithoutARestart) {
  env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");
  auto& child = open_launcher();
  Controls names(child, sent_, &reading_);
  const auto settings = names.settled("Settings");
  ASSERT_TRUE(settings) << names.log();
  ASSERT_TRUE(click(*settings));
  const auto language = names.settled("ComboBox:Language");
  ASSERT_TRUE(language) << names.log();
  ASSERT_TRUE(click(*language));
  // Japanese stands near the list's end: the wheel over the list turns it there.
  const auto english = names.settled("English");
  ASSERT_TRUE(english) << names.log();
  for (int i = 0; i < 3; ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(english->x),
          std::to_string(english->y), "click", "--repeat", "10", "--delay", "20", "5"});
    ASSERT_TRUE(names.rest()) << names.log();
  }
  const auto japanese = names.settled("Japanese");
  ASSERT_TRUE(japanese) << names.log();
  names.forget();
  ASSERT_TRUE(click(*japanese));
  const Lang ja = *Lang::from_code("ja");
  const auto in_japanese = [&](std::string_view english) {
    return std::string(palevo_launcher_ui::i18n::translate::tr_ctx(ja, "", english));
  };
  for (const std::string_view english : {"Done", "Language", "Dark"}) {
    ASSERT_NE(in_japanese(english), english);
    EXPECT_TRUE(names.settled(in_japanese(english))) << in_japanese(english) << "\n" << names.log();
  }
  EXPECT_FALSE(names.seen(std::string(palevo_launcher_ui::settings::NO_FONT_NOTE))) << names.log();
  screenshot_as(names, "ja-chosen-in-settings");
}

// With no fonts known to the system the stored Japanese can't be drawn: the window stays English
// and the settings dialog says why under the language.
TEST_F(Languages, WithoutAScriptFontTheWindowStaysEnglishAndSaysWhy) {
  store_language("ja");
  const auto fonts = dir_ / "fonts.conf";
  std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  env_.emplace_back("FONTCONFIG_FILE", fonts.string());
  env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");

  auto& child = open_launcher();
  Controls names(child, sent_, &reading_);
  ASSERT_EQ(missing(names, {"Settings", "Search apps"}), std::vector<std::string>{}) << names.log();
  ASSERT_TRUE(click(*names.last("Settings")));
  EXPECT_TRUE(names.settled(std::string(palevo_launcher_ui::settings::NO_FONT_NOTE))) << names.log();
  EXPECT_TRUE(names.seen("Done")) << names.log();
}

}  // namespace

}  // namespace catalogs_e2e_test
