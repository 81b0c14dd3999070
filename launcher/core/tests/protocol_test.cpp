/*
 * Pins the contract between the launcher window and its backend, so that a change to a message, a
 * text or a rule shows up as a failed check. Commands go in through send and events come back
 * through poll, both as variants, so their order, equality and copying are tested first. The
 * middle tests cover fixed sentences and how one set of options is normalised for the main and the
 * nightly side. The last ones walk a nightly status through its verdicts and drive a small
 * queueing backend through the interface.
 */
#include <gtest/gtest.h>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/protocol.hpp"

namespace protocol_test {

namespace {

using namespace palevo_launcher_core;
using namespace palevo_launcher_core::protocol;

// Converts a default-built T to the variant and reads back which alternative it landed in, so T
// must be default constructible and convert to exactly one alternative.
template <typename Variant, typename T>
constexpr std::size_t index_of() {
  return Variant(T{}).index();
}

TEST(Protocol, VariantsKeepTheirOrder) {
  // An added or removed alternative fails here even if the indexes below still match;
  // RestartAgentClient at 21 is the last of the 22 commands.
  EXPECT_EQ(std::variant_size_v<Command>, 22u);
  EXPECT_EQ(std::variant_size_v<Event>, 26u);
  EXPECT_EQ((index_of<Command, commands::InstallDeveloperBuild>()), 4u);
  EXPECT_EQ((index_of<Command, commands::Configure>()), 16u);
  EXPECT_EQ((index_of<Command, commands::RestartAgentClient>()), 21u);
  EXPECT_EQ((index_of<Event, events::Notices>()), 5u);
  EXPECT_EQ((index_of<Event, events::Screenshot>()), 18u);
  EXPECT_EQ((index_of<Event, events::AgentsFailed>()), 24u);
  EXPECT_EQ((index_of<Event, events::InstallRecordProblem>()), 25u);
  EXPECT_EQ(static_cast<int>(Source::Other), 2);
  EXPECT_EQ(JobPhase{JobPhase::Removing{}}.value.index(), 6u);
}

TEST(Protocol, CommandsCompareByTheirFieldsAndCopyDeeply) {
  release::Release r;
  r.tag = "v1.0.0-nightly.1";
  Command a = commands::InstallDeveloperBuild{"nodric", r};
  Command b = a;
  EXPECT_EQ(a, b);
  // Only b is changed after the copy. That a still has no assets shows that the nested vector was
  // copied and not shared.
  std::get<commands::InstallDeveloperBuild>(b).release.assets.push_back({"x", 1, "u", {}});
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::get<commands::InstallDeveloperBuild>(a).release.assets.empty());

  // Both commands hold the same text, so the difference comes from the alternative alone.
  EXPECT_NE(Command(commands::Install{"nodric"}), Command(commands::Uninstall{"nodric"}));
  EXPECT_NE(Command(commands::InstallVersion{"nodric", "v1", std::nullopt}),
            Command(commands::InstallVersion{"nodric", "v1", std::string("v0")}));
  BackendOptions o1;
  o1.versions["a"] = Nightly{};
  BackendOptions o2 = o1;
  EXPECT_EQ(Command(commands::Configure{o1}), Command(commands::Configure{o2}));
  o2.simultaneous_downloads = 3;
  EXPECT_NE(Command(commands::Configure{o1}), Command(commands::Configure{o2}));
  EXPECT_EQ(Command(commands::SetAgentClient{McpClient::Cursor, true}),
            Command(commands::SetAgentClient{McpClient::Cursor, true}));
}

TEST(Protocol, EventsCarryResultsAndFailures) {
  // An empty list is a successful answer and must stay distinct from the error on the next line.
  Event ok = events::Releases{"nodric", std::vector<release::Release>{}};
  Event failed = events::Releases{"nodric", std::unexpected(std::string("no releases yet"))};
  EXPECT_NE(ok, failed);
  Event finished = events::Finished{std::unexpected(Failure(FailureKind::Paused, "paused")), "nodric"};
  EXPECT_EQ(std::get<events::Finished>(finished).outcome.error().kind, FailureKind::Paused);
  // The text is "paused" on both sides, so only the failure kind can make the events differ.
  EXPECT_NE(finished, Event(events::Finished{std::unexpected(Failure(FailureKind::Failed, "paused")), "nodric"}));
  Event latest = events::Latest{LatestRelease{LatestRelease::Failed{"offline"}}, "nodric", Source::MakerApi};
  EXPECT_EQ(latest, latest);
  EXPECT_NE(latest, Event(events::Latest{LatestRelease{LatestRelease::NoRelease{}}, "nodric", Source::MakerApi}));
}

TEST(Protocol, FixedTexts) {
  EXPECT_EQ(not_installed("Nodric"), "Nodric isn't installed");
  EXPECT_EQ(couldnt_show(NOT_A_LOCAL_FILE), "Couldn't show it: it isn't a file on this computer");
  EXPECT_EQ(couldnt_create_shortcut("disk full"), "Couldn't create the desktop shortcut: disk full");
  EXPECT_EQ(cannot_restart_client(display_name(McpClient::Cursor)),
            "the launcher can't restart Cursor here; restart it yourself");
  EXPECT_EQ(nightly_storage_unavailable("read-only"), "Developer build storage is unavailable: read-only");
  EXPECT_EQ(already_exists("/Applications/Nodric.app"), "/Applications/Nodric.app already exists");
  EXPECT_EQ(go_back_waits("Nodric", "1.2.0"),
            "Nodric 1.2.0 isn't published, so going back waits for your answer. Nothing was changed.");
  EXPECT_EQ(reveal_label(platform::Os::MacOs), "Show in Finder");
  EXPECT_EQ(reveal_label(platform::Os::Windows), "Show in Explorer");
  EXPECT_EQ(reveal_label(platform::Os::Linux), "Show in Files");
  EXPECT_EQ(display_name(McpClient::LmStudio), "LM Studio");
  // Times before the epoch are clamped: five seconds before it gives 0, not -5.
  EXPECT_EQ(unix_now(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), 0);
  EXPECT_EQ(unix_now(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000))), 1700000000);
}

TEST(Protocol, ConfigureNormalisation) {
  const auto apps = catalog::builtin_apps();
  BackendOptions o;
  o.versions = {{"nodric", Nightly{}},
                {"lumetto", Pinned{"v2.0.0-nightly.3"}},
                {"cinvara", Pinned{"v2.0.0"}},
                {"brontel", Nightly{}},
                {"unknown", Nightly{}}};
  o.launcher_version = Nightly{};
  o.install_locations.root = "/Apps";
  // A nightly track alone does not remove an entry: nodric (Nightly) and lumetto (pinned to a
  // nightly tag) go, while brontel and unknown keep Nightly and cinvara keeps its stable pin. The
  // launcher's own track is not touched.
  const auto main = normalise_main_options(o, apps);
  EXPECT_EQ(main.versions, (std::map<std::string, VersionTrack>{
                               {"cinvara", Pinned{"v2.0.0"}}, {"brontel", Nightly{}}, {"unknown", Nightly{}}}));
  EXPECT_EQ(main.launcher_version, VersionTrack(Nightly{}));
  EXPECT_EQ(main.install_locations, o.install_locations);

  // Five entries go in and eighteen come out, so most are not taken from the options. Prereleases
  // are switched on although o leaves them alone, and the "/Apps" root is replaced by default
  // locations.
  const auto dev = normalise_nightly_options(o, apps);
  EXPECT_TRUE(dev.prereleases);
  EXPECT_EQ(dev.launcher_version, VersionTrack(Nightly{}));
  EXPECT_EQ(dev.versions.size(), 18u);
  EXPECT_FALSE(dev.versions.contains("brontel"));
  EXPECT_EQ(dev.versions.at("nodric"), VersionTrack(Nightly{}));
  EXPECT_EQ(dev.install_locations, InstallLocations{});

  // Settings that affect only how a download is done or which package is preferred must not
  // trigger a new check.
  BackendOptions changed = o;
  changed.simultaneous_downloads = 4;
  changed.preferred_kinds = {platform::PackageKind::Dmg};
  EXPECT_FALSE(recheck_due(o, changed));
  // Each edit is applied to a fresh copy of o, which proves that it is enough by itself. The
  // lambdas capture nothing, so they convert to plain function pointers.
  for (auto edit : std::initializer_list<void (*)(BackendOptions&)>{
           [](BackendOptions& x) { x.prereleases = true; }, [](BackendOptions& x) { x.nightly_enabled = true; },
           [](BackendOptions& x) { x.launcher_version = Stable{}; }, [](BackendOptions& x) { x.versions.clear(); }}) {
    BackendOptions next = o;
    edit(next);
    EXPECT_TRUE(recheck_due(o, next));
  }
}

TEST(Protocol, NightlyStatusVerdicts) {
  const std::int64_t now = 1'000'000;
  // The same status is carried through the whole test, so each verdict depends on the fields set
  // above it; moving a step changes what the later ones prove.
  NightlyStatus s;
  EXPECT_EQ(s.verdict(now), std::nullopt);
  s.last_attempt = now - 10;
  EXPECT_EQ(s.verdict(now), "No verified build information.");
  // The age limit is exclusive: 21599 still passes, and 21600 two lines down is outdated.
  s.last_verified = now - 21599;
  EXPECT_EQ(s.verdict(now), std::nullopt);
  s.last_verified = now - 21600;
  EXPECT_EQ(s.verdict(now), "Build info is outdated.");
  // A verification time ahead of the clock counts as outdated and not as fresh.
  s.last_verified = now + 1;
  EXPECT_EQ(s.verdict(now), "Build info is outdated.");
  s.last_verified = now - 5;
  s.outdated_before = now + 1;
  EXPECT_EQ(s.verdict(now), "Build info is outdated.");
  s.outdated_before.reset();
  // The upper bound takes effect at the very moment it names: equal to now is outdated, 100 later
  // is not.
  s.outdated_after = now;
  EXPECT_EQ(s.verdict(now), "Build info is outdated.");
  s.outdated_after = now + 100;
  EXPECT_EQ(s.verdict(now), std::nullopt);
  s.outdated = true;
  EXPECT_EQ(s.verdict(now), "Build info is outdated.");
  // The outdated flag is still set here, so this shows that a failed check takes precedence. The
  // 61 seconds left are rounded up to 2 minutes.
  s.failed_until = now + 61;
  EXPECT_EQ(s.verdict(now), "Couldn\u2019t verify the latest build.");
  EXPECT_EQ(s.retry_minutes(now), 2);
  // failed_until alone would still give 2, so the 3 comes from retry_at: 180 / 60.
  s.retry_at = now + 180;
  EXPECT_EQ(s.retry_minutes(now), 3);
  // A failure that ends exactly now is already over, and a retry time in the past gives no minutes
  // at all.
  s.failed_until = now;
  s.retry_at = now - 1;
  EXPECT_EQ(s.retry_minutes(now), std::nullopt);
  EXPECT_FALSE(s.check_failed(now));
  // A recorded problem makes the check count as failed even though failed_until has run out.
  s.problem = "Nightly scheduling metadata is unavailable: timeout";
  EXPECT_TRUE(s.check_failed(now));
}

// The interface can be implemented and driven the way the window does.
class QueueBackend : public Backend {
 public:
  bool has_active_jobs() override { return false; }
  std::unique_ptr<Backend> nightly_context() override { return nullptr; }
  bool nightly_available() override { return false; }
  // Answers only InstallDeveloperBuild, with a refusal that names the command's app; other
  // commands are dropped without an event. The answer is queued, so the caller sees it at the next
  // poll.
  void send(Command command) override {
    if (std::holds_alternative<commands::InstallDeveloperBuild>(command)) {
      queued_.push_back(
          events::Finished{std::unexpected(Failure(FailureKind::Failed, std::string(NIGHTLY_ONLY_INSTALL))),
                           std::get<commands::InstallDeveloperBuild>(command).app});
    }
  }
  // The exchange hands over the queue and leaves an empty one, so an event is delivered once.
  std::vector<Event> poll() override { return std::exchange(queued_, {}); }
  std::optional<platform::PackageKind> launcher_kind() override { return std::nullopt; }
  Capabilities capabilities() override { return {REFUSED_REVEAL_LABEL, false, false, false}; }
  std::optional<platform::Platform> platform() override { return platform::build_platform(); }
  std::optional<std::pair<platform::PackageKind, std::uint64_t>> download_size(std::string_view) override {
    return std::nullopt;
  }
  std::int64_t now() override { return unix_now(); }

 private:
  std::vector<Event> queued_;
};

TEST(Protocol, BackendInterface) {
  std::unique_ptr<Backend> backend = std::make_unique<QueueBackend>();
  backend->send(commands::InstallDeveloperBuild{"nodric", {}});
  const auto events = backend->poll();
  // Must stop the test on a mismatch, because the next line indexes the first event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<events::Finished>(events[0]).outcome.error().text, NIGHTLY_ONLY_INSTALL);
  EXPECT_TRUE(backend->poll().empty());
}

}  // namespace

}  // namespace protocol_test
