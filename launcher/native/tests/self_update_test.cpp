/*
 * Checks the layer between the launcher's own release and job types and the tovrin_update library.
 * The early tests convert releases, install kinds and phases and compare the results; another
 * reads the records that an earlier update left in the data folder. The last two run update
 * itself: one stops before any download, the other downloads over TLS from a loopback server that
 * answers as github.com. Neither replaces an app, since the first has no fitting asset and the
 * second's readiness callback declines.
 */
#include "palevo_launcher_native/self_update/self_update.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "http_peers.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"
#include "tovrin_update/self_update/records.hpp"

namespace self_update_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;
using tovrin_test_support::TempDir;
namespace lib = tovrin_update;

namespace {

// The digest is 64 characters long, the length of a SHA-256 in hex, but matches no real content. A
// test that really downloads has to build its own Asset.
Asset asset(std::string name) {
  return Asset{name, 1234, "https://github.com/wendmoor/tovrin-launcher/releases/download/v2.0.0/" + name,
               std::string(64, 'b')};
}

// The version carries a pre-release and a build part that the tag lacks, so a test can tell which
// of the two a text came from.
Release release(std::vector<Asset> assets) {
  return Release{.tag = "v2.0.0",
                 .version = palevo_launcher_core::version::parse("2.0.0-rc.1+b.7"),
                 .name = "Two",
                 .assets = std::move(assets)};
}

TEST(SelfUpdate, ReleasesCrossFieldForField) {
  auto r = release({asset("palevo-launcher-2.0.0-macos-universal.dmg"), asset("SHA256SUMS.txt")});
  // One asset has a digest and one has none, so the loop below also proves that a missing digest
  // stays missing.
  r.assets[1].sha256.reset();
  auto converted = self_update::to_update_release(r, "wendmoor/tovrin-launcher");
  EXPECT_EQ(converted.tag, "v2.0.0");
  ASSERT_TRUE(converted.version);
  EXPECT_EQ(converted.version->to_string(), "2.0.0-rc.1+b.7");
  EXPECT_EQ(converted.repo, "wendmoor/tovrin-launcher");
  ASSERT_EQ(converted.assets.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(converted.assets[i].name, r.assets[i].name);
    EXPECT_EQ(converted.assets[i].url, r.assets[i].url);
    EXPECT_EQ(converted.assets[i].sha256, r.assets[i].sha256);
    EXPECT_EQ(converted.assets[i].size, r.assets[i].size);
  }
  // An empty repository name is passed on as it is.
  EXPECT_EQ(self_update::to_update_release(r, "").repo, "");
}

TEST(SelfUpdate, OffersOnlyTheKindTheLauncherWasInstalledFrom) {
  using palevo_launcher_core::platform::Arch;
  using palevo_launcher_core::platform::Os;
  const lib::self_update::Install bundle = lib::self_update::MacApp{"/Applications/Palevo Launcher.app"};
  const lib::self_update::Install portable = lib::self_update::PortableInstall{"/opt/palevo"};
  // The zip stands first, so taking the first macOS asset wouldn't be enough to pass. The bundle
  // needs the .dmg, and the release that has just the zip is not offered to it.
  auto both =
      release({asset("palevo-launcher-2.0.0-macos-universal.zip"), asset("palevo-launcher-2.0.0-macos-universal.dmg")});
  auto zip_only = release({asset("palevo-launcher-2.0.0-macos-universal.zip")});
  auto linux_only = release({asset("palevo-launcher-2.0.0-linux-x86_64.AppImage")});
  EXPECT_TRUE(self_update::installs_from(bundle, both, Os::MacOs, Arch::Arm64));
  EXPECT_FALSE(self_update::installs_from(bundle, zip_only, Os::MacOs, Arch::Arm64));
  EXPECT_TRUE(self_update::installs_from(lib::self_update::AppImageInstall{"/opt/palevo.AppImage"}, linux_only,
                                         Os::Linux, Arch::X64));
  EXPECT_FALSE(self_update::installs_from(bundle, linux_only, Os::MacOs, Arch::Arm64));

  struct Case {
    lib::self_update::Install install;
    palevo_launcher_core::platform::PackageKind kind;
  };
  using palevo_launcher_core::platform::PackageKind;
  // The package install carries its own kind, so Rpm has to be read from the value; for the others
  // the type of install alone settles it.
  for (const auto& c :
       std::vector<Case>{{bundle, PackageKind::Dmg},
                         {lib::self_update::MsiInstall{}, PackageKind::Msi},
                         {portable, PackageKind::PortableZip},
                         {lib::self_update::AppImageInstall{}, PackageKind::AppImage},
                         {lib::self_update::PackageInstall{"/usr", lib::platform::PackageKind::Rpm}, PackageKind::Rpm},
                         {lib::self_update::FlatpakInstall{}, PackageKind::Flatpak},
                         {lib::self_update::Standalone{}, PackageKind::TarGz}})
    EXPECT_EQ(self_update::package_kind(c.install), c.kind);
}

TEST(SelfUpdate, LibraryPhasesBecomeJobPhases) {
  // The two numbers differ in each pair, so swapped fields would show: 5 of 10 must not become 10
  // of 5.
  EXPECT_EQ(self_update::job_phase(lib::protocol::Downloading{5, 10}), (JobPhase{JobPhase::Downloading{5, 10}}));
  EXPECT_EQ(self_update::job_phase(lib::protocol::WaitingToRetry{7, 0}), (JobPhase{JobPhase::Reconnecting{7, 0}}));
  EXPECT_EQ(self_update::job_phase(lib::protocol::Verifying{}), JobPhase{JobPhase::Verifying{}});
  // The fourth library phase is the fifth job phase: other installs, never another download.
  EXPECT_EQ(self_update::job_phase(lib::protocol::Waiting{}), JobPhase{JobPhase::WaitingForInstall{}});
  EXPECT_EQ(self_update::job_phase(lib::protocol::Installing{}), JobPhase{JobPhase::Installing{}});
}

TEST(SelfUpdate, RecordsOfEarlierUpdatesAreReadThroughTheLibrary) {
  TempDir dir;
  const paths::Paths folders{dir.path() / "data", dir.path() / "cache"};
  EXPECT_EQ(self_update::take_failure(folders), std::nullopt);
  // Written under data/ because folders.data points there. Reading the failure also uses it up:
  // the first call returns the text and the next returns nothing, so a user sees it once.
  dir.write("data/logs/self-update-error.txt", "the new launcher didn't start");
  EXPECT_EQ(self_update::take_failure(folders), "the new launcher didn't start");
  EXPECT_EQ(self_update::take_failure(folders), std::nullopt);

  auto r = release({});
  EXPECT_FALSE(self_update::just_updated_to(folders, r));
  // Marking goes through the library and asking through the launcher, so this fails if the two
  // disagree on where the record lies or what it holds.
  lib::self_update::replace::mark_installed(folders.data, self_update::to_update_release(r, ""));
  EXPECT_TRUE(self_update::just_updated_to(folders, r));
  // Just the tag changes and the version stays the same, which is enough for the release to count
  // as a different one.
  r.tag = "v2.0.1";
  EXPECT_FALSE(self_update::just_updated_to(folders, r));
}

TEST(SelfUpdate, LibraryRefusalsPassUnchanged) {
  TempDir dir;
  const paths::Paths folders{dir.path() / "data", dir.path() / "cache"};
  auto stop = std::make_shared<lib::http::Stop>();
  std::vector<JobPhase> phases;
  bool asked = false;
  // The install is a macOS app but the release holds just an AppImage. The update has to end while
  // choosing the asset, so no phase is reported and the readiness callback isn't called.
  auto got = self_update::update(
      lib::self_update::MacApp{dir.path() / "Palevo Launcher.app"},
      release({asset("palevo-launcher-2.0.0-linux-x86_64.AppImage")}), "wendmoor/tovrin-launcher",
      palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Arch::Arm64, folders, stop,
      [&](const JobPhase& p) { phases.push_back(p); },
      [&]() -> std::expected<void, lib::self_update::NotReady> {
        asked = true;
        return {};
      },
      self_update::Settings{.version = "1.0.0"});
  ASSERT_FALSE(got);
  // The text uses the full version, not the tag, which would read v2.0.0.
  EXPECT_EQ(got.error().text, "Palevo Launcher 2.0.0-rc.1+b.7 has no Disk image (.dmg) for macOS");
  EXPECT_EQ(got.error().kind, self_update::ErrorKind::Prepare);
  EXPECT_TRUE(phases.empty());
  EXPECT_FALSE(asked);
}

// A certificate for the code host's name, so that its release links can be served on loopback.
struct CodeHostCa {
  TempDir dir;
  bool ok = false;
  CodeHostCa() {
    // TLS clients match the host against subjectAltName, so the name has to stand here as well as
    // in the subject.
    dir.write("ext.cnf", "subjectAltName=DNS:github.com\n");
    // Makes a CA, then a key and request for the server, then signs that request with the CA. The
    // steps are joined by &&, so one failure skips the rest and leaves ok false.
    const std::string script = fmt::format(
        "cd '{}' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1 && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=github.com >/dev/null 2>&1 "
        "&& "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf >/dev/null 2>&1",
        dir.path().string());
    ok = std::system(script.c_str()) == 0;
  }
};

// Follows an update up to the point of replacing the app. The server hands out the body, the
// library checks it against the digest in the release, and the callback then declines, which ends
// the update with the callback's own message.
TEST(SelfUpdate, DownloadsAndVerifiesThenAsksBeforeReplacing) {
  CodeHostCa ca;
  ASSERT_TRUE(ca.ok);
  httplib::SSLServer server((ca.dir.path() / "server.pem").c_str(), (ca.dir.path() / "server.key").c_str());
  const std::string body(300'000, 'L');
  const std::string name = "palevo-launcher-2.0.0-macos-universal.dmg";
  const std::string base = "/wendmoor/tovrin-launcher/releases/download/v2.0.0/";
  std::vector<std::string> agents;
  // The handler runs on the server's threads, so adding to agents needs the lock.
  std::mutex m;
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(m);
      agents.push_back(req.get_header_value("User-Agent"));
    }
    // Any other path gets a 404, so a wrongly built link fails the download.
    if (req.path == base + name) return res.set_content(body, "application/octet-stream");
    res.status = 404;
  });
  // Binding comes first because it yields the port that connect_to needs; listening then blocks in
  // its own thread.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return server.is_running(); }, [](bool up) { return up; }));

  TempDir dir;
  const paths::Paths folders{dir.path() / "data", dir.path() / "cache"};
  // The file exists just so that sha256_file can work out the digest of the body. Size and digest
  // must both fit what the server sends.
  dir.write("digest-of", body);
  Asset dmg{name, body.size(), "https://github.com" + base + name, http::sha256_file(dir.path() / "digest-of").value()};
  Release r{.tag = "v2.0.0", .version = palevo_launcher_core::version::parse("2.0.0"), .assets = {dmg}};

  self_update::Settings settings{.version = "1.0.0"};
  settings.http.ca_file = ca.dir.path() / "ca.pem";
  // Picks no proxy whatever the machine's settings say, so the request goes straight to the
  // loopback server.
  settings.http.pick_proxy = [] { return std::optional<lib::proxy::Proxy>(); };
  // Redirects the connection alone: traffic for github.com:443 goes to the local port, while the
  // link and the name checked in the certificate remain github.com.
  settings.http.connect_to.push_back(fmt::format("github.com:443:127.0.0.1:{}", port));
  std::vector<JobPhase> phases;
  auto got = self_update::update(
      lib::self_update::MacApp{dir.path() / "Palevo Launcher.app"}, r, "wendmoor/tovrin-launcher",
      palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Arch::Arm64, folders,
      std::make_shared<lib::http::Stop>(), [&](const JobPhase& p) { phases.push_back(p); },
      [&]() -> std::expected<void, lib::self_update::NotReady> {
        // The question comes after the check of the download, so Verifying has to be the latest
        // phase when this runs.
        EXPECT_EQ(phases.back(), JobPhase{JobPhase::Verifying{}});
        return std::unexpected(lib::self_update::NotReady(lib::self_update::NotReadyKind::Busy, "another install is running"));
      },
      settings);
  // Stopping lets listen_after_bind return so that the thread can be joined. After that, agents is
  // read without the lock.
  server.stop();
  serving.join();

  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "another install is running");
  ASSERT_FALSE(phases.empty());
  // Compares the kind of phase alone, because the byte counts in the first report depend on how
  // the data arrives.
  EXPECT_EQ(phases.front().value.index(), 0u);  // downloading
  EXPECT_EQ(phases.back(), JobPhase{JobPhase::Verifying{}});
  // Declining at the last step keeps the finished download in the cache.
  EXPECT_EQ(tovrin_test_support::read_file(folders.cache / "downloads" / name), body);
  ASSERT_FALSE(agents.empty());
  EXPECT_EQ(agents.front(), "Palevo-Launcher/SelfUpdate");
}

}  // namespace

}  // namespace self_update_test
