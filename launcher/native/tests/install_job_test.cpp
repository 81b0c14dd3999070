/*
 * Runs the install routines to the point where they refuse, wait or hand over, then checks the
 * error texts, the reported phases and the files left behind. Flow holds the state the tests
 * share: it builds a Request for a release and a Job whose pointers and callbacks lead back into
 * the Flow. A request's pre_download hook fails with REACHED, so that text as a result means the
 * checks before the download let the install through. Tests that clear the hook go on to the
 * download, using a cached file or a local server. The nightly tests pass a channel as well, whose
 * callbacks stand in for the last steps of the install.
 */
#include "install/install_job.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "http_peers.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

namespace install_job_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using namespace palevo_launcher_native::install;
using palevo_launcher_core::version::parse;
using tovrin_test_support::TempDir;

namespace {

// Serves as the mark of a pass: it comes back as an error text, and the refusals the tests expect
// have other words.
constexpr std::string_view REACHED = "reached the download";

// The install runs up to the download; the pre-download check stops it there.
struct Flow {
  // Each Flow has its own folder for data, cache and home, so a file cached in one test cannot
  // change the course of another.
  TempDir dir;
  TovrinApp app{};
  http::Http http = http::Http::create();
  http::Stop stop;
  downloads::Downloads queue;
  // Filled by the job's progress callback in the order of the reports. It has no lock, so a test
  // that installs on another thread reads it after the join.
  std::vector<JobPhase> phases;
  std::vector<std::string> running;  // locations the running check reports

  // The signing team is set here because a disk image for an app without one is refused at the
  // install step; the last test removes it to see that refusal.
  Flow() {
    app.id = "lumetto";
    app.name = "Lumetto";
    app.mac_team = "TEAM1";
  }

  // The job keeps raw pointers to this Flow's members and lambdas that capture this, so it must
  // not outlive the Flow. Jobs made from one Flow share its stop and its queue: a cancel or pause
  // reaches all of them.
  Job job() {
    Job j;
    j.http = &http;
    j.stop = &stop;
    j.paths = {dir.path() / "data", dir.path() / "cache"};
    j.progress = [this](const JobPhase& p) { phases.push_back(p); };
    j.host = Host{false, dir.path() / "home"};
    j.downloads = &queue;
    // Locations are compared as exact text, so a test must list a copy with the same spelling that
    // it gives the installed copy.
    j.is_running = [this](std::string_view location) { return std::ranges::find(running, location) != running.end(); };
    return j;
  }

  // The release version and the version in the file name are separate so that they can disagree:
  // "1.4.1" with "1.4.0" gives lumetto-1.4.0-macos-universal.dmg under the tag 1.4.1. kind_ext
  // changes the name alone; the kind stays Dmg until the caller sets another.
  Request request(std::string_view version, std::string_view asset_version, std::string_view kind_ext = "dmg",
                  std::string url = {}) {
    std::string name = fmt::format("lumetto-{}-macos-universal.{}", asset_version, kind_ext);
    if (url.empty()) url = fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/{}", version, name);
    // The digest only has the length of a SHA-256 in hex. Tests that let a cached file be verified
    // replace it with that file's real digest.
    Asset asset{name, 10, url, std::string(64, 'a')};
    // The asset is given twice, in the release's list and as the chosen one, so a test that
    // changes its size has to set both.
    Request r{.app = app,
              .release = {.tag = std::string(version), .version = parse(version), .assets = {asset}},
              .asset = asset,
              .kind = PackageKind::Dmg};
    // Stops the run with an error of its own before anything is fetched. A test that wants the
    // download itself sets this hook to an empty one.
    r.pre_download = [] { return Result<void>(std::unexpected(JobError(JobKind::Download, std::string(REACHED)))); };
    return r;
  }

  Result<manifest::Record> run(Request r, Job& j) { return install_at(std::move(r), j); }
  // A success becomes the word "succeeded", so an install that was expected to fail shows up as a
  // plain text mismatch, and error() is not read from a result that has none.
  std::string error_of(Request r, Job& j) {
    auto got = run(std::move(r), j);
    return got ? std::string("succeeded") : got.error().text;
  }
  std::string error_of(Request r) {
    Job j = job();
    return error_of(std::move(r), j);
  }
  // The failure's kind as well as its words.
  JobError failure_of(Request r, Job& j) {
    // A success yields a default JobError, so callers compare the result with one definite kind
    // and text.
    auto got = run(std::move(r), j);
    return got ? JobError() : got.error();
  }
};

// Describes a copy found as an app bundle, without a launcher record. Tests overwrite the origin
// to turn it into another sort of copy.
Installed bundle_at(std::string location, std::string_view version) {
  Installed i;
  i.location = std::move(location);
  i.version = parse(version);
  i.origin = palevo_launcher_core::status::Origin::AppBundle;
  return i;
}

TEST(InstallJob, AssetNameAndLinkMustSpeakOfTheRelease) {
  Flow f;
  const std::string mismatch = "Lumetto's download does not match the advertised version 1.4.1.";
  struct Case {
    std::string version, asset_version, url, expected;
  };
  const std::string base = "https://github.com/wendmoor/lumetto/releases/download/";
  // The file name is held to the exact version: "1.4.1+build.2" is refused for release 1.4.1
  // although only the build metadata differs. In the link, the tag and the file name are judged
  // separately, with a different message for each. An empty url makes request() build the GitHub
  // link that fits the tag and name.
  std::vector<Case> cases{
      {"1.4.1", "1.4.0", "", mismatch},
      {"1.4.1", "1.4.1+build.2", "", mismatch},
      {"1.4.1", "1.4.1", "", std::string(REACHED)},
      // The tag segment may carry the version in another spelling.
      {"1.4.1", "1.4.1", base + "v1.4.1/lumetto-1.4.1-macos-universal.dmg", std::string(REACHED)},
      {"1.4.1", "1.4.1", base + "1.4.2/lumetto-1.4.1-macos-universal.dmg", mismatch},
      {"1.4.1", "1.4.1", base + "1.4.1/other.dmg",
       "Lumetto's download URL filename does not match selected asset lumetto-1.4.1-macos-universal.dmg."},
      // Links elsewhere are not read.
      {"1.4.1", "1.4.1", "https://mirror.example/lumetto.dmg", std::string(REACHED)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.error_of(f.request(c.version, c.asset_version, "dmg", c.url)), c.expected)
        << c.asset_version << " " << c.url;
  }
  // Nothing was fetched for the refused ones, and the queue was never joined for them either.
  EXPECT_FALSE(fs::exists(f.dir.path() / "cache/downloads/lumetto-1.4.0-macos-universal.dmg"));
}

TEST(InstallJob, GoingBackIsGuardedByKind) {
  Flow f;
  const fs::path bundle = f.dir.path() / "Applications/Lumetto.app";
  // The release offered is always 2.0.0; it is the older one because the copies passed in are at
  // 2.1.0.
  auto older = [&](std::optional<Installed> current) {
    auto r = f.request("2.0.0", "2.0.0");
    r.current = std::move(current);
    return r;
  };
  EXPECT_EQ(f.error_of(older(bundle_at(bundle, "2.1.0"))),
            "Cannot update Lumetto to 2.0.0: installed version 2.1.0 is newer");
  {
    Job j = f.job();
    // The request refused above now passes, with this flag as the only difference.
    j.going_back = true;
    EXPECT_EQ(f.error_of(older(bundle_at(bundle, "2.1.0")), j), REACHED);
  }
  {
    // A copy the launcher recorded itself from a disk image cannot be taken back.
    Installed recorded = bundle_at(bundle, "2.1.0");
    // Only the origin differs from the accepted case, so the refusal turns on where the copy came
    // from and not on the versions.
    recorded.origin = palevo_launcher_core::status::Origin::LauncherRecord;
    Job j = f.job();
    j.going_back = true;
    EXPECT_EQ(f.error_of(older(recorded), j),
              "Going back to an older version of Lumetto isn't available for this kind of install yet.");
  }
  {
    // Consent to replace lets an older release over a newer copy.
    Job j = f.job();
    j.replace_consent = true;
    EXPECT_EQ(f.error_of(older(bundle_at(bundle, "2.1.0")), j), REACHED);
  }
}

// Each format's own rule for going back, as its row gives it.
TEST(InstallJob, GoingBackFollowsEachFormatsRule) {
  using palevo_launcher_core::status::Origin;
  const std::string refused = "Going back to an older version of Lumetto isn't available for this kind of install yet.";
  struct Case {
    std::string_view name;
    PackageKind kind;
    // Origin of the installed copy, which is at 2.1.0 whenever there is one.
    std::optional<Origin> found;  // none: no copy found
    // Kind in the launcher's own record. For an AppImage it decides the outcome: a recorded
    // AppImage can go back, a recorded zip cannot be replaced by an older AppImage.
    std::optional<PackageKind> recorded;
    // When set, the job also carries the release and the .msi of the installed version 2.1.0. The
    // two Windows Installer cases differ in this alone.
    bool older_installer;
    bool reaches;
  };
  const Case cases[] = {
      {"disk image over its bundle", PackageKind::Dmg, Origin::AppBundle, std::nullopt, false, true},
      {"disk image with no copy", PackageKind::Dmg, std::nullopt, std::nullopt, false, false},
      {"recorded AppImage", PackageKind::AppImage, Origin::LauncherRecord, PackageKind::AppImage, false, true},
      {"AppImage over a recorded zip", PackageKind::AppImage, Origin::LauncherRecord, PackageKind::PortableZip,
       false, false},
      {"Flatpak the launcher updates", PackageKind::Flatpak, Origin::Flatpak, std::nullopt, false, true},
      {"Windows Installer with the older installer", PackageKind::Msi, Origin::WindowsInstaller, std::nullopt,
       true, true},
      {"Windows Installer alone", PackageKind::Msi, Origin::WindowsInstaller, std::nullopt, false, false},
      {"Debian package", PackageKind::Deb, Origin::DebianPackage, std::nullopt, false, false},
      {"portable zip", PackageKind::PortableZip, Origin::LauncherRecord, PackageKind::PortableZip, false, false},
  };
  for (const Case& c : cases) {
    Flow f;
    auto r = f.request("2.0.0", "2.0.0");
    // The asset keeps its .dmg name and link in every case, so the format's rule is picked by this
    // field and not by the file extension.
    r.kind = c.kind;
    if (c.found) {
      Installed copy = bundle_at((f.dir.path() / "Applications/Lumetto.app").string(), "2.1.0");
      copy.origin = *c.found;
      r.current = copy;
    }
    if (c.recorded)
      r.entry = manifest::Record{.version = "2.1.0",
                                 .kind = *c.recorded,
                                 .path = f.dir.path() / "data/apps/lumetto/lumetto",
                                 .installed_at = 0,
                                 .files = {},
                                 .needs_root = false};
    Job j = f.job();
    j.going_back = true;
    // The older_release and older_asset fields describe 2.1.0, the version being left, while the
    // request itself is for 2.0.0.
    if (c.older_installer) {
      Asset older{"lumetto-2.1.0-windows-x86_64.msi", 10,
                  "https://github.com/wendmoor/lumetto/releases/download/2.1.0/lumetto-2.1.0-windows-x86_64.msi",
                  std::string(64, 'b')};
      j.older_release = Release{.tag = "2.1.0", .version = parse("2.1.0"), .assets = {older}};
      j.older_asset = older;
    }
    EXPECT_EQ(f.error_of(std::move(r), j), c.reaches ? std::string(REACHED) : refused) << c.name;
  }
}

TEST(InstallJob, RunningAppsAndRepositoryCopiesAreLeftAlone) {
  Flow f;
  const std::string location = (f.dir.path() / "Applications/Lumetto.app").string();
  // The same string goes into the running list and the installed copy, since the check compares
  // text.
  f.running.push_back(location);
  auto r = f.request("2.0.0", "2.0.0");
  r.current = bundle_at(location, "1.0.0");
  EXPECT_EQ(f.error_of(r), "Lumetto is running. Quit it, then try again.");

  auto flatpak = f.request("2.0.0", "2.0.0", "flatpak");
  flatpak.kind = PackageKind::Flatpak;
  Installed repo;
  repo.origin = palevo_launcher_core::status::Origin::Flatpak;
  // Held updates together with the Flatpak origin make this a repository copy. The refusal then
  // gives the user a command, which ends in the package name set below.
  repo.updates_held = true;
  repo.package_name = "ai.brevant.Lumetto";
  flatpak.current = repo;
  EXPECT_EQ(
      f.error_of(flatpak),
      "Lumetto was installed from a Flatpak repository. Update it with flatpak update --system ai.brevant.Lumetto");
}

TEST(InstallJob, WaitsForItsTurnAndStopsWhenAsked) {
  Flow f;
  // With a limit of one and the turn below held by "other" until the test ends, the install has to
  // wait.
  f.queue.set_limit(1);
  auto held = f.queue.join("other");
  auto turn = std::move(held).turn([] { return std::nullopt; }, [] {});
  ASSERT_TRUE(turn);

  Job j = f.job();
  JobError result;
  // The worker writes result and f.phases without a lock; the test reads both after join(), which
  // orders the accesses.
  std::thread worker([&] { result = f.failure_of(f.request("1.0.0", "1.0.0"), j); });
  // Cancelling before the install is in the queue could end it without any wait, and the phase
  // check below would then find nothing. So the test first sees it among the waiting.
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return f.queue.snapshot().waiting.size(); },
                                              [](std::size_t n) { return n > 0; }));
  f.stop.cancel();
  worker.join();
  EXPECT_EQ(result, JobError(JobKind::Cancelled, "cancelled"));
  // Waiting is reported once, and no later phase follows a cancel. The cancelled install must also
  // take itself off the waiting list.
  ASSERT_EQ(f.phases.size(), 1u);
  EXPECT_EQ(f.phases[0], JobPhase{JobPhase::WaitingForDownload{}});
  EXPECT_TRUE(f.queue.snapshot().waiting.empty());
}

TEST(InstallJob, ACompleteEarlierDownloadSkipsTheQueue) {
  Flow f;
  f.queue.set_limit(1);
  auto held = f.queue.join("other");
  auto turn = std::move(held).turn([] { return std::nullopt; }, [] {});
  ASSERT_TRUE(turn);

  auto r = f.request("1.0.0", "1.0.0");
  // Ten 'x' bytes have the listed size but not the listed digest. The size alone decides here
  // whether the queue can be skipped; the hook stops the run before the content matters.
  f.dir.write("cache/downloads/" + r.asset.name, std::string(r.asset.size, 'x'));
  Job j = f.job();
  // The job arrives with a place in the queue already, as if its caller had joined for it.
  // Skipping the queue must not leave that place behind, where it would go on counting as waiting.
  j.queue.emplace(f.queue.join("lumetto"));
  // The single turn is still held by "other", so reaching the hook proves that the install did not
  // wait for one.
  EXPECT_EQ(f.error_of(r, j), REACHED);
  EXPECT_TRUE(f.phases.empty());
  // The place it was given was handed back.
  EXPECT_TRUE(f.queue.snapshot().waiting.empty());

  // A file of another size is a partial leftover: the install waits as usual.
  f.dir.write("cache/downloads/" + r.asset.name, std::string(r.asset.size - 1, 'x'));
  // The pause is set before the run because no second thread is there to end the wait; otherwise
  // this call would block behind "other".
  f.stop.pause();
  Job paused = f.job();
  EXPECT_EQ(f.failure_of(r, paused), JobError(JobKind::Paused, "paused"));
}

TEST(InstallJob, TheBatchIsLeftOnceTheInstallTookItsPlace) {
  Flow f;
  // The count goes from 2 to 1 when the first install leaves, stays at 1 through the refused one,
  // and drops to 0 when that second job is destroyed with its place. The extra place at the end
  // leaves an already empty batch, and the count must stay at 0 instead of going below it.
  auto batch = std::make_shared<Batch>(2);
  {
    Job j = f.job();
    j.batch.emplace(batch);
    EXPECT_EQ(f.error_of(f.request("1.0.0", "1.0.0"), j), REACHED);
    // The install empties the job's optional itself, so the later destruction of the job does not
    // count the same place twice.
    EXPECT_FALSE(j.batch);
    EXPECT_EQ(batch->pending(), 1u);
  }
  {
    // Refused before it took the place: the caller still holds it.
    Job j = f.job();
    j.batch.emplace(batch);
    NightlyChannel channel;
    // The id does not match the request's app, which gets the install refused while the place is
    // still the caller's.
    nightly_profile::Adapter profile{.id = "other"};
    auto got = install_nightly_build(f.request("1.0.0", "1.0.0"), j, channel, profile);
    ASSERT_FALSE(got);
    EXPECT_TRUE(j.batch);
    EXPECT_EQ(batch->pending(), 1u);
  }
  EXPECT_EQ(batch->pending(), 0u);
  BatchPlace extra(batch);
  extra.leave();
  EXPECT_EQ(batch->pending(), 0u);
}

TEST(InstallJob, DeveloperProfilesNeedAPrivateContext) {
  Flow f;
  const std::string refused(
      "The nightly install has no private portable context. No installed copy or data was changed.");
  // Every case starts from this profile and a portable zip of the same app, then bends them in its
  // own way. All must end in the same refusal.
  nightly_profile::Adapter mac{.id = "lumetto", .name = "Lumetto", .repository = "wendmoor/lumetto"};
  auto zip = [&] {
    auto r = f.request("1.0.0", "1.0.0", "zip");
    r.kind = PackageKind::PortableZip;
    return r;
  };
  struct Case {
    std::string what;
    std::function<void(Request&, Job&, nightly_profile::Adapter&)> change;
  };
  std::vector<Case> cases{
      {"another app", [](Request&, Job&, nightly_profile::Adapter& p) { p.id = "inkpad"; }},
      {"a disk image", [](Request& r, Job&, nightly_profile::Adapter&) { r.kind = PackageKind::Dmg; }},
      {"a Linux package for the Mac", [](Request& r, Job&, nightly_profile::Adapter&) { r.kind = PackageKind::Deb; }},
      {"a zip for Linux", [](Request&, Job&, nightly_profile::Adapter& p) { p.os = nightly_profile::Os::Linux; }},
      {"replace consent", [](Request&, Job& j, nightly_profile::Adapter&) { j.replace_consent = true; }},
      {"going back", [](Request&, Job& j, nightly_profile::Adapter&) { j.going_back = true; }},
      {"a batch", [](Request&, Job& j, nightly_profile::Adapter&) { j.batch.emplace(std::make_shared<Batch>(1)); }},
      {"an install folder", [](Request&, Job& j, nightly_profile::Adapter&) { j.locations.root = "/Apps"; }},
      {"a record of another kind",
       [](Request& r, Job&, nightly_profile::Adapter&) { r.entry = manifest::Record{.kind = PackageKind::Dmg}; }},
      {"a copy without a record", [](Request& r, Job&, nightly_profile::Adapter&) { r.current = Installed{}; }},
      {"a repository copy",
       [](Request& r, Job&, nightly_profile::Adapter&) {
         r.entry = manifest::Record{.kind = PackageKind::PortableZip};
         r.current = Installed{};
         // Unlike the two cases before it, this one has a record of the right kind along with the
         // copy, which leaves the held updates as the reason to refuse.
         r.current->updates_held = true;
       }},
  };
  for (const auto& c : cases) {
    // Request, job and profile are made anew for each case, because change() edits them in place
    // and the request is then moved away.
    Request r = zip();
    Job j = f.job();
    NightlyChannel channel{.paths = paths::Paths::for_channel(j.paths, paths::Channel::Nightly)};
    nightly_profile::Adapter profile = mac;
    c.change(r, j, profile);
    auto got = install_nightly_build(std::move(r), j, channel, profile);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().text, refused) << c.what;
  }
}

TEST(InstallJob, UnverifiableReleasesAreNotDownloaded) {
  Flow f;
  const paths::Paths folders{f.dir.path() / "data", f.dir.path() / "cache"};
  // The empty last field means that no checksum is published for the asset.
  Asset asset{"lumetto-1.0.0-macos-universal.dmg", 10, "https://github.com/x/y/releases/download/1.0.0/a.dmg", {}};
  Release release{.tag = "1.0.0", .assets = {asset}};
  auto got = download(release, asset, f.http, folders, f.stop, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text,
            "the release publishes no checksum for lumetto-1.0.0-macos-universal.dmg, so it can't be verified and "
            "wasn't installed. Try again later, or report it on GitHub.");

  // The asset still has no checksum, yet the error is now about the name: the name is checked
  // first. It has to be, since "../escape.dmg" would lead out of the downloads folder.
  asset.name = "../escape.dmg";
  got = download(release, asset, f.http, folders, f.stop, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "the release has an unexpected file name");
  // Both refusals come before any folder is made, so the cache folder itself must be missing.
  EXPECT_FALSE(fs::exists(f.dir.path() / "cache"));
}

// A release whose listing gives the asset no size, served by a server whose answer states no
// length and whose body never ends: the download is refused at the answer's head, and nothing is
// kept in the downloads folder.
TEST(InstallJob, AnAssetWithoutAListedSizeOrAStatedLengthIsNeverDownloaded) {
  Flow f;
  // Atomic because the server counts on its own thread while the test reads on another.
  std::atomic<int> requests{0};
  http_peers::Server endless;
  endless->Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    // A chunked answer carries no Content-Length, which is the condition under test.
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      const std::string block(65536, 'x');
      // 64u << 20 is 67,108,864 bytes, or 1,024 blocks of 65,536. Past that the provider returns
      // false, so a client that wrongly kept reading would end in a failed test and not in a hang.
      return offset < (64u << 20) && sink.write(block.data(), block.size());
    });
  });
  endless.start();
  const std::string name = "lumetto-1.4.0-macos-universal.dmg";
  Request r = f.request("1.4.0", "1.4.0", "dmg", endless.url("/releases/download/1.4.0/" + name));
  // With a size of 0 in both places, the listing offers no limit that could replace the missing
  // length.
  r.asset.size = 0;
  r.release.assets[0].size = 0;
  // Without the hook the run goes on and really asks the server.
  r.pre_download = {};
  EXPECT_EQ(f.error_of(r), palevo_launcher_native::http::NO_STATED_LENGTH);
  // One request means that the refusal was not followed by another try.
  EXPECT_EQ(requests.load(), 1);
  const fs::path downloads = f.dir.path() / "cache" / "downloads";
  EXPECT_TRUE(!fs::exists(downloads) || fs::is_empty(downloads));
}

TEST(InstallJob, DeveloperBuildsAreCompletedByTheChannel) {
  Flow f;
  // Taken from the app table and not from the Flow, because the profile is derived from this
  // entry.
  const TovrinApp* lumetto = TovrinApp::by_id("lumetto");
  ASSERT_NE(lumetto, nullptr);
  auto profile = nightly_profile::for_app(*lumetto, nightly_profile::Os::MacOs, nightly_profile::Arch::Arm64);
  ASSERT_TRUE(profile);

  const std::string payload = "nightly payload";
  nightly::VerifiedRelease build{.release = {.tag = "v1.2.0-nightly.7", .version = parse("1.2.0-nightly.7")},
                                 .artifacts = {},
                                 .adapter = *profile};
  nightly::VerifiedArtifact artifact;
  artifact.asset.name = "lumetto-1.2.0-nightly.7-macos-aarch64-nightly.zip";
  artifact.asset.url = std::string(palevo_launcher_core::release::CODE_HOST_WEB_ROOT) +
                       "wendmoor/lumetto/releases/download/v1.2.0-nightly.7/" + artifact.asset.name;
  artifact.asset.size = payload.size();
  artifact.kind = PackageKind::PortableZip;
  build.release.assets = {artifact.asset};

  Job j = f.job();
  NightlyChannel channel{.paths = {f.dir.path() / "data/pre-release/v1", f.dir.path() / "cache/pre-release/v1"},
                         .home = f.dir.path() / "home"};
  // A complete earlier download whose digest is published: nothing is fetched again.
  const fs::path archive = download_path(channel.paths, artifact.asset.name);
  f.dir.write(fs::relative(archive, f.dir.path()).string(), payload);
  // The digest is computed from the file just written, so the cached archive passes verification
  // and the link above is never needed.
  artifact.asset.sha256 = http::sha256_file(archive).value();

  std::vector<NightlyRequest> seen;
  // Steers the callback below, which captures it by reference: a text makes it fail as Cancelled
  // with that text, an empty string makes it return a record.
  std::string outcome = "cancelled";
  channel.complete = [&](const fs::path& path,
                         const NightlyRequest& request) -> nightly_profile::Result<manifest::Record> {
    EXPECT_EQ(path, archive);
    seen.push_back(request);
    if (!outcome.empty()) return nightly_profile::failed(nightly_profile::ErrorKind::Cancelled, outcome);
    return manifest::Record{.version = request.version, .kind = PackageKind::PortableZip};
  };
  auto cancelled = install_nightly_at(build, artifact, std::nullopt, std::nullopt, j, channel);
  ASSERT_FALSE(cancelled);
  // The callback's "cancelled" comes back as "install cancelled", while the error kind is passed
  // on unchanged.
  EXPECT_EQ(cancelled.error().text, "install cancelled");
  EXPECT_EQ(cancelled.error().kind, nightly_profile::ErrorKind::Cancelled);
  ASSERT_EQ(seen.size(), 1u);
  // The version comes without the "v" that the tag v1.2.0-nightly.7 starts with.
  EXPECT_EQ(seen[0].version, "1.2.0-nightly.7");
  EXPECT_EQ(seen[0].sha256, *artifact.asset.sha256);
  EXPECT_EQ(seen[0].channel, channel.paths);
  EXPECT_TRUE(fs::exists(archive));  // kept for the next attempt

  channel.still_current = [] {
    return nightly_profile::Result<void>(nightly_profile::failed(nightly_profile::ErrorKind::Changed, "The build changed."));
  };
  auto changed = install_nightly_at(build, artifact, std::nullopt, std::nullopt, j, channel);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text, "The build changed.");
  // Still one call: a build that is no longer current is turned down before complete() runs.
  EXPECT_EQ(seen.size(), 1u);

  channel.still_current = {};
  outcome.clear();
  auto done = install_nightly_at(build, artifact, std::nullopt, std::nullopt, j, channel);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->version, "1.2.0-nightly.7");

  // The macOS flavor needs the stable app's signing team.
  channel.publisher_team = "ABCDEFGHIJ";
  // The team set on the channel is not the one of the stable app, so the otherwise accepted
  // install is refused.
  auto team = install_nightly_at(build, artifact, std::nullopt, std::nullopt, j, channel);
  ASSERT_FALSE(team);
  EXPECT_EQ(team.error().text, nightly_profile::TEAM_DIFFERS);

  // publisher_team is still set, so this different error shows that the app is looked up before
  // the teams are compared.
  build.adapter.id = "no-such-app";
  auto unknown = install_nightly_at(build, artifact, std::nullopt, std::nullopt, j, channel);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text, "The nightly profile has no known app.");
}

TEST(InstallJob, OnlyDiskImagesOfSignedAppsInstallHere) {
  Flow f;
  struct Case {
    std::string ext;
    PackageKind kind;
    bool team;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{
           {"deb", PackageKind::Deb, true, "Debian package (.deb) isn't supported on this system"},
           {"AppImage", PackageKind::AppImage, true, "AppImage isn't supported on this system"},
           {"dmg", PackageKind::Dmg, false,
            "Palevo Launcher has no macOS signing team recorded for this app, so it wasn't installed here"}}) {
    // Set anew in each round, since the Flow and its app are shared by all the cases.
    f.app.mac_team = c.team ? std::optional<std::string_view>("TEAM1") : std::nullopt;
    auto r = f.request("1.0.0", "1.0.0", c.ext);
    r.kind = c.kind;
    // With the hook gone, the run passes the download step and reaches the install step, where
    // these refusals arise.
    r.pre_download = {};
    // Already downloaded and matching its digest: nothing is fetched.
    const std::string rel = "cache/downloads/" + r.asset.name;
    f.dir.write(rel, std::string(r.asset.size, 'x'));
    r.asset.sha256 = http::sha256_file(f.dir.path() / rel).value();
    EXPECT_EQ(f.error_of(r), c.expected);
    // A failed install keeps its download for the next attempt.
    EXPECT_TRUE(fs::exists(f.dir.path() / rel));
  }
}

}  // namespace

}  // namespace install_job_test
