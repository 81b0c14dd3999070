// App pictures that would cost the window minutes, in the real launcher under a virtual X server:
// an app's cached screenshots planted in the test's cache folder, the drawer opened with a click on
// the app's card, and the window's own per-frame stamps read while the pictures are refused.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <palevo_launcher_core/details.hpp>

#include "program_fixture.hpp"
#include "tovrin_test_support/picture_fixtures.hpp"

namespace pictures_e2e_test {

namespace {

using namespace std::chrono_literals;
using program_fixture::Controls;
using program_fixture::frame_stamps;
using program_fixture::frame_work;
using program_fixture::FrameStamp;
using program_fixture::FrameWork;
using program_fixture::MOST_WORK_BETWEEN_FRAMES;
using program_fixture::moves_over;

class CostlyPictures : public program_fixture::Program {
 protected:
  // Every picture of `app` in the launcher's screenshot cache, as the back end keeps what it
  // fetched: the picture script's `file`.
  void plant_screenshots(const std::string& app, const std::string& file) {
    const auto made = dir_ / "pictures";
    ASSERT_TRUE(tovrin_test_support::write_fixture_pictures(made));
    const auto folder = dir_ / "cache/screenshots/v1" / app;
    std::filesystem::create_directories(folder);
    const auto* details = palevo_launcher_core::details::AppDetails::by_id(app);
    ASSERT_NE(details, nullptr);
    ASSERT_FALSE(details->shots.empty());
    for (const auto& shot : details->shots)
      std::filesystem::copy_file(made / file, folder / (std::string(shot.key) + ".jpg"));
  }
  // The window's width and height, as the X server has them.
  std::optional<std::pair<int, int>> window_size() {
    const auto size = tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(id_)});
    if (!size) return std::nullopt;
    const auto value = [&](const std::string& key) {
      const auto at = size->find(key + "=");
      return at == std::string::npos ? 0 : std::stoi(size->substr(at + key.size() + 1));
    };
    return std::pair{value("WIDTH"), value("HEIGHT")};
  }
  // Kept in the build folder for a person to look at: a frame drawn since the input sent.
  void screenshot(Controls& controls, const std::string& what) {
    ASSERT_TRUE(drawn(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "pictures-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), (folder / (what + ".png")).string()}));
  }
};

// The first control printed whose name starts with `prefix`: its name.
std::optional<std::string> named_starting(const Controls& controls, const std::string& prefix) {
  const auto at = controls.places().lower_bound(prefix);
  if (at == controls.places().end() || !at->first.starts_with(prefix)) return std::nullopt;
  return at->first;
}

// Cinvara's cached screenshots are each the picture script's progressive picture of 110,001 scans:
// a click on its card opens the drawer, which shows the pictures' placeholder and then their
// refusal in their words, and from the click on, with the pointer moving over the window all the
// while, the window's thread does no more than a frame's work between two frames. Decoded on the
// window's thread, the pictures held it for minutes (each decode a minute and more of one core).
TEST_F(CostlyPictures, ScreenshotsOfManyScansHoldNeitherTheDrawerNorTheWindow) {
  // Its card is in the first row, in view.
  ASSERT_NO_FATAL_FAILURE(plant_screenshots("cinvara", "many-scans.jpg"));
  switches_ = {"--frames"};
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto card = controls.settled("Cinvara details");
  ASSERT_TRUE(card) << controls.log();
  const auto size = window_size();
  ASSERT_TRUE(size);
  ASSERT_LT(card->y, size->second) << "the card in view";
  std::size_t read_to = controls.log().size();
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(*card));
  // Over the middle of the window, where the sheet opens: each move is a frame the window owes.
  auto moving = private_bus::Child::start(moves_over(id_, size->first / 2, size->second / 2, 400, 400));
  const std::string refused =
      "Pictures couldn't be loaded. Reopen this page to try again. the picture has 110001 "
      "scans, more than the 300 allowed";
  constexpr double SPAN = 4.0;
  std::vector<FrameStamp> stamps;
  std::optional<std::chrono::steady_clock::duration> shown;
  const bool spanned = controls.until(
      [&] {
        frame_stamps(controls.log(), read_to, stamps);
        if (!shown && named_starting(controls, refused)) shown = std::chrono::steady_clock::now() - clicked;
        return shown && stamps.size() >= 2 && stamps.back().time - stamps.front().time >= SPAN;
      },
      120s);
  // The moves are the mover's, not the fixture's: once it has ended, the pointer's place is known
  // again only after the next move.
  EXPECT_TRUE(controls.until([&] { return moving.exited(); }, 60s)) << "the pointer's moves ended";
  sent_.pointer.reset();
  screenshot(controls, "many-scans-drawer");
  ASSERT_TRUE(spanned) << stamps.size() << " frames, the last "
                       << (stamps.empty() ? 0.0 : stamps.back().time - stamps.front().time)
                       << " s after the first; the refusal shown: " << shown.has_value();
  EXPECT_TRUE(controls.seen("App details: Cinvara")) << "the drawer opened";
  const FrameWork work = frame_work(stamps, SPAN);
  const auto ms = [](auto d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  std::printf(
      "refusal shown %lld ms after the click; %zu frames; the most work between two: %.0f ms, %.2f s after the "
      "click; the longest time without one: %.0f ms\n",
      ms(*shown), stamps.size(), work.most * 1000.0, work.at, work.longest * 1000.0);
  EXPECT_LT(work.most, MOST_WORK_BETWEEN_FRAMES) << "from " << work.at << " s after the click";
}

// A damaged screenshot (the picture script's, cut in its data): the drawer shows the decoder's
// complaint under its message, drawn inside the picture's box; kept for a person to look at.
TEST_F(CostlyPictures, ADamagedScreenshotsComplaintIsDrawnInsideItsBox) {
  ASSERT_NO_FATAL_FAILURE(plant_screenshots("cinvara", "cut-data.jpg"));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto card = controls.settled("Cinvara details");
  ASSERT_TRUE(card) << controls.log();
  ASSERT_TRUE(click(*card));
  const std::string refused =
      "Pictures couldn't be loaded. Reopen this page to try again. not a readable JPEG image: Corrupt JPEG data: "
      "premature end of data segment";
  ASSERT_TRUE(controls.settled(refused, 60s)) << controls.log();
  screenshot(controls, "damaged-drawer");
}

}  // namespace

}  // namespace pictures_e2e_test
