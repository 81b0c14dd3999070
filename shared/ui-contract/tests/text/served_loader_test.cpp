// The served-font loader with a fetcher that answers when told, on a clock that moves when told:
// one fetch per face in flight, the back-off after failures, which served face a missing
// character fetches, and a Thai face that fails, backs off and is installed when it arrives.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <gui/containers.hpp>
#include <gui/ui.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "fonts/served/loader.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::served::loader {
namespace served_loader_test {
namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;

// Records requests and timers without acting on them, so a test decides when a fetch finishes and
// when a timer's time has come. The mutex guards the clock and the lists alone: callbacks are
// moved out first and run after it is released, because a completion or timer may call fetch, now
// or call_after again, and one thread cannot lock a std::mutex twice.
class FakeFetcher final : public FontFetcher {
 public:
  struct Request {
    FetchKey key;
    std::move_only_function<void(Result)> done;
  };

  // The names are copied into owned strings, because the request stays in the list after the call,
  // when the views may no longer point at anything.
  void fetch(std::string_view family, std::string_view style, std::move_only_function<void(Result)> done) override {
    std::lock_guard lock(mutex_);
    requests_.push_back({{std::string(family), std::string(style)}, std::move(done)});
  }
  double now() override {
    std::lock_guard lock(mutex_);
    return clock_;
  }
  void call_after(double seconds, std::move_only_function<void()> f) override {
    std::lock_guard lock(mutex_);
    // Waits are kept here for good, while timers_ loses its entries as they run, so a test can
    // compare the whole back-off sequence at any time.
    delays_.push_back(seconds);
    // The due time is absolute: a wait of 2 asked for at clock 1000 is stored as 1002.
    timers_.emplace_back(clock_ + seconds, std::move(f));
  }

  // Moves the clock and runs the timers that are due.
  void advance(double seconds) {
    std::vector<std::move_only_function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      clock_ += seconds;
      for (auto it = timers_.begin(); it != timers_.end();) {
        // A timer is due at exactly its time, so advancing by the very wait that was asked for is
        // enough to run it.
        if (it->first <= clock_) {
          due.push_back(std::move(it->second));
          it = timers_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Run without the lock. A timer that one of these callbacks adds goes into timers_ and waits
    // for the next advance, even if its delay is zero.
    for (auto& f : due) f();
  }
  // Lists every request so far in the order asked, the completed ones included, so tests compare a
  // whole history and not what is open now.
  std::vector<FetchKey> asked() {
    std::lock_guard lock(mutex_);
    std::vector<FetchKey> out;
    for (const auto& r : requests_) out.push_back(r.key);
    return out;
  }
  // Completes the oldest open request.
  void complete(Result result) {
    std::move_only_function<void(Result)> done;
    {
      std::lock_guard lock(mutex_);
      // ASSERT_LT returns from this function when nothing is open, so no callback runs. The
      // calling test is marked as failed but goes on.
      ASSERT_LT(completed_, requests_.size());
      // completed_ is the index of the oldest open request. The entry itself stays in the list for
      // asked(); just its callback is moved out.
      done = std::move(requests_[completed_++].done);
    }
    done(std::move(result));
  }
  std::size_t open() {
    std::lock_guard lock(mutex_);
    // This unsigned difference cannot wrap, because complete() raises the count only while it is
    // below the number of requests.
    return requests_.size() - completed_;
  }
  std::vector<double> delays() {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  // Fails every open request: a completion holds its loader until it runs.
  void drain() {
    while (open() > 0) complete(std::unexpected("test over"));
  }

 private:
  std::mutex mutex_;
  // Tests that check an absolute retry time rely on this start: after a wait of 32 they expect
  // 1032.
  double clock_ = 1000.0;
  std::vector<Request> requests_;
  std::size_t completed_ = 0;
  std::vector<std::pair<double, std::move_only_function<void()>>> timers_;
  std::vector<double> delays_;
};

const FetchKey THAI{"thai", "regular"};
const std::string_view THAI_SCRIPTS[] = {"Thai"};
const auto THAI_COVERAGE = text_support::coverage_of({{0x0E01, 0x0E5B}});

// The wait is two to the power of the failure count, held at 600 seconds: the ninth failure gives
// 512, and the tenth, which would give 1024, gives 600.
TEST(ServedLoader, BackOffDoublesFromTwoSecondsToTenMinutes) {
  const double want[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600};
  for (std::uint32_t n = 1; n <= std::size(want); ++n) EXPECT_EQ(back_off(n), want[n - 1]) << n;
  // A count far past the cap must still give the cap; plain integer doubling would have overflowed
  // long before 1000.
  EXPECT_EQ(back_off(1000), 600.0);
}

TEST(ServedLoader, OneFetchInFlightAndFailuresCountFromOneAfterASuccess) {
  gui::Context ctx;
  auto fetcher = std::make_shared<FakeFetcher>();
  auto loader = Loader::create(ctx, fetcher);
  loader->fetch(THAI);
  // The key is already in flight, so the second call must not reach the fetcher.
  loader->fetch(THAI);
  EXPECT_EQ(fetcher->asked(), std::vector<FetchKey>{THAI});
  // Each round fails the open request and starts the next one without moving the clock, so a
  // direct fetch does not wait for the retry time. Five rounds leave five failures and a sixth
  // request open, which the success further down completes.
  for (int i = 0; i < 5; ++i) {
    fetcher->complete(std::unexpected("offline"));
    loader->fetch(THAI);
  }
  EXPECT_EQ(fetcher->delays(), (std::vector<double>{2, 4, 8, 16, 32}));
  const auto failure = loader->with_state([](State& s) { return s.failures.at(THAI); });
  EXPECT_EQ(failure.attempts, 5U);
  EXPECT_EQ(failure.retry_at, 1000.0 + 32.0);

  fetcher->complete(std::vector<std::uint8_t>{1, 2, 3});
  // A success removes the failure record as well as the in-flight mark. That is what makes the
  // next failure count as the first, with a wait of 2 and not 64.
  EXPECT_TRUE(loader->with_state([](State& s) { return s.failures.empty() && s.arrived.contains(THAI) && s.in_flight.empty(); }));
  // An arrived face can still be fetched by a direct call; the completion on the next line needs
  // this open request.
  loader->fetch(THAI);
  fetcher->complete(std::unexpected("offline again"));
  EXPECT_EQ(fetcher->delays().back(), 2.0);
}

TEST(ServedLoader, ACompletionWithoutAStackOnlyRecordsAndWakes) {
  gui::Context ctx;
  int wakes = 0;
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++wakes; });
  auto fetcher = std::make_shared<FakeFetcher>();
  auto loader = Loader::create(ctx, fetcher);
  loader->fetch(THAI);
  fetcher->complete(std::vector<std::uint8_t>{7});
  EXPECT_GT(wakes, 0);
  // With no stack to install into, the completion stores the bytes and sets reload, and leaves
  // reinstall unset.
  EXPECT_TRUE(loader->with_state([](State& s) { return s.reload && !s.reinstall && !s.stack && s.arrived.size() == 1; }));
}

// Served faces for the character requests, all in the proportional list.
struct Catalogue {
  // The symbol face covers everything the emoji and math faces cover. Coverage alone therefore
  // cannot decide between them, and the tests see the effect of script and presentation.
  std::vector<std::uint8_t> symbols = text_support::coverage_of({{0x2200, 0x2200}, {0x2708, 0x2708}, {0x1F600, 0x1F600}});
  std::vector<std::uint8_t> emoji = text_support::coverage_of({{0x2708, 0x2708}, {0x1F600, 0x1F600}});
  std::vector<std::uint8_t> math = text_support::coverage_of({{0x2200, 0x2200}});
  std::vector<std::uint8_t> latin = text_support::coverage_of({{0x00E9, 0x00E9}});
  static constexpr std::string_view ZSYM[] = {"Zsym"};
  static constexpr std::string_view ZSYE[] = {"Zsye"};
  static constexpr std::string_view ZMTH[] = {"Zmth"};
  static constexpr std::string_view LATN_HANI[] = {"Latn", "Hani"};
  static constexpr std::string_view LATN[] = {"Latn"};

  stack::Stack stack() const {
    stack::Stack s;
    s.served = {
        {.family = "Han", .style = "Regular", .scripts = LATN_HANI, .fetch_family = "han", .fetch_style = "r", .coverage = latin},
        {.family = "Latin", .style = "Regular", .scripts = LATN, .fetch_family = "latin", .fetch_style = "r", .coverage = latin},
        {.family = "Emoji", .style = "Regular", .scripts = ZSYE, .fetch_family = "emoji", .fetch_style = "r", .coverage = emoji},
        {.family = "Math", .style = "Regular", .scripts = ZMTH, .fetch_family = "math", .fetch_style = "r", .coverage = math},
        {.family = "Symbols", .style = "Regular", .scripts = ZSYM, .fetch_family = "symbols", .fetch_style = "r", .coverage = symbols},
    };
    // Lists name a served face by family and style joined with a space, while the fetcher is asked
    // by the fetch names: "Emoji Regular" here is fetched as "emoji" and "r".
    s.definitions.families[gui::FontFamily::proportional()] = {"Han Regular", "Emoji Regular", "Symbols Regular"};
    // The rest come through the fallback chain.
    s.faces.set_chain(gui::FontFamily::proportional(), {"Math Regular", "Latin Regular"});
    return s;
  }
};

// Puts the stack straight into the loader's state, with no installation and no pass, so the
// requests seen by the fetcher come from the test's own calls.
class CharacterRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    loader = Loader::create(ctx, fetcher);
    loader->with_state([&](State& s) { s.stack = catalogue.stack(); });
  }
  // An open request holds its completion, which holds the loader, which was given this fetcher.
  // Failing the open requests breaks that ring before the fixture goes away.
  void TearDown() override { fetcher->drain(); }
  std::vector<std::string> fetched_for(std::u32string_view text) {
    // The family "other" has no list in the stack, yet the proportional faces are searched for it.
    // No font is returned at once, because the lookup just starts a fetch.
    EXPECT_FALSE(loader->font_for_missing(gui::FontFamily::named("other"), text));
    std::vector<std::string> out;
    // The result is the whole history of the fixture, so a second call in one test also shows the
    // names from the first.
    for (const auto& [family, style] : fetcher->asked()) out.push_back(family);
    return out;
  }

  gui::Context ctx;
  std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
  std::shared_ptr<Loader> loader;
  Catalogue catalogue;
};

TEST_F(CharacterRequests, ThePresentationSelectorsChooseEmojiOrText) {
  EXPECT_EQ(fetched_for(U"\u2708\uFE0F"), std::vector<std::string>{"emoji"});
}

TEST_F(CharacterRequests, AnEmojiAskedAsTextTakesASymbolFace) {
  // The emoji face covers this character too and stands before the symbol face in the list, so the
  // text selector has to outweigh the order.
  EXPECT_EQ(fetched_for(U"\U0001F600\uFE0E"), std::vector<std::string>{"symbols"});
}

TEST_F(CharacterRequests, MathematicsTriesMathFacesThenSymbolFaces) {
  EXPECT_EQ(fetched_for(U"\u2200"), std::vector<std::string>{"math"});
  // Failed, and its back-off has not passed: the symbol face is next.
  fetcher->complete(std::unexpected("gone"));
  // The clock has not moved, so the math face is still within its two-second wait. "math" is the
  // earlier request and "symbols" the new one.
  EXPECT_EQ(fetched_for(U"\u2200"), (std::vector<std::string>{"math", "symbols"}));
}

TEST_F(CharacterRequests, ALatinCharacterNeverBringsInAHanFace) {
  // The Han face covers this character, lists Latn among its scripts and comes first in the
  // proportional list. It is passed over because it also serves Hani.
  EXPECT_EQ(fetched_for(U"\u00E9"), std::vector<std::string>{"latin"});
}

TEST_F(CharacterRequests, AFaceInFlightOrArrivedEndsTheSearch) {
  // Started directly, so the search finds the math face in flight and must stop there and not move
  // on to the symbol face, which covers the character as well.
  loader->fetch({"math", "r"});
  EXPECT_EQ(fetched_for(U"\u2200"), std::vector<std::string>{"math"});
  fetcher->complete(std::vector<std::uint8_t>{1});
  EXPECT_EQ(fetched_for(U"\u2200"), std::vector<std::string>{"math"});
  // Nothing at all covers it, or nothing is stored.
  EXPECT_EQ(fetched_for(U"\u4E00"), std::vector<std::string>{"math"});
  // Without a stack there are no served faces to search, so even a character the Latin face covers
  // starts no fetch.
  loader->with_state([](State& s) { s.stack.reset(); });
  EXPECT_EQ(fetched_for(U"\u00E9"), std::vector<std::string>{"math"});
}

// A Thai face served on demand, in the proportional list after the defaults.
stack::Stack thai_stack(std::shared_ptr<FontFetcher> fetcher) {
  stack::Stack s;
  s.definitions = defaults::deflated_default_definitions();
  // Added last, so the default faces are tried first and Thai text is what falls through to this
  // one.
  s.definitions.families[gui::FontFamily::proportional()].push_back("Noto Sans Thai Regular");
  s.served = {{.family = "Noto Sans Thai", .style = "Regular", .scripts = THAI_SCRIPTS, .fetch_family = "thai",
               .fetch_style = "regular", .coverage = THAI_COVERAGE}};
  // A face named here is asked for during installation, before any text needs it.
  s.downloads = {"Noto Sans Thai Regular"};
  s.fetcher = std::move(fetcher);
  return s;
}

TEST(ServedFonts, AThaiFaceBacksOffOnFailuresAndIsInstalledWhenItArrives) {
  tovrin_ui_testing::Harness h;
  auto fetcher = std::make_shared<FakeFetcher>();
  const auto stack = thai_stack(fetcher);
  stack.install(h.ctx());
  // The download is asked for at once.
  EXPECT_EQ(fetcher->asked(), std::vector<FetchKey>{THAI});
  const auto thai = gui::FontFamily::proportional();
  auto frame = [&] {
    h.frame([](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [](gui::Ui& ui) { ui.label("สวัสดี"); });
    });
  };
  // A pass with Thai text while the download is open must not ask a second time; the first check
  // in the loop expects one open request.
  frame();

  const double want[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600};
  // Each round fails the open request, shows that passes within the wait ask for nothing, then
  // moves the clock by exactly the wait and lets passes ask again. The eleven failures leave a
  // twelfth request open for the success below.
  for (std::size_t n = 0; n < std::size(want); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(fetcher->open(), 1U);
    fetcher->complete(std::unexpected("unreachable"));
    EXPECT_EQ(fetcher->delays().back(), want[n]);
    // Until the wait is over, text asking for Thai fetches nothing.
    frame();
    frame();
    EXPECT_EQ(fetcher->open(), 0U);
    fetcher->advance(want[n]);
    frame();
    frame();
  }
  ASSERT_EQ(fetcher->open(), 1U);
  EXPECT_FALSE(toolkit_fonts::has_glyph(h.ctx(), thai, U'ส'));

  fetcher->complete(text_support::bytes_of(text_support::font_file("noto_thai")));
  frame();
  EXPECT_TRUE(toolkit_fonts::has_font_data(h.ctx(), "Noto Sans Thai Regular"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), thai, U'ส'));
  EXPECT_EQ(toolkit_fonts::definitions(h.ctx()).families.at(thai).back(), "Noto Sans Thai Regular");

  // A later installation provides the arrived face again and fetches nothing.
  const auto asked = fetcher->asked().size();
  stack.install(h.ctx());
  EXPECT_EQ(fetcher->asked().size(), asked);
  EXPECT_TRUE(toolkit_fonts::has_font_data(h.ctx(), "Noto Sans Thai Regular"));
  const auto loader = Service<Slot>::run(h.ctx(), [](Slot& s) noexcept { return s.loader; });
  EXPECT_EQ(Service<Slot>::run(h.ctx(), [](Slot& s) noexcept { return s.loader; }), loader);
}

// Completes every fetch before returning from it, against the fetcher contract.
class EagerFetcher final : public FontFetcher {
 public:
  explicit EagerFetcher(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void fetch(std::string_view, std::string_view, std::move_only_function<void(Result)> done) override {
    ++fetches;
    // The completion runs on the caller's stack before fetch returns, so a lock the caller held
    // across the call would still be held when the completion wants it.
    done(bytes_);
  }
  double now() override { return 0.0; }
  // Dropping the timer is harmless here, since every fetch succeeds and no back-off has to end.
  void call_after(double, std::move_only_function<void()>) override {}
  int fetches = 0;

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(ServedFonts, AFetchCompletedInsideTheProvidersLookupIsInstalledAtTheNextPass) {
  tovrin_ui_testing::Harness h;
  auto fetcher = std::make_shared<EagerFetcher>(text_support::bytes_of(text_support::font_file("noto_thai")));
  auto stack = thai_stack(fetcher);
  // Nothing to download: only a missing character asks for the face, from under the installed
  // faces' read lock, and its completion runs right there.
  stack.downloads.clear();
  stack.install(h.ctx());
  EXPECT_EQ(fetcher->fetches, 0);
  // Several passes give the missing character time to be met, the face to be installed and the
  // text to be laid out again. The count of one afterwards shows that the later passes do not
  // fetch again.
  for (int i = 0; i < 4; ++i) {
    h.frame([](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [](gui::Ui& ui) { ui.label("ภาษาไทย"); }); });
  }
  EXPECT_EQ(fetcher->fetches, 1);
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), gui::FontFamily::proportional(), U'ภ'));
}

}  // namespace
}  // namespace served_loader_test
}  // namespace tovrin_ui_contract::fonts::served::loader
