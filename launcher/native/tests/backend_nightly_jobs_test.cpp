// Nightly jobs on the nightly back end, over a build signed and checked with the macOS
// stand-ins and installed through the channel's transaction.

#include <gtest/gtest.h>

#include <deque>

#include "developer_channel/install.hpp"
#include "developer_channel/view.hpp"
#include "backend_fixture.hpp"
#include "nightly_bundle.hpp"
#include "nightly_channel.hpp"
#include "install/install_nightly.hpp"

namespace backend_nightly_jobs_test {

namespace {

using namespace backend_fixture;
namespace fs = std::filesystem;
namespace cmd = proto::commands;
namespace nt = palevo_launcher_native::nightly_transaction;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_native::manifest::Record;

constexpr std::string_view APP = "lumetto";

// One call to the launch action. The fixture records it and starts no program.
struct Launch {
  fs::path program;
  std::vector<std::string> args;
};

// A main and a nightly back end on scratch folders, with the nightly build of lumetto
// installed through the channel's own transaction before the nightly back end starts.
struct DeveloperJobs : ::testing::Test {
  // Declared first because home, channel and copy are built from its path; members are destroyed
  // in reverse order, so the folder also outlasts them.
  nightly_test::ScratchDir base;
  fs::path home = base.path() / "home";
  tovrin_test_support::ScopedEnv home_env{"HOME", home.string()};
  Window window;
  nightly_bundle::SignedBundle bundle{"W7DM2PLV4K", true};
  // Lies under the same data and cache folders that settings() gives the main back end. The
  // install goes here, and the nightly back end must look in the same place to find it.
  palevo_launcher_native::paths::Paths channel{base.path() / "data/pre-release/v1",
                                               base.path() / "cache/pre-release/v1"};
  fs::path copy = channel.data / "apps" / std::string(APP);
  // Guards launches, held_tasks, hold and running, which job threads reach through the callbacks
  // in settings() while the test thread reads or changes them.
  std::mutex mutex;
  std::vector<Launch> launches;
  std::deque<std::function<void()>> held_tasks;  // jobs started while `hold` is set
  bool hold = false;
  std::string running;  // the program path the process table reports
  std::unique_ptr<be::NativeBackend> main;
  // Made by main and declared after it, so it is destroyed before it.
  std::unique_ptr<proto::Backend> developer;
  // The record as the install returned it, kept so that tests can tell whether the stored one has
  // changed.
  std::optional<Record> installed;

  // Both the main back end and the bare state in the last test start from these settings. The
  // callbacks capture the fixture, so no job may outlive it.
  be::Settings settings() {
    be::Settings s;
    s.paths = {base.path() / "data", base.path() / "cache"};
    s.platform = {Os::MacOs, Arch::Arm64};
    s.wake = window.waker();
    s.clock = [] { return GENERATED_AT; };
    // Does nothing, so no hosted catalog is loaded during a test.
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    s.tools = bundle.standins().paths;
    s.actions.launch_binary =
        [this](const fs::path& program,
               const std::vector<std::string>& args) -> std::expected<void, palevo_launcher_native::process::Error> {
      std::lock_guard lock(mutex);
      launches.push_back({program, args});
      return {};
    };
    // An empty path stands for "nothing is running"; otherwise just the exact program path
    // matches.
    s.actions.is_running = [this](std::string_view path) {
      std::lock_guard lock(mutex);
      return !running.empty() && path == running;
    };
    // Either queues the task for the test to start itself or runs it on a new thread. The lock
    // ends with the inner block, before a thread is started, as the task may call back into
    // actions that take the same lock.
    s.spawn = [this](std::function<void()> task) {
      {
        std::lock_guard lock(mutex);
        if (hold) {
          held_tasks.push_back(std::move(task));
          return;
        }
      }
      std::thread(std::move(task)).detach();
    };
    return s;
  }

  void SetUp() override {
    fs::create_directories(home);
    main = std::make_unique<be::NativeBackend>(settings());
    // The record has to be on disk before the nightly back end is made on the next line, since
    // that back end loads it on creation.
    install_build();
    developer = main->nightly_context();
    // Later code casts developer to the concrete type without checking again.
    ASSERT_TRUE(dynamic_cast<be::NativeBackend*>(developer.get()));
  }

  void TearDown() override {
    // Jobs and checks borrow this fixture; let them end first.
    if (auto* dev = dynamic_cast<be::NativeBackend*>(developer.get())) settle(*dev);
    if (main) settle(*main);
  }

  // Zips the signed bundle and takes it through the real install, so the tests start from a folder
  // and a record that the channel itself produced.
  void install_build() {
    const fs::path archive = base.path() / "build.zip";
    nightly_bundle::zip_folder(bundle.root.path(), archive);
    // Held until this function returns, which covers both the install and the publishing of its
    // record. The request keeps a pointer to it, so it must be declared first.
    auto lease = nt::Lease::acquire(channel, nightly_test::mac(), home);
    ASSERT_TRUE(lease) << lease.error();
    palevo_launcher_native::install::NightlyRequest request{
        .adapter = nightly_test::mac(),
        .version = std::string(nightly_bundle::VERSION),
        .current = std::nullopt,
        .channel = channel,
        .sha256 = palevo_launcher_native::http::sha256_file(archive).value(),
        .lease = &*lease};
    request.tools = bundle.standins();
    request.home = home;
    // Called by the install to store the record. An error from publishing is handed back, so that
    // the install can fail instead of leaving a copy that no manifest mentions.
    request.register_record = [&](const Record& record) -> palevo_launcher_native::nightly_profile::Result<void> {
      auto published = lease->publish(std::nullopt, record);
      if (!published) return std::unexpected(published.error());
      return {};
    };
    auto record = palevo_launcher_native::install::complete_nightly_install(archive, request);
    ASSERT_TRUE(record) << record.error();
    installed = *record;
  }

  // Sends the command and returns the job's outcome.
  proto::Outcome run(proto::Command command) {
    developer->send(std::move(command));
    return finished();
  }
  // Waits for the final event of this app and skips those of others. If none comes, the result is
  // a failure reading "no final event", so a stuck job shows up as a plain mismatch in the caller.
  proto::Outcome finished() {
    std::optional<proto::Outcome> outcome;
    window.wait_for(*developer, [&](const proto::Event& e) {
      if (const auto* f = std::get_if<ev::DeveloperBuildFinished>(&e); f && f->app == APP) outcome = f->outcome;
      return outcome.has_value();
    });
    return outcome.value_or(std::unexpected(proto::Failure(proto::FailureKind::Failed, "no final event")));
  }

  // Reads the manifest from disk instead of asking the back end, so it shows what was really
  // stored. A manifest that can't be read also gives an empty result.
  std::optional<Record> recorded() {
    auto m = nt::stored_manifest(channel.data);
    if (!m) return std::nullopt;
    const auto it = m->apps.find(std::string(APP));
    return it == m->apps.end() ? std::nullopt : std::optional(it->second);
  }
};

TEST_F(DeveloperJobs, OpensWithTheProfileArgumentsThenRemovesKeepingTheProfile) {
  const auto adapter = nightly_test::mac();
  const fs::path root = adapter.profile_root(channel.data).value();
  // The root must be absent now, or its presence after the launch would prove nothing.
  ASSERT_FALSE(fs::exists(root));

  EXPECT_EQ(run(cmd::Launch{std::string(APP), {"--new-window"}}), proto::Outcome("Lumetto was opened"));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, installed->path);
    // The expected arguments come from the adapter, given the same user argument, so the test
    // follows the adapter's rules without repeating them.
    EXPECT_EQ(launches[0].args, adapter.launch_arguments(channel.data, {"--new-window"}).value());
  }
  EXPECT_TRUE(fs::is_directory(root)) << "a missing profile is made before the program starts";
  EXPECT_FALSE(developer->has_active_jobs());

  // Drops the launch's events, so that the progress and detection checks below see just those of
  // the removal.
  window.forget();
  EXPECT_EQ(run(cmd::Uninstall{std::string(APP)}),
            proto::Outcome("Lumetto was removed; its nightly profile was kept"));
  const auto progress = window.all<ev::Progress>();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::holds_alternative<proto::JobPhase::Removing>(progress.front().phase.value));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(recorded());
  EXPECT_TRUE(fs::is_directory(root));
  // The window learns the copy is gone before the job's end.
  bool gone = false;
  // One matching event is enough; other detections may come before or after it.
  for (const auto& d : window.all<ev::Detected>()) gone = gone || (d.app == APP && !d.installed);
  EXPECT_TRUE(gone);
  // A finished removal leaves no journal behind.
  EXPECT_FALSE(fs::exists(channel.data / nt::journal_name(APP)));

  // Nothing is left to open or remove.
  window.forget();
  EXPECT_EQ(run(cmd::Launch{std::string(APP), {}}), proto::Outcome(std::unexpected(proto::Failure(proto::FailureKind::Failed, "No owned nightly copy is recorded."))));
}

TEST_F(DeveloperJobs, ARemovalStopsBeforeItsTransactionWhenCancelledOrWhileTheAppRuns) {
  {
    std::lock_guard lock(mutex);
    // Holding the job makes the order certain: the cancel arrives before the task has run a single
    // step. On a free thread the removal could get ahead of it.
    hold = true;
  }
  developer->send(cmd::Uninstall{std::string(APP)});
  developer->send(cmd::Cancel{std::string(APP)});
  std::function<void()> task;
  {
    std::lock_guard lock(mutex);
    // One task for two commands: the removal queued it, and the cancel needed none of its own.
    ASSERT_EQ(held_tasks.size(), 1u);
    task = std::move(held_tasks.front());
    held_tasks.clear();
    // Released here so that the second removal further down runs on a thread again.
    hold = false;
  }
  std::thread(task).detach();
  EXPECT_EQ(finished(), proto::Outcome(std::unexpected(proto::Failure(proto::FailureKind::Cancelled, "cancelled"))));
  // The record, the program file and the missing preparation folder together show that the
  // cancelled job changed nothing.
  EXPECT_EQ(recorded(), installed);
  EXPECT_TRUE(fs::is_regular_file(installed->path));
  EXPECT_FALSE(fs::exists(channel.data / "apps" / nt::preparation_name(APP))) << "nothing was prepared";

  {
    std::lock_guard lock(mutex);
    // The process table now reports the recorded program itself, which is what the removal has to
    // notice before it prepares anything.
    running = installed->path.string();
  }
  window.forget();
  EXPECT_EQ(run(cmd::Uninstall{std::string(APP)}),
            proto::Outcome(std::unexpected(proto::Failure(proto::FailureKind::Failed, "Lumetto is running. Quit it, then try again."))));
  EXPECT_EQ(recorded(), installed);
  EXPECT_FALSE(fs::exists(channel.data / "apps" / nt::preparation_name(APP)));
}

TEST_F(DeveloperJobs, AnOpenRefusesACopyWhoseSignatureNoLongerHolds) {
  // The installed program changed after it was checked: it is not started.
  std::ofstream(installed->path, std::ios::binary | std::ios::app) << "tampered";
  // The stream above was a temporary, closed at the end of its statement, so the added bytes are
  // on disk before the launch begins. The wording of the failure is left open; what counts is that
  // no launch was recorded.
  const auto outcome = run(cmd::Launch{std::string(APP), {}});
  ASSERT_FALSE(outcome);
  std::lock_guard lock(mutex);
  EXPECT_TRUE(launches.empty()) << outcome.error();
}

}  // namespace

namespace {

// Builds a release with one macOS arm64 zip that passes the plan's checks when its version is
// newer than the installed one. Tests spoil one field at a time, so a refusal can be traced to
// that field.
palevo_launcher_native::nightly::VerifiedRelease verified_build(std::string_view version) {
  palevo_launcher_native::nightly::VerifiedRelease v;
  v.release.tag = fmt::format("lumetto-v{}", version);
  v.release.version = palevo_launcher_core::version::parse(version);
  palevo_launcher_native::nightly::VerifiedArtifact zip;
  zip.asset = {fmt::format("lumetto-{}-macos-aarch64-nightly.zip", version), 9000,
               fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/lumetto.zip", v.release.tag),
               std::string(64, 'c')};
  zip.kind = palevo_launcher_core::platform::PackageKind::PortableZip;
  v.artifacts.push_back(zip);
  v.adapter = nightly_test::mac();
  return v;
}

TEST_F(DeveloperJobs, AVerifiedPlanOnlyUpdatesTheOwnedCopyOrFillsAnEmptyFolder) {
  auto& dev = dynamic_cast<be::NativeBackend&>(*developer);
  // The state the back end itself works with, so it already knows the installed record.
  dc::NightlyState& shared = be::TestProbe::nightly(dev);
  const TovrinApp& app = *TovrinApp::by_id(APP);
  // Takes the release by value, because the plan consumes it; that lets a test pass the same
  // release to plan and to kind_of.
  auto plan = [&](dc::NightlyState& s, palevo_launcher_native::nightly::VerifiedRelease v) {
    auto p = dc::nightly_verified_install_plan(app, s.workers, channel, Os::MacOs, Arch::Arm64, std::move(v));
    return p ? std::string("planned") : p.error().text;
  };
  using Kind = palevo_launcher_native::nightly_profile::ErrorKind;
  auto kind_of = [&](dc::NightlyState& s, palevo_launcher_native::nightly::VerifiedRelease v) {
    auto p = dc::nightly_verified_install_plan(app, s.workers, channel, Os::MacOs, Arch::Arm64, std::move(v));
    return p ? std::optional<Kind>() : std::optional(p.error().kind);
  };
  // Checked while builds are still switched off. The same version is accepted further down, so the
  // refusal comes from the switch alone.
  EXPECT_EQ(kind_of(shared, verified_build("1.2.0-nightly.8")), Kind::Unavailable);
  EXPECT_EQ(plan(shared, verified_build("1.2.0-nightly.8")), "Developer build installs and updates are off.");
  switch_nightly_builds(shared, true);
  auto other = verified_build("1.2.0-nightly.8");
  other.adapter.name = "Lumetto Preview";
  EXPECT_EQ(plan(shared, other), "The verified nightly belongs to a different profile adapter.");
  EXPECT_EQ(kind_of(shared, other), Kind::Mismatch);
  auto unversioned = verified_build("1.2.0-nightly.8");
  unversioned.release.version.reset();
  EXPECT_EQ(plan(shared, unversioned), "The verified nightly has no exact version.");
  const std::string no_downgrade =
      "The retained nightly is already at this version or newer; manual downgrades are not available.";
  // Equal and older versions are refused alike: the installed version itself and nightly.6 both
  // fail, while nightly.8 passes below.
  EXPECT_EQ(plan(shared, verified_build(nightly_bundle::VERSION)), no_downgrade);
  EXPECT_EQ(plan(shared, verified_build("1.2.0-nightly.6")), no_downgrade);
  auto update = dc::nightly_verified_install_plan(app, shared.workers, channel, Os::MacOs, Arch::Arm64,
                                                  verified_build("1.2.0-nightly.8"));
  ASSERT_TRUE(update) << update.error();
  // An update carries the record it will replace and is marked as owned, which sets it apart from
  // a first install into an empty folder.
  EXPECT_EQ(update->record, installed);
  ASSERT_TRUE(update->owned);
  EXPECT_EQ(update->artifact.kind, palevo_launcher_core::platform::PackageKind::PortableZip);

  // A back end whose manifest does not know the copy leaves its folder alone.
  be::Settings s = settings();
  // Points at the folders that hold the installed copy, so the program folder exists on disk while
  // this state has no record of it.
  s.paths = channel;
  // A bare state, not a back end: a back end would load the record this one must not know.
  dc::NightlyState forgetful(std::move(s), nullptr);
  switch_nightly_builds(forgetful, true);
  EXPECT_EQ(plan(forgetful, verified_build("1.2.0-nightly.8")),
            "The private program folder already exists without an owned nightly record; it was left unchanged.");
  EXPECT_TRUE(fs::is_regular_file(installed->path));
}

}  // namespace

}  // namespace backend_nightly_jobs_test
