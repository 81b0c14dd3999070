// The Developer Builds page of the launcher program itself, started again with developer builds on:
// the header's channel switch shows the page that is shown, to the eye and to a screen reader.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <palevo_launcher_ui/settings_record.hpp>

#include "settings_file.hpp"
#include "program_fixture.hpp"

namespace nightly_page_e2e_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using program_fixture::Controls;
using program_fixture::Program;

class DeveloperBuilds : public Program {
 protected:
  // Developer builds were turned on in an earlier run; the back end takes the machine for a Mac,
  // where they can be installed.
  void SetUp() override {
    Program::SetUp();
    mac_ = true;
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings stored;
    stored.nightly_enabled = true;
    palevo_launcher_ui::settings::write_to(file, stored);
    ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  }

  // The window as it is on screen, kept in the build folder for a person to look at.
  fs::path shot(const std::string& name) {
    const auto folder = tovrin_test_support::test_path("binary_dir") / "developer-builds-screenshots";
    fs::create_directories(folder);
    const auto file = folder / (name + ".png");
    tool({"import", "-window", std::to_string(id_), file.string()});
    return file;
  }

  // A point inside a switch segment's left padding, where only its fill shows: from the bus.
  std::pair<int, int> padding_of(const std::string& segment) {
    std::istringstream box(assist("box", "push button", segment));
    std::string word;
    std::string name;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::getline(box, word, '\t');
    std::getline(box, name, '\t');
    box >> x >> y >> w >> h;
    EXPECT_EQ(word, "box") << segment;
    return {x + 4, y + h / 2};
  }

  std::string colour_at(const fs::path& png, std::pair<int, int> at) {
    return tool({"convert", png.string(), "-format",
                 "%[pixel:p{" + std::to_string(at.first) + "," + std::to_string(at.second) + "}]", "info:"})
        .value_or("");
  }
};

// The window opens on the stable apps; a click on "Developer Builds" shows that page, and the frame
// of the click already paints and reports that segment as the chosen one and "Stable" as not: the
// window draws nothing more until something else happens.
TEST_F(DeveloperBuilds, AfterARestartTheSwitchShowsThePageItOpens) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto developer = controls.settled("Button:Developer Builds", 60s);
  ASSERT_TRUE(developer) << controls.log();
  const auto stable = controls.settled("Button:Stable");
  ASSERT_TRUE(stable) << controls.log();
  EXPECT_EQ(stable->selected, true);
  EXPECT_EQ(developer->selected, false);
  EXPECT_FALSE(controls.last("Heading:Developer Builds"));
  // Read before the click: a screen reader's question makes the window draw again.
  const auto stable_at = padding_of("Stable");
  const auto developer_at = padding_of("Developer Builds");
  // The failed check's toast goes away and the window falls idle: it draws only on input.
  ASSERT_TRUE(controls.idle(60s)) << controls.log();
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  const fs::path before = shot("stable-page-after-restart");
  const std::string chosen = colour_at(before, stable_at);
  const std::string plain = colour_at(before, developer_at);
  ASSERT_FALSE(chosen.empty());
  ASSERT_NE(chosen, plain);

  ASSERT_TRUE(click(*developer));
  // No move from here on: the lines and the screen are the frame of the click and what it led to,
  // the window asking for no other.
  ASSERT_TRUE(controls.idle()) << controls.log();
  EXPECT_TRUE(controls.last("Heading:Developer Builds")) << controls.log();
  ASSERT_TRUE(controls.last("Button:Developer Builds"));
  EXPECT_EQ(controls.last("Button:Developer Builds")->selected, true) << controls.log();
  EXPECT_EQ(controls.last("Button:Stable")->selected, false) << controls.log();
  // The screen shows that frame once it is drawn.
  const auto painted = tovrin_test_support::wait_until(
      [&] {
        const fs::path after = shot("developer-builds-after-restart");
        return std::pair{colour_at(after, developer_at), colour_at(after, stable_at)};
      },
      [&](const std::pair<std::string, std::string>& now) {
        return now == std::pair{chosen, plain};
      });
  EXPECT_TRUE(painted) << "the segments show " << painted.last.first << " and " << painted.last.second << ", not "
                       << chosen << " and " << plain;
}

}  // namespace

}  // namespace nightly_page_e2e_test
