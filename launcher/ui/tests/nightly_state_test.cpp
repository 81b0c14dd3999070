/*
 * Checks the rules that decide what the developer-builds page may offer: reading a build date,
 * comparing builds, sending options, allowing an install, hiding a card and picking automatic
 * updates. The helpers build entries and statuses by hand, and the cases pass the time in as NOW,
 * so results don't depend on the real clock. A status is tied to its entry only by the app id used
 * as the key in statuses. Most cases start from a state that passes and change one point, so a
 * refusal can be traced to that point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/nightly.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "support/fake_backend.hpp"

namespace nightly_state_test {

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::nightly::BuildDate;
using palevo_launcher_ui::nightly::nightly_build_date;
using palevo_launcher_ui::nightly::nightly_update_available;
using palevo_launcher_ui::nightly::NightlyState;
using palevo_launcher_ui::settings::Settings;

constexpr std::int64_t NOW = 1'750'000'000;
// BUILD and NEWER share the base version 1.4.0 and differ in date, 14 March against 20 March 2025,
// so the comparison between them rests on the nightly part.
constexpr std::string_view BUILD = "v1.4.0-nightly.20250314.2.1.g0123456789ab";
constexpr std::string_view NEWER = "v1.4.0-nightly.20250320.1.1.gfedcba987654";

// The catalog result is dereferenced unchecked, so the id has to be a built-in one. The entry gets
// its own copy of the catalog app.
AppEntry dev_entry(std::string_view id) {
  return AppEntry(std::make_shared<const core::catalog::TovrinApp>(*core::catalog::builtin_app(id)));
}

core::release::Release release_tagged(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return r;
}

void found(AppEntry& e, std::string_view tag) { e.latest = proto::LatestRelease{proto::LatestRelease::Found{release_tagged(tag)}}; }

void installed(AppEntry& e, std::string_view version) {
  core::status::Installed copy;
  copy.location = "/Applications/App.app";
  copy.version = core::version::parse(version);
  e.installed = copy;
}

// Gives a whole new status, so assigning it also clears any back-off, retry time or outdated mark
// set before. A negative ago puts the verification ahead of the clock: -1 gives NOW + 1.
proto::NightlyStatus verified(std::int64_t ago) {
  proto::NightlyStatus s;
  s.last_verified = NOW - ago;
  s.last_attempt = NOW - ago;
  return s;
}

// An app whose newest build can be installed now, unless a case spoils one point.
struct Installable {
  // The entry is handed to can_install directly and isn't in state.entries. Its status is found by
  // id, so the key below must match the id given to dev_entry.
  NightlyState state;
  AppEntry entry = dev_entry("lumetto");
  Installable() {
    found(entry, NEWER);
    installed(entry, BUILD);
    entry.downloadable = true;
    state.statuses["lumetto"] = verified(60);
  }
};

}  // namespace

// A dated version has five dot-separated pieces from "nightly" on: the word in lower case, an
// eight-digit date that exists in the calendar, two counters, and g with twelve hex digits. A
// leading v is optional, as BUILD has one and the other dated cases don't. Anything else gives no
// date rather than a partial one.
TEST(NightlyBuildDate, ReadsOnlyWellFormedDatedVersions) {
  const struct {
    std::string_view text;
    std::optional<BuildDate> date;
  } cases[] = {
      {BUILD, BuildDate{2025, 3, 14}},
      {"1.4.0-nightly.20240229.1.1.gABCDEF012345", BuildDate{2024, 2, 29}},  // a leap day; upper-case hex
      {"1.4.0-nightly.20250229.1.1.g0123456789ab", std::nullopt},            // 2025 has none
      {"1.4.0-nightly.20250431.1.1.g0123456789ab", std::nullopt},
      {"1.4.0-nightly.20251301.1.1.g0123456789ab", std::nullopt},
      {"1.4.0-nightly.00000101.1.1.g0123456789ab", std::nullopt},
      {"1.4.0-nightly.20250314.0.1.g0123456789ab", std::nullopt},  // a zero counter
      {"1.4.0-nightly.20250314.2.1.g0123456789a", std::nullopt},   // 11 hex digits
      {"1.4.0-NIGHTLY.20250314.2.1.g0123456789ab", std::nullopt},
      {"1.4.0-nightly.20250314.2.1.g0123456789ab.x", std::nullopt},  // six pieces
      {"1.4.0-nightly.2025031.2.1.g0123456789ab", std::nullopt},
      {"2.0.0", std::nullopt},
      {"not a version", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nightly_build_date(c.text), c.date) << c.text;
}

// The answer has three states. Without a readable date on both sides it is empty, which callers
// must keep apart from false: can_install lets an empty answer through and refuses a false one.
TEST(NightlyUpdateAvailable, NeedsDatedVersionsOnBothSides) {
  AppEntry e = dev_entry("lumetto");
  EXPECT_EQ(nightly_update_available(e), std::nullopt);
  found(e, NEWER);
  EXPECT_EQ(nightly_update_available(e), std::nullopt);  // nothing installed
  installed(e, "2.0.0");
  EXPECT_EQ(nightly_update_available(e), std::nullopt);  // no build date
  installed(e, BUILD);
  EXPECT_EQ(nightly_update_available(e), true);
  installed(e, NEWER);
  EXPECT_EQ(nightly_update_available(e), false);
}

// configure compares the options it derives with the ones it last sent, so it can be called again
// with unchanged settings at no cost. Here four calls lead to two commands.
TEST(NightlyConfigure, SendsOnlyChangedOptions) {
  auto script = std::make_shared<launcher_ui_support::Script>();
  NightlyState state;
  launcher_ui_support::FakeBackend backend(script);
  Settings settings;
  settings.install_locations.root = "/Volumes/Apps";  // never the nightly channel's business
  state.configure(settings, &backend);
  state.configure(settings, &backend);
  ASSERT_EQ(script->count<proto::commands::Configure>(), 1u);
  // The whole options value is compared, so the install root set above would show up here if it
  // leaked into the message.
  EXPECT_EQ(script->sent_of<proto::commands::Configure>()[0].options, proto::BackendOptions{.simultaneous_downloads = 1});
  settings.simultaneous_downloads = 3;
  state.configure(settings, &backend);
  state.configure(settings, &backend);
  EXPECT_EQ(script->count<proto::commands::Configure>(), 2u);
}

// Preferred kinds are dropped only when the explicit flag is present and false; an absent flag
// keeps them. Nightly is sent as enabled only when the setting is on and the channel is available,
// as the last row shows with true and false giving false.
TEST(NightlyConfigure, OptionsFollowTheSettings) {
  using core::platform::PackageKind;
  const std::vector<PackageKind> kinds{PackageKind::Dmg};
  const struct {
    std::optional<bool> explicit_kinds;
    std::vector<PackageKind> kinds;
    bool enabled;
    bool available;
    std::vector<PackageKind> sent_kinds;
    bool sent_enabled;
  } cases[] = {
      {false, kinds, true, true, {}, true},
      {std::nullopt, kinds, true, true, kinds, true},
      {std::nullopt, {}, false, true, {}, false},
      {true, kinds, true, false, kinds, false},  // switched on where developer builds aren't offered
  };
  for (const auto& c : cases) {
    NightlyState state;  // no back end: the options are still kept
    state.available = c.available;
    Settings settings;
    settings.preferred_kinds_explicit = c.explicit_kinds;
    settings.preferred_kinds = c.kinds;
    settings.nightly_enabled = c.enabled;
    state.configure(settings, nullptr);
    ASSERT_TRUE(state.last_options);
    EXPECT_EQ(state.last_options->preferred_kinds, c.sent_kinds);
    EXPECT_EQ(state.last_options->nightly_enabled, c.sent_enabled);
    // The remaining options stay at these values whatever the row holds.
    EXPECT_FALSE(state.last_options->prereleases);
    EXPECT_TRUE(state.last_options->versions.empty());
  }
}

TEST(NightlyCanInstall, EveryPointMustHold) {
  {
    Installable t;
    EXPECT_TRUE(t.state.can_install(t.entry, true, NOW));
    // The second argument is a condition of its own: with it false, an otherwise installable build
    // is refused.
    EXPECT_FALSE(t.state.can_install(t.entry, false, NOW));
  }
  // Freshness: 21,599 seconds is still fresh, 21,600 is not, and a verification ahead of the clock never is.
  for (const auto& [ago, fresh] : std::vector<std::pair<std::int64_t, bool>>{{21'599, true}, {21'600, false}, {-1, false}}) {
    Installable t;
    // The limit is six hours, 6 x 3,600 = 21,600 seconds, and the limit itself already counts as
    // old.
    t.state.statuses["lumetto"] = verified(ago);
    EXPECT_EQ(t.state.can_install(t.entry, true, NOW), fresh) << ago;
  }
  {
    Installable t;
    t.state.statuses["lumetto"].failed_until = NOW + 1;  // back-off blocks; the next lookup time doesn't
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
    t.state.statuses["lumetto"].failed_until.reset();
    t.state.statuses["lumetto"].retry_at = NOW + 600;
    EXPECT_TRUE(t.state.can_install(t.entry, true, NOW));
  }
  {
    Installable t;
    // Three separate ways to be outdated: the flag, an end of validity that has passed, and a
    // start that hasn't come. The status is rebuilt between them so that each is tested alone.
    t.state.statuses["lumetto"].outdated = true;
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
    t.state.statuses["lumetto"] = verified(60);
    t.state.statuses["lumetto"].outdated_after = NOW - 1;
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
    t.state.statuses["lumetto"] = verified(60);
    t.state.statuses["lumetto"].outdated_before = NOW + 1;
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
  }
  {
    Installable t;
    installed(t.entry, NEWER);  // the installed build is the newest
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
    installed(t.entry, "2.0.0");  // unknown lets it through
    EXPECT_TRUE(t.state.can_install(t.entry, true, NOW));
    // An undetermined downloadable isn't enough; it has to be true. This is stricter than the
    // update check, where unknown passes.
    t.entry.downloadable = std::nullopt;
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
  }
  {
    Installable t;
    // With no status there is no verification to judge, so the install is refused even though the
    // entry itself is complete.
    t.state.statuses.clear();
    EXPECT_FALSE(t.state.can_install(t.entry, true, NOW));
  }
}

TEST(NightlyHiddenUncatalogued, OnlyWhileTheListingIsVerified) {
  NightlyState state;
  state.entries.push_back(dev_entry("lumetto"));
  state.entries.push_back(dev_entry("nodric"));
  // Taken only after both entries are in, because a later push_back may move the elements and
  // leave this reference dangling.
  AppEntry& gone = state.entries[1];
  proto::NightlyStatus failed;
  failed.last_attempt = NOW - 10;
  // The phrase "no current candidate" inside the longer text is what marks the app as absent from
  // the listing. Another error, such as the timeout below, keeps the card visible.
  failed.problem = "lookup said: no current candidate for nodric";
  state.statuses["nodric"] = failed;
  // Right after start nothing is fresh, so the card shows.
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));

  found(state.entries[0], NEWER);
  // A fresh verification of another app is what shows the listing to be current; nodric itself has
  // never been verified.
  state.statuses["lumetto"] = verified(60);
  EXPECT_TRUE(state.is_hidden_uncatalogued(gone, NOW));

  // The lookup error of the entry speaks when it has one.
  gone.latest = proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}};
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
  gone.latest = proto::LatestRelease{proto::LatestRelease::Failed{"no current candidate"}};
  EXPECT_TRUE(state.is_hidden_uncatalogued(gone, NOW));
  // "None published" has no reason to read.
  gone.latest = proto::LatestRelease{proto::LatestRelease::NoRelease{}};
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
  gone.latest.reset();

  state.statuses["nodric"].retry_at = NOW + 1;  // a lookup is still to come
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
  // A retry time equal to now counts as reached, so the card hides again.
  state.statuses["nodric"].retry_at = NOW;
  EXPECT_TRUE(state.is_hidden_uncatalogued(gone, NOW));

  installed(gone, BUILD);  // an installed build always shows
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
  gone.installed.reset();
  gone.job = proto::JobPhase{proto::JobPhase::Installing{}};
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
  // The job is cleared first, so the stale verification on the next line is the only thing left
  // that can bring the card back.
  gone.job.reset();
  state.statuses["lumetto"] = verified(21'600);  // the listing's verification went stale
  EXPECT_FALSE(state.is_hidden_uncatalogued(gone, NOW));
}

// Three equally good candidates, of which two drop out: nodric because it has a job running,
// cinvara because its id is passed as the one under confirmation. Each pick pairs the app id with
// the release to install.
TEST(NightlyAutoUpdate, TakesNewerInstallableBuildsNotUnderConfirmation) {
  NightlyState state;
  for (std::string_view id : {"lumetto", "nodric", "cinvara"}) {
    AppEntry e = dev_entry(id);
    found(e, NEWER);
    installed(e, BUILD);
    e.downloadable = true;
    state.statuses[std::string(id)] = verified(60);
    // The entry is moved from here, so this has to stay its last use in the loop.
    state.entries.push_back(std::move(e));
  }
  state.entries[1].job = proto::JobPhase{proto::JobPhase::Verifying{}};
  const auto picked = state.auto_update_candidates(true, NOW, "cinvara");
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].first, "lumetto");
  EXPECT_EQ(picked[0].second.tag, NEWER);
  EXPECT_TRUE(state.auto_update_candidates(false, NOW).empty());
  // Unknown is enough to install by hand, never automatically.
  installed(state.entries[0], "2.0.0");
  EXPECT_TRUE(state.auto_update_candidates(true, NOW, "cinvara").empty());
}

}  // namespace nightly_state_test
