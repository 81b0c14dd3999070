/*
 * Checks how an app's entry becomes what the page shows: its status, its label, its status text
 * and its colours. Most tests are tables whose loop builds a fresh entry for each row, so no row
 * depends on another, and the message of a failed check names the row. The tests follow the path
 * of the data: entry and machine give a status, and the status with a running job or a paused
 * record gives the text and its tone. Entries, releases and machines come from app_fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <palevo_launcher_ui/model.hpp>

#include "app_fixture.hpp"
#include "look_harness.hpp"

namespace model_test {

namespace {

namespace model = palevo_launcher_ui::model;
namespace theme = palevo_launcher_ui::theme;
using app_fixture::Machine;
using model::AppEntry;
using model::AppStatus;
using model::JobPhase;
using model::LatestRelease;
using model::StatusText;
using model::StatusTone;

// One package each for macOS, Linux and Windows and none for FreeBSD, which the row without a
// package for its machine relies on.
const std::vector<std::string> LUMETTO_120 = {"lumetto-1.2.0-macos-aarch64.dmg", "lumetto-1.2.0-linux-x86_64.AppImage",
                                              "lumetto-1.2.0-windows-x64.msi"};

// The rows fix which fact wins: missing detection comes before everything, then an installed app
// is judged by version and verdict, and one not installed by what the release offers this machine.
TEST(AppEntryStatus, FromEntryPlatformAndBackEnd) {
  const auto app = app_fixture::app("lumetto");
  const auto release = app_fixture::release(*app, "v1.2.0", LUMETTO_120);
  struct Case {
    std::string what;
    // Changes a fresh fixture entry, which starts as detected, not installed and with nothing
    // listed.
    std::function<void(AppEntry&)> set;
    Machine machine;
    // Whether the back end installs by itself; passed to status as its last argument.
    bool installs;
    AppStatus expected;
  };
  // Holds the release by reference, as the rows that call it do; that works because table and loop
  // stay within this test.
  const auto listed = [&](AppEntry& e) { e.latest = app_fixture::found(release); };
  const std::vector<Case> cases = {
      {"nothing detected yet, whatever is listed",
       [&](AppEntry& e) {
         // With detection done, the same release and installed version give UpdateAvailable
         // further down, so the flag alone makes this Checking.
         listed(e);
         e.installed = app_fixture::installed("1.0.0");
         e.detected = false;
       },
       app_fixture::MAC, true, AppStatus::Checking},
      {"no detection without a back end that detects", [](AppEntry& e) { e.detected = false; }, app_fixture::MAC, false,
       AppStatus::Checking},
      {"not listed yet", [](AppEntry&) {}, app_fixture::MAC, true, AppStatus::Checking},
      {"a package here", listed, app_fixture::MAC, true, AppStatus::Available},
      {"no package for this machine", listed, Machine{app_fixture::core::platform::Os::FreeBsd,
                                                      app_fixture::core::platform::Arch::X64},
       true, AppStatus::NotAvailable},
      {"unknown system", listed, Machine{}, true, AppStatus::NotAvailable},
      {"unknown architecture", listed, Machine{app_fixture::core::platform::Os::MacOs, std::nullopt}, true,
       AppStatus::NotAvailable},
      {"check failed", [](AppEntry& e) { e.latest = LatestRelease{LatestRelease::Failed{"offline"}}; },
       app_fixture::MAC, true, AppStatus::NotAvailable},
      {"nothing published", [](AppEntry& e) { e.latest = LatestRelease{LatestRelease::NoRelease{}}; },
       app_fixture::MAC, true, AppStatus::ComingSoon},
      {"update with a package here",
       [&](AppEntry& e) {
         // Installed 1.0.0 against the listed v1.2.0, with a package for this Mac: all that an
         // update needs.
         listed(e);
         e.installed = app_fixture::installed("1.0.0");
       },
       app_fixture::MAC, true, AppStatus::UpdateAvailable},
      {"the back end's verdict beats the asset names for an installed app",
       [&](AppEntry& e) {
         // The same as the update row but for downloadable. The release still has a fitting
         // package, yet no update is offered.
         listed(e);
         e.installed = app_fixture::installed("1.0.0");
         e.downloadable = false;
       },
       app_fixture::MAC, true, AppStatus::InstalledOnly},
      {"the verdict is not asked for an app not installed",
       [&](AppEntry& e) {
         // The same refusal without an installed version changes nothing: the release's own
         // packages decide.
         listed(e);
         e.downloadable = false;
       },
       app_fixture::MAC, true, AppStatus::Available},
      {"up to date",
       [&](AppEntry& e) {
         // Compares equal to the tag v1.2.0, so the leading "v" doesn't count as a difference.
         listed(e);
         e.installed = app_fixture::installed("1.2.0");
       },
       app_fixture::MAC, true, AppStatus::UpToDate},
      {"installed version unknown, newer release listed",
       [&](AppEntry& e) {
         // Without a version there is nothing to compare with 1.2.0, so no update is claimed.
         listed(e);
         e.installed = app_fixture::installed(std::nullopt);
       },
       app_fixture::MAC, true, AppStatus::InstalledOnly},
      {"installed, check failed",
       [](AppEntry& e) {
         // A failed check alone gives NotAvailable, as above; an installed app still shows as
         // installed.
         e.latest = LatestRelease{LatestRelease::Failed{"offline"}};
         e.installed = app_fixture::installed("1.0.0");
       },
       app_fixture::MAC, true, AppStatus::InstalledOnly},
  };
  for (const Case& c : cases) {
    // A new entry for each row, because set changes only some of its fields.
    AppEntry e = app_fixture::entry("lumetto");
    c.set(e);
    EXPECT_EQ(e.status(c.machine.os, c.machine.arch, c.installs), c.expected) << c.what;
  }
}

// Gives each release a single asset, so the answer rests on that one name: its app id, system,
// architecture and package kind all have to fit the machine.
TEST(AppEntryStatus, HasDownloadByKindsOfEachSystem) {
  using app_fixture::core::platform::Arch;
  using app_fixture::core::platform::Os;
  struct Case {
    std::string app;
    std::string asset;
    Machine machine;
    bool expected;
  };
  // The same .deb counts on Linux and not on FreeBSD, a universal disk image fits the Mac, and a
  // machine with its system or architecture unknown gets nothing even from a name that is
  // otherwise good.
  const std::vector<Case> cases = {
      {"lumetto", "lumetto-1.2.0-windows-x64.msi", app_fixture::WINDOWS, true},
      {"lumetto", "lumetto-1.2.0-windows-x64-portable.zip", app_fixture::WINDOWS, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.AppImage", app_fixture::WINDOWS, false},
      {"lumetto", "lumetto-1.2.0-macos-universal.dmg", app_fixture::MAC, true},
      {"lumetto", "lumetto-1.2.0-macos-x86_64.dmg", Machine{Os::MacOs, Arch::X64}, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.tar.gz", app_fixture::MAC, false},
      // No signing team in the catalog: a disk image couldn't be checked, so there is none.
      {"postiva", "postiva-1.2.0-macos-aarch64.dmg", app_fixture::MAC, false},
      {"postiva", "postiva-1.2.0-linux-x86_64.AppImage", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.deb", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.rpm", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.pkg.tar.zst", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.flatpak", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.tar.gz", app_fixture::LINUX, true},
      {"lumetto", "lumetto-1.2.0-linux-aarch64.deb", app_fixture::LINUX, false},
      {"lumetto", "lumetto-1.2.0-freebsd-x86_64.tar.gz", app_fixture::FREEBSD, true},
      {"lumetto", "lumetto-1.2.0-linux-x86_64.deb", app_fixture::FREEBSD, false},
      {"lumetto", "lumetto-1.2.0-macos-aarch64.dmg", Machine{}, false},
      {"lumetto", "lumetto-1.2.0-macos-aarch64.dmg", Machine{Os::MacOs, std::nullopt}, false},
      // Assets may still carry a former id.
      {"folivo", std::string(app_fixture::core::catalog::builtin_app("folivo")->former_ids[0]) +
                     "-1.2.0-macos-aarch64.dmg",
       app_fixture::MAC, true},
      {"lumetto", "other-1.2.0-macos-aarch64.dmg", app_fixture::MAC, false},
  };
  for (const Case& c : cases) {
    AppEntry e = app_fixture::entry(c.app);
    // Asked before the release is set: without a listing there is no download on any row's
    // machine.
    EXPECT_FALSE(e.has_download(c.machine.os, c.machine.arch)) << "nothing listed yet";
    // Built for the row's own app, so "other-1.2.0-macos-aarch64.dmg" fails by its id, though
    // system and kind fit.
    e.latest = app_fixture::found(app_fixture::release(*e.app, "v1.2.0", {c.asset}));
    EXPECT_EQ(e.has_download(c.machine.os, c.machine.arch), c.expected) << c.app << " " << c.asset;
  }
}

// A release read from the release pages lists no sizes but a checksum list: its download is
// offered. One the install road couldn't check is no download for a back end that installs (the
// window would offer what the back end refuses); a browser download needs no checksum of ours.
TEST(AppEntryStatus, OnlyACheckableDownloadIsOffered) {
  // Both halves of the test use this one name, so the checksum is what makes the difference.
  const std::string image = "lumetto-1.2.0-macos-universal.dmg";
  AppEntry e = app_fixture::entry("lumetto");
  e.detected = true;
  // 64 characters is the length of a SHA-256 sum in hex; the value itself is never compared with a
  // file here.
  e.latest = app_fixture::found(app_fixture::core::release::release_from_sums(
      "wendmoor/lumetto", "v1.2.0", {{std::string(64, 'a'), image}}));
  EXPECT_TRUE(e.has_download(app_fixture::MAC.os, app_fixture::MAC.arch));
  EXPECT_EQ(e.status(app_fixture::MAC.os, app_fixture::MAC.arch, true), AppStatus::Available);

  // Reaches the same listing the other way, through the fixture, and then takes the checksum from
  // its only asset.
  auto unchecked = app_fixture::release(*e.app, "v1.2.0", {image});
  unchecked.assets.front().sha256.reset();
  e.latest = app_fixture::found(unchecked);
  // Without the third argument has_download answers as for a back end that installs, which needs
  // the checksum.
  EXPECT_FALSE(e.has_download(app_fixture::MAC.os, app_fixture::MAC.arch));
  EXPECT_EQ(e.status(app_fixture::MAC.os, app_fixture::MAC.arch, true), AppStatus::NotAvailable);
  EXPECT_TRUE(e.has_download(app_fixture::MAC.os, app_fixture::MAC.arch, false));
  // The same entry as two lines above: only the back end's kind differs, and NotAvailable becomes
  // Available.
  EXPECT_EQ(e.status(app_fixture::MAC.os, app_fixture::MAC.arch, false), AppStatus::Available);
}

TEST(AppEntry, InstalledLabelAndNightlyOnly) {
  AppEntry e = app_fixture::entry("lumetto");
  // Not installed gives no label at all, which differs from an installed app of unknown version,
  // labelled "Installed".
  EXPECT_EQ(e.installed_label(), std::nullopt);
  e.installed = app_fixture::installed(std::nullopt);
  EXPECT_EQ(e.installed_label(), "Installed");
  // The label drops the leading "v" and keeps the pre-release part.
  e.installed = app_fixture::installed("v2.0.1-rc.1");
  EXPECT_EQ(e.installed_label(), "2.0.1-rc.1");

  struct Case {
    std::string id;
    bool detected;
    bool expected;
  };
  // Every row has nothing published, so detection and the kind of app decide. The launcher itself
  // is never nightly only.
  const std::vector<Case> cases = {
      {"lumetto", true, true},
      {"lumetto", false, false},  // still waiting for detection
      {"brontel", true, false},   // community apps are not built by the maker's nightly channel
      {std::string(app_fixture::core::catalog::LAUNCHER_APP_ID), true, false},
  };
  for (const Case& c : cases) {
    // The launcher's entry is made by hand with nothing but its id set, the others are copied from
    // the built-in catalog. Both branches have to give a TovrinApp by value for the conditional to
    // compile.
    AppEntry coming(std::make_shared<const model::TovrinApp>(
        c.id == app_fixture::core::catalog::LAUNCHER_APP_ID
            ? [] {
                model::TovrinApp launcher{};
                launcher.id = app_fixture::core::catalog::LAUNCHER_APP_ID;
                return launcher;
              }()
            : *app_fixture::core::catalog::builtin_app(c.id)));
    coming.detected = c.detected;
    coming.latest = LatestRelease{LatestRelease::NoRelease{}};
    EXPECT_EQ(coming.is_nightly_only(app_fixture::MAC.os, app_fixture::MAC.arch, true), c.expected) << c.id;
  }
  // The counterpart of the first row: the same app with a release published is no longer nightly
  // only.
  AppEntry available = app_fixture::entry("lumetto");
  available.latest = app_fixture::found(app_fixture::release(*available.app, "v1.2.0", LUMETTO_120));
  EXPECT_FALSE(available.is_nightly_only(app_fixture::MAC.os, app_fixture::MAC.arch, true));
}

TEST(StatusText, EveryCodeAndPastTheLast) {
  struct Case {
    // A plain number, so that the table can go past the last status.
    int code;
    bool long_form;
    StatusText expected;
  };
  // Ties the texts to the numeric order of AppStatus: moving an enumerator breaks rows here
  // although all names still compile. Codes 7 and 255 lie past the last one and read as
  // "Checking…". The long form is compared with the short one for code 1, where they differ.
  const std::vector<Case> cases = {
      {0, false, {"Checking…", StatusTone::Faint}},
      {1, false, {"Available", StatusTone::Accent}},
      {1, true, {"Available to install", StatusTone::Accent}},
      {2, false, {"Installed · up to date", StatusTone::Good}},
      {3, true, {"Update available", StatusTone::Warn}},
      {4, false, {"Installed", StatusTone::Muted}},
      {5, false, {"Not available here", StatusTone::Faint}},
      {6, false, {"Coming soon", StatusTone::Faint}},
      {7, false, {"Checking…", StatusTone::Faint}},
      {255, true, {"Checking…", StatusTone::Faint}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model::status_text(static_cast<AppStatus>(c.code), c.long_form), c.expected) << c.code;
  }
}

// The order of precedence: a running job, then a paused record, then the plain status.
TEST(StatusText, JobsAndPausesSpeakFirst) {
  struct Case {
    std::string what;
    std::string id;
    std::optional<JobPhase> job;
    std::optional<model::Paused> paused;
    AppStatus status;
    StatusText expected;
  };
  const JobPhase downloading{JobPhase::Downloading{10, 100}};
  const JobPhase reconnecting{JobPhase::Reconnecting{10, 100}};
  const JobPhase verifying{JobPhase::Verifying{}};
  const model::Paused paused{10, 0};
  // The status picks the wording. For an app that isn't installed (Available) it is "Downloading…"
  // or "Download paused"; for UpdateAvailable, InstalledOnly or UpToDate it speaks of an update.
  // The verifying row shows that a job without a text of its own still hides the paused record and
  // leaves the status to speak.
  const std::vector<Case> cases = {
      {"reconnecting", "lumetto", reconnecting, paused, AppStatus::Available, {"Reconnecting…", StatusTone::Warn}},
      {"first download", "lumetto", downloading, std::nullopt, AppStatus::Available,
       {"Downloading…", StatusTone::Accent}},
      {"update download", "lumetto", downloading, std::nullopt, AppStatus::UpdateAvailable,
       {"Updating…", StatusTone::Accent}},
      {"a running job wins over a paused record", "lumetto", downloading, paused, AppStatus::InstalledOnly,
       {"Updating…", StatusTone::Accent}},
      {"paused update", "lumetto", std::nullopt, paused, AppStatus::UpToDate, {"Update paused", StatusTone::Warn}},
      {"paused download", "lumetto", std::nullopt, paused, AppStatus::Available, {"Download paused", StatusTone::Warn}},
      {"other phases show the status", "lumetto", verifying, paused, AppStatus::UpdateAvailable,
       {"Update available", StatusTone::Warn}},
      {"official app without releases", "lumetto", std::nullopt, std::nullopt, AppStatus::ComingSoon,
       {"Nightly only", StatusTone::Accent}},
      {"community app without releases", "brontel", std::nullopt, std::nullopt, AppStatus::ComingSoon,
       {"Coming soon", StatusTone::Faint}},
      {"plain status, long form", "lumetto", std::nullopt, std::nullopt, AppStatus::Available,
       {"Available to install", StatusTone::Accent}},
  };
  for (const Case& c : cases) {
    // The status is passed in and not worked out from the entry, so a row can join any status to
    // any job without building a release for it.
    AppEntry e = app_fixture::entry(c.id);
    e.job = c.job;
    e.paused = c.paused;
    // Asks for the long form throughout, hence "Available to install" in the last row.
    EXPECT_EQ(model::entry_status_text(e, c.status, true), c.expected) << c.what;
  }
}

TEST(PagePalette, TonesAndAppColoursFollowTheLook) {
  const auto& light = theme::Palette::LIGHT;
  const auto& dark = theme::Palette::DARK;
  EXPECT_EQ(model::tone_color(light, StatusTone::Good), light.good);
  EXPECT_EQ(model::tone_color(dark, StatusTone::Warn), dark.warn);
  // Accent text has a colour of its own, apart from the palette's accent, which is the same in
  // both looks as the last check shows.
  EXPECT_EQ(model::tone_color(dark, StatusTone::Accent), dark.accent_text);
  EXPECT_EQ(model::tone_color(light, StatusTone::Muted), light.ink_muted);
  EXPECT_EQ(model::tone_color(dark, StatusTone::Faint), dark.ink_faint);

  // The look is the toolkit's theme of the frame: a switch shows in the next frame.
  look_harness::Frames f;
  const auto app = app_fixture::app("glimmar");
  std::vector<gui::Color32> inks;
  // Reads the ink inside a frame, from the palette of that frame's context, so each call adds what
  // a page would get at that moment.
  const auto frame = [&] { f.frame([&](gui::Ui& ui) { inks.push_back(model::app_ink(*app, theme::palette(ui.ctx()))); }); };
  frame();
  // Applied to the same context between two frames. The first frame ran in the light look, the
  // default of Frames.
  theme::apply(f.ctx, theme::ThemeChoice::Dark);
  frame();
  // Stops the test before the indexing below if the page did not run exactly once per frame.
  ASSERT_EQ(inks.size(), 2U);
  // The first ink is the darker one, for the light page, and the second the brighter one, for the
  // dark page; app_color takes no palette and so has one value for both.
  EXPECT_EQ(inks[0], (gui::Color32{0x8a, 0x58, 0x00, 0xff}));
  EXPECT_EQ(inks[1], (gui::Color32{0xff, 0xc1, 0x4d, 0xff}));
  EXPECT_EQ(model::app_color(*app), (gui::Color32{0xf2, 0xa5, 0x16, 0xff}));
  EXPECT_EQ(light.accent, dark.accent);
}

}  // namespace

}  // namespace model_test
