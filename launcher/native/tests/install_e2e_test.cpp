// A release served over loopback HTTPS travels the whole disk-image road: plan, download, verify,
// install, detect, update with a swap, launch and remove; a tampered copy is refused.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "http_peers.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_native/install/detect.hpp"
#include "install/install_job.hpp"
#include "palevo_launcher_native/install/launch.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

namespace install_e2e_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using namespace palevo_launcher_native::install;
using palevo_launcher_core::version::parse;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// Strips newlines and spaces from the end only. Key files are read as text, and a line break at
// the end would become part of the key in the trust list.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

struct Road {
  // Comes first because the folders below are derived from it. Likewise the certificate authority
  // precedes the server and the client that are set up from it.
  TempDir dir;
  fs::path tools = dir.path() / "tools";
  fs::path applications = dir.path() / "Applications";
  fs::path home = dir.path() / "home";
  // Written by the fake app when it starts, which is the evidence that a launch really happened.
  fs::path marker = dir.path() / "launched.txt";
  TovrinApp app{};
  http_peers::TestCa ca;
  http_peers::Server server{ca};
  // Guards the served files and the request log, which the server's handler uses on its own
  // threads while a test changes what is published.
  std::mutex m;
  std::map<std::string, std::string> files;  // URL path → body
  std::vector<std::string> requested;
  // The client is given the test authority's certificate, so HTTPS verification can succeed
  // against the loopback server.
  http::Http http = http::Http::create(http::Options{.ca_file = ca.ca_cert});
  http::Stop stop;
  downloads::Downloads queue;
  std::vector<JobPhase> phases;

  Road() {
    app.id = "lumetto";
    app.name = "Lumetto";
    app.mac_team = "TEAM1";
    fs::create_directories(tools);
    fs::create_directories(applications);
    fs::create_directories(home / ".Trash");  // as every macOS home has
    for (auto name : {"hdiutil", "ditto", "codesign", "spctl", "open"}) fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), tools / name);
    // Both keys must exist before the trust list is written, since it embeds their public halves.
    kit({"keygen", (tools / "signer.key").string()});
    kit({"keygen", (tools / "notary.key").string()});
    // The extra pair of braces around each entry makes an array with one object in it; with one
    // pair fewer it would be a plain object.
    nlohmann::json trust = {
        {"signers",
         {{{"name", "publisher"},
           {"public_key", trimmed(read_file(tools / "signer.key.pub"))},
           {"team", "TEAM1"},
           {"anchor", "apple generic"},
           {"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
           {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}}}},
        {"notaries", {{{"name", "notary"}, {"public_key", trimmed(read_file(tools / "notary.key.pub"))}}}}};
    dir.write("tools/trust.json", trust.dump());
    dir.write("tools/standins.json", nlohmann::json{{"trust_file", "trust.json"}, {"state_folder", "state"}}.dump());

    // Matches any path. The request is logged before the lookup, so paths answered with 404 show
    // up in the log as well.
    server->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      requested.push_back(req.path);
      auto found = files.find(req.path);
      if (found == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/octet-stream");
    });
    // Starts after the handler is registered, so no request can arrive without an answer ready.
    server.start();
  }

  // Runs the helper program. A failed ASSERT leaves only this function, so the caller carries on
  // and the failure shows in the test report.
  void kit(const std::vector<std::string>& args) {
    auto made = process::run_with_output(tovrin_test_support::test_path("macos-standin-kit").string(), args, std::chrono::seconds(60));
    ASSERT_TRUE(made && made->success) << (made ? made->stderr_text : made.error().text);
  }

  // Publishes a signed, notarized release; `tamper` changes a file after signing.
  Release publish(std::string_view version, bool tamper = false) {
    // Each version has its own tree, so publishing a new one can't change the files of an earlier
    // one.
    const fs::path tree = dir.path() / fmt::format("tree-{}", version);
    const std::string bundle = fmt::format("tree-{}/Lumetto.app", version);
    dir.write(bundle + "/Contents/Info.plist",
              fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleIdentifier</key><string>ai.brevant.lumetto</string>"
                          "<key>CFBundleExecutable</key><string>Lumetto</string>"
                          "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>\n",
                          version));
    // The executable is a script that writes its version and arguments to the marker. It writes a
    // temporary file and then renames it, so a reader that sees the marker never gets half a line.
    // Version 1.1.0 started with --hello leaves "1.1.0 --hello".
    dir.write(bundle + "/Contents/MacOS/Lumetto",
              fmt::format("#!/bin/sh\necho \"{} $*\" > '{}.tmp' && mv '{}.tmp' '{}'\n", version, marker.string(),
                          marker.string(), marker.string()));
    fs::permissions(tree / "Lumetto.app/Contents/MacOS/Lumetto", fs::perms::owner_all);
    // Signing comes before notarizing, and tampering after both, so the added file is one the
    // signature doesn't cover.
    kit({"sign", "--key", (tools / "signer.key").string(), "--signer", "publisher", (tree / "Lumetto.app").string()});
    kit({"notarize", "--key", (tools / "notary.key").string(), "--notary", "notary", (tree / "Lumetto.app").string()});
    if (tamper) dir.write(bundle + "/Contents/Resources/extra.txt", "slipped in");

    const std::string name = fmt::format("lumetto-{}-macos-universal.dmg", version);
    const fs::path image = dir.path() / name;
    kit({"make-image", tree.string(), image.string()});
    const std::string bytes = read_file(image);
    // Taken from the finished image, tampered or not. A tampered release thus passes the checksum
    // and is stopped by the signature check instead.
    const std::string digest = http::sha256_file(image).value();
    // The image lives on only as served bytes, so an install has to download it.
    fs::remove(image);

    const std::string base = fmt::format("/wendmoor/lumetto/releases/download/{}/", version);
    {
      std::lock_guard lock(m);
      files[base + name] = bytes;
      // One line in the usual checksum format: the digest, two spaces, the file name.
      files[base + "SHA256SUMS.txt"] = fmt::format("{}  {}\n", digest, name);
    }
    Release release{.tag = std::string(version), .version = parse(version)};
    release.assets.push_back(Asset{name, bytes.size(), server.url(base + name), std::nullopt});
    // The size is exact for versions of five characters: 64 digits, 2 spaces, 33 characters of
    // file name and a newline make 100. A longer version such as 1.10.0 would need a larger
    // number.
    release.assets.push_back(Asset{"SHA256SUMS.txt", 100, server.url(base + "SHA256SUMS.txt"), std::nullopt});
    return release;
  }

  detect::Roots roots() const { return {applications, home}; }

  // The job holds pointers to this fixture's client, stop flag and queue, so it must not outlive
  // the fixture.
  Job job() {
    Job j;
    j.http = &http;
    j.stop = &stop;
    j.paths = {dir.path() / "data", dir.path() / "cache"};
    j.progress = [this](const JobPhase& p) { phases.push_back(p); };
    j.host = Host{false, home};
    j.environment.tools = tovrin_tool_paths::ToolPaths::standins(tools);
    j.environment.roots = roots();
    j.is_running = [](std::string_view) { return false; };
    j.downloads = &queue;
    // A fixed clock makes the install time in the record predictable, so whole records can be
    // compared.
    j.clock = [] { return std::int64_t{1'800'000'000}; };
    return j;
  }

  // Plans the install as the back end does: the kinds to try, then the asset of the first one.
  Result<manifest::Record> install(const Release& release) {
    // Detection runs for each install, so an update sees the version that the previous one left
    // behind.
    auto current = detect::macos::detect(app, roots());
    const auto platform = palevo_launcher_core::platform::build_platform();
    // Two kinds are offered, and the plan must put the disk image first; otherwise the test would
    // end up on a different install path without noticing.
    const PackageKind mac_kinds[] = {PackageKind::Dmg, PackageKind::PortableZip};
    auto kinds = choose_kinds_on(app, current, std::nullopt, {}, mac_kinds, false);
    if (kinds.empty() || kinds.front() != PackageKind::Dmg)
      return std::unexpected(JobError(JobKind::Unavailable, "planned no disk image"));
    // Asset names begin with the app id, as in lumetto-1.0.0-macos-universal.dmg.
    const std::string_view stems[] = {app.id};
    auto picked = palevo_launcher_core::platform::pick_asset(release, stems, platform.os, platform.arch, kinds);
    if (!picked) return std::unexpected(JobError(JobKind::Unavailable, "no asset picked"));
    Request request{.app = app, .release = release, .asset = *picked->asset, .kind = picked->kind, .current = current};
    Job j = job();
    return install_at(std::move(request), j);
  }

  // Directory order is unspecified, so names are sorted before they are compared. A missing folder
  // gives an empty list instead of throwing, so an empty result doesn't prove that the folder
  // exists.
  std::vector<std::string> entries(const fs::path& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::ranges::sort(out);
    return out;
  }

  // The app runs as a separate process, so its marker may appear a little after the launch call
  // returns. If it never does, the returned text makes the comparison fail with a readable
  // message.
  std::string launched() const {
    tovrin_test_support::wait_until([&] { return fs::exists(marker); }, [](bool there) { return there; });
    return fs::exists(marker) ? read_file(marker) : "never launched";
  }
};

// The steps build on one another: 1.0.0 is installed, 1.1.0 replaces it, a tampered 1.2.0 is
// refused, and the surviving 1.1.0 is then launched and removed. Reordering them changes what
// later checks should expect.
TEST(InstallRoad, InstallUpdateLaunchAndRemoveFromALoopbackRelease) {
  Road road;
  ASSERT_TRUE(road.ca.ok);
  const fs::path bundle = road.applications / "Lumetto.app";
  const fs::path downloads = road.dir.path() / "cache/downloads";

  auto first = road.install(road.publish("1.0.0"));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (manifest::Record{.version = "1.0.0",
                                      .kind = PackageKind::Dmg,
                                      .path = bundle,
                                      .installed_at = 1'800'000'000,
                                      .files = {},
                                      .needs_root = false}));
  auto detected = detect::macos::detect(road.app, road.roots());
  ASSERT_TRUE(detected);
  EXPECT_EQ(detected->location, bundle.string());
  EXPECT_EQ(detected->version, parse("1.0.0"));
  // A successful install removes its download, unlike the refused one further down.
  EXPECT_EQ(road.entries(downloads), std::vector<std::string>{});
  // The checksum list was fetched, and the progress ended in the install step.
  EXPECT_NE(std::ranges::find(road.requested, "/wendmoor/lumetto/releases/download/1.0.0/SHA256SUMS.txt"),
            road.requested.end());
  ASSERT_FALSE(road.phases.empty());
  EXPECT_EQ(road.phases.back(), JobPhase{JobPhase::Installing{}});
  EXPECT_NE(std::ranges::find(road.phases, JobPhase{JobPhase::Verifying{}}), road.phases.end());

  auto second = road.install(road.publish("1.1.0"));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->version, "1.1.0");
  EXPECT_EQ(detect::macos::detect(road.app, road.roots())->version, parse("1.1.0"));
  // The swap leaves neither staging nor backup folders behind.
  EXPECT_EQ(road.entries(road.applications), std::vector<std::string>{"Lumetto.app"});

  // A file slipped into the bundle after signing is refused; the installed copy stays as it was.
  auto tampered = road.install(road.publish("1.2.0", true));
  ASSERT_FALSE(tampered);
  EXPECT_TRUE(tampered.error().text.starts_with("macOS verification did not succeed (signature integrity: "))
      << tampered.error();
  EXPECT_TRUE(tampered.error().text.ends_with("), so the app wasn't installed")) << tampered.error();
  EXPECT_EQ(tampered.error().kind, JobKind::Install);
  EXPECT_EQ(detect::macos::detect(road.app, road.roots())->version, parse("1.1.0"));
  EXPECT_EQ(road.entries(road.applications), std::vector<std::string>{"Lumetto.app"});
  // The refused download stays for a later attempt.
  EXPECT_EQ(road.entries(downloads), std::vector<std::string>{"lumetto-1.2.0-macos-universal.dmg"});

  // Detected again because the earlier result still describes 1.0.0.
  auto installed = detect::macos::detect(road.app, road.roots());
  LaunchSettings settings{tovrin_tool_paths::ToolPaths::standins(road.tools), std::nullopt};
  auto launched = launch(road.app, *installed, {"--hello"}, settings);
  ASSERT_TRUE(launched) << launched.error();
  EXPECT_EQ(road.launched(), "1.1.0 --hello\n");

  auto removed = uninstall(
      road.app, *installed, [](std::string_view) { return false; }, road.home);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(road.entries(road.applications), std::vector<std::string>{});
  // Removal moves the bundle to the trash under the same name instead of deleting it.
  EXPECT_EQ(road.entries(road.home / ".Trash"), std::vector<std::string>{"Lumetto.app"});
  EXPECT_FALSE(detect::macos::detect(road.app, road.roots()));
}

// Both cases reuse one release object, and only the served checksum list changes in between.
TEST(InstallRoad, DigestMismatchAndMissingChecksumsStopBeforeInstalling) {
  Road road;
  ASSERT_TRUE(road.ca.ok);
  Release release = road.publish("1.0.0");
  {
    std::lock_guard lock(road.m);
    // Replaces the list with a well-formed line for the right file but a digest that doesn't
    // match, so the refusal comes from the comparison and not from parsing.
    road.files["/wendmoor/lumetto/releases/download/1.0.0/SHA256SUMS.txt"] =
        std::string(64, '0') + "  lumetto-1.0.0-macos-universal.dmg\n";
  }
  auto wrong = road.install(release);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text, http::CHECKSUM_MISMATCH);

  {
    std::lock_guard lock(road.m);
    // The release still names the list as an asset, but its address now answers 404. An
    // unobtainable checksum must stop the install, not skip the check.
    road.files.erase("/wendmoor/lumetto/releases/download/1.0.0/SHA256SUMS.txt");
  }
  auto missing = road.install(release);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            "the release publishes no checksum for lumetto-1.0.0-macos-universal.dmg, so it can't be verified and "
            "wasn't installed. Try again later, or report it on GitHub.");
  // Checked after both attempts, so neither refusal may have put anything in Applications.
  EXPECT_EQ(road.entries(road.applications), std::vector<std::string>{});
}

}  // namespace

}  // namespace install_e2e_test
