/*
 * Checks how preview subsets are chosen for font files and how they are fetched, held and dropped.
 * The first tests call the key and file selection functions directly on small hand-built indexes.
 * The later ones run a Subsets object against a loopback server. There, begin sets the time and
 * takes in answers, request or ask turns wishes into pending requests, and settle repeats begin
 * until nothing is pending. Time is passed in as plain seconds, so waits and retries are tested
 * without sleeping through them.
 */
#include "tovrin_font_manager/subsets.hpp"

#include <tovrin_font_store/verify.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tovrin_font_manager::panel::subsets::service {
namespace subsets_test {

namespace fs = std::filesystem;
namespace preview = tovrin_font_store::preview;
namespace font_store = tovrin_font_store::store;
using namespace std::chrono_literals;
using tovrin_font_store::index::Sample;
using tovrin_loopback_https::Servers;
using tovrin_loopback_https::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

// The digit fills the whole 64-character hash, so families built with different digits get
// different preview keys. With latin false the scripts stay empty, but the sample script is still
// set, so the family keeps its sample and loses only the claim to cover Latin.
Family family_named(std::string name, char digit, bool latin = true) {
  Family f;
  f.family = std::move(name);
  if (latin) f.scripts = {"Latn"};
  f.sample_script = "Latn";
  f.mirrored = true;
  FontFile file;
  file.path = f.family + "-Regular.ttf";
  file.sha256 = std::string(64, digit);
  file.weight = 400;
  f.files.push_back(file);
  return f;
}

// The sample text "Hello" has to match the text the tests hash with SampleHash::of, or the
// expected keys would differ.
Index index_of(std::vector<Family> families) {
  Index index;
  index.samples["Latn"] = Sample{"Hello", "", ""};
  index.families = std::move(families);
  return index;
}

// The result of make is dereferenced unchecked, so the file's hash and the subset must be ones
// that make accepts.
PreviewKey key_of(const FontFile& file, preview::Subset subset, bool variable = false) {
  return *PreviewKey::make(file.sha256, variable, std::move(subset));
}

TEST(SubsetKeys, TextsCoveredByTheSampleUseIt) {
  const Index index = index_of({family_named("Alpha", '1'), family_named("Beta", '2', false)});
  const Family& latin = index.families[0];
  const Family& other = index.families[1];
  const FontFile& file = latin.files[0];
  const PreviewKey sample = key_of(file, preview::SampleHash::of("Hello"));
  std::string wide;
  // Runs from U+0100 to U+0200 inclusive. All of these take two bytes in UTF-8: 0x100 gives C4 80
  // and 0x200 gives C8 80, so the two-byte formula is enough.
  for (char32_t c = 0x100; c < 0x100 + 257; ++c)
    wide += std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};

  struct Case {
    const Family* family;
    std::string text;
    std::optional<PreviewKey> want;
  };
  // The order of choice shows in the rows. "hello" takes its small h from "Alpha" and the rest
  // from "Hello", so the sample is enough. The z of "Hellz" is in neither, which leads to the
  // ASCII subset for a Latin family and to exact code points for one without Latn. The é lies
  // outside ASCII, so it needs code points even for the Latin family.
  const std::vector<Case> cases = {
      {&latin, "Hello", sample},
      {&latin, "", sample},
      {&latin, "hello", sample},                 // every letter is in the sample or the name
      {&latin, "Hole Alp", sample},              // spaces do not count
      {&latin, "Hellz", key_of(file, preview::Ascii{})},
      {&latin, "H\xC3\xA9llo", key_of(file, preview::Codepoints::from_text("H\xC3\xA9llo"))},
      {&other, "Hellz", key_of(other.files[0], preview::Codepoints::from_text("Hellz"))},
      {&latin, wide, std::nullopt},              // 257 code points have no subset
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_key(index, *c.family, c.family->files[0], false, c.text, {}), c.want) << c.text;
  }

  // A family that is not mirrored gets no key, whether its text would have used the sample or the
  // ASCII subset.
  Family unmirrored = latin;
  unmirrored.mirrored = false;
  EXPECT_FALSE(text_key(index, unmirrored, file, false, "Hello", {}));
  EXPECT_FALSE(text_key(index, unmirrored, file, false, "Hellz", {}));

  // A sample the service lacks gives way to the code points of the sample and the family name.
  const PreviewKey fallback = key_of(file, preview::Codepoints::from_text("HelloAlpha"));
  EXPECT_EQ(sample_fallback(index, latin, file, false), fallback);
  EXPECT_EQ(text_key(index, latin, file, false, "Hello", {sample}), fallback);
  // Missing samples are matched by the whole key. Only the non-variable sample is in the set, so
  // the variable file still asks for its own sample.
  EXPECT_EQ(text_key(index, latin, file, true, "Hello", {sample}),
            key_of(file, preview::SampleHash::of("Hello"), true));

  // Without a sample script there is nothing to hash or to fall back on, and empty text ends at
  // the ASCII subset.
  Family no_sample = latin;
  no_sample.sample_script.reset();
  EXPECT_FALSE(sample_fallback(index, no_sample, file, false));
  EXPECT_EQ(text_key(index, no_sample, file, false, "", {}), key_of(file, preview::Ascii{}));
}

TEST(SubsetKeys, ListFilePrefersAnUprightRegularFile) {
  auto file = [](std::string path, std::string style, std::uint16_t weight, float width) {
    FontFile f;
    f.path = std::move(path);
    f.style = std::move(style);
    f.weight = weight;
    f.width = width;
    return f;
  };
  // Each of the first three files differs from the regular one in a single property, so every
  // property has to count for the last one to win.
  std::vector<FontFile> files = {file("italic", "italic", 400, 100), file("bold", "normal", 700, 100),
                                 file("narrow", "normal", 400, 75), file("regular", "normal", 400, 100)};
  EXPECT_EQ(list_file(files)->path, "regular");
  // With the regular file gone, the narrow one wins over the italic and the bold: style and weight
  // weigh more than width.
  files.pop_back();
  EXPECT_EQ(list_file(files)->path, "narrow");
  EXPECT_EQ(list_file({}), nullptr);
}

// A store whose preview service is a loopback server answering with real WOFF2 subsets.
class SubsetsPeer : public ::testing::Test {
 protected:
  // Runs once for the suite, as the certificate and the font conversion are shared by its tests.
  // The two commands are joined with &&, so a zero status means both worked. On failure woff2_
  // stays null and SetUp reports it. The font bytes are read into memory, so they do not depend on
  // the work directory, which is local to this function.
  static void SetUpTestSuite() {
    ca_ = new TestCa;
    TempDir work;
    const std::string cmd = fmt::format(
        "hb-subset --font-file=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --unicodes=20-7e "
        "--output-file='{0}/a.ttf' >/dev/null 2>&1 && woff2_compress '{0}/a.ttf' >/dev/null 2>&1",
        work.path().string());
    if (std::system(cmd.c_str()) == 0) woff2_ = new std::string(read_file(work / "a.woff2"));
  }
  static void TearDownTestSuite() {
    delete ca_;
    delete woff2_;
    ca_ = nullptr;
    woff2_ = nullptr;
  }

  // A fatal failure here makes GoogleTest skip the test body, so the tests can dereference woff2_
  // without checking it.
  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    ASSERT_TRUE(woff2_) << "hb-subset or woff2_compress failed";
    auto handle = font_store::FontStore::make(dir_ / "store", false,
                                              font_store::StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
    store_ = std::make_shared<store::SuiteStore>(std::move(handle));
    ASSERT_TRUE(store_->set_preview_service(servers_.plain_url()));
  }

  // An empty body stands for the shared WOFF2 font, so an empty answer cannot be set up this way.
  // The same font answers for any key, even one whose characters it lacks, because the tests look
  // at keys and not at glyphs.
  void serve(const PreviewKey& key, std::string body = {}) {
    servers_.serve_plain("/" + key.path(), body.empty() ? *woff2_ : std::move(body));
  }
  // Counts what reached the server, which tells a real fetch from an answer out of memory or the
  // disk cache.
  int hits(const PreviewKey& key) { return servers_.hits("preview:/" + key.path()); }

  // Frames until every request is answered.
  void settle(Subsets& s, double now) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    do {
      s.begin(now, [] {});
      if (s.requested().empty()) return;
      std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "requests left unanswered";
  }

  static inline TestCa* ca_ = nullptr;
  static inline std::string* woff2_ = nullptr;
  // Clears the variable for the length of the test, so a value from the developer's environment
  // cannot get in. It is declared first and so is in force while the members below are
  // constructed.
  ScopedEnv no_env_{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  TempDir dir_;
  // Dereferences ca_ during construction, which works because SetUpTestSuite runs before any
  // fixture object is made.
  Servers servers_{*ca_};
  std::shared_ptr<store::SuiteStore> store_;
};

TEST_F(SubsetsPeer, VisibleCardsComeFirstThenTheBandThenAsciiOnceSettled) {
  const Index index = index_of({family_named("Alpha", '1'), family_named("Beta", '2'), family_named("Gamma", '3')});
  std::vector<PreviewKey> samples, ascii;
  for (const auto& f : index.families) {
    samples.push_back(key_of(f.files[0], preview::SampleHash::of("Hello")));
    ascii.push_back(key_of(f.files[0], preview::Ascii{}));
    serve(samples.back());
    serve(ascii.back());
  }
  const std::vector<std::size_t> rows = {0, 1, 2};
  auto text = [](std::size_t) { return std::string{"Hello"}; };

  Subsets s{store_};
  // The callback holds its own share of the counter, so the counter lives as long as the callback
  // does, and it is atomic because several threads may raise it.
  auto wakes = std::make_shared<std::atomic<int>>(0);  // called from the workers
  s.begin(0, [wakes] { ++*wakes; });
  EXPECT_TRUE(s.enabled());
  EXPECT_TRUE(s.online());
  // The visible range is 0 up to but not including 1, so row 0 is visible and rows 1 and 2 form
  // the band around it.
  s.request(index, rows, 0, 1, text);
  EXPECT_EQ(s.requested(), (std::unordered_map<PreviewKey, std::uint32_t>{
                               {samples[0], VISIBLE_PRIORITY}, {samples[1], BAND_PRIORITY}, {samples[2], BAND_PRIORITY}}));

  settle(s, 1);
  EXPECT_EQ(s.held().size(), 3u);
  EXPECT_GE(wakes->load(), 1);
  // With all samples held, the same call moves on to the ASCII subset, and only for the visible
  // row, although the server has one for each family.
  s.request(index, rows, 0, 1, text);
  EXPECT_EQ(s.requested(), (std::unordered_map<PreviewKey, std::uint32_t>{{ascii[0], ASCII_PRIORITY}}));
  settle(s, 2);

  auto font = s.subset_font(samples[0]);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->path, samples[0].path());
  EXPECT_EQ(font->bytes, s.held().at(samples[0]).bytes) << "shared, not copied";
  EXPECT_TRUE(tovrin_font_store::verify::is_font(*font->bytes));
  EXPECT_EQ(s.drawn(samples[0]), samples[0]);
  for (const auto& k : samples) EXPECT_EQ(hits(k), 1);
}

TEST_F(SubsetsPeer, AMissingSampleFallsBackToItsCodePoints) {
  const Index index = index_of({family_named("Alpha", '1')});
  const FontFile& file = index.families[0].files[0];
  const PreviewKey sample = key_of(file, preview::SampleHash::of("Hello"));
  const PreviewKey fallback = key_of(file, preview::Codepoints::from_text("HelloAlpha"));
  // Only the fallback is served, so the request for the sample finds nothing at the server.
  serve(fallback);
  const std::vector<std::size_t> rows = {0};
  auto text = [](std::size_t) { return std::string{"Hello"}; };

  Subsets s{store_};
  s.begin(0, [] {});
  s.request(index, rows, 0, 1, text);
  settle(s, 0);
  EXPECT_TRUE(s.missing_samples().contains(sample));
  // A missing sample is recorded apart from failures, so no retry period applies and the fallback
  // can be asked for at once.
  EXPECT_TRUE(s.failed().empty());
  EXPECT_EQ(s.sample_key(index, index.families[0], file, false), fallback);

  // The fallback is not fetched on its own when the sample turns out missing. It takes another
  // request call, which now picks the fallback key.
  s.request(index, rows, 0, 1, text);
  EXPECT_TRUE(s.requested().contains(fallback));
  EXPECT_FALSE(s.requested().contains(sample));
  settle(s, 1);
  EXPECT_TRUE(s.held().contains(fallback));
  EXPECT_EQ(hits(sample), 1);

  // A change of the address forgets what was missing.
  ASSERT_TRUE(store_->set_preview_service(servers_.plain_url() + "/other"));
  s.refresh();
  s.begin(2, [] {});
  EXPECT_TRUE(s.missing_samples().empty());
}

TEST_F(SubsetsPeer, FailuresHoldForThirtySecondsAndLastDrawnStandsIn) {
  const Index index = index_of({family_named("Alpha", '1')});
  const FontFile& file = index.families[0].files[0];
  const PreviewKey sample = key_of(file, preview::SampleHash::of("Hello"));
  const PreviewKey changed = key_of(file, preview::Codepoints::from_text("Hello\xC3\xA9"));
  serve(sample);
  serve(changed, "not a woff2 file");
  const std::vector<std::size_t> rows = {0};
  std::string shown = "Hello";
  // Captures by reference, so changing shown alters what the next request call asks for.
  auto text = [&](std::size_t) { return shown; };

  Subsets s{store_};
  s.begin(0, [] {});
  s.request(index, rows, 0, 1, text);
  settle(s, 0);
  s.request(index, rows, 0, 1, text);  // draws the sample

  shown = "Hello\xC3\xA9";
  s.request(index, rows, 0, 1, text);
  EXPECT_EQ(s.drawn(changed), sample) << "the last subset of the same file stands in";
  // The bad answer is taken in at time 10, and the 30 seconds count from there, so the key can be
  // requested again at 40.
  settle(s, 10);
  ASSERT_TRUE(s.failed().contains(changed));
  EXPECT_FALSE(s.last_error()) << "a damaged preview carries no message of the service";
  EXPECT_FALSE(s.drawn(changed));
  EXPECT_FALSE(s.draws_detail(changed));
  ASSERT_TRUE(s.next_frame_in());
  EXPECT_DOUBLE_EQ(*s.next_frame_in(), 30.0);

  // Only 29.9 seconds have passed since the failure at 10, so the key is still held back.
  s.begin(39.9, [] {});
  s.request(index, rows, 0, 1, text);
  EXPECT_FALSE(s.requested().contains(changed));
  s.begin(40, [] {});
  EXPECT_EQ(s.drawn(changed), sample);
  EXPECT_FALSE(s.draws_detail(changed)) << "the sheet reports a failure for as long as it is recorded";
  s.request(index, rows, 0, 1, text);
  EXPECT_TRUE(s.requested().contains(changed));
}

TEST_F(SubsetsPeer, AServiceThatDoesNotAnswerIsReportedOncePerAddress) {
  const Index index = index_of({family_named("Alpha", '1'), family_named("Beta", '2')});
  const std::vector<std::size_t> rows = {0, 1};
  ASSERT_TRUE(store_->set_preview_service("http://127.0.0.1:1"));
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  Subsets s{store_};
  s.begin(0, [] {});
  s.request(index, rows, 0, 2, [](std::size_t) { return std::string{"Hello"}; });
  settle(s, 0);
  // The lines are taken out before the capture is reset, and the checks below work on them.
  const auto lines = log->lines("tovrin_font_manager::panel::subsets::service");
  log.reset();
  const auto at = [&lines](tovrin_log::Level level) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (line.level == level) out.push_back(line.message);
    }
    return out;
  };
  ASSERT_TRUE(s.last_error());
  EXPECT_EQ(s.last_error()->first, "http://127.0.0.1:1");
  EXPECT_EQ(s.failed().size(), 2u);
  // Both families fail, and each failure is logged at debug level. The warning is given once for
  // the address they share.
  EXPECT_EQ(at(tovrin_log::Level::Debug).size(), 2u);
  auto warnings = at(tovrin_log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("font preview server http://127.0.0.1:1 didn't answer: ")) << warnings[0];

  // Back to a working service: the failures are forgotten and an answer clears the error.
  const PreviewKey sample = key_of(index.families[0].files[0], preview::SampleHash::of("Hello"));
  serve(sample);
  ASSERT_TRUE(store_->set_preview_service(servers_.plain_url()));
  s.refresh();
  // Only one second has passed, far less than the 30 a failure holds, so it is the changed address
  // and not time that clears the failures.
  s.begin(1, [] {});
  EXPECT_TRUE(s.failed().empty());
  EXPECT_FALSE(s.last_error());
}

TEST_F(SubsetsPeer, CodePointRequestsWaitForTheSampleSettingsToRest) {
  const Index index = index_of({family_named("Alpha", '1')});
  // The text has characters outside ASCII and outside the sample, so it needs a code point key,
  // the kind that is delayed while settings change.
  const PreviewKey custom = key_of(index.families[0].files[0], preview::Codepoints::from_text("\xC3\xA9t\xC3\xA9"));
  serve(custom);
  const std::vector<std::size_t> rows = {0};
  auto text = [](std::size_t) { return std::string{"\xC3\xA9t\xC3\xA9"}; };

  Subsets s{store_};
  s.begin(10, [] {});
  // No time is passed here, so the change counts from the last begin, at 10.
  s.note_sample_settings("Sentence\n\n\xC3\xA9t\xC3\xA9");
  s.begin(10.1, [] {});
  s.request(index, rows, 0, 1, text);
  EXPECT_FALSE(s.requested().contains(custom));
  EXPECT_TRUE(s.repaint());
  ASSERT_TRUE(s.next_frame_in());
  // The rest period is 0.25 seconds: 10 + 0.25 - 10.1 leaves 0.15. The comparison allows a
  // tolerance because 10.1 has no exact binary form.
  EXPECT_NEAR(*s.next_frame_in(), 0.15, 1e-9);

  s.begin(10.25, [] {});
  s.request(index, rows, 0, 1, text);
  EXPECT_TRUE(s.requested().contains(custom));
  EXPECT_FALSE(s.repaint());
}

TEST_F(SubsetsPeer, TrimKeepsWhatWasUsedInTheLastTwoTicks) {
  const Index index = index_of({family_named("Alpha", '1')});
  const FontFile& file = index.families[0].files[0];
  std::vector<PreviewKey> keys;
  Subsets s{store_};
  s.begin(0, [] {});
  Wanted wanted;
  // One code point per key gives 300 different subsets of the same file, more than the 256 that
  // trim aims for.
  for (char32_t c = 0x100; c < 0x100 + 300; ++c) {
    keys.push_back(key_of(file, preview::Codepoints::from_values({c})));
    serve(keys.back());
    // Collects the key in wanted; the requests go out together with the ask call after the loop.
    s.want(wanted, keys.back(), VISIBLE_PRIORITY);
  }
  s.ask(wanted);
  settle(s, 0);
  ASSERT_EQ(s.held().size(), 300u);

  // Each call counts as a tick even with no sheet open. Three of them put all earlier use outside
  // the last two ticks, so only what is noted next counts as in use.
  for (int i = 0; i < 3; ++i) s.request_detail(std::nullopt, {});
  for (std::size_t i = 0; i < 290; ++i) s.note_drawn(keys[i]);
  s.trim();
  EXPECT_EQ(s.held().size(), 290u) << "more than 256 stay while that many are in use";
  for (std::size_t i = 290; i < 300; ++i) EXPECT_FALSE(s.held().contains(keys[i]));

  // The 290 subsets age out the same way and 10 are marked again. Now trim can go down to 256 by
  // dropping 34 unused ones; which of them go is not checked, only that the 10 in use stay.
  for (int i = 0; i < 3; ++i) s.request_detail(std::nullopt, {});
  for (std::size_t i = 0; i < 10; ++i) s.note_drawn(keys[i]);
  s.trim();
  EXPECT_EQ(s.held().size(), 256u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(s.held().contains(keys[i]));
}

TEST_F(SubsetsPeer, OfflineOnlyWhatIsOnDiskOrAlreadyAskedIsWanted) {
  const Index index = index_of({family_named("Alpha", '1')});
  const FontFile& file = index.families[0].files[0];
  const PreviewKey cached = key_of(file, preview::Ascii{});
  const PreviewKey absent = key_of(file, preview::Codepoints::from_text("\xC3\xA9"));
  serve(cached);
  {
    // Fills the disk cache while the service is still enabled. The object is gone after the block,
    // so the one below starts with nothing in memory and has to read from disk.
    Subsets warm{store_};
    warm.begin(0, [] {});
    warm.ask({{cached, 1}});
    settle(warm, 0);
    ASSERT_TRUE(warm.held().contains(cached));
  }

  ASSERT_TRUE(store_->set_previews_enabled(false));
  Subsets s{store_};
  s.begin(0, [] {});
  EXPECT_TRUE(s.enabled());
  EXPECT_FALSE(s.online());
  Wanted wanted;
  s.want(wanted, cached, 3);
  s.want(wanted, absent, 3);
  // Offline, want leaves out a key that is not on disk, so no request is made that could not be
  // answered.
  EXPECT_EQ(wanted, (Wanted{{cached, 3}}));
  s.ask(wanted);
  settle(s, 1);
  EXPECT_TRUE(s.held().contains(cached));
  // The single hit comes from the warming step above.
  EXPECT_EQ(hits(cached), 1) << "answered from the disk cache";
}

TEST_F(SubsetsPeer, CancellingKeepsTheDetailsSheetsRequests) {
  const Index index = index_of({family_named("Alpha", '1'), family_named("Beta", '2')});
  const Family& sheet = index.families[1];
  const std::vector<std::size_t> rows = {0};
  Subsets s{store_};
  s.begin(0, [] {});
  // The family has one file, so position 7 is past its end and is skipped, leaving a single detail
  // key.
  s.request_detail(Details{&index, &sheet, "Hello"}, std::vector<std::size_t>{0, 7});
  const PreviewKey detail = key_of(sheet.files[0], preview::SampleHash::of("Hello"));
  EXPECT_EQ(s.detail_keys(), KeySet{detail});
  EXPECT_EQ(s.requested().at(detail), DETAIL_PRIORITY);

  s.request(index, rows, 0, 1, [](std::size_t) { return std::string{"Hello"}; });
  EXPECT_EQ(s.requested().size(), 2u);
  s.cancel_all();
  // The card's request is dropped and the sheet's stays. Calling again changes nothing, so the
  // protection lasts as long as the sheet is open.
  EXPECT_EQ(s.requested().size(), 1u);
  EXPECT_TRUE(s.requested().contains(detail));
  s.cancel_all();
  EXPECT_TRUE(s.requested().contains(detail));

  // A higher priority is sent again, the same one is not.
  const PreviewKey other = key_of(index.families[0].files[0], preview::Ascii{});
  s.ask({{other, 1}});
  s.ask({{other, 2}});
  EXPECT_EQ(s.requested().at(other), 2u);
  {
    auto state = s.previews()->lock();
    // A worker may already have taken the request, so the entry can be gone, and its priority is
    // checked only if it is still waiting. The block ends the lock before the next calls on s.
    if (auto it = state->pending.find(other); it != state->pending.end()) {
      EXPECT_EQ(it->second.priority, 2u);
    }
  }

  // With the sheet closed everything goes.
  s.request_detail(std::nullopt, {});
  EXPECT_TRUE(s.detail_keys().empty());
  s.cancel_all();
  EXPECT_TRUE(s.requested().empty());
}

}  // namespace subsets_test
}  // namespace tovrin_font_manager::panel::subsets::service
