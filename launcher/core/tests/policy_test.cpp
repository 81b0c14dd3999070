/*
 * Checks the rules that decide which release is offered, what status an app shows and which
 * release can be restored after an update. Most tests build releases in memory from a tag, a
 * prerelease flag, a date and a checksum, then ask for a choice. Nightlies are kept apart from
 * ordinary releases throughout, by both flag and version. The parser test feeds JSON text in
 * GitHub's form instead.
 */
#include <gtest/gtest.h>

#include "github_fixture.hpp"
#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/rollback.hpp"
#include "palevo_launcher_core/status.hpp"

namespace policy_test {

namespace {

using namespace palevo_launcher_core;
using release::Asset;
using release::Release;
using protocol::Nightly;
using protocol::Pinned;
using protocol::Stable;
using protocol::VersionTrack;

// 64 hex digits, the length of a SHA-256 checksum.
const std::string HEX = std::string(64, 'a');

// The version is parsed from the tag and stays empty when that fails. The prerelease flag is set
// separately, so a test can let flag and tag disagree. With evidence, the release gets one asset
// that carries a checksum.
Release rel(std::string tag, bool pre = false, std::optional<std::int64_t> published = std::nullopt,
            bool evidence = false) {
  Release r;
  r.tag = std::move(tag);
  r.version = version::parse(r.tag);
  r.prerelease = pre;
  r.published_at = published;
  if (evidence) r.assets.push_back(Asset{"a.dmg", 1, "u", HEX});
  return r;
}

// Dereferences the result unchecked, so the text must be a valid version.
version::Version v(std::string_view text) { return *version::parse(text); }

TEST(NightlyRecognition, IsNightlyAndOrdinaryRelease) {
  // A nightly needs the prerelease flag and a version with "nightly" as a whole identifier, in any
  // case and not necessarily first. Without the flag, such a release is neither a nightly nor an
  // ordinary one, so it is not offered as either.
  EXPECT_TRUE(release::is_nightly(rel("v2.0.0-Nightly.4", true)));
  EXPECT_FALSE(release::is_nightly(rel("v2.0.0-Nightly.4", false)));
  EXPECT_FALSE(release::ordinary_release_allowed(rel("v2.0.0-Nightly.4", false)));
  EXPECT_FALSE(release::ordinary_release_allowed(rel("v2.0.0-Nightly.4", true)));
  EXPECT_TRUE(release::is_nightly(rel("v2.0.0-beta.nightly", true)));
  EXPECT_FALSE(release::is_nightly(rel("v2.0.0-nightlyx", true)));
  // This tag does not parse as a version, so it cannot mark a nightly and the release counts as
  // ordinary.
  EXPECT_FALSE(release::is_nightly(rel("nightly", true)));
  EXPECT_TRUE(release::ordinary_release_allowed(rel("nightly", true)));
  EXPECT_TRUE(release::ordinary_release_allowed(rel("v2.0.0-beta", true)));
  // Only the prerelease part counts; the build part after "+" does not.
  EXPECT_FALSE(release::nightly_version(v("1.0.0+nightly")));
}

TEST(NightlyRecognition, CanonicalVersion) {
  for (const auto tag : {"v2.0.0-nightly.4", "2.0.0-nightly.4", "v1.8.0-nightly.20250301.1+build.7"}) {
    const auto c = release::canonical_nightly_version(rel(tag, true));
    ASSERT_TRUE(c.has_value()) << tag;
    // A canonical tag is the version's own text with at most one lower-case "v" in front, so
    // stripping that letter must give back the printed version.
    EXPECT_EQ(c->to_string(), std::string_view(tag).substr(tag[0] == 'v' ? 1 : 0));
  }
  // These fail by case, a missing number, a leading zero, a prefix, "nightly" not coming first, a
  // doubled "v" or a leading blank.
  for (const auto tag : {"V2.0.0-nightly.4", "v2.0.0-Nightly.4", "v2.0-nightly.4", "v2.0.0-nightly.04",
                         "palevo-v2.0.0-nightly.4", "v2.0.0-beta.nightly", "vv2.0.0-nightly.1", " v2.0.0-nightly.1"}) {
    EXPECT_FALSE(release::canonical_nightly_version(rel(tag, true)).has_value()) << tag;
  }
  EXPECT_FALSE(release::canonical_nightly_version(rel("v2.0.0-nightly.4", false)).has_value());
  // The tag alone is not enough: the version stored with the release must agree with it.
  Release mismatch = rel("v2.0.0-nightly.4", true);
  mismatch.version = v("2.0.0-nightly.5");
  EXPECT_FALSE(release::canonical_nightly_version(mismatch).has_value());
}

TEST(Tracks, NightlyTrackAndOrdinaryTrackAllowed) {
  // A pin to a nightly version counts as a nightly track too. "latest" is not a version, so it
  // does not.
  EXPECT_TRUE(release::is_nightly_track(Pinned{"1.4.0-NIGHTLY.2"}));
  EXPECT_FALSE(release::is_nightly_track(Pinned{"1.4.0"}));
  EXPECT_FALSE(release::is_nightly_track(Pinned{"latest"}));
  EXPECT_TRUE(release::is_nightly_track(Nightly{}));
  EXPECT_FALSE(release::is_nightly_track(Stable{}));

  catalog::TovrinApp own{};
  own.id = "nodric";
  catalog::TovrinApp community = own;
  community.community = true;
  catalog::TovrinApp launcher = own;
  launcher.id = "palevo-launcher";
  // Community apps and the launcher itself may follow nightlies on the ordinary path. For the
  // suite's other apps both the Nightly track and a pin to a nightly are refused there.
  EXPECT_TRUE(release::ordinary_track_allowed(community, Nightly{}));
  EXPECT_TRUE(release::ordinary_track_allowed(launcher, Nightly{}));
  EXPECT_FALSE(release::ordinary_track_allowed(own, Nightly{}));
  EXPECT_FALSE(release::ordinary_track_allowed(own, Pinned{"v1.4.0-nightly.1"}));
  EXPECT_TRUE(release::ordinary_track_allowed(own, Pinned{"1.4.0"}));
  EXPECT_TRUE(release::ordinary_track_allowed(own, Stable{}));

  own.alt_repo = "other/nodric";
  // The repository passed in replaces the app's own, while the alternative one still comes from
  // the app.
  const auto q = release::ReleaseQuery::for_app(own, "wendmoor/nodric2");
  EXPECT_EQ(q, (release::ReleaseQuery{"wendmoor/nodric2", std::string("other/nodric"), true,
                                      release::RequestPriority::UserWaiting}));
  EXPECT_FALSE(release::ReleaseQuery::for_app(community).own_suite_app);
  EXPECT_FALSE(release::ReleaseQuery::for_app(launcher).own_suite_app);
}

TEST(ChooseVersion, Stable) {
  // 3.0.0 is out because of its flag and 2.1.0-rc.1 because of its version, although it is not
  // flagged. That leaves 2.0.0 as the highest.
  const std::vector<Release> list = {rel("v3.0.0", true), rel("v2.1.0-rc.1"), rel("v2.0.0"), rel("v1.9.0")};
  EXPECT_EQ(release::choose_version_with_policy(list, Stable{}, false)->tag, "v2.0.0");
  Release first = rel("v2.0.0");
  first.name = "first";
  Release second = rel("2.0.0");
  second.name = "second";
  // The two versions are equal, so the later entry wins.
  EXPECT_EQ(release::choose_version_with_policy({first, second}, Stable{}, true)->name, "second");
  // Here the entry listed first wins, so the later-entry rule above does not carry over to
  // versions that differ in build.
  EXPECT_EQ(release::choose_version_with_policy({rel("v2.0.0+b"), rel("v2.0.0+a")}, Stable{}, false)->tag, "v2.0.0+b");
  EXPECT_FALSE(
      release::choose_version_with_policy({rel("v1.0.0-nightly.1", true, 1, true)}, Stable{}, false).has_value());
  EXPECT_FALSE(release::choose_version_with_policy({}, Stable{}, false).has_value());
}

TEST(ChooseVersion, PinnedComparesTags) {
  const std::vector<Release> list = {rel("1.4.0"), rel("v1.4.0")};
  // Both tags mean the same version, but a pin is matched by the tag's text, "v" included.
  EXPECT_EQ(release::choose_version_with_policy(list, Pinned{"v1.4.0"}, false)->tag, "v1.4.0");
  EXPECT_FALSE(release::choose_version_with_policy({rel("1.4.0")}, Pinned{"v1.4.0"}, false).has_value());
}

TEST(ChooseVersion, NightlyByPublication) {
  const auto late = rel("v1.0.0-nightly.1", true, 200, true);
  const auto early = rel("v1.0.0-nightly.2", true, 100, true);
  const auto unverified = rel("v1.0.0-nightly.3", true, 300, false);
  const auto untimed = rel("v1.0.0-nightly.4", true, std::nullopt, true);
  // With true as the last argument, the publication time decides: 200 beats 100 although nightly.2
  // is the higher version. The release from 300 has no checksum evidence, and the undated one
  // cannot beat a dated one.
  EXPECT_EQ(release::choose_version_with_policy({late, early, unverified, untimed}, Nightly{}, true)->tag,
            "v1.0.0-nightly.1");
  // Same outcome in another order, so the position in the list is not what decided above.
  EXPECT_EQ(release::choose_version_with_policy({early, untimed, late}, Nightly{}, true)->tag, "v1.0.0-nightly.1");
  EXPECT_FALSE(release::choose_version_with_policy({unverified}, Nightly{}, true).has_value());
  // The checksum list itself is evidence too.
  Release listed = rel("v1.0.0-nightly.9", true, 50);
  listed.assets.push_back(Asset{"SHA256SUMS.txt", 0, "u", std::nullopt});
  EXPECT_EQ(release::choose_version_with_policy({listed, untimed}, Nightly{}, true)->tag, "v1.0.0-nightly.9");
  // Equal times: the later one wins.
  const auto same_time = rel("v1.0.0-nightly.5", true, 200, true);
  EXPECT_EQ(release::choose_version_with_policy({late, same_time}, Nightly{}, true)->tag, "v1.0.0-nightly.5");
}

TEST(ChooseVersion, NightlyByCanonicalVersion) {
  const auto nine = rel("v1.2.0-nightly.9", true, 900, true);
  const auto ten = rel("v1.2.0-nightly.10", true, 100, true);
  const auto loose = rel("v1.3.0-beta.nightly", true, 999, true);
  // With false, the version decides and numbers compare as numbers, so nightly.10 beats nightly.9
  // despite its earlier date. The 1.3.0 release would be higher, but its tag is not canonical.
  EXPECT_EQ(release::choose_version_with_policy({nine, ten, loose}, Nightly{}, false)->tag, "v1.2.0-nightly.10");
  // Equal precedence: the smallest tag wins.
  const auto a = rel("v1.2.0-nightly.10+a", true, 1, true);
  const auto b = rel("1.2.0-nightly.10+b", true, 1, true);
  // The build part does not affect precedence, so these three tie. As text, "1" sorts before "v",
  // which makes the tag without the prefix the smallest.
  EXPECT_EQ(release::choose_version_with_policy({a, ten, b}, Nightly{}, false)->tag, "1.2.0-nightly.10+b");
}

TEST(ParseGithubReleaseList, NewestOrdinaryRelease) {
  const std::string repo = "wendmoor/nodric";
  const auto list = [&](std::initializer_list<nlohmann::json> items) { return nlohmann::json(items).dump(); };
  auto build = fixtures::github_release(repo, "v1.2.0+build");
  build["name"] = "second";
  // The result has two layers: an error when the answer cannot be used, and inside it an optional
  // release. The build part does not make the second entry newer, so the plain tag stays.
  EXPECT_EQ(release::parse_github_release_list(list({fixtures::github_release(repo, "v1.2.0"), build}), repo)
                ->value()
                .tag,
            "v1.2.0");
  auto beta = fixtures::github_release(repo, "v1.3.0-beta");
  beta["prerelease"] = true;
  // A flagged beta is still an ordinary release here and wins as the newest, unlike on the Stable
  // track.
  EXPECT_EQ(release::parse_github_release_list(list({fixtures::github_release(repo, "v1.2.0"), beta}), repo)->value().tag,
            "v1.3.0-beta");
  auto draft = fixtures::github_release(repo, "v9.0.0");
  draft["draft"] = true;
  auto nightly = fixtures::github_release(repo, "v9.1.0-nightly.1");
  nightly["prerelease"] = true;
  auto unflagged_nightly = fixtures::github_release(repo, "v9.2.0-nightly.1");
  // A draft, a nightly and an unflagged nightly leave nothing to offer. That is a successful
  // answer with an empty optional, not an error.
  EXPECT_FALSE(release::parse_github_release_list(list({draft, nightly, unflagged_nightly}), repo)->has_value());
  EXPECT_EQ(release::parse_github_release_list("{}", repo).error().text, "unexpected answer from GitHub");
}

TEST(Status, Table) {
  using status::Status;
  const auto v120 = v("1.2.0");
  const auto v130 = v("1.3.0");
  const auto v130rc = v("1.3.0-rc.1");
  const auto installed = [](std::optional<version::Version> ver, bool held = false) {
    status::Installed i;
    i.location = "/Applications/Nodric.app";
    i.version = std::move(ver);
    i.updates_held = held;
    return std::optional<status::Installed>(std::move(i));
  };
  const std::optional<status::Installed> none;
  // With nothing installed, the listing alone decides.
  EXPECT_EQ(status::status(none, status::Pending{}), Status::Checking);
  EXPECT_EQ(status::status(none, status::Failed{}), Status::NotAvailable);
  EXPECT_EQ(status::status(none, status::NoRelease{}), Status::ComingSoon);
  EXPECT_EQ(status::status(none, status::Found{true, &v130}), Status::Available);
  EXPECT_EQ(status::status(none, status::Found{false, &v130}), Status::NotAvailable);
  // An update needs a newer version, the flag in Found set and updates not held; lacking either of
  // the last two gives InstalledOnly.
  EXPECT_EQ(status::status(installed(v120), status::Found{true, &v130}), Status::UpdateAvailable);
  EXPECT_EQ(status::status(installed(v120), status::Found{false, &v130}), Status::InstalledOnly);
  EXPECT_EQ(status::status(installed(v120, true), status::Found{true, &v130}), Status::InstalledOnly);
  // 1.3.0-rc.1 ranks below 1.3.0, so it is no update. An older offer leaves the app up to date,
  // even with the flag off.
  EXPECT_EQ(status::status(installed(v130), status::Found{true, &v130rc}), Status::UpToDate);
  EXPECT_EQ(status::status(installed(v130), status::Found{true, &v120}), Status::UpToDate);
  EXPECT_EQ(status::status(installed(v130), status::Found{false, &v120}), Status::UpToDate);
  // Found holds a pointer to the version, and null means there is nothing to compare with.
  EXPECT_EQ(status::status(installed(v130), status::Found{true, nullptr}), Status::InstalledOnly);
  for (const status::Listing& l : {status::Listing(status::Pending{}), status::Listing(status::Failed{}),
                                   status::Listing(status::NoRelease{}), status::Listing(status::Found{true, &v130})}) {
    // When the installed version is unknown, the listing does not matter.
    EXPECT_EQ(status::status(installed(std::nullopt), l), Status::InstalledOnly);
    EXPECT_EQ(status::status(installed(v120), l) == Status::UpdateAvailable,
              std::holds_alternative<status::Found>(l));
  }
  EXPECT_TRUE(status::is_installed(Status::UpToDate));
  EXPECT_FALSE(status::is_installed(Status::ComingSoon));
}

TEST(RestorePoint, ExactAndFallback) {
  using rollback::RestorePoint;
  status::Installed mac;
  mac.version = v("1.2.0");
  mac.origin = status::Origin::AppBundle;
  const std::vector<Release> with_build = {rel("v1.3.0"), rel("v1.2.0+b")};
  // The listed build "+b" is not the installed 1.2.0, so there is no exact match, and an app
  // bundle gets no fallback.
  EXPECT_FALSE(rollback::restore_point(with_build, mac, with_build[0], false).has_value());
  const std::vector<Release> listed = {rel("v1.3.0"), rel("v1.2.0")};
  const auto exact = rollback::restore_point(listed, mac, listed[0], false);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->kind, RestorePoint::Kind::Exact);
  // The restore point refers into the list passed in, so that list must outlive it.
  EXPECT_EQ(exact->release, &listed[1]);

  status::Installed packaged = mac;
  packaged.origin = status::Origin::WindowsInstaller;
  const std::vector<Release> pres = {rel("v1.3.0"), rel("v1.2.0-rc.1"), rel("v1.2.0-rc.2"), rel("v1.2.0-nightly.1", true),
                                     rel("v1.1.0")};
  // 1.2.0 itself is not listed, so the highest ordinary release below it is taken: rc.2 comes
  // before rc.1 and 1.1.0, and the nightly is skipped.
  const auto fallback = rollback::restore_point(pres, packaged, pres[0], false);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->kind, RestorePoint::Kind::Fallback);
  EXPECT_EQ(fallback->release, &pres[2]);
  // The same call with the last argument set gives no fallback. Neither does a target of 1.1.0,
  // which is older than the installed 1.2.0.
  EXPECT_FALSE(rollback::restore_point(pres, packaged, pres[0], true).has_value());
  EXPECT_FALSE(rollback::restore_point(pres, packaged, pres[4], false).has_value());
  EXPECT_FALSE(rollback::restore_point(pres, mac, pres[0], false).has_value());
  status::Installed no_version = packaged;
  no_version.version.reset();
  EXPECT_FALSE(rollback::restore_point(listed, no_version, listed[0], false).has_value());
  status::Installed pre_installed = packaged;
  // Lower releases are listed, rc.2 among them, but an installed prerelease gets no fallback.
  pre_installed.version = v("1.2.0-rc.3");
  EXPECT_FALSE(rollback::restore_point(pres, pre_installed, pres[0], false).has_value());
}

}  // namespace

}  // namespace policy_test
