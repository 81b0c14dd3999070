/*
 * Drives a program's self-update against a loopback HTTPS server: choosing an asset, checking its
 * version and link, downloading, verifying the digest, unpacking and replacing the executable.
 * Served builds a tarball with a matching checksum list, Release answers requests for them under
 * the code host's paths, and Prepared holds the folders and reported phases of a run. A refusal
 * must leave the old program in place, so tests check the disk as well as the returned sentence.
 * Tarball, checksum and listed size have to agree, so a test that rewrites the tarball must
 * refresh the others too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "archive_maker.hpp"
#include "http_server.hpp"
#include "install.hpp"
#include "tovrin_update/self_update/prepare.hpp"

namespace prepare_test {

namespace {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using namespace tovrin_update;

const app::App LAUNCHER{.id = "palevo-launcher", .name = "Palevo Launcher", .repo = "tovrin/palevo-launcher"};
const std::string BASE = "https://github.com/tovrin/palevo-launcher/releases/download/";
const std::string TARBALL = "palevo-launcher-2.0.0-linux-x86_64.tar.gz";

// Dereferences the result without a check, so the file has to exist and be readable.
std::string sha256_of(const fs::path& p) { return *http::sha256_file(p); }

// Serves release files on loopback under the code host's download paths.
struct Release {
  update_test::TestServer server{true};
  std::map<std::string, std::string> files;  // path below /tovrin/palevo-launcher/releases/download/
  bool state_length = true;                   // else the answers are chunked, with no length
  Release() {
    // The handler keeps a pointer to this object and looks at the files and the length switch on
    // each request. Tests can therefore change both after construction, but the object must not
    // move while the server runs.
    server.server().Get(R"(/tovrin/palevo-launcher/releases/download/(.+))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          // Recorded before the lookup, so a request that ends in 404 is noted
                          // too.
                          server.record(req);
                          // The capture is everything after "download/", such as
                          // "v2.0.0/SHA256SUMS.txt", which is exactly how the map is keyed.
                          auto it = files.find(req.matches[1]);
                          if (it == files.end()) {
                            res.status = 404;
                            return;
                          }
                          if (state_length) {
                            res.set_content(it->second, "application/octet-stream");
                            return;
                          }
                          // The provider gets its own copy of the body because it runs after this
                          // handler has returned.
                          res.set_chunked_content_provider("application/octet-stream",
                                                           [body = it->second](size_t, httplib::DataSink& sink) {
                                                             sink.write(body.data(), body.size());
                                                             sink.done();
                                                             return true;
                                                           });
                        });
    // Started only once the route exists, so no request can arrive before there is a handler for
    // it.
    server.start();
  }
  // Connections meant for github.com:443 go to the loopback port, so the URLs keep the real host
  // name that the link check demands. The test CA lets TLS verification succeed, and returning no
  // proxy keeps the machine's own settings from diverting the traffic.
  http::Http client() const {
    http::Options options{.user_agent = "test", .ca_file = update_test::TestCa::get().ca,
                          .pick_proxy = [] { return std::optional<proxy::Proxy>(); }};
    options.connect_to.push_back(fmt::format("github.com:443:127.0.0.1:{}", server.port()));
    return http::Http(options);
  }
};

// Tag and version are passed separately, so a test controls each. Without version text the release
// has no parsed version.
release::Release release_of(std::string tag, std::optional<std::string> version, std::vector<release::Asset> assets) {
  return {std::move(tag), version ? version::parse(*version) : std::nullopt, std::move(assets), ""};
}

// The folder is declared before the paths because members are initialised in that order and the
// paths are built from it.
struct Prepared {
  TempDir dir;
  paths::Paths paths{dir.path() / "data", dir.path() / "cache"};
  std::vector<protocol::JobPhase> phases;

  // Fixes the platform to Linux x64, so the asset choice doesn't depend on the machine running the
  // tests. The readiness callback never objects, and phases are appended, so a second run on the
  // same object would add to the first one's list.
  self_update::Scheduled run(const self_update::Install& install, const release::Release& rel, const http::Http& http,
                             std::optional<std::string_view> built_in = std::nullopt) {
    return self_update::prepare_update_with_options(
        LAUNCHER, install, rel, platform::Os::Linux, platform::Arch::X64, http, paths,
        std::make_shared<http::Stop>(), [this](const protocol::JobPhase& p) { phases.push_back(p); },
        []() -> std::expected<void, self_update::NotReady> { return {}; }, built_in);
  }
};

TEST(PrepareUpdate, RefusalsBeforeAnythingIsDownloaded) {
  // These refusals are expected before any request, so this client has no redirection to a local
  // server.
  const http::Http offline(http::Options{.user_agent = "t", .pick_proxy = [] { return std::optional<proxy::Proxy>(); }});
  // Gives the asset a digest and a size, so a missing checksum can't be what stops the case. The
  // tag can be set apart from the release's own to build a mismatched link.
  const auto asset = [](std::string name, std::string tag = "v2.0.0") {
    return release::Asset{name, BASE + tag + "/" + name, std::string(64, 'a'), 10};
  };
  struct Case {
    release::Release rel;
    std::optional<std::string_view> running;
    std::string sentence;
  };
  // A beta of 1.4.0 comes before 1.4.0, and a local 1.4.0-dev build is not offered 1.4.0 either,
  // though plain semantic versioning would rank the release higher. The remaining cases give no
  // running version and break one thing each: no tarball for the platform, an old version in the
  // file name, another tag in the link, a different file name in the link, a foreign host, and no
  // checksum.
  const std::vector<Case> cases{
      {release_of("v1.4.0-beta.1", "1.4.0-beta.1", {asset("palevo-launcher-1.4.0-beta.1-linux-x86_64.tar.gz", "v1.4.0-beta.1")}),
       "1.4.0", "Palevo Launcher 1.4.0-beta.1 is not newer than currently running version 1.4.0"},
      {release_of("v1.4.0", "1.4.0", {asset("palevo-launcher-1.4.0-linux-x86_64.tar.gz", "v1.4.0")}), "1.4.0-dev",
       "Palevo Launcher 1.4.0 is not newer than currently running version 1.4.0-dev"},
      {release_of("v2.0.0", "2.0.0", {asset("palevo-launcher-2.0.0-windows-x86_64.msi")}), std::nullopt,
       "Palevo Launcher 2.0.0 has no Tarball (.tar.gz) for Linux x64"},
      {release_of("v2.0.0", "2.0.0", {asset("palevo-launcher-1.9.0-linux-x86_64.tar.gz")}), std::nullopt,
       "Palevo Launcher's download does not match the advertised version 2.0.0."},
      {release_of("v2.0.0", "2.0.0", {asset(TARBALL, "v1.0.0")}), std::nullopt,
       "Palevo Launcher's download does not match the advertised version 2.0.0."},
      {release_of("v2.0.0", "2.0.0", {{TARBALL, BASE + "v2.0.0/other.tar.gz", std::nullopt, 1}}), std::nullopt,
       fmt::format("Palevo Launcher's download URL filename does not match selected asset {}.", TARBALL)},
      {release_of("v2.0.0", "2.0.0", {{TARBALL, "https://example.com/" + TARBALL, std::nullopt, 1}}), std::nullopt,
       fmt::format("Palevo Launcher's download link isn't the one its release publishes ({}), so it wasn't downloaded.",
                   TARBALL)},
      {release_of("v2.0.0", "2.0.0", {{TARBALL, BASE + "v2.0.0/" + TARBALL, std::nullopt, 1}}), std::nullopt,
       fmt::format("the release publishes no checksum for {}, so it can't be verified and wasn't installed. Try again "
                   "later, or report it on GitHub.",
                   TARBALL)},
  };
  for (const auto& c : cases) {
    Prepared p;
    // The program file is never created; each refusal has to come before it would matter.
    auto done = p.run(self_update::Standalone{p.dir.path() / "bin/palevo-launcher"}, c.rel, offline, c.running);
    ASSERT_FALSE(done) << c.sentence;
    EXPECT_EQ(done.error().text, c.sentence);
    EXPECT_FALSE(fs::exists(p.paths.data / "self-update.txt"));
  }
}

TEST(PrepareUpdate, NewerVersionRules) {
  // A local build is offered the next patch even as a pre-release; a pre-release is offered its release.
  const http::Http offline(http::Options{.user_agent = "t", .pick_proxy = [] { return std::optional<proxy::Proxy>(); }});
  for (auto [running, offered] : {std::pair{"1.4.0-dev", "1.4.1-beta.1"}, std::pair{"1.4.0-beta.1", "1.4.0"}}) {
    Prepared p;
    const auto name = fmt::format("palevo-launcher-{}-linux-x86_64.tar.gz", offered);
    auto rel = release_of(fmt::format("v{}", offered), offered,
                          {{name, BASE + fmt::format("v{}/", offered) + name, std::nullopt, 1}});
    auto done = p.run(self_update::Standalone{p.dir.path() / "bin/palevo-launcher"}, rel, offline, running);
    ASSERT_FALSE(done);
    // Getting as far as the missing checksum shows that the version was accepted. The asset has
    // neither a digest nor a checksum list beside it, so the run stops there without needing the
    // network.
    EXPECT_THAT(done.error().text, testing::StartsWith("the release publishes no checksum")) << running;
  }
}

// A complete, consistent 2.0.0 release. The members depend on their order: the tarball's path is
// built from the work folder declared above it.
struct Served {
  TempDir work;
  Release server;
  fs::path tarball = work.path() / TARBALL;
  release::Release rel;

  explicit Served(const std::string& exe_body = "new exe") {
    update_test::write_targz(tarball, {{"palevo-launcher-2.0.0/bin/palevo-launcher", exe_body,
                                        update_test::Entry::File, "", 0755}});
    server.files["v2.0.0/" + TARBALL] = read_file(tarball);
    // The layout of sha256sum output: hex digest, two spaces, file name.
    server.files["v2.0.0/SHA256SUMS.txt"] = fmt::format("{}  {}\n", sha256_of(tarball), TARBALL);
    // The tarball is listed without a digest of its own, so by default its checksum has to come
    // from the list. Its size is taken from the real file.
    rel = release_of("v2.0.0", "2.0.0",
                     {{TARBALL, BASE + "v2.0.0/" + TARBALL, std::nullopt, fs::file_size(tarball)},
                      {"SHA256SUMS.txt", BASE + "v2.0.0/SHA256SUMS.txt", std::nullopt, 0}});
  }
};

// A release read from the release pages lists its asset without a size: the answer's stated length
// bounds the download and the update goes through. An answer that states no length is refused, and
// no file is left behind.
TEST(PrepareUpdate, AnAssetWithoutAListedSizeTakesTheAnswersLength) {
  Served s;
  s.rel.assets[0].size = 0;
  // Supplying the digest here leaves the absent size as the only unusual thing about the asset.
  s.rel.assets[0].sha256 = sha256_of(s.tarball);
  Prepared p;
  p.dir.write("opt/bin/palevo-launcher", "old exe");
  const auto exe = p.dir.path() / "opt/bin/palevo-launcher";
  auto done = p.run(self_update::Standalone{exe}, s.rel, s.server.client(), "1.0.0");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(exe), "new exe");

  // The first run is over, so the switch affects only the next one. That run gets new folders, so
  // nothing kept from the first can stand in for a download.
  s.server.state_length = false;
  Prepared unstated;
  unstated.dir.write("opt/bin/palevo-launcher", "old exe");
  const auto kept = unstated.dir.path() / "opt/bin/palevo-launcher";
  done = unstated.run(self_update::Standalone{kept}, s.rel, s.server.client(), "1.0.0");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, http::NO_STATED_LENGTH);
  EXPECT_EQ(read_file(kept), "old exe");
  EXPECT_FALSE(fs::exists(unstated.paths.cache / "downloads" / TARBALL));
  EXPECT_FALSE(fs::exists(unstated.paths.data / "self-update-done.txt"));
}

TEST(PrepareUpdate, StandaloneUpdateReplacesAndSchedulesTheRestart) {
  Served s;
  Prepared p;
  p.dir.write("opt/bin/palevo-launcher", "old exe");
  const auto exe = p.dir.path() / "opt/bin/palevo-launcher";
  auto done = p.run(self_update::Standalone{exe}, s.rel, s.server.client(), "1.0.0");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(exe), "new exe");
  const auto& cmd = done->command();
  EXPECT_EQ(cmd.program, "/bin/sh");
  // The last argument is the program to start again, and the one checked next is the id of the
  // process being replaced.
  EXPECT_EQ(cmd.args.back(), exe.string());
  EXPECT_EQ(cmd.args[3], std::to_string(::getpid()));
  // The two records differ in form: this one holds the bare version, while the other begins with
  // the tag, "v" included, on a line of its own.
  EXPECT_EQ(read_file(p.paths.data / "self-update-done.txt"), "2.0.0");
  EXPECT_THAT(read_file(p.paths.data / "self-update.txt"), testing::StartsWith("v2.0.0\n"));
  // After a successful install, neither the tarball nor the note about it stays in the cache.
  EXPECT_FALSE(fs::exists(p.paths.cache / "downloads" / TARBALL));
  EXPECT_FALSE(fs::exists(p.paths.cache / "self-update-download.txt"));
  // At least one phase must come before installing, and the assertion also keeps back() from being
  // called on an empty list.
  ASSERT_GE(p.phases.size(), 2U);
  EXPECT_EQ(p.phases.back(), protocol::JobPhase(protocol::Installing{}));
}

TEST(PrepareUpdate, BadDownloadsAreRefusedAndTheProgramIsUntouched) {
  // The spoil function changes a good release just before the run, so each case differs from a
  // working update in one respect.
  struct Case {
    std::string name;
    std::function<void(Served&)> spoil;
    std::string sentence;
  };
  const std::vector<Case> cases{
      {"wrong digest", [](Served& s) { s.server.files["v2.0.0/SHA256SUMS.txt"] = std::string(64, 'b') + "  " + TARBALL + "\n"; },
       "the download doesn't match its published checksum, so it wasn't installed"},
      {"links out of staging",
       [](Served& s) {
         // The hard link points outside the unpacking folder. Digest and size are refreshed for
         // the rewritten tarball, since otherwise the checksum would refuse it first and the
         // unpacking would never be tried.
         update_test::write_targz(s.tarball, {{"r/bin/palevo-launcher", "", update_test::Entry::Hardlink, "/etc/passwd"}});
         s.server.files["v2.0.0/" + TARBALL] = read_file(s.tarball);
         s.server.files["v2.0.0/SHA256SUMS.txt"] = fmt::format("{}  {}\n", sha256_of(s.tarball), TARBALL);
         s.rel.assets[0].size = fs::file_size(s.tarball);
       },
       "couldn't unpack archive entry ("},
      {"oversized member",
       [](Served& s) {
         // The size is octal: eleven sevens make 8,589,934,591 bytes, just under 8 GiB, while only
         // 1024 zero bytes follow. The refusal therefore has to come from the size the header
         // states, not from the data.
         update_test::write_raw_targz(
             s.tarball, update_test::raw_header("././@LongLink", "77777777777", 'L') + std::string(1024, '\0'));
         s.server.files["v2.0.0/" + TARBALL] = read_file(s.tarball);
         s.server.files["v2.0.0/SHA256SUMS.txt"] = fmt::format("{}  {}\n", sha256_of(s.tarball), TARBALL);
         s.rel.assets[0].size = fs::file_size(s.tarball);
       },
       "archive has an oversized metadata record"},
  };
  for (const auto& c : cases) {
    Served s;
    c.spoil(s);
    Prepared p;
    p.dir.write("opt/bin/palevo-launcher", "old exe");
    auto done = p.run(self_update::Standalone{p.dir.path() / "opt/bin/palevo-launcher"}, s.rel, s.server.client());
    ASSERT_FALSE(done) << c.name;
    // A substring is enough, because the unpacking error goes on with a reason in parentheses.
    EXPECT_THAT(done.error().text, testing::HasSubstr(c.sentence)) << c.name;
    EXPECT_EQ(read_file(p.dir.path() / "opt/bin/palevo-launcher"), "old exe") << c.name;
    EXPECT_FALSE(fs::exists(p.paths.data / "self-update.txt")) << c.name;
    EXPECT_FALSE(fs::exists(p.paths.data / "self-update-done.txt")) << c.name;
  }
}

TEST(PrepareUpdate, AnInstallThatCantUpdateItselfKeepsTheVerifiedDownload) {
  Served s;
  Prepared p;
  // This kind of install is refused only after the download has been verified, so the tarball
  // stays in the cache with a note of its name and size, one per line.
  auto done = p.run(self_update::PackageInstall{"/usr/bin/palevo-launcher", platform::PackageKind::TarGz}, s.rel,
                    s.server.client());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "this copy of Palevo Launcher can't update itself; download the new version instead");
  EXPECT_EQ(read_file(p.paths.cache / "downloads" / TARBALL), read_file(s.tarball));
  EXPECT_EQ(read_file(p.paths.cache / "self-update-download.txt"),
            fmt::format("{}\n{}\n", TARBALL, fs::file_size(s.tarball)));
  // No update was begun, so there must be no record of one.
  EXPECT_FALSE(fs::exists(p.paths.data / "self-update.txt"));
}

TEST(PrepareUpdate, TheAssetsOwnDigestWinsOverTheList) {
  Served s;
  s.rel.assets[0].sha256 = sha256_of(s.tarball);
  // With the list gone, asking for it would give a 404. The single request counted below shows
  // that it wasn't asked for: only the tarball was fetched.
  s.server.files.erase("v2.0.0/SHA256SUMS.txt");
  Prepared p;
  p.dir.write("opt/bin/palevo-launcher", "old exe");
  auto done = p.run(self_update::Standalone{p.dir.path() / "opt/bin/palevo-launcher"}, s.rel, s.server.client());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(s.server.server.requests(), 1);
}

TEST(PrepareUpdate, ARecordOfAnotherDownloadThrowsItAway) {
  Served s;
  Prepared p;
  // The noted size "1x" is not a number, yet the file named above it still has to be removed.
  p.dir.write("cache/self-update-download.txt", "old.tar.gz\n1x\n");
  p.dir.write("cache/downloads/old.tar.gz", "stale");
  p.dir.write("opt/bin/palevo-launcher", "old exe");
  ASSERT_TRUE(p.run(self_update::Standalone{p.dir.path() / "opt/bin/palevo-launcher"}, s.rel, s.server.client()));
  EXPECT_FALSE(fs::exists(p.paths.cache / "downloads/old.tar.gz"));
}

// The whole road: a program installed in a prefix updates itself from a served release, exits,
// and the new copy starts after it and finds the records.
TEST(PrepareUpdate, AProgramUpdatesItselfAndRestartsAfterExiting) {
  TempDir dir;
  const auto prefix = dir.path() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/palevo-launcher");
  const auto exe = prefix / "bin/palevo-launcher";
  // The copy runs from inside the prefix, so the program that updates itself is the very file
  // being replaced.
  fs::copy_file(tovrin_test_support::test_path("tovrin_update_selfupdate_probe").string(), exe);
  dir.write("prefix/bin/palevo-launcher-cli", "old cli");
  // Bytes added after the end of an executable don't stop it from running, but they make the new
  // build differ from the old one.
  const std::string new_exe = read_file(exe) + "\nnew build\n";
  Served s;
  update_test::write_targz(s.tarball, {{"palevo-launcher-2.0.0/bin/palevo-launcher", new_exe, update_test::Entry::File, "", 0755},
                                       {"palevo-launcher-2.0.0/bin/palevo-launcher-cli", "new cli"}});
  // The tarball was rewritten with two programs, so the served bytes and their checksum must be
  // replaced as well.
  s.server.files["v2.0.0/" + TARBALL] = read_file(s.tarball);
  s.server.files["v2.0.0/SHA256SUMS.txt"] = fmt::format("{}  {}\n", sha256_of(s.tarball), TARBALL);
  const auto report = dir.path() / "report.txt";
  // One setting per line: data folder, cache folder, server port, CA file, report file and tarball
  // size. The port is already known because the server starts when Served is constructed.
  dir.write("prefix/probe.conf", fmt::format("{}\n{}\n{}\n{}\n{}\n{}\n", (dir.path() / "data").string(),
                                             (dir.path() / "cache").string(), s.server.server.port(),
                                             update_test::TestCa::get().ca.string(), report.string(),
                                             fs::file_size(s.tarball)));
  // This waits only for the first process. The restarted copy runs on its own afterwards, so the
  // report has to be polled for its line.
  ASSERT_EQ(std::system(exe.c_str()), 0) << read_file(report);
  const std::string text =
      tovrin_test_support::wait_until([&] { return read_file(report); },
                                      [](const std::string& t) { return t.find("done=2.0.0") != std::string::npos; })
          .last;
  // The order of lines is the point: the second start comes after "exiting", and only that start
  // finds the completed version.
  EXPECT_THAT(text, testing::ContainsRegex("start [0-9]+ done=none old=-\nupdated [0-9]+\nexiting [0-9]+\n"
                                           "start [0-9]+ done=2.0.0 old=gone\n"));
  EXPECT_EQ(read_file(exe), new_exe);
  // The companion program next to the main one is replaced in the same update.
  EXPECT_EQ(read_file(prefix / "bin/palevo-launcher-cli"), "new cli");
}

TEST(CheckDownloadLink, TheChecksumListMustBePublishedToo) {
  auto rel = release_of("v2.0.0", "2.0.0",
                        {{TARBALL, BASE + "v2.0.0/" + TARBALL, std::nullopt, 1},
                         {"SHA256SUMS.txt", "https://example.com/SHA256SUMS.txt", std::nullopt, 0}});
  // The tarball's own link is fine, but it has no digest, so the list it relies on must come from
  // the release too. Correcting that one URL is enough to turn the answer around.
  EXPECT_FALSE(install::check_download_link(LAUNCHER, rel, rel.assets[0]));
  rel.assets[1].url = BASE + "v2.0.0/SHA256SUMS.txt";
  EXPECT_TRUE(install::check_download_link(LAUNCHER, rel, rel.assets[0]));
  // Both links are unchanged here; naming another repository for the release is enough for a
  // refusal.
  rel.repo = "other/fork";
  EXPECT_FALSE(install::check_download_link(LAUNCHER, rel, rel.assets[0]));
}

}  // namespace

}  // namespace prepare_test
