// The apps page's version rules over one window object: the chosen tag per track, the newest
// listed stable release with a checked download, out of reach and behind, refusals by install
// kind, what a fresh install takes, and the kinds each system's rules look at.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "models/install_target.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "versions/rules.hpp"

namespace version_rules_test {

using launcher_ui_support::settings_of;

using palevo_launcher_core::status::Origin;

namespace {

namespace core = palevo_launcher_core;
namespace versions = palevo_launcher_ui::versions;
using core::platform::Arch;
using core::platform::Os;
using core::platform::PackageKind;
using core::protocol::Nightly;
using core::protocol::Pinned;
using core::release::Release;
using launcher_ui_support::AssetSpec;
using launcher_ui_support::latest_of;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using palevo_launcher_ui::app::LauncherUi;
using palevo_launcher_ui::model::AppEntry;

// Builds a release with one Apple silicon disk image. With digest false the file can't be checked,
// unless a checksum file is added beside it.
Release lumetto(const std::string& version, bool prerelease = false, bool digest = true) {
  return release_of("v" + version, {{mac_dmg("lumetto", version), 52'428'800, digest}}, prerelease);
}

// Lumetto on Apple silicon, detected, with what the case sets.
struct Scene {
  launcher_ui_support::Window w;
  Scene() {
    // Drops the other apps and marks the remaining ones as detected, so a case can set an entry's
    // state directly without sending events first.
    w.keep_only({"lumetto", "postiva", "folivo"});
    for (auto& e : w.ui.entries) e.detected = true;
  }
  AppEntry& lum() { return w.entry("lumetto"); }
  // Replaces the whole installed record, so flags such as updates_held have to be set after this
  // call.
  void installed(const std::string& version, Origin origin = Origin::LauncherRecord) {
    lum().installed = app_fixture::installed(version);
    lum().installed->origin = origin;
  }
  void list(std::vector<Release> releases) { w.ui.versions.insert_or_assign("lumetto", std::move(releases)); }
  // Stores the tag as given, whether or not a release with it is listed. A later call replaces the
  // earlier track.
  void pin(const std::string& tag) { settings_of(w.ui).versions.insert_or_assign("lumetto", Pinned{tag}); }
};

using Query = std::function<std::optional<std::string>(const LauncherUi&, const AppEntry&)>;

// These adapters bring rules with different parameters to one signature, so that the table can
// hold a rule as a value.
const Query CHOSEN = [](const LauncherUi& ui, const AppEntry& e) { return versions::chosen_tag(ui, ui.settings(), e); };
// Looks at the catalog app and its list alone; the newest release stored on the entry plays no
// part.
const Query LISTED = [](const LauncherUi& ui, const AppEntry& e) { return versions::listed_latest(ui, *e.app); };
const Query OUT_OF_REACH = [](const LauncherUi& ui, const AppEntry& e) {
  return versions::out_of_reach(ui, ui.settings(), e);
};
const Query BEHIND = [](const LauncherUi& ui, const AppEntry& e) {
  return versions::behind_latest(ui, ui.settings(), e);
};
// The tag is captured by value because the returned function stays in the table long after the
// argument is gone.
Query refusal(std::string tag) {
  return [tag](const LauncherUi& ui, const AppEntry& e) { return versions::version_refusal(ui, e, tag); };
}

// setup changes a fresh Scene, query asks one rule, and an expected nullopt means that the rule
// has nothing to report.
struct Case {
  const char* name;
  std::function<void(Scene&)> setup;
  Query query;
  std::optional<std::string> expected;
};

// CASES copies this text while it is being built, so it has to be defined above the table; the
// same holds for the query objects.
const std::string GOING_BACK = "Going back to an older version of Lumetto isn't available for this kind of install yet.";

// The rows go through the chosen tag, the newest listed release, out of reach and behind, and last
// the refusals. A case sets just what its rule depends on and leaves the rest as Scene made it,
// which is Lumetto on Apple silicon, not installed and on the stable track.
const std::vector<Case> CASES = {
    {"a pinned tag is chosen even when no longer published",
     [](Scene& s) {
       // The pin is answered before the list or the newest release is looked at. Here both know
       // 2.1.0 alone, and the result is still v2.0.0.
       s.pin("v2.0.0");
       s.lum().latest = latest_of(lumetto("2.1.0"));
       s.list({lumetto("2.1.0")});
     },
     CHOSEN, "v2.0.0"},
    {"Nightly with a stable newest release chooses nothing",
     [](Scene& s) {
       // Nightly accepts a developer build and nothing else, so a stable 2.1.0 isn't offered in
       // its place.
       settings_of(s.w.ui).versions.insert_or_assign("lumetto", Nightly{});
       s.lum().latest = latest_of(lumetto("2.1.0"));
     },
     CHOSEN, std::nullopt},
    {"Nightly chooses a developer build",
     [](Scene& s) {
       settings_of(s.w.ui).versions.insert_or_assign("lumetto", Nightly{});
       s.lum().latest = latest_of(lumetto("2.2.0-nightly.20250301", true));
     },
     CHOSEN, "v2.2.0-nightly.20250301"},
    {"a pre-release newest chooses nothing, even with a stable one listed",
     [](Scene& s) {
       // The newest release is a pre-release, and that settles it: the stable 2.1.0 in the list
       // isn't used as a substitute.
       s.lum().latest = latest_of(lumetto("2.2.0-beta.1", true));
       s.list({lumetto("2.1.0")});
     },
     CHOSEN, std::nullopt},
    {"Stable takes the listed tag before the newest release's",
     [](Scene& s) {
       // The tags differ on purpose. The lower v2.0.0 wins because it comes from the list, so the
       // source decides here and not the version number.
       s.lum().latest = latest_of(lumetto("2.1.0"));
       s.list({lumetto("2.0.0")});
     },
     CHOSEN, "v2.0.0"},
    {"Stable without a list takes the newest release's tag",
     [](Scene& s) { s.lum().latest = latest_of(lumetto("2.1.0")); }, CHOSEN, "v2.1.0"},
    {"listed_latest skips pre-releases and pre-release versions",
     [](Scene& s) {
       // 1.2.0-rc.1 isn't flagged as a pre-release, but its version says so. Both signs are
       // checked, which leaves v1.0.0.
       s.list({lumetto("1.0.0"), lumetto("1.1.0-beta.1", true), lumetto("1.2.0-rc.1")});
     },
     LISTED, "v1.0.0"},
    {"a newer stable release without a download here is not replaced by an older one",
     [](Scene& s) {
       // The newest stable release is picked first and checked for a download second. 1.2.0 has
       // just a Windows file, so the answer is none; filtering first would have offered 1.0.0 as
       // the latest.
       s.list({lumetto("1.0.0"), release_of("v1.2.0", {{"lumetto-1.2.0-windows-x64.msi"}})});
     },
     LISTED, std::nullopt},
    {"build metadata decides between equal precedences",
     [](Scene& s) {
       // Semantic versioning ranks these two as equal, so the build part breaks the tie and
       // build.2 wins.
       s.list({release_of("v1.0.0+build.2", {{mac_dmg("lumetto", "1.0.0+build.2")}}),
               release_of("v1.0.0+build.1", {{mac_dmg("lumetto", "1.0.0+build.1")}})});
     },
     LISTED, "v1.0.0+build.2"},
    {"an asset without digest and without a checksum file has no usable download",
     [](Scene& s) { s.list({lumetto("1.0.0", false, false)}); }, LISTED, std::nullopt},
    {"the checksum file beside it makes it usable",
     [](Scene& s) {
       Release r = lumetto("1.0.0", false, false);
       // A one-file release is built merely to borrow its asset. The checksum file has no digest
       // of its own and still makes the disk image usable.
       r.assets.push_back(release_of("v1.0.0", {{"SHA256SUMS.txt", 1'024, false}}).assets.front());
       s.list({r});
     },
     LISTED, "v1.0.0"},
    {"a failed list gives none",
     [](Scene& s) { s.w.ui.versions.insert_or_assign("lumetto", std::unexpected(std::string("rate limited"))); },
     LISTED, std::nullopt},
    {"an empty list gives none", [](Scene& s) { s.list({}); }, LISTED, std::nullopt},
    {"1.4.0 installed, 1.5.0 newest without a download here: out of reach",
     [](Scene& s) {
       // The release does carry a disk image for this system, yet the stored verdict of false
       // decides. The result is the version without the "v" of its tag.
       s.installed("1.4.0");
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, "1.5.0"},
    {"the same, pinned: not out of reach",
     [](Scene& s) {
       // A pin means that the user stays on that version on purpose, so a newer release isn't
       // reported as out of reach.
       s.installed("1.4.0");
       s.pin("v1.4.0");
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, std::nullopt},
    {"the same, pinned: behind the newest listed stable version",
     [](Scene& s) {
       s.installed("1.4.0");
       s.pin("v1.4.0");
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
       // For a pinned copy the list is searched: 1.6.0 beats the installed 1.4.0, and 1.7.0-rc.1
       // is skipped as a pre-release. The newest release, 1.5.0, isn't the answer.
       s.list({lumetto("1.4.0"), lumetto("1.6.0"), lumetto("1.7.0-rc.1", true)});
     },
     BEHIND, "1.6.0"},
    {"following the latest, behind reports what is out of reach",
     [](Scene& s) {
       s.installed("1.4.0");
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
       // Without a pin the rule passes on the out-of-reach version, 1.5.0, even though the list
       // holds a higher 1.6.0.
       s.list({lumetto("1.6.0")});
     },
     BEHIND, "1.5.0"},
    {"1.5.0 installed, 1.5.0-beta.1 newest: the pre-release ranks below",
     [](Scene& s) {
       // The release isn't flagged as a pre-release, so the comparison of versions alone has to
       // rank 1.5.0-beta.1 below 1.5.0.
       s.installed("1.5.0");
       s.lum().latest = latest_of(lumetto("1.5.0-beta.1"));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, std::nullopt},
    {"a rebuild of the installed version is not out of reach",
     [](Scene& s) {
       // The build part is ignored here, unlike in listed_latest: build.2 over build.1 is no newer
       // version.
       s.installed("1.5.0+build.1");
       s.lum().latest = latest_of(lumetto("1.5.0+build.2"));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, std::nullopt},
    {"an unknown verdict asks for a download here",
     [](Scene& s) {
       // downloadable is left unset, so the release's files are examined instead. There are none,
       // which makes 1.5.0 out of reach.
       s.installed("1.4.0");
       s.lum().latest = latest_of(release_of("v1.5.0", {}));
     },
     OUT_OF_REACH, "1.5.0"},
    {"a copy the launcher doesn't update is never out of reach",
     [](Scene& s) {
       s.installed("1.4.0");
       s.lum().installed->updates_held = true;
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, std::nullopt},
    {"a tag that does not parse has no version to compare",
     [](Scene& s) {
       // The file name contains 1.5.0, but the version is read from the tag, and this one holds
       // none.
       s.installed("1.4.0");
       s.lum().latest = latest_of(release_of("latest-build", {{mac_dmg("lumetto", "1.5.0")}}));
       s.lum().downloadable = false;
     },
     OUT_OF_REACH, std::nullopt},
    {"the newest tag over a copy without a download here is refused",
     [](Scene& s) {
       // The refused tag is the newest release's own, so the stored verdict applies to it. The
       // next case has the same verdict but no installed copy, and nothing is refused.
       s.installed("1.4.0");
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
     },
     refusal("v1.5.0"), "Palevo Launcher can't install version v1.5.0 over this copy."},
    {"without an installed copy nothing is refused",
     [](Scene& s) {
       s.lum().latest = latest_of(lumetto("1.5.0"));
       s.lum().downloadable = false;
     },
     refusal("v1.5.0"), std::nullopt},
    {"kind 3 can't go back", [](Scene& s) { s.installed("2.0.0", Origin::DebianPackage); }, refusal("v1.9.0"),
     GOING_BACK},
    {"kind 4 can't go back", [](Scene& s) { s.installed("2.0.0", Origin::RpmPackage); }, refusal("v1.9.0"), GOING_BACK},
    {"kind 5 can't go back", [](Scene& s) { s.installed("2.0.0", Origin::ArchPackage); }, refusal("1.9"), GOING_BACK},
    {"kind 5 may go forward", [](Scene& s) { s.installed("2.0.0", Origin::ArchPackage); }, refusal("v2.1.0"),
     std::nullopt},
    {"kind 3 with a tag that does not parse", [](Scene& s) { s.installed("2.0.0", Origin::DebianPackage); },
     refusal("latest-build"), std::nullopt},
    {"kind 2 going back without a release to put back",
     [](Scene& s) {
       // Going back on this kind needs the installed version as a way home. The list lacks 2.0.0,
       // so the step to 1.9.0 is refused with that reason; once 2.0.0 is listed, or no list has
       // arrived, it is allowed.
       s.installed("2.0.0", Origin::WindowsInstaller);
       s.list({lumetto("2.1.0"), lumetto("1.9.0")});
     },
     refusal("v1.9.0"), "Lumetto 2.0.0 isn't published any more, so it couldn't be put back if going back fails."},
    {"kind 2 going back with the installed version still published",
     [](Scene& s) {
       s.installed("2.0.0", Origin::WindowsInstaller);
       s.list({lumetto("2.0.0"), lumetto("1.9.0")});
     },
     refusal("v1.9.0"), std::nullopt},
    {"kind 2 without a list", [](Scene& s) { s.installed("2.0.0", Origin::WindowsInstaller); }, refusal("v1.9.0"),
     std::nullopt},
    {"a copy the launcher installed may go back",
     [](Scene& s) {
       // The list lacks 2.0.0 here as well, but a copy recorded by the launcher doesn't depend on
       // it.
       s.installed("2.0.0", Origin::LauncherRecord);
       s.list({lumetto("2.1.0"), lumetto("1.9.0")});
     },
     refusal("v1.9.0"), std::nullopt},
};

TEST(VersionRules, EveryCaseOfTheTable) {
  for (const Case& c : CASES) {
    // Each case gets its own window, so settings, lists and entries from one row can't reach the
    // next.
    Scene s;
    c.setup(s);
    EXPECT_EQ(c.query(s.w.ui, s.lum()), c.expected) << c.name;
  }
}

TEST(VersionRules, PinnedVersionReadsTheLaunchersOwnTrackForItsId) {
  Scene s;
  EXPECT_EQ(versions::pinned_version(settings_of(s.w.ui), "lumetto"), std::nullopt);
  s.pin("v1.2.0");
  // A decoy: for the launcher's id the answer must come from launcher_version, so v9.9.9 in the
  // app map has to be ignored and v3.0.0 returned.
  settings_of(s.w.ui).versions.insert_or_assign("palevo-launcher", Pinned{"v9.9.9"});
  settings_of(s.w.ui).launcher_version = Pinned{"v3.0.0"};
  EXPECT_EQ(versions::pinned_version(settings_of(s.w.ui), "lumetto"), "v1.2.0");
  EXPECT_EQ(versions::pinned_version(settings_of(s.w.ui), "palevo-launcher"), "v3.0.0");
  settings_of(s.w.ui).versions.insert_or_assign("lumetto", Nightly{});
  EXPECT_EQ(versions::pinned_version(settings_of(s.w.ui), "lumetto"), std::nullopt);
}

TEST(VersionRules, DownloadCheckMatchesFormerIdsAndKeepsDiskImagesWithoutATeam) {
  const auto& postiva = *core::catalog::builtin_app("postiva");
  const auto& folivo = *core::catalog::builtin_app("folivo");
  const Release image = release_of("v1.0.0", {{mac_dmg("postiva", "1.0.0")}});
  EXPECT_TRUE(versions::has_version_download(Os::MacOs, Arch::Arm64, postiva, image));
  // Without a known system or architecture no file can be said to fit, so the answer is no and not
  // a guess.
  EXPECT_FALSE(versions::has_version_download(std::nullopt, Arch::Arm64, postiva, image));
  EXPECT_FALSE(versions::has_version_download(Os::MacOs, std::nullopt, postiva, image));
  EXPECT_FALSE(versions::has_version_download(Os::Windows, Arch::X64, postiva, image));
  // The file is named after presslo, a former id of this app, and still counts as its download.
  // Without that match, releases from before the rename would vanish from the list.
  EXPECT_TRUE(versions::has_version_download(Os::MacOs, Arch::Arm64, folivo,
                                             release_of("v1.0.0", {{mac_dmg("presslo", "1.0.0")}})));
  EXPECT_FALSE(versions::has_version_download(Os::MacOs, Arch::Arm64, folivo, release_of("v1.0.0", {})));
}

TEST(FreshKinds, PreferencesFirstThenTheSystemsBase) {
  using palevo_launcher_ui::install_target::fresh_kinds;
  using K = PackageKind;
  // The tests depend on whether a team is present, not on what it says.
  const std::optional<std::string_view> team = "W7DM2PLV4K";
  struct Row {
    std::optional<std::string_view> team;
    Os os;
    std::vector<K> preferred;
    std::vector<K> expected;
  };
  // Preferences come first and keep their order and repeats, then the system's own kinds that
  // aren't there yet follow. A preferred kind from another system is dropped, as Dmg is on
  // Windows. macOS needs a team to give any kind, and Linux gives none even with AppImage
  // preferred.
  const std::vector<Row> rows = {
      {team, Os::Windows, {K::PortableZip}, {K::PortableZip, K::Msi}},
      {team, Os::Windows, {}, {K::Msi, K::PortableZip}},
      {team, Os::Windows, {K::PortableZip, K::Dmg, K::PortableZip}, {K::PortableZip, K::PortableZip, K::Msi}},
      {std::nullopt, Os::Windows, {}, {K::Msi, K::PortableZip}},
      {team, Os::MacOs, {K::AppImage}, {K::Dmg}},
      {std::nullopt, Os::MacOs, {K::Dmg}, {}},
      {team, Os::Linux, {K::AppImage}, {}},
      {team, Os::FreeBsd, {}, {K::TarGz}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fresh_kinds(r.team, r.os, r.preferred), r.expected) << core::platform::name(r.os);
  }
}

// Each system's kinds, in the order its rules try them: what a release's files are matched
// against, what the launcher ships as, what the release facts name and what a fresh install takes.
TEST(KindLists, EachSystemInItsOrder) {
  namespace target = palevo_launcher_ui::install_target;
  using K = PackageKind;
  using Kinds = std::vector<K>;
  struct Row {
    Os os;
    Kinds assets, launcher, facts, fresh_base;
  };
  // The Linux row shows why the four lists are separate: six kinds are matched against files, two
  // ship the launcher, two are named in the facts, and a fresh install has none. Order is part of
  // the contract, since the rules try the kinds from the front.
  const Row rows[] = {
      {Os::Windows, {K::Msi, K::PortableZip}, {K::Msi, K::PortableZip}, {K::Msi, K::PortableZip}, {K::Msi, K::PortableZip}},
      {Os::MacOs, {K::Dmg}, {K::Dmg}, {K::Dmg}, {K::Dmg}},
      {Os::Linux, {K::AppImage, K::Deb, K::Rpm, K::ArchPkg, K::Flatpak, K::TarGz}, {K::AppImage, K::Deb},
       {K::AppImage, K::TarGz}, {}},
      {Os::FreeBsd, {K::TarGz}, {K::TarGz}, {K::TarGz}, {K::TarGz}},
  };
  // Spans have no equality operator, so the kinds are copied into a vector for the comparison.
  const auto listed = [](std::span<const K> kinds) { return Kinds(kinds.begin(), kinds.end()); };
  for (const Row& r : rows) {
    EXPECT_EQ(listed(target::asset_kinds(r.os)), r.assets) << core::platform::name(r.os);
    EXPECT_EQ(listed(target::launcher_kinds(r.os)), r.launcher) << core::platform::name(r.os);
    EXPECT_EQ(listed(target::facts_kinds(r.os)), r.facts) << core::platform::name(r.os);
    EXPECT_EQ(listed(target::fresh_base_kinds(r.os)), r.fresh_base) << core::platform::name(r.os);
  }
}

// The kind an installed copy is updated in, by where it was found; every pair not listed has none.
// A folder is asked for where a format the system uses may go to one: not where tarballs are all.
TEST(KindLists, AChosenFolderWhereAFormatTakesOne) {
  struct Case {
    Os os;
    bool chosen;
  };
  const Case cases[] = {{Os::Windows, true}, {Os::MacOs, true}, {Os::Linux, true}, {Os::FreeBsd, false}};
  for (const Case& c : cases)
    EXPECT_EQ(palevo_launcher_ui::install_target::chosen_folder(c.os), c.chosen) << core::platform::name(c.os);
}

// The systems' other rules come from the same table: where a chosen folder holds a fresh install to
// one kind, which kinds page the settings show, and where only the back end tells the launcher's kind.
TEST(KindLists, TheSystemsRulesReadFromTheFormats) {
  namespace target = palevo_launcher_ui::install_target;
  using Page = target::KindsPage;
  struct Case {
    Os os;
    // No value means that a chosen folder doesn't narrow a fresh install to one kind.
    std::optional<PackageKind> folder_kind;
    Page page;
    bool launcher_told;
  };
  const Case cases[] = {
      {Os::Windows, std::nullopt, Page::OneKind, false},
      {Os::MacOs, std::nullopt, Page::None, false},
      {Os::Linux, PackageKind::AppImage, Page::SystemPick, true},
      {Os::FreeBsd, std::nullopt, Page::None, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(target::chosen_folder_kind(c.os), c.folder_kind) << core::platform::name(c.os);
    EXPECT_EQ(target::kinds_page(c.os), c.page) << core::platform::name(c.os);
    EXPECT_EQ(target::launcher_kind_told(c.os), c.launcher_told) << core::platform::name(c.os);
  }
}

TEST(KindLists, AnInstalledCopysKindByItsOrigin) {
  using K = PackageKind;
  // Lists the pairs that do have a kind; needs_team marks those that lose it when the app has no
  // signing team.
  struct Known {
    Origin origin;
    Os os;
    bool needs_team;
    K kind;
  };
  const Known known[] = {
      {Origin::LauncherRecord, Os::Windows, false, K::PortableZip},
      {Origin::WindowsInstaller, Os::Windows, false, K::Msi},
      {Origin::LauncherRecord, Os::MacOs, true, K::Dmg},
      {Origin::AppBundle, Os::MacOs, true, K::Dmg},
      {Origin::AppImage, Os::Linux, false, K::AppImage},
  };
  // A copy, because the loop changes its team and the built-in record must stay as it is.
  core::catalog::TovrinApp app = *core::catalog::builtin_app("lumetto");
  for (const std::optional<std::string_view> team : {std::optional<std::string_view>("W7DM2PLV4K"),
                                                     std::optional<std::string_view>()}) {
    app.mac_team = team;
    for (const Os os : {Os::Windows, Os::MacOs, Os::Linux, Os::FreeBsd}) {
      // Walks the origins by number, which relies on the values having no gaps and on Outside
      // being the last. An origin added after Outside would not be tested.
      for (int o = 0; o <= static_cast<int>(Origin::Outside); ++o) {
        const auto origin = static_cast<Origin>(o);
        // Starts empty, so a pair missing from the known list is checked for having no kind
        // instead of being passed over.
        std::optional<K> expected;
        for (const Known& k : known)
          if (k.origin == origin && k.os == os && (team || !k.needs_team)) expected = k.kind;
        EXPECT_EQ(palevo_launcher_ui::install_target::installed_kind(origin, os, app), expected)
            << o << " on " << core::platform::name(os) << (team ? " with" : " without") << " a team";
      }
    }
  }
}

TEST(FreshPackage, KindAndTheAssetNamesArchitecture) {
  Scene s;
  using Result = std::optional<std::pair<PackageKind, std::optional<Arch>>>;
  // Nothing listed yet: the first fresh kind.
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), (Result{{PackageKind::Dmg, std::nullopt}}));
  s.lum().latest = latest_of(lumetto("1.0.0"));
  // The architecture is read from the file name. This disk image names Apple silicon, while the
  // universal one below names no single architecture and gives just the kind.
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), (Result{{PackageKind::Dmg, Arch::Arm64}}));
  s.lum().latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-macos-universal.dmg"}}));
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), (Result{{PackageKind::Dmg, std::nullopt}}));
  s.lum().latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-windows-x64.msi"}}));
  // A release is known but has no file for this system, so there is no package at all. That
  // differs from no release yet, where the first fresh kind is still announced.
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), std::nullopt);

  // On macOS an app without a signing team has no fresh kinds, yet its releases are listed.
  AppEntry& postiva = s.w.entry("postiva");
  const Release image = release_of("v1.0.0", {{mac_dmg("postiva", "1.0.0")}});
  postiva.latest = latest_of(image);
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), postiva), std::nullopt);
  EXPECT_TRUE(versions::has_version_download(s.w.ui.os, s.w.ui.arch, *postiva.app, image));

  s.w.ui.os = Os::Windows;
  s.w.ui.arch = Arch::X64;
  settings_of(s.w.ui).preferred_kinds = {PackageKind::PortableZip};
  // Both Windows packages are offered and the preference picks the portable one, although the
  // installer is listed first.
  s.lum().latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-windows-x64.msi"},
                                                   {"lumetto-1.0.0-windows-x64-portable.zip"}}));
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()),
            (Result{{PackageKind::PortableZip, Arch::X64}}));
  // Without a release the kind still follows the preference, but no file name is left to read an
  // architecture from.
  s.lum().latest.reset();
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()),
            (Result{{PackageKind::PortableZip, std::nullopt}}));
  // Linux has no fresh kinds of its own, so nothing is announced even before a release is known.
  // With no system set the result is the same.
  s.w.ui.os = Os::Linux;
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), std::nullopt);
  s.w.ui.os.reset();
  EXPECT_EQ(versions::fresh_package(s.w.ui, settings_of(s.w.ui), s.lum()), std::nullopt);
}

}  // namespace

}  // namespace version_rules_test
