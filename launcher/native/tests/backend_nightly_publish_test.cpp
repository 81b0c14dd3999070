// Publishing a nightly lookup: what is recorded, what the window is told, and when a
// result is dropped because it is no longer wanted.

#include <gtest/gtest.h>

#include "backend_fixture.hpp"
#include "nightly_channel.hpp"
#include "developer_channel/publish.hpp"
#include "developer_channel/view.hpp"

namespace backend_nightly_publish_test {

namespace {

using namespace backend_fixture;
namespace fs = std::filesystem;
namespace nl = palevo_launcher_native::nightly_lookup;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;

// One minute after GENERATED_AT, so a listing stamped NOW - 60 carries exactly the catalog's
// generation time.
constexpr std::int64_t NOW = GENERATED_AT + 60;
constexpr std::string_view TAG = "v1.5.0-nightly.20270115.1.2.gabcdef012345";

// Gives an equal release on each call, which lets the tests compare published copies with a second
// call. The download folder keeps the tag's leading v, while substr(1) drops it for the package
// name.
Release listed_build() {
  const std::string version(TAG.substr(1));
  const std::string base = fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/", TAG);
  const std::string zip = fmt::format("lumetto-{}-macos-aarch64-nightly.zip", version);
  Release r;
  r.tag = std::string(TAG);
  r.version = palevo_launcher_core::version::parse(TAG);
  r.prerelease = true;
  r.published_at = GENERATED_AT - 3600;
  r.assets.push_back({"NIGHTLY.json", 900, base + "NIGHTLY.json", std::string(64, 'b')});
  r.assets.push_back({zip, 9000, base + zip, std::string(64, 'c')});
  return r;
}

// A nightly back end built directly on the channel's own folders, with a clock fixed at NOW.
// Member order matters: channel is initialised from base and key from app, and wakes stands before
// backend because the wake callback counts into it for as long as the back end lives.
struct Publication : ::testing::Test {
  nightly_test::ScratchDir base;
  palevo_launcher_native::paths::Paths channel{base.path() / "data/pre-release/v1",
                                               base.path() / "cache/pre-release/v1"};
  std::atomic<int> wakes{0};
  std::unique_ptr<be::NativeBackend> backend;
  std::shared_ptr<be::Shared> shared;
  dc::NightlyState* nightly = nullptr;
  const TovrinApp& app = *TovrinApp::by_id("lumetto");
  std::string key = nl::key(app, Os::MacOs, Arch::Arm64);

  void SetUp() override {
    fs::create_directories(channel.data);
    fs::create_directories(channel.cache);
    be::Settings s;
    s.paths = channel;
    s.platform = {Os::MacOs, Arch::Arm64};
    s.clock = [] { return NOW; };
    s.wake = [this] { ++wakes; };
    backend = std::make_unique<be::NativeBackend>(std::move(s), true);
    shared = be::TestProbe::shared(*backend);
    nightly = &be::TestProbe::nightly(*backend);
    // Has to come before the first publish, because a result that arrives while nightly builds are
    // off is dropped.
    switch_nightly_builds(*nightly, true);
  }

  // Hands one outcome to the publishing step as a finished worker would, and returns whether it
  // was accepted. Without a generation it reads the present invalidation count, so the lookup
  // passes as begun after the last invalidation. A selection marks the result as a job's
  // verification of that one build.
  bool publish(nl::Outcome outcome, const std::optional<dc::NightlySelection>& selection = std::nullopt,
               be::Stop::State stop = be::Stop::State::Running,
               std::optional<std::uint64_t> generation = std::nullopt) {
    std::uint64_t g = generation.value_or(0);
    if (!generation) {
      g = nightly->lookup.read([](const dc::NightlyView& view) { return view.lookup.invalidations; });
    }
    const dc::AppView due{&app, key};
    return dc::publish_nightly_result(
        dc::NightlySelected{dc::NightlySelected::Step::Publish, &due,
                            dc::NightlyResult{std::move(outcome), g, false, selection, stop}},
        nightly->workers);
  }
  // Empties the queue, so each call shows just what was published since the previous one.
  std::vector<proto::Event> events() { return shared->events.take(); }
  nl::Records records() {
    return nightly->lookup.read([](const dc::NightlyView& view) { return view.lookup.records; });
  }
  // A listing published as a check worker does, and the selection it makes installable.
  dc::NightlySelection listed() {
    // The events are thrown away so that a test's next look begins with its own result. The EXPECT
    // does not stop the test, hence the empty selection as a fallback.
    EXPECT_TRUE(publish(nl::outcome::Verified{nl::Listing{listed_build(), NOW - 60}}));
    events();
    auto selection = dc::selected_nightly(app, nightly->lookup, shared->app_services(), Os::MacOs, Arch::Arm64);
    EXPECT_TRUE(selection) << selection.error();
    return selection.value_or(dc::NightlySelection{});
  }
};

TEST_F(Publication, AListingReplacesTheAppsBuildAndTellsTheWindowInOrder) {
  nightly->lookup.write([](dc::NightlyView& view) {
    // Planted so that the test can see it go: the second half of nightly_listing must be false
    // once the new listing has taken its place.
    view.listings.verified["lumetto"] = palevo_launcher_native::nightly::VerifiedRelease{};
  });
  // Counted from here because setting up may already have woken the window. Three events then cost
  // a single wake.
  const int before = wakes.load();
  ASSERT_TRUE(publish(nl::outcome::Verified{nl::Listing{listed_build(), NOW - 60}}));
  EXPECT_EQ(wakes.load(), before + 1);
  const auto seen = events();
  ASSERT_EQ(seen.size(), 3u);
  const auto* installable = std::get_if<ev::Installable>(&seen[0]);
  ASSERT_TRUE(installable);
  EXPECT_TRUE(installable->installable);
  const auto* latest = std::get_if<ev::Latest>(&seen[1]);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->latest, proto::LatestRelease{proto::LatestRelease::Found{listed_build()}});
  const auto* status = std::get_if<ev::DeveloperBuildStatus>(&seen[2]);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->status.outdated);
  EXPECT_TRUE(nightly_listing(*nightly, "lumetto").first);
  EXPECT_FALSE(nightly_listing(*nightly, "lumetto").second);
  EXPECT_EQ(shared->latest_copy("lumetto"), listed_build());
  EXPECT_EQ(records().at(key).tag, std::string(TAG));
  // Saved where the next start reads it.
  EXPECT_EQ(nl::State::load(channel).records.at(key).tag, std::string(TAG));
}

// Each refused call is unwanted for one reason of its own: paused, cancelled, another selection
// generation, another lookup generation, and nightly builds off. The switch goes last, since it
// would drop the earlier results too and hide their reasons.
TEST_F(Publication, ResultsNoLongerWantedAreDroppedWithoutATrace) {
  const auto selection = listed();
  const auto kept = records();
  const nl::Outcome failure = nl::outcome::Failed{NOW + 600, "Nightly resource answered HTTP 503"};
  EXPECT_FALSE(publish(failure, selection, be::Stop::State::Paused));
  EXPECT_FALSE(publish(failure, selection, be::Stop::State::Cancelled));
  auto other = selection;
  // A job holds the selection it started with; a differing generation means the choice has changed
  // under it.
  ++other.generation;
  EXPECT_FALSE(publish(failure, other));
  EXPECT_FALSE(publish(failure, std::nullopt, be::Stop::State::Running, 7)) << "a lookup from before an invalidation";
  switch_nightly_builds(*nightly, false);
  EXPECT_FALSE(publish(failure));
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(records(), kept);
}

// With a selection the failure goes into the record's verification, as a tag and a deadline. No
// Latest event is sent, so two events arrive where a lookup's result gives three.
TEST_F(Publication, AJobsFailedVerificationConcernsItsBuildAndLeavesTheLatestAlone) {
  const auto selection = listed();
  ASSERT_TRUE(publish(nl::outcome::Failed{NOW + 600, "Nightly resource answered HTTP 429"}, selection));
  const auto seen = events();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ev::Installable>(seen[0]));
  EXPECT_TRUE(std::holds_alternative<ev::DeveloperBuildStatus>(seen[1]));
  const auto record = records().at(key);
  ASSERT_TRUE(record.verification);
  EXPECT_EQ(record.verification->tag, TAG);
  EXPECT_EQ(record.verification->until, NOW + 600);
}

// An omission is accepted up to 7199 seconds after its time. At 7200 seconds, or with a time one
// second ahead of the clock, it is still published but as a failure, and the listing survives.
TEST_F(Publication, AnOmissionCountsOnlyWhileItIsRecent) {
  listed();
  ASSERT_TRUE(publish(nl::outcome::Absent{NOW - 7199}));
  auto seen = events();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::get<ev::Latest>(seen[1]).latest, proto::LatestRelease{proto::LatestRelease::NoRelease{}});
  EXPECT_FALSE(nightly_listing(*nightly, "lumetto").first);
  EXPECT_FALSE(shared->latest_copy("lumetto"));

  // The accepted omission above removed the listing, so it is published again to show that the
  // expired ones leave it in place.
  listed();
  for (const std::int64_t at : {NOW - 7200, NOW + 1}) {
    ASSERT_TRUE(publish(nl::outcome::Absent{at}));
    seen = events();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<ev::Latest>(seen[1]).latest,
              proto::LatestRelease{proto::LatestRelease::Failed{"The signed catalog omission expired before publication."}});
    EXPECT_TRUE(nightly_listing(*nightly, "lumetto").first) << "the listing stays";
  }
}

TEST_F(Publication, AnUnsavableResultIsNeverLostSilently) {
  listed();
  const auto kept = records();
  // The lookup state file cannot be written while a folder stands in its place.
  const fs::path file = channel.data / std::string(nl::FILE_NAME);
  // The earlier publish has saved a regular file here, and a folder cannot be created under a name
  // that is taken.
  fs::remove(file);
  fs::create_directory(file);
  ASSERT_TRUE(publish(nl::outcome::Failed{NOW + 900, "Nightly resource answered HTTP 500"}));
  auto seen = events();
  ASSERT_EQ(seen.size(), 3u);
  const auto& latest = std::get<ev::Latest>(seen[1]).latest;
  const auto* failed = std::get_if<proto::LatestRelease::Failed>(&latest.value);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->reason.starts_with("Could not persist Nightly result metadata: ")) << failed->reason;
  const auto record = records().at(key);
  // The record keeps the time and tag of the last good lookup; the storage failure adds a message
  // beside them, which replaces the HTTP 500 text.
  EXPECT_EQ(record.verified_at, kept.at(key).verified_at);
  EXPECT_EQ(record.tag, kept.at(key).tag);
  ASSERT_TRUE(record.message);
  // The record holds the reason cut to SHOWN_MESSAGE characters, while the event carries it whole.
  EXPECT_EQ(*record.message, failed->reason.substr(0, nl::SHOWN_MESSAGE));

  // The first save that works again clears the window's storage warning first.
  fs::remove(file);
  ASSERT_TRUE(publish(nl::outcome::Verified{nl::Listing{listed_build(), NOW - 60}}));
  seen = events();
  // One more than the usual three: the withdrawn warning, a problem event without text, comes
  // ahead of offer, latest and status.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], proto::Event(ev::DeveloperBuildProblem{"lumetto", std::nullopt}));
}

}  // namespace

}  // namespace backend_nightly_publish_test
