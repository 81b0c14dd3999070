/*
 * Checks the wording and layout the views functions choose for an app: what the update and open
 * buttons say, which text fits a width, how two buttons share a space, and the version line. Label
 * and version tests call the functions directly with hand-built data. Tests that measure text use
 * the Fitting fixture, which runs the call inside a gui frame to get a context, and they derive
 * their boundary widths from measured text.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/text.hpp>

#include "app_fixture.hpp"
#include "look_harness.hpp"
#include "models/views.hpp"
#include "widgets/buttons.hpp"

namespace views_test {

namespace {

namespace views = palevo_launcher_ui::views;
namespace widgets = palevo_launcher_ui::widgets;
namespace theme = palevo_launcher_ui::theme;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::model::AppStatus;
using palevo_launcher_ui::model::LatestRelease;
using views::Primary;
using views::UpdateLabels;

TEST(UpdateLabels, OfUpdateAndRetryOnly) {
  const std::array<std::string_view, 1> update_shorter{"Update"};
  const std::array<std::string_view, 2> retry_shorter{"Retry update", "Update"};
  EXPECT_EQ(UpdateLabels::of({Primary::Update{"2.0.1"}}), (UpdateLabels{"Update to 2.0.1", update_shorter, std::nullopt}));
  // An empty version still yields labels, and the prefix keeps its trailing space.
  EXPECT_EQ(UpdateLabels::of({Primary::Update{""}})->label, "Update to ");
  // A retry brings its own label and fallbacks, which pass through unchanged; the hint sentence is
  // added.
  EXPECT_EQ(UpdateLabels::of({Primary::Retry{"Retry update to 2.0.1", {"Retry update", "Update"}}}),
            (UpdateLabels{"Retry update to 2.0.1", retry_shorter,
                          "The download is still here. It's checked again, then installed."}));
  for (const Primary& other : {Primary{Primary::Install{}}, Primary{Primary::Open{}},
                               Primary{Primary::PinnedVersion{"1.2.0", true}}, Primary{Primary::Download{"https://x"}},
                               Primary{Primary::Note{"Offline"}}}) {
    EXPECT_EQ(UpdateLabels::of(other), std::nullopt) << other.value.index();
  }
}

// An installed copy, a known latest release and the status UpdateAvailable must all be present.
// The test starts without a release, then takes away the other two in turn.
TEST(OpenLabels, OnlyBesideAnUpdateOfAnInstalledCopy) {
  AppEntry e = app_fixture::entry("lumetto");
  e.installed = app_fixture::installed("1.0.0");
  EXPECT_EQ(views::open_labels(e, AppStatus::UpdateAvailable), std::nullopt) << "no latest release";
  e.latest = app_fixture::found(app_fixture::release(*e.app, "v1.2.0", {}));
  EXPECT_EQ(views::open_labels(e, AppStatus::UpdateAvailable),
            (views::OpenLabels{"Open 1.0.0", "Open 1.0.0 without updating. 1.2.0 stays available."}));
  EXPECT_EQ(views::open_labels(e, AppStatus::UpToDate), std::nullopt);
  e.installed.reset();
  EXPECT_EQ(views::open_labels(e, AppStatus::UpdateAvailable), std::nullopt);
}

TEST(OutOfReachTip, OnlyWithAVersion) {
  EXPECT_EQ(views::out_of_reach_tip("1.3.0"), "1.3.0 is out, but Palevo Launcher can't install it over this copy.");
  EXPECT_EQ(views::out_of_reach_tip(std::nullopt), std::nullopt);
}

class Fitting : public ::testing::Test {
 protected:
  // Width a button needs: the laid-out text plus 32 around it. That 32 has to agree with what
  // views::fitted reserves, since the cases below go only 0.5 under the result.
  float button(std::string_view text) {
    float w = 0;
    f.frame([&](gui::Ui& ui) { w = widgets::button_label(ui.ctx(), text)->rect.width() + 32; });
    return w;
  }
  // Carries a result out of the frame callback. Its type must be default-constructible and
  // assignable, because out exists before the frame fills it.
  template <class F>
  auto in_frame(F&& run) {
    std::invoke_result_t<F, const gui::Context&> out{};
    f.frame([&](gui::Ui& ui) { out = run(ui.ctx()); });
    return out;
  }
  look_harness::Frames f;
};

// The label is tried first, then the shorter texts in order; if none fits, the last candidate is
// returned anyway.
TEST_F(Fitting, FittedTakesTheFirstThatFitsNeverNothing) {
  const std::string_view label = "Retry update to 2.0.1";
  const std::array<std::string_view, 2> shorter{"Retry update", "Update"};
  const float full = button(label), middle = button(shorter[0]), small = button(shorter[1]);
  // The cases below rely on strictly shrinking widths, so a font that broke this order stops the
  // test here.
  ASSERT_LT(small, middle);
  ASSERT_LT(middle, full);
  struct Case {
    float width;
    std::span<const std::string_view> shorter;
    std::string_view expected;
  };
  // An exact fit counts: at full the long label stays, at full - 0.5 it gives way to "Retry
  // update". A width of 1 is less than the padding alone, yet "Update" comes back as the last
  // text. Without shorter texts the label itself is returned, even for a negative width.
  const std::vector<Case> cases = {
      {full, shorter, label},           {full - 0.5F, shorter, shorter[0]}, {middle, shorter, shorter[0]},
      {middle - 0.5F, shorter, shorter[1]}, {small, shorter, shorter[1]},  {1.0F, shorter, shorter[1]},
      {1.0F, {}, label},                {-5.0F, {}, label},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_frame([&](const gui::Context& ctx) { return views::fitted(ctx, label, c.shorter, c.width); }),
              c.expected)
        << c.width;
  }
}

TEST_F(Fitting, UpdateSplitStacksOnlyInTableRows) {
  const std::array<std::string_view, 1> update_shorter{"Update"};
  const UpdateLabels labels{"Update to 2.0.1", update_shorter, std::nullopt};
  const std::string open = "Open 1.0.0";
  const float open_long = button(open), update_long = button(labels.label);
  const float wide = open_long + update_long + 1;
  // Too narrow for any pair side by side, wide enough for each short label alone.
  const float narrow = std::max(button("Open"), button("Update")) + 1;
  // Guards the premise of the narrow case: even the two shortest labels must not fit side by side.
  ASSERT_LT(narrow, button("Open") + button("Update") + 1);
  for (const auto place : {views::ActionsPlace::Card, views::ActionsPlace::TableRow, views::ActionsPlace::Details}) {
    const bool table = place == views::ActionsPlace::TableRow;
    for (const float width : {wide, narrow}) {
      // The direct call gets the candidates longest first, plus the table flag; equal results show
      // that update_split builds the same lists and allows stacking under the same condition.
      const auto [got, direct] = in_frame([&](const gui::Context& ctx) {
        const std::array<std::string_view, 2> open_candidates{open, "Open"};
        const std::vector<std::string_view> update_candidates{labels.label, labels.shorter[0]};
        return std::pair{views::update_split(ctx, place, open, labels, width),
                         widgets::split_layout(ctx, open_candidates, update_candidates, table, width)};
      });
      EXPECT_EQ(got, direct) << static_cast<int>(place) << " " << width;
    }
    // The comparison above would also pass if both calls agreed on a wrong kind, so the kind is
    // checked too.
    const auto narrow_layout =
        in_frame([&](const gui::Context& ctx) { return views::update_split(ctx, place, open, labels, narrow); });
    EXPECT_EQ(std::holds_alternative<widgets::SplitLayout::Stacked>(narrow_layout.kind), table);
    EXPECT_EQ(std::holds_alternative<widgets::SplitLayout::Neither>(narrow_layout.kind), !table);
  }
}

TEST_F(Fitting, LinesHeightIsTwoLinesAndAGap) {
  const gui::FontId name{22.0F, theme::family(theme::DISPLAY)};
  const gui::FontId tagline = gui::FontId::proportional(13.5F);
  const auto [got, name_line, tagline_line] = in_frame([&](const gui::Context& ctx) {
    const auto line = [&](const gui::FontId& font) {
      return gui::layout(ctx, gui::LayoutJob::single_line("Ag", font, {}))->rect.height();
    };
    return std::tuple{views::lines_height(ctx, name, tagline), line(name), line(tagline)};
  });
  // A row is taller than its font size of 22, so summing font sizes would not give the expected
  // height.
  EXPECT_GT(name_line, 22.0F);
  EXPECT_FLOAT_EQ(got, name_line + tagline_line + 4.0F);
}

TEST(VersionLine, EveryRowOfTheTable) {
  // Published at noon UTC: the same date in every zone from UTC-12 to UTC+11.
  struct Case {
    std::string what;
    std::string id;
    AppStatus status;
    std::optional<std::string> installed;  // "?" for an installed copy of unknown version
    std::optional<std::string> latest;     // a release tag
    bool published = true;
    std::string expected;
  };
  // The tag v1.2.0 reads as 1.2.0, while nightly-build is shown whole. InstalledOnly rows leave
  // the date out even when the release has one. With nothing published, the wording depends on
  // whether the app is official or community, and Checking gives a single space, not an empty
  // string.
  const std::vector<Case> cases = {
      {"up to date", "lumetto", AppStatus::UpToDate, "1.2.0", "v1.2.0", true, "Version 1.2.0 · Mar 1, 2025"},
      {"up to date, nothing listed", "lumetto", AppStatus::UpToDate, "1.2.0", std::nullopt, true, "Version 1.2.0"},
      {"update", "lumetto", AppStatus::UpdateAvailable, "1.0.0", "v1.2.0", true,
       "1.0.0 installed → 1.2.0 released · Mar 1, 2025"},
      {"update without a date", "lumetto", AppStatus::UpdateAvailable, "1.0.0", "v1.2.0", false,
       "1.0.0 installed → 1.2.0 released"},
      {"update, nothing listed", "lumetto", AppStatus::UpdateAvailable, "1.0.0", std::nullopt, true,
       "Version 1.0.0 installed"},
      {"installed only", "lumetto", AppStatus::InstalledOnly, "1.0.0", "v1.2.0", true, "1.0.0 installed · latest 1.2.0"},
      {"installed only, nothing listed", "lumetto", AppStatus::InstalledOnly, "1.0.0", std::nullopt, true,
       "Version 1.0.0 installed"},
      {"version unknown", "lumetto", AppStatus::InstalledOnly, "?", "v1.2.0", true, "Installed · latest 1.2.0"},
      {"not installed", "lumetto", AppStatus::Available, std::nullopt, "v1.2.0", true, "Version 1.2.0 · Mar 1, 2025"},
      {"a tag that is no version", "lumetto", AppStatus::Available, std::nullopt, "nightly-build", true,
       "Version nightly-build · Mar 1, 2025"},
      {"installed, nothing known", "lumetto", AppStatus::InstalledOnly, "?", std::nullopt, true, "Installed"},
      {"official, nothing published", "lumetto", AppStatus::ComingSoon, std::nullopt, std::nullopt, true,
       "Available in Developer Builds"},
      {"community, nothing published", "brontel", AppStatus::ComingSoon, std::nullopt, std::nullopt, true,
       "No release published yet"},
      {"nothing known", "lumetto", AppStatus::Checking, std::nullopt, std::nullopt, true, " "},
  };
  for (const Case& c : cases) {
    AppEntry e = app_fixture::entry(c.id);
    // A copy of unknown version still gets an installed record, with nullopt as its version;
    // leaving e.installed unset means not installed.
    if (c.installed) e.installed = app_fixture::installed(*c.installed == "?" ? std::nullopt : c.installed);
    if (c.latest) {
      e.latest = app_fixture::found(
          app_fixture::release(*e.app, *c.latest, {}, c.published ? "2025-03-01T12:00:00Z" : ""));
    }
    EXPECT_EQ(views::version_line(e, c.status), c.expected) << c.what;
  }
}

}  // namespace

}  // namespace views_test
