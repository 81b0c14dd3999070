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
using program_fixture::eventually;

struct Spot {
  int x = 0;
  int y = 0;
};

// Names the launcher printed, with where each control was last. The window draws only on input:
// while it prints nothing the pointer is nudged (less and less often), so that a layout still
// settling gets its frames.
class Names {
 public:
  Names(private_bus::Child& child, std::function<void()> nudge) : child_(child), nudges_(std::move(nudge), 200ms) {}

  // Reads until `name` shows and has kept its place for a moment (with an empty name, for the
  // whole span).
  std::optional<Spot> wait(const std::string& name, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = child_.line(100ms);
      if (line) {
        nudges_.heard();
        if (read(*line) == name) changed = std::chrono::steady_clock::now();
      } else {
        nudges_.quiet();
      }
      if (!name.empty() && spots_.contains(name) && std::chrono::steady_clock::now() - changed > 1s)
        return spots_[name];
    }
    return name.empty() || !spots_.contains(name) ? std::nullopt : std::optional(spots_[name]);
  }
  // Reads until every one of `wanted` has shown and none of them has moved for a moment: the ones
  // that never showed.
  std::vector<std::string> wait_all(const std::vector<std::string>& wanted, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto changed = std::chrono::steady_clock::now();
    const auto missing = [&] {
      std::vector<std::string> out;
      for (const auto& name : wanted)
        if (!spots_.contains(name)) out.push_back(name);
      return out;
    };
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = child_.line(100ms);
      if (line) {
        nudges_.heard();
        if (std::ranges::find(wanted, read(*line)) != wanted.end()) changed = std::chrono::steady_clock::now();
      } else {
        nudges_.quiet();
      }
      if (missing().empty() && std::chrono::steady_clock::now() - changed > 1s) return {};
    }
    return missing();
  }
  // Reads until no control has moved for a moment (at most `limit`): the window has settled, and
  // where each control was last is where it is.
  void settle(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline && std::chrono::steady_clock::now() - changed <= 1s) {
      const auto line = child_.line(100ms);
      if (line) {
        nudges_.heard();
        if (!read(*line).empty()) changed = std::chrono::steady_clock::now();
      } else {
        nudges_.quiet();
      }
    }
  }
  // Where `name` was last, once the window has settled.
  std::optional<Spot> at(const std::string& name) const {
    const auto found = spots_.find(name);
    return found == spots_.end() ? std::nullopt : std::optional(found->second);
  }
  bool seen(const std::string& name) const { return spots_.contains(name); }
  std::optional<std::string> starting_with(std::string_view prefix) const {
    for (const auto& [name, spot] : spots_)
      if (name.starts_with(prefix)) return name;
    return std::nullopt;
  }
  const std::string& log() const { return log_; }

 private:
  // The name the line was about.
  std::string read(const std::string& line) {
    log_ += line + "\n";
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("name")) return {};
    const std::string name = j["name"].get<std::string>();
    spots_[name] = {static_cast<int>(std::lround(j.value("x", 0.0))), static_cast<int>(std::lround(j.value("y", 0.0)))};
    return name;
  }

  private_bus::Child& child_;
  program_fixture::Nudges nudges_;
  std::map<std::string, Spot> spots_;
  std::string log_;
};

class Languages : public program_fixture::Program, public testing::WithParamInterface<std::string_view> {
 protected:
  // The catalog's text for an English source; a finished catalog has every one.
  std::string shown(std::string_view english) const {
    const Lang lang = *Lang::from_code(GetParam());
    return std::string(palevo_launcher_ui::i18n::translate::tr_ctx(lang, "", english));
  }
  bool click(unsigned long id, const Spot& at) {
    return tool({"xdotool", "mousemove", "--window", std::to_string(id), std::to_string(at.x), std::to_string(at.y),
                 "click", "1"})
        .has_value();
  }
  std::function<void()> nudger(const unsigned long& id) {
    return [this, &id] {
      nudged_ = !nudged_;
      tool({"xdotool", "mousemove", "--window", std::to_string(id), nudged_ ? "4" : "5", "300"});
    };
  }
  // Kept for a person to look at.
  void screenshot(unsigned long id, const std::string& what) {
    const auto folder = tovrin_test_support::test_path("binary_dir") / "catalog-screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / (std::string(GetParam()) + "-" + what + ".png");
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id), file.string()})) << file;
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

  auto& child = launch({}, true);
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); })) << rest(child);
  Names names(child, nudger(id));

  // The apps page: a sample of its controls.
  const auto expect_shown = [&](std::initializer_list<std::string_view> sources) {
    std::vector<std::string> wanted;
    for (const std::string_view english : sources) {
      wanted.push_back(shown(english));
      ASSERT_NE(wanted.back(), english);
    }
    for (const auto& name : names.wait_all(wanted)) ADD_FAILURE() << name << " never showed\n" << names.log();
  };
  expect_shown({"Settings", "Search apps", "Show apps as cards", "Show apps as a table"});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(names.seen("Settings")) << names.log();
  names.settle();
  screenshot(id, "apps-default");

  // The settings dialog, with the install folder panel.
  const auto settings = names.at(shown("Settings"));
  ASSERT_TRUE(settings);
  ASSERT_TRUE(click(id, *settings));
  expect_shown({"Done", "Language", "Start Palevo Launcher when I log in", "Install folder", "Use default", "Dark"});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(names.seen("Done")) << names.log();

  // A toast: the login item can't be written. The dialog slides in first, slower on a busy machine;
  // the toast shows once the dialog is closed. A click that a slow slide moved away from the box
  // changes nothing, so the dialog is opened once more for a second try.
  const std::string toast = shown("Couldn't change the login item: {e}");
  const std::string prefix = toast.substr(0, toast.find("{e}"));
  ASSERT_FALSE(prefix.empty());
  bool toasted = false;
  for (int attempt = 0; attempt < 2 && !toasted; ++attempt) {
    if (attempt > 0) {
      const auto reopen = names.wait(shown("Settings"));
      ASSERT_TRUE(reopen);
      ASSERT_TRUE(click(id, *reopen));
    }
    names.settle();
    auto login = names.at(shown("Start Palevo Launcher when I log in"));
    ASSERT_TRUE(login);
    // The page lies below the Fonts page: the body scrolls until the box stands clear of the footer.
    for (int i = 0; i < 20; ++i) {
      const auto done = names.at(shown("Done"));
      ASSERT_TRUE(done);
      if (login->y < done->y - 50) break;
      // As many wheel lines as it stands below.
      const int lines = (login->y - (done->y - 50)) / program_fixture::LINE + 1;
      tool({"xdotool", "mousemove", "--window", std::to_string(id), std::to_string(done->x),
            std::to_string(done->y - 150), "click", "--repeat", std::to_string(lines), "--delay", "20", "5"});
      login = names.wait(shown("Start Palevo Launcher when I log in"));
      ASSERT_TRUE(login);
    }
    ASSERT_TRUE(click(id, *login));
    names.settle();
    if (attempt == 0) screenshot(id, "settings-default");
    const auto done = names.at(shown("Done"));
    ASSERT_TRUE(done);
    ASSERT_TRUE(click(id, *done));
    toasted = eventually([&] {
      names.wait("", 300ms);
      return names.starting_with(prefix).has_value();
    }, 10s);
  }
  EXPECT_TRUE(toasted) << prefix << "\n" << names.log();
  screenshot(id, "toast-default");

  // The smallest window the launcher allows.
  ASSERT_TRUE(tool({"xdotool", "windowsize", std::to_string(id), "720", "500"}));
  names.settle();
  screenshot(id, "apps-720x500");
  const auto again = names.at(shown("Settings"));
  ASSERT_TRUE(again);
  ASSERT_TRUE(click(id, *again));
  names.settle();
  screenshot(id, "settings-720x500");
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

// With no fonts known to the system the stored Japanese can't be drawn: the window stays English
// and the settings dialog says why under the language.
TEST_F(Languages, WithoutAScriptFontTheWindowStaysEnglishAndSaysWhy) {
  store_language("ja");
  const auto fonts = dir_ / "fonts.conf";
  std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  env_.emplace_back("FONTCONFIG_FILE", fonts.string());
  env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");

  auto& child = launch({}, true);
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); })) << rest(child);
  Names names(child, nudger(id));
  ASSERT_EQ(names.wait_all({"Settings", "Search apps"}), std::vector<std::string>{}) << names.log();
  ASSERT_TRUE(click(id, *names.at("Settings")));
  EXPECT_TRUE(names.wait(std::string(palevo_launcher_ui::settings::NO_FONT_NOTE))) << names.log();
  EXPECT_TRUE(names.seen("Done")) << names.log();
}

}  // namespace

}  // namespace catalogs_e2e_test
