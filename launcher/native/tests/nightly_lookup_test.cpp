/*
 * Checks how the Nightly lookup remembers its attempts and how it reads builds from a catalog. The
 * first half loads, changes and saves a State in a temporary channel: begin_at picks the keys that
 * are due, outcome records what came of each, and defer gives an unused turn back. The second half
 * builds feeds in memory and passes them to the catalog functions, whose listing then goes to
 * verify_selected. Times are mostly handed in as plain seconds and fetching is a callback, so the
 * limits can be tested to the second without network access.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "nightly/lookup.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_lookup_test {

namespace {

namespace nl = palevo_launcher_native::nightly_lookup;
using palevo_launcher_native::paths::Paths;

constexpr std::string_view TAG = "v1.5.0-nightly.20270115.1.2.gabcdef012345";

// Gives each test its own empty data and cache folders. channel is built from dir, so dir has to
// be declared first.
struct LookupState : ::testing::Test {
  tovrin_test_support::TempDir dir;
  Paths channel = Paths::for_channel({dir / "data", dir / "cache"}, palevo_launcher_native::paths::Channel::Nightly);
  void SetUp() override {
    // The channel's folders are made here because an ofstream does not create missing parents, and
    // write_file would then fail without a sign.
    std::filesystem::create_directories(channel.data);
    std::filesystem::create_directories(channel.cache);
  }
  std::filesystem::path file() const { return channel.data / nl::FILE_NAME; }
  void write_file(const std::string& text) const {
    std::ofstream(file(), std::ios::binary) << text;
  }
};

TEST_F(LookupState, SavedRecordsReadBackInTheirCompactForm) {
  nl::State s = nl::State::load(channel);
  EXPECT_FALSE(s.load_error);
  // The values stand for attempted_at, verified_at, retry_at, verification, tag, message and
  // complete, in that order.
  s.records["b"] = {1, 2, 3, nl::VerificationRetry{std::string(TAG), 9}, std::string(TAG), "m", true};
  s.records["a"] = {};
  // The result is an expected holding a bool; the comparison with false holds only if saving
  // succeeded, since an error is unequal to any value.
  ASSERT_EQ(s.save_schedule(channel), false);
  // b was added first, yet a is written first: records are sorted by key. Unset values are written
  // as null and not left out.
  EXPECT_EQ(tovrin_test_support::read_file(file()),
            fmt::format("{{\"records\":{{\"a\":{{\"attempted_at\":null,\"verified_at\":null,\"retry_at\":null,"
                        "\"verification\":null,\"tag\":null,\"message\":null,\"complete\":false}},"
                        "\"b\":{{\"attempted_at\":1,\"verified_at\":2,\"retry_at\":3,\"verification\":{{\"tag\":\"{0}\","
                        "\"until\":9}},\"tag\":\"{0}\",\"message\":\"m\",\"complete\":true}}}}}}",
                        TAG));
  EXPECT_EQ(nl::State::load(channel).records, s.records);
}

TEST_F(LookupState, FilesThatBreakTheFormatAreRefusedAndNeverOverwritten) {
  const std::string big(nl::MAX_BYTES + 1, ' ');
  std::string many = "{\"records\":{";
  // The 65 records, k0 to k64, are well formed one by one; it is their number that breaks the
  // format.
  for (int i = 0; i < 65; ++i) many += fmt::format("{}\"k{}\":{{\"complete\":false}}", i ? "," : "", i);
  many += "}}";
  // An empty second value means that the file must be refused but the wording is left open.
  const std::pair<std::string, std::string> cases[] = {
      {big, std::string(nl::TOO_LARGE)},
      {many, std::string(nl::INVALID)},
      {R"({"records":{"k":{"tag":"v1.0.0","complete":true}}})", std::string(nl::INVALID)},
      {R"({"records":{"k":{"retry_at":-1,"complete":true}}})", std::string(nl::INVALID)},
      {R"({"records":{},"extra":1})", "unknown field `extra`"},
      {R"({"records":{"k":{"complete":true,"complete":false}}})", ""},
      {R"([])", "invalid type: expected struct Metadata"},
  };
  for (const auto& [text, error] : cases) {
    write_file(text);
    nl::State s = nl::State::load(channel);
    ASSERT_TRUE(s.load_error) << text.substr(0, 60);
    if (!error.empty()) {
      // The stored reason is expected to be cut at 120 characters.
      EXPECT_EQ(*s.load_error, error.substr(0, 120));
    }
    EXPECT_TRUE(s.records.empty());
    // What the window sees carries the reason, and the file is kept.
    EXPECT_EQ(s.record("k").message->rfind("Could not read Nightly scheduling metadata: ", 0), 0u);
    // The records are empty after a failed load, so saving now would replace the file with
    // nothing. save_schedule therefore refuses until a load has worked.
    const auto saved = s.save_schedule(channel);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text.rfind("Nightly scheduling metadata could not be read: ", 0), 0u);
    EXPECT_EQ(saved.error().kind, nl::ErrorKind::Unreadable);
    EXPECT_TRUE(s.save_failed);
    EXPECT_EQ(tovrin_test_support::read_file(file()), text);
  }
}

TEST_F(LookupState, RecordsFromBeforeVerificationRetriesLoseTheirRetryTime) {
  // The record has no verification member, whereas a saved one carries it even when it is null.
  // Only the attempt time survives loading, so the build has to be looked up and verified again.
  write_file(
            R"({"records":{"k":{"attempted_at":5,"verified_at":6,"retry_at":7,"complete":true}}})");
  const nl::State loaded = nl::State::load(channel);
  ASSERT_FALSE(loaded.load_error) << *loaded.load_error;
  const nl::Record r = loaded.records.at("k");
  EXPECT_FALSE(r.retry_at);
  EXPECT_FALSE(r.complete);
  EXPECT_FALSE(r.verified_at);
  EXPECT_EQ(r.attempted_at, 5);
}

TEST_F(LookupState, OutcomesUpdateTheRecord) {
  nl::State s;
  palevo_launcher_core::release::Release release;
  release.tag = std::string(TAG);
  // A listing counts as current up to and including an age of 7200 seconds; one second more and
  // the record is stored as incomplete.
  EXPECT_TRUE(s.outcome("k", 10'000, nl::outcome::Verified{{release, 10'000 - 7200}}).complete);
  EXPECT_FALSE(s.outcome("k", 10'000, nl::outcome::Verified{{release, 10'000 - 7201}}).complete);
  EXPECT_EQ(s.records.at("k").tag, TAG);
  // For an absence the limit is stricter: 7199 seconds is still current, 7200 is not.
  EXPECT_TRUE(s.outcome("a", 10'000, nl::outcome::Absent{10'000 - 7199}).complete);
  EXPECT_FALSE(s.outcome("a", 10'000, nl::outcome::Absent{10'000 - 7200}).complete);

  // A failure keeps the later of an earlier retry time still ahead and the new one.
  auto f = s.outcome("f", 100, nl::outcome::Failed{500, std::string(200, 'x')});
  // The message of 200 characters is cut to 120 as well.
  EXPECT_EQ(f.retry_at, 500);
  EXPECT_EQ(f.message->size(), 120u);
  // At time 100 the stored 500 is still ahead and later than 300, so it stays; 700 then replaces
  // it. At 800 that time has passed and no new one is given, so none is left.
  EXPECT_EQ(s.outcome("f", 100, nl::outcome::Failed{300, "m"}).retry_at, 500);
  EXPECT_EQ(s.outcome("f", 100, nl::outcome::Failed{700, "m"}).retry_at, 700);
  EXPECT_EQ(s.outcome("f", 800, nl::outcome::Failed{std::nullopt, "m"}).retry_at, std::nullopt);
  EXPECT_EQ(s.backoff(100), std::nullopt);
  s.outcome("g", 100, nl::outcome::Failed{900, "m"});
  // The retry time of a single key, g, is enough to hold back the whole state until 900.
  EXPECT_EQ(s.backoff(100), 900);

  // A pending verification retry of the recorded build leaves it current.
  auto u = s.outcome("k", 10'000, nl::outcome::Unverified{true, 20'000, "later", std::string(TAG)});
  EXPECT_EQ(u.verification, (nl::VerificationRetry{std::string(TAG), 20'000}));
  EXPECT_FALSE(u.message);
  // The failed build is v9.0.0, not the recorded one, so the pending retry for TAG is kept. The
  // failure is not a pending one either, so its message is shown and the record becomes
  // incomplete.
  u = s.outcome("k", 10'000, nl::outcome::Unverified{false, 0, "broken", "v9.0.0"});
  EXPECT_EQ(u.verification->tag, TAG);
  EXPECT_EQ(u.message, "broken");
  EXPECT_FALSE(u.complete);
}

TEST_F(LookupState, ACycleChoosesDueKeysInOrderAndDeferralsRestoreThem) {
  nl::State s = nl::State::load(channel);
  const std::int64_t now = 100'000;
  // old was tried 30,000 seconds ago and its retry time has passed, so it is due. recent was tried
  // only 100 seconds ago, and waiting has a retry time 50 seconds ahead, so both are left out.
  s.records["old"] = {now - 30'000, {}, now - 1, {}, {}, {}, true};
  s.records["recent"] = {now - 100, {}, now - 1, {}, {}, {}, true};
  s.records["waiting"] = {now - 100'000, {}, now + 50, {}, {}, {}, true};
  s.records["hour"] = {now - 4000, {}, now - 1, {}, {}, {}, true};
  const auto chosen =
      s.begin_at({"recent", "old", "new", "waiting", "hour"}, now, false, {"hour"}, {}, channel);
  // hour leads because it is named in the separate list, although it was tried later than old. new
  // has no attempt at all and comes before old.
  EXPECT_EQ(chosen, (std::vector<std::string>{"hour", "new", "old"}));
  EXPECT_TRUE(s.cycle_open);
  // Choosing a key marks it incomplete until an outcome arrives; defer puts back the value it had
  // before.
  EXPECT_FALSE(s.records.at("old").complete);
  s.defer("old");
  EXPECT_TRUE(s.records.at("old").complete);
  s.defer("recent");  // not chosen: left alone
  EXPECT_TRUE(s.records.at("recent").complete);
  EXPECT_TRUE(std::filesystem::exists(file()));

  // Forced, a minute is enough; stale keys are due again.
  nl::State t;
  // The 100 seconds that were too short in the normal cycle above are enough when forced; the 30
  // seconds of stale are not.
  t.records["recent"] = {now - 100, {}, now - 1, {}, {}, {}, true};
  t.records["stale"] = {now - 30, {}, now - 1, {}, {}, {}, true};
  EXPECT_EQ(t.begin_at({"recent", "stale"}, now, true, {}, {{"stale", now - 10}}, channel),
            (std::vector<std::string>{"recent"}));
  t.invalidate();
  EXPECT_TRUE(t.cycle.empty());
  EXPECT_EQ(t.invalidations, 1u);
}

}  // namespace

namespace {

using palevo_launcher_core::catalog::builtin_app;
using palevo_launcher_core::feed::Feed;
using palevo_launcher_core::feed::FeedApp;
using palevo_launcher_core::feed::FeedAsset;
using palevo_launcher_core::feed::FeedRelease;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;

// A fixed time in Unix seconds. Feeds are fetched at G, and the tests express ages as distances
// from it.
constexpr std::int64_t G = 1'800'000'000;

// Without a release the app is still listed, only with no nightly, which is the starting point for
// the omission test.
Feed signed_feed_with(std::optional<FeedRelease> nightly) {
  Feed f;
  f.signed_catalog = true;
  f.fetched_at = G;
  FeedApp app;
  app.fetched_at = G;
  app.repo = "wendmoor/lumetto";
  app.nightly = std::move(nightly);
  f.apps["lumetto"] = std::move(app);
  return f;
}

FeedRelease nightly_release(std::int64_t published) {
  FeedRelease r;
  r.tag = std::string(TAG);
  r.prerelease = true;
  r.published_at = published;
  const std::string base = fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/", TAG);
  // The descriptor has to stay the first asset: a later test erases the first element to get a
  // release without one.
  r.assets.push_back({"NIGHTLY.json", 900, base + "NIGHTLY.json", std::string(64, 'b')});
  r.assets.push_back({"Lumetto-nightly.zip", 9000, base + "Lumetto-nightly.zip", std::string(64, 'c')});
  return r;
}

TEST(NightlyCatalog, KeysNameTheAppThePlatformAndTheProfile) {
  const auto& lumetto = *builtin_app("lumetto");
  // Repository, app, system, architecture and profile are all part of the key, so a record never
  // carries over to another build target. An unsupported pair still gets a key.
  EXPECT_EQ(nl::key(lumetto, Os::MacOs, Arch::Arm64),
            "tovrin-nightly/v1:wendmoor/lumetto:lumetto:MacOs:Arm64:LumettoMacV1");
  EXPECT_EQ(nl::key(lumetto, Os::MacOs, Arch::X86), "tovrin-nightly/v1:wendmoor/lumetto:lumetto:MacOs:X86:unsupported");
}

TEST(NightlyCatalog, ListingsNeedTheSignedCatalogAVerifiableDescriptorAndNoNewerInstall) {
  const auto& lumetto = *builtin_app("lumetto");
  const Feed feed = signed_feed_with(nightly_release(G - 100));
  const auto listing = nl::catalog_listing(feed, lumetto, std::nullopt);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->release.tag, TAG);
  EXPECT_EQ(listing->listed_at, G);
  // The installed version equals the listed one here, and only a newer one, such as 1.6.0, hides
  // the listing.
  EXPECT_TRUE(nl::catalog_listing(feed, lumetto, std::string("1.5.0-nightly.20270115.1.2.gabcdef012345")));
  EXPECT_FALSE(nl::catalog_listing(feed, lumetto, std::string("1.6.0")));

  Feed unsigned_feed = feed;
  unsigned_feed.signed_catalog = false;
  EXPECT_FALSE(nl::catalog_listing(unsigned_feed, lumetto, std::nullopt));
  // A release published one second after the catalog was fetched cannot have been in it, so it is
  // not listed.
  EXPECT_FALSE(nl::catalog_listing(signed_feed_with(nightly_release(G + 1)), lumetto, std::nullopt));
  FeedRelease no_descriptor = nightly_release(G - 100);
  no_descriptor.assets.erase(no_descriptor.assets.begin());
  EXPECT_FALSE(nl::catalog_listing(signed_feed_with(no_descriptor), lumetto, std::nullopt));
}

TEST(NightlyCatalog, AnOmissionCountsOnlyWhileTheCatalogIsRecent) {
  const auto& lumetto = *builtin_app("lumetto");
  Feed feed = signed_feed_with(std::nullopt);
  // The repository is compared without regard to case, so this spelling matches wendmoor/lumetto;
  // a different owner further down does not.
  feed.nightly_omissions["lumetto"] = "WendMoor/Lumetto";
  EXPECT_EQ(nl::catalog_omission_time(feed, lumetto, G + 7199), G);
  EXPECT_EQ(nl::catalog_omission_time(feed, lumetto, G + 7200), std::nullopt);
  // A current time before the fetch, as after a clock set back, gives no answer instead of a
  // negative age that would pass as recent.
  EXPECT_EQ(nl::catalog_omission_time(feed, lumetto, G - 1), std::nullopt);
  feed.nightly_omissions["lumetto"] = "someone/lumetto";
  EXPECT_EQ(nl::catalog_omission_time(feed, lumetto, G), std::nullopt);
}

TEST(NightlyCatalog, VerificationStopsWhenTheBudgetOrTheWishRunsOut) {
  const auto& lumetto = *builtin_app("lumetto");
  const auto release = nl::catalog_listing(signed_feed_with(nightly_release(G - 100)), lumetto, std::nullopt)->release;
  int fetches = 0;
  // The empty optional is a successful answer that says the resource does not exist, as opposed to
  // a FetchError.
  const nl::Fetch fetch = [&](const std::string&, std::uint64_t, std::int64_t)
      -> std::expected<std::optional<std::string>, nl::FetchError> {
    ++fetches;
    return std::optional<std::string>();
  };
  std::int64_t elapsed = 0;
  bool wanted = true;
  // Both callbacks read the locals by reference, so changing elapsed or wanted takes effect at the
  // next call without a new Budget.
  const nl::Budget budget{[&] { return elapsed; }, [&] { return wanted; }};
  auto message = [&] {
    auto r = nl::verify_selected(lumetto, Os::MacOs, Arch::Arm64, release, fetch, budget);
    return r ? std::string("verified") : r.error().message;
  };
  EXPECT_EQ(message(), "A required Nightly discovery resource was not found; absence is indeterminate.");
  EXPECT_EQ(fetches, 1);
  wanted = false;
  EXPECT_EQ(message(), "Developer build discovery was turned off.");
  wanted = true;
  elapsed = 30;
  EXPECT_EQ(message(), "The Nightly discovery elapsed-time budget was exhausted before final coverage.");
  // Still one fetch: the wish and the elapsed time are checked before anything is requested.
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(budget.coverage_complete().error().text,
            "The Nightly discovery elapsed-time budget was exhausted before final coverage.");
  // With time left and the wish still on, the missing profile is the only reason to refuse.
  elapsed = 0;
  EXPECT_EQ(nl::verify_selected(lumetto, Os::Linux, Arch::Arm64, release, fetch, budget).error().message,
            "No separate nightly profile is known for this app and platform.");
}

}  // namespace

}  // namespace nightly_lookup_test
