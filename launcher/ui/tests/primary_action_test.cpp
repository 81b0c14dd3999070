// An app's primary action as a matrix: the back end's platform and capability, the entry's state,
// a failed job and a pin, against the one action the page offers.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "app_actions/primary.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace primary_action_test {

using launcher_ui_support::settings_of;

using palevo_launcher_core::status::Origin;

namespace {

namespace core = palevo_launcher_core;
namespace app_actions = palevo_launcher_ui::app_actions;
using core::platform::Arch;
using core::platform::Os;
using core::protocol::LatestRelease;
using core::protocol::Pinned;
using launcher_ui_support::latest_of;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using palevo_launcher_ui::model::AppEntry;
using Primary = palevo_launcher_ui::views::Primary;

// Builds a listing tagged "v" plus the version whose single asset is the macOS disk image:
// mac("lumetto", "2.0.1") has the tag v2.0.1 and the file lumetto-2.0.1-macos-aarch64.dmg.
LatestRelease mac(const std::string& app, const std::string& version) {
  return latest_of(release_of("v" + version, {{mac_dmg(app, version)}}));
}

// One case of the matrix. `setup` gets a fresh window and an entry already marked as detected, and
// may change both, because the status is computed only after it has run.
struct Row {
  const char* name;
  std::function<void(launcher_ui_support::Window&, AppEntry&)> setup;
  Primary expected;
  // Last and with a default, so that a row leaves it out unless it needs another app.
  const char* app = "lumetto";
};

// The origin is set after the record, since assigning the record replaces the whole of it.
void installed(AppEntry& e, const std::string& version, Origin origin = Origin::LauncherRecord) {
  e.installed = app_fixture::installed(version);
  e.installed->origin = origin;
}
void not_installing(launcher_ui_support::Window& w) { w.ui.capabilities.installs = false; }
// The pin holds the release tag with its "v", while `installed` takes the bare version: the tag
// v1.2.0 and the installed 1.2.0 name the same version.
void pin(launcher_ui_support::Window& w, const std::string& app, const std::string& tag) {
  settings_of(w.ui).versions.insert_or_assign(app, Pinned{tag});
}

// Must stay above ROWS. Both are built at start-up in the order they are defined, and a row copies
// this string.
const std::string MAC_URL = "https://github.com/wendmoor/app/releases/download/v2.0.1/lumetto-2.0.1-macos-aarch64.dmg";

// Rows don't depend on each other or on their order, as each runs in its own window. A row that
// leaves the platform alone gets one that takes the macOS aarch64 image.
const std::vector<Row> ROWS = {
    {"developer-build only, even pinned",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v1.0.0");
       // The same empty listing reads "Coming soon" for postiva, so the note depends on the app as
       // well as on the listing.
       e.latest = LatestRelease{LatestRelease::NoRelease{}};
     },
     {Primary::Note{"Nightly only"}}},
    {"cannot install: checking",
     [](auto& w, auto&) { not_installing(w); }, {Primary::Note{"Checking…"}}},
    {"cannot install: a disk image to download, the pin ignored",
     [](auto& w, auto& e) {
       not_installing(w);
       // With installing possible this pin would give PinnedVersion. Here the expected link is for
       // the newest release, 2.0.1, not for 1.0.0.
       pin(w, "lumetto", "v1.0.0");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::Download{MAC_URL}}},
    {"cannot install: nothing for this platform",
     [](auto& w, auto& e) {
       not_installing(w);
       // A release exists, but its only file is for Windows and the window's system is not.
       e.latest = latest_of(release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64.msi"}}));
     },
     {Primary::Note{"Not available"}}},
    {"cannot install: an unknown system",
     [](auto& w, auto& e) {
       not_installing(w);
       // The listing does have a macOS image; without a known system no file is picked from it.
       w.ui.os.reset();
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::Note{"Not available"}}},
    {"cannot install: a community app without releases",
     [](auto& w, auto& e) {
       not_installing(w);
       e.latest = LatestRelease{LatestRelease::NoRelease{}};
     },
     {Primary::Note{"Coming soon"}}, "postiva"},
    {"cannot install, on Windows: the installer",
     [](auto& w, auto& e) {
       not_installing(w);
       // System and architecture are both set, as the file names carry both.
       w.ui.os = Os::Windows;
       w.ui.arch = Arch::X64;
       e.latest = latest_of(release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64.msi"}}));
     },
     {Primary::Download{"https://github.com/wendmoor/app/releases/download/v2.0.1/lumetto-2.0.1-windows-x64.msi"}}},
    {"waiting for the first detection", [](auto&, auto& e) { e.detected = false; }, {Primary::Note{"Checking…"}}},
    {"not installed", [](auto&, auto& e) { e.latest = mac("lumetto", "2.0.1"); }, {Primary::Install{}}},
    {"on Windows, not installed",
     [](auto& w, auto& e) {
       w.ui.os = Os::Windows;
       w.ui.arch = Arch::X64;
       e.latest = latest_of(release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64-portable.zip"}}));
     },
     {Primary::Install{}}},
    {"a failed install",
     [](auto&, auto& e) {
       e.latest = mac("lumetto", "2.0.1");
       // The flag doesn't say what failed. With nothing installed it means the install, and the
       // retry carries a full label and a shorter one.
       e.failed = true;
     },
     {Primary::Retry{"Retry install", {"Install"}}}},
    {"up to date",
     [](auto&, auto& e) {
       installed(e, "2.0.1");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::Open{}}},
    {"an update",
     [](auto&, auto& e) {
       // 1.9.0 is older than 2.0.1, so an update is offered, named by the bare version and not by
       // the tag v2.0.1.
       installed(e, "1.9.0");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::Update{"2.0.1"}}},
    {"a failed update",
     [](auto&, auto& e) {
       installed(e, "1.9.0");
       e.latest = mac("lumetto", "2.0.1");
       // The same flag as for a failed install; the older installed copy turns it into a retry of
       // the update.
       e.failed = true;
     },
     {Primary::Retry{"Retry update to 2.0.1", {"Retry update", "Update"}}}},
    {"installed, the update not available here",
     [](auto&, auto& e) {
       installed(e, "1.9.0");
       e.latest = mac("lumetto", "2.0.1");
       // Takes away the update that 1.9.0 against 2.0.1 would give. The installed copy can still
       // be opened, so the result is Open and not a note.
       e.downloadable = false;
     },
     {Primary::Open{}}},
    {"after a failed check", [](auto&, auto& e) { e.latest = LatestRelease{LatestRelease::Failed{"offline"}}; },
     {Primary::Note{"Offline"}}},
    {"no package for this platform",
     [](auto&, auto& e) { e.latest = latest_of(release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64.msi"}})); },
     {Primary::Note{"Not available"}}},
    {"a community app without releases",
     [](auto&, auto& e) { e.latest = LatestRelease{LatestRelease::NoRelease{}}; }, {Primary::Note{"Coming soon"}},
     "postiva"},
    {"pinned to the installed version: the status decides",
     [](auto& w, auto& e) {
       // The pin is already met, so it has no action of its own and the newer 1.3.0 is offered as
       // usual.
       pin(w, "lumetto", "v1.2.0");
       installed(e, "1.2.0");
       e.latest = mac("lumetto", "1.3.0");
     },
     {Primary::Update{"1.3.0"}}},
    {"pinned below the installed version, the newest elsewhere",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v1.2.0");
       installed(e, "1.3.0");
       // The flag in PinnedVersion tells whether the pin can be installed now. The newest tag is
       // v1.3.0 and the pin v1.2.0, so it is false.
       e.latest = mac("lumetto", "1.3.0");
     },
     {Primary::PinnedVersion{"v1.2.0", false}}},
    {"pinned below the installed version, the newest listing is the pin",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v1.2.0");
       installed(e, "1.3.0");
       // Now the newest tag equals the pin and has a package here, so going back from 1.3.0 to
       // 1.2.0 is possible.
       e.latest = mac("lumetto", "1.2.0");
     },
     {Primary::PinnedVersion{"v1.2.0", true}}},
    {"pinned to another build of the installed version",
     [](auto& w, auto& e) {
       // The versions differ only after the "+", which still counts as a different version. The
       // newest tag, v1.2.0, is not the pinned one either, hence false.
       pin(w, "lumetto", "v1.2.0+build.2");
       installed(e, "1.2.0+build.1");
       e.latest = mac("lumetto", "1.2.0");
     },
     {Primary::PinnedVersion{"v1.2.0+build.2", false}}},
    {"a pin that does not parse on an app not installed: the status decides",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "spring-build");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::Install{}}},
    {"the same pin on an installed copy",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "spring-build");
       installed(e, "2.0.1");
       // Installed and newest are equal, which would give Open without the pin. A tag that can't
       // be read as a version can't match the installed one, so the pin stays on show.
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::PinnedVersion{"spring-build", false}}},
    {"pinned, not installed, the pin is the newest with a package",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v2.0.1");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::PinnedVersion{"v2.0.1", true}}},
    {"pinned, not installed, the pin is not the newest",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v1.2.0");
       e.latest = mac("lumetto", "2.0.1");
     },
     {Primary::PinnedVersion{"v1.2.0", false}}},
    {"pinned, going back refused for this kind of install",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v1.2.0");
       // Only the origin differs from the earlier row that goes back from 1.3.0 to 1.2.0, and it
       // alone turns true into false.
       installed(e, "1.3.0", Origin::DebianPackage);
       e.latest = mac("lumetto", "1.2.0");
     },
     {Primary::PinnedVersion{"v1.2.0", false}}},
    {"pinned, the pin is the newest but has no package here",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v2.0.1");
       // The tag matches the pin, but a matching tag is not enough without a file for this
       // platform.
       e.latest = latest_of(release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64.msi"}}));
     },
     {Primary::PinnedVersion{"v2.0.1", false}}},
    {"pinned while checking",
     [](auto& w, auto& e) {
       pin(w, "lumetto", "v2.0.1");
       // Without a pin this listing gives the "Offline" note. The pin takes precedence, and is not
       // installable because there is no listing to match it against.
       e.latest = LatestRelease{LatestRelease::Failed{"offline"}};
     },
     {Primary::PinnedVersion{"v2.0.1", false}}},
};

TEST(PrimaryAction, Matrix) {
  for (const Row& row : ROWS) {
    launcher_ui_support::Window w;
    AppEntry& e = w.entry(row.app);
    // Set before `setup`, so that the row about the first detection can clear it again.
    e.detected = true;
    row.setup(w, e);
    // Computed after `setup`, from the system, architecture and entry that the row has just
    // changed.
    const auto status = e.status(w.ui.os, w.ui.arch, w.ui.installs());
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    EXPECT_EQ(app_actions::primary_action(w.ui, settings_of(w.ui), e, status), row.expected) << row.name;
  }
}

}  // namespace

}  // namespace primary_action_test
