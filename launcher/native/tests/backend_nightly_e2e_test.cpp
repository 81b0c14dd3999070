// The nightly channel end to end, with no window: a test plays the window against the signed
// catalog and the code host on loopback and the macOS stand-ins, on macOS for Apple silicon.

#include <gtest/gtest.h>

#include <condition_variable>

#include <nlohmann/json.hpp>

#include "../../core/tests/nightly_fixture.hpp"
#include "developer_channel/install.hpp"
#include "backend_fixture.hpp"
#include "nightly_bundle.hpp"
#include "nightly_channel.hpp"

namespace backend_nightly_e2e_test {

namespace {

using namespace backend_fixture;
namespace fs = std::filesystem;
namespace cmd = proto::commands;
namespace nt = palevo_launcher_native::nightly_transaction;
using palevo_launcher_core::fixtures::sha256;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::catalog::TovrinApp;

constexpr std::string_view APP = "lumetto";
// The g-part of VERSION is the first twelve digits of this commit, and the descriptor gives it in
// full as source_commit. Change one and the other has to follow.
constexpr std::string_view COMMIT = "0123456789abcdef0123456789abcdef01234567";
// A nightly build's tag names its day, its build numbers and its commit.
constexpr std::string_view VERSION = "1.2.0-nightly.20270115.1.2.g0123456789ab";
const std::string TAG = fmt::format("v{}", VERSION);
// The same name keys the served file, the catalog's asset and the descriptor's asset, and the
// handler compares requests with it to decide which download may be held.
const std::string ZIP = fmt::format("lumetto-{}-macos-aarch64-nightly.zip", VERSION);
// Ends in a slash, so an asset's URL is this plus its bare name. Owner, repository and path have
// to match the route the CodeHost registers, or a download ends in a 404.
const std::string BASE = fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/", TAG);

// The code host's download site, answering for github.com on loopback. The build's zip can be held
// back half-sent until the test lets it go.
struct CodeHost {
  // Borrowed from the site, so the authority has to outlive this host.
  http_peers::TestCa& ca;
  tovrin_test_support::TempDir dir;
  std::unique_ptr<http_peers::Server> server;
  // Guards files, hold, holding and requested, which the server's threads and the test both touch.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string> files;  // name → bytes
  // Set by the test to stop the zip halfway; cleared by release().
  bool hold = false;
  // Set by the server once the first half is out and the rest is waiting. Nothing sets it back, so
  // one host can announce one held download.
  bool holding = false;
  std::vector<std::string> requested;

  explicit CodeHost(http_peers::TestCa& authority) : ca(authority) {
    const std::string d = dir.path().string();
    // The client connects to loopback but still checks the certificate for github.com, so that
    // name goes into subjectAltName and the test's own authority signs it. The steps are joined
    // with &&, so the first one to fail gives the exit status checked below.
    const std::string script =
        "cd '" + d + "' && printf 'subjectAltName=DNS:github.com\\n' > ext.cnf && "
        "openssl req -newkey rsa:2048 -nodes -keyout host.key -out host.csr -subj /CN=github.com >/dev/null 2>&1 && "
        "openssl x509 -req -in host.csr -CA '" + ca.ca_cert.string() + "' -CAkey '" + (ca.dir / "ca.key").string() +
        "' -CAcreateserial -out host.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
    EXPECT_EQ(std::system(script.c_str()), 0);
    server = std::make_unique<http_peers::Server>(dir / "host.pem", dir / "host.key");
    (*server)->Get(R"(/wendmoor/lumetto/releases/download/([^/]+)/([^/]+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                     // The second group is the file's name; the first, the tag, is not compared,
                     // so a file is found by name under whatever tag is asked for.
                     const std::string name = req.matches[2];
                     std::unique_lock lock(mutex);
                     // Noted before the lookup, so count() includes requests that end in a 404.
                     requested.push_back(name);
                     const auto it = files.find(name);
                     if (it == files.end()) {
                       res.status = 404;
                       return;
                     }
                     // A copy, because the provider sends it after this handler has returned and
                     // the lock on files is gone.
                     const std::string body = it->second;
                     if (name != ZIP || !hold) {
                       res.set_content(body, "application/octet-stream");
                       return;
                     }
                     // The provider takes this mutex itself, on its later call, so the handler
                     // gives it up here.
                     lock.unlock();
                     res.set_content_provider(body.size(), "application/zip",
                                              [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                // The server calls the provider until the whole
                                                // length is sent, with offset at what has gone out
                                                // so far. Of 1000 bytes, the first call sends 500
                                                // and the next, at offset 500, waits and then sends
                                                // the other 500.
                                                if (offset == 0) {
                                                  sink.write(body.data(), body.size() / 2);
                                                  return true;
                                                }
                                                std::unique_lock held(mutex);
                                                holding = true;
                                                changed.notify_all();
                                                // The wait lets go of the mutex, so release() and
                                                // count() can run meanwhile. If hold is already
                                                // cleared, the second half follows at once.
                                                changed.wait(held, [this] { return !hold; });
                                                sink.write(body.data() + offset, body.size() - offset);
                                                return true;
                                              });
                   });
    server->start();
  }
  // A test that stops early may leave a download waiting on hold; this wakes its server thread.
  ~CodeHost() { release(); }

  // May be called more than once. After it a new request for the zip is answered whole, unless a
  // test sets hold again.
  void release() {
    std::lock_guard lock(mutex);
    hold = false;
    changed.notify_all();
  }
  // True once half the zip has been handed over; false if no download got that far within 30
  // seconds.
  bool wait_holding() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [this] { return holding; });
  }
  int count(const std::string& name) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(requested.begin(), requested.end(), name));
  }
};

// The signed build's zip and descriptor, published in a catalog that lists it as lumetto's
// nightly build.
std::string catalog_listing_build(const std::string& zip, const std::string& descriptor) {
  std::string doc = catalog_for_all("1.0.0");
  const std::string needle = "\n[[apps]]\nid = \"lumetto\"\n";
  const auto at = doc.find(needle);
  // In TOML, [apps.releases.nightly] belongs to the [[apps]] entry last opened, so the block has
  // to go in before the next entry begins. The search starts past the needle so that it cannot
  // find lumetto's own header.
  const auto end = doc.find("\n[[apps]]", at + needle.size());
  // Sizes and digests are taken from the very bytes the host serves, so a download agrees with its
  // listing.
  const std::string nightly = fmt::format(
      "[apps.releases.nightly]\ntag = \"{0}\"\nprerelease = true\npublished_at = \"2027-01-15T07:00:00Z\"\n"
      "[[apps.releases.nightly.assets]]\nname = \"NIGHTLY.json\"\nsize_bytes = {1}\ndownload_url = \"{2}NIGHTLY.json\"\n"
      "sha256 = \"{3}\"\n"
      "[[apps.releases.nightly.assets]]\nname = \"{4}\"\nsize_bytes = {5}\ndownload_url = \"{2}{4}\"\nsha256 = \"{6}\"\n",
      TAG, descriptor.size(), BASE, sha256(descriptor), ZIP, zip.size(), sha256(zip));
  // With no entry after lumetto's, the block goes at the end of the document.
  doc.insert(end == std::string::npos ? doc.size() : end, nightly);
  return doc;
}

// Describes this exact zip: its size and digest are computed here, and its name and URL are those
// the catalog lists.
std::string descriptor_for(const std::string& zip) {
  nlohmann::ordered_json d = {
      {"schema", "tovrin-nightly/v2"},
      {"channel", "nightly"},
      {"app", "lumetto"},
      {"repository", "wendmoor/lumetto"},
      {"tag", TAG},
      {"source_commit", COMMIT},
      {"published_at", GENERATED_AT - 3700},
      {"artifacts",
       {{{"target", {{"os", "macos"}, {"arch", "aarch64"}, {"format", "portable_zip"}}},
         {"asset", {{"name", ZIP}, {"url", BASE + ZIP}, {"size", zip.size()}, {"sha256", sha256(zip)}}},
         {"isolation",
          {{"package_identity", "ai.brevant.lumetto.nightly"},
           {"profile_contract", "nightly"},
           {"profile_version", 1},
           {"associations", "none"}}}}}},
  };
  // The catalog lists the digest of this text, indentation included, so the same string has to be
  // both served and hashed.
  return d.dump(2);
}

// Member order matters: home is built from base, the host borrows the site's authority, and the
// developer back end, made from main, is destroyed before it.
struct DeveloperChannelEndToEnd : ::testing::Test {
  nightly_test::ScratchDir base;
  fs::path home = base.path() / "home";
  tovrin_test_support::ScopedEnv home_env{"HOME", home.string()};
  http_peers::CleanEnv clean;
  Window window;
  CatalogSite site;
  CodeHost host{site.ca};
  nightly_bundle::SignedBundle bundle{"W7DM2PLV4K", true, VERSION};
  std::string zip;
  // Guards launches, which the back end's launch action fills and the test reads.
  std::mutex mutex;
  std::vector<std::pair<fs::path, std::vector<std::string>>> launches;
  std::unique_ptr<be::NativeBackend> main;
  std::unique_ptr<proto::Backend> developer;
  // The developer channel's own folders, beneath the data and cache folders given to the main back
  // end. The tests look here for the manifest, the journal and the installed copy.
  palevo_launcher_native::paths::Paths channel{base.path() / "data/pre-release/v1",
                                               base.path() / "cache/pre-release/v1"};

  void SetUp() override {
    ASSERT_TRUE(site.ca.ok);
    fs::create_directories(home);
    const fs::path archive = base.path() / "build.zip";
    nightly_bundle::zip_folder(bundle.root.path(), archive);
    zip = tovrin_test_support::read_file(archive);
    // Built once and used for both the host's file and the catalog's digest.
    const std::string descriptor = descriptor_for(zip);
    {
      // The server has been running since the host was constructed, so files is changed under the
      // lock.
      std::lock_guard lock(host.mutex);
      host.files = {{"NIGHTLY.json", descriptor}, {ZIP, zip}};
    }
    site.publish(catalog_listing_build(zip, descriptor));

    be::Settings s;
    s.paths = {base.path() / "data", base.path() / "cache"};
    palevo_launcher_native::http::Options options;
    options.ca_file = site.ca.ca_cert;
    // Only the connection is redirected: requests for github.com on port 443 go to the loopback
    // server's port, while the URL and the name checked in the certificate stay github.com.
    options.connect_to = {fmt::format("github.com:443:127.0.0.1:{}", host.server->port())};
    s.client = palevo_launcher_native::http::Http::create(std::move(options));
    s.catalog_url = site.url();
    s.catalog_site = site.server.url("/");
    s.catalog_key = site.key.key();
    s.platform = {Os::MacOs, Arch::Arm64};
    s.wake = window.waker();
    // Stands still, 60 seconds after the catalog's time and 3760 after the descriptor's
    // published_at, so no age changes during a test.
    s.clock = [] { return GENERATED_AT + 60; };
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    s.tools = bundle.standins().paths;
    // Notes the program and its arguments and reports success; nothing is started. It captures the
    // fixture, so the back ends must be idle before the fixture goes.
    s.actions.launch_binary =
        [this](const fs::path& program,
               const std::vector<std::string>& args) -> std::expected<void, palevo_launcher_native::process::Error> {
      std::lock_guard lock(mutex);
      launches.emplace_back(program, args);
      return {};
    };
    s.actions.is_running = [](std::string_view) { return false; };
    main = std::make_unique<be::NativeBackend>(std::move(s));
    developer = main->nightly_context();
    // The tests reach the nightly state and TearDown waits for idle through the concrete type, so
    // a null or different back end stops the test here.
    ASSERT_TRUE(dynamic_cast<be::NativeBackend*>(developer.get()));
  }

  void TearDown() override {
    // Comes first: a held download would keep its install running, and settle() would wait for it
    // in vain.
    host.release();
    // TearDown also runs when SetUp stopped early, so either back end may still be null; the cast
    // of a null pointer gives null.
    if (auto* dev = dynamic_cast<be::NativeBackend*>(developer.get())) settle(*dev);
    if (main) settle(*main);
  }

  void enable(bool on) {
    proto::BackendOptions options;
    options.nightly_enabled = on;
    developer->send(cmd::Configure{options});
  }

  // A nightly check that ends with the build offered.
  void check_offers() {
    // Drops events of earlier steps, so an old offer cannot pass for this check's.
    window.forget();
    developer->send(cmd::Check{true});
    ASSERT_TRUE(window.wait_for(*developer, [](const proto::Event& e) {
      const auto* i = std::get_if<ev::Installable>(&e);
      return i && i->app == APP && i->installable;
    })) << "the build was never offered";
    // The offer alone does not end the check; waiting for its end keeps it from overlapping the
    // install a test sends next.
    ASSERT_TRUE(window.wait_for_kind<ev::CheckFinished>(*developer));
  }

  // The outcome of the app's job of this kind. After 60 seconds without one it returns a failure
  // reading "no final event", so a stuck job shows as a failed expectation.
  proto::Outcome finished(proto::NightlyJob job) {
    std::optional<proto::Outcome> outcome;
    window.wait_for(
        *developer,
        [&](const proto::Event& e) {
          if (const auto* f = std::get_if<ev::DeveloperBuildFinished>(&e); f && f->app == APP && f->job == job)
            outcome = f->outcome;
          return outcome.has_value();
        },
        std::chrono::seconds(60));
    return outcome.value_or(std::unexpected(proto::Failure(proto::FailureKind::Failed, "no final event")));
  }

  // Read from the manifest on disk, not from the back end's memory. Empty both when the manifest
  // can't be read and when it has no entry for the app.
  std::optional<palevo_launcher_native::manifest::Record> recorded() {
    auto m = nt::stored_manifest(channel.data);
    if (!m) return std::nullopt;
    const auto it = m->apps.find(std::string(APP));
    return it == m->apps.end() ? std::nullopt : std::optional(it->second);
  }

  std::optional<Release> listed() {
    // Newest first, passing over events that carry no found release. It reads what the window has
    // kept, so call it before window.forget().
    for (auto it = window.seen.rbegin(); it != window.seen.rend(); ++it)
      if (const auto* l = std::get_if<ev::Latest>(&*it); l && l->app == APP)
        if (const auto* found = std::get_if<proto::LatestRelease::Found>(&l->latest.value)) return found->release;
    return std::nullopt;
  }
};

TEST_F(DeveloperChannelEndToEnd, CheckInstallLaunchAndRemove) {
  enable(true);
  check_offers();
  const auto release = listed();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->tag, TAG);

  window.forget();
  developer->send(cmd::InstallDeveloperBuild{std::string(APP), *release});
  const auto installed = finished(proto::NightlyJob::Install);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, fmt::format("Lumetto installed: {}", release->version_label()));
  const auto record = recorded();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->version, release->version_label());
  EXPECT_TRUE(fs::is_regular_file(record->path));
  EXPECT_FALSE(fs::exists(channel.data / nt::journal_name(APP))) << "the transaction was finished";
  // Requests are counted from the host's start, so this one covers the check and the install
  // together.
  EXPECT_EQ(host.count("NIGHTLY.json"), 1) << "the install verified the descriptor again";
  EXPECT_EQ(host.count(ZIP), 1);
  bool detected = false;
  for (const auto& d : window.all<ev::Detected>()) detected = detected || (d.app == APP && d.installed);
  EXPECT_TRUE(detected);

  window.forget();
  developer->send(cmd::Launch{std::string(APP), {"--safe-mode"}});
  EXPECT_EQ(finished(proto::NightlyJob::Launch), proto::Outcome("Lumetto was opened"));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, record->path);
    EXPECT_EQ(launches[0].second,
              nightly_test::mac().launch_arguments(channel.data, {"--safe-mode"}).value());
  }

  window.forget();
  developer->send(cmd::Uninstall{std::string(APP)});
  EXPECT_EQ(finished(proto::NightlyJob::Uninstall),
            proto::Outcome("Lumetto was removed; its nightly profile was kept"));
  // The record read earlier is the test's own copy, so its path can still be checked below once
  // the manifest has dropped the entry.
  EXPECT_FALSE(recorded());
  EXPECT_FALSE(fs::exists(record->path));
}

TEST_F(DeveloperChannelEndToEnd, SwitchingDeveloperBuildsOffMidDownloadRollsBack) {
  enable(true);
  check_offers();
  const auto release = listed();
  ASSERT_TRUE(release);
  {
    std::lock_guard lock(host.mutex);
    // Set before the install is sent; otherwise the zip could be served whole before the switch.
    host.hold = true;
  }
  window.forget();
  developer->send(cmd::InstallDeveloperBuild{std::string(APP), *release});
  // From here the download is known to be half done, so the switch below falls in the middle of
  // it. The rest is let go only after the switch has been sent.
  ASSERT_TRUE(host.wait_holding()) << "the download never started";
  enable(false);
  host.release();
  EXPECT_EQ(
      finished(proto::NightlyJob::Install),
      proto::Outcome(std::unexpected(proto::Failure(
          proto::FailureKind::Failed, "Developer builds were turned off; the pending install was not committed."))));
  EXPECT_FALSE(recorded());
  EXPECT_FALSE(fs::exists(channel.data / "apps" / std::string(APP))) << "the new copy was rolled back";
  EXPECT_FALSE(fs::exists(channel.data / nt::journal_name(APP)));
}

TEST_F(DeveloperChannelEndToEnd, AnInstallOfABuildOtherThanTheOneShownIsRefused) {
  enable(true);
  check_offers();
  auto shown = listed().value();
  // Only the tag differs: day 20270114 and build 1.1, where the offered one has 20270115 and 1.2.
  // Version and assets stay as listed, so the tag alone has to bring the refusal.
  shown.tag = "v1.2.0-nightly.20270114.1.1.g0123456789ab";
  window.forget();
  developer->send(cmd::InstallDeveloperBuild{std::string(APP), shown});
  ASSERT_TRUE(window.wait_for_kind<ev::DeveloperBuildRefused>(*developer));
  const auto refused = window.all<ev::DeveloperBuildRefused>();
  EXPECT_EQ(refused.back().reason,
            "The Developer Build changed after it was shown. Review the updated build, then install it.");
  EXPECT_FALSE(developer->has_active_jobs());
  // Neither the earlier check nor the refused install asked for the zip.
  EXPECT_EQ(host.count(ZIP), 0);
}

TEST_F(DeveloperChannelEndToEnd, AFailedReverificationIsRecordedAgainstTheBuildAndDownloadsNothing) {
  enable(true);
  check_offers();
  const auto release = listed();
  ASSERT_TRUE(release);
  {
    std::lock_guard lock(host.mutex);
    // Removed after the check has offered the build, so the install's own request for the
    // descriptor gets a 404.
    host.files.erase("NIGHTLY.json");
  }
  window.forget();
  developer->send(cmd::InstallDeveloperBuild{std::string(APP), *release});
  const auto outcome = finished(proto::NightlyJob::Install);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().text.starts_with("Could not verify the selected Developer Build: A required Nightly discovery "
                                          "resource was not found"))
      << outcome.error();
  EXPECT_EQ(host.count(ZIP), 0);
  EXPECT_FALSE(recorded());
  // The window learns the build needs a new look before it can be installed.
  bool stale = false;
  // One outdated status among the events is enough, wherever it comes in the sequence.
  for (const auto& s : window.all<ev::DeveloperBuildStatus>()) stale = stale || (s.app == APP && s.status.outdated);
  EXPECT_TRUE(stale);
  auto& dev = dynamic_cast<be::NativeBackend&>(*developer);
  // Looked up with the platform SetUp gave the back end; another system or architecture would make
  // another key.
  const auto record = be::TestProbe::nightly(dev).lookup.read([](const dc::NightlyView& view) {
    return view.lookup.record(
        palevo_launcher_native::nightly_lookup::key(*TovrinApp::by_id(APP), Os::MacOs, Arch::Arm64));
  });
  EXPECT_FALSE(record.complete);
  ASSERT_TRUE(record.message);
}

}  // namespace

}  // namespace backend_nightly_e2e_test
