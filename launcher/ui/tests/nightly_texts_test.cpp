/*
 * Checks the wording and colours of the developer-builds cards: the problem line, retry wait,
 * failure messages, build identity, status times and the width of the channel label. Functions
 * that return text are compared directly. Those that draw are run in an off-screen frame, and
 * painted turns the frame's output into a list of labels with text, colour and whether they were
 * cut. The time is passed in as NOW, so the waits and ages in the expected strings are fixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/shape.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/nightly.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "look_harness.hpp"
#include "nightly/switch.hpp"
#include "nightly/texts.hpp"

namespace nightly_texts_test {

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace nightly = palevo_launcher_ui::nightly;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::theme::Palette;

constexpr std::int64_t NOW = 1'750'000'000;
constexpr std::string_view BUILD = "v1.4.0-nightly.20250314.2.1.g0123456789ab";
constexpr std::string_view NEWER = "v1.4.0-nightly.20250320.1.1.gfedcba987654";

AppEntry dev_entry() {
  return AppEntry(std::make_shared<const core::catalog::TovrinApp>(*core::catalog::builtin_app("lumetto")));
}

// Returns the lookup result instead of writing it into an entry, so a case can choose between this
// and the other outcomes.
proto::LatestRelease found(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return {proto::LatestRelease::Found{r}};
}

void install(AppEntry& e, std::string_view version) {
  core::status::Installed i;
  i.location = "/Applications/Lumetto.app";
  i.version = core::version::parse(version);
  e.installed = i;
}

// The text and the colour of each label a frame painted, in order.
struct Painted {
  // Filled by position in painted, so the order of these fields matters.
  std::string text;
  gui::Color32 color;
  bool elided = false;
};
std::vector<Painted> painted(const gui::FullOutput& out) {
  std::vector<Painted> found;
  for (const auto& shape : look_harness::Frames::page_shapes(out)) {
    const auto* text = std::get_if<gui::shape::Text>(&shape.v);
    if (text == nullptr) continue;
    // This colour stands in only for text with no drawn glyphs. Otherwise the first vertex of the
    // first row that has any decides, since it holds the colour the glyphs were laid out with.
    gui::Color32 color = text->override_text_color.value_or(text->fallback_color);
    for (const auto& row : text->galley->rows)
      if (!row.visuals.vertices.empty()) {
        color = row.visuals.vertices.front().color;
        break;
      }
    found.push_back({text->galley->text, color, text->galley->elided});
  }
  return found;
}

}  // namespace

TEST(NightlyCheckProblem, FirstMatchingRuleWins) {
  const Palette& p = Palette::LIGHT;
  // Unknown means no lookup result at all, None a lookup that found nothing published. They read
  // differently: the first gives a muted line, the second no line.
  enum class Latest { Unknown, Found, None, Failed };
  struct Case {
    const char* name;
    proto::NightlyStatus status;
    Latest latest;
    std::optional<bool> downloadable;
    std::optional<std::string_view> installed;
    // Empty means that no line is expected, and the colour of such a row is never looked at.
    std::optional<std::string_view> text;
    gui::Color32 color;
  };
  proto::NightlyStatus fresh;
  fresh.last_verified = NOW - 60;
  fresh.last_attempt = NOW - 60;
  // Each call changes a copy, so the fresh status stays as it is for the following rows.
  auto with = [&](auto change) {
    proto::NightlyStatus s = fresh;
    change(s);
    return s;
  };
  const std::string_view VERIFY = "Couldn\u2019t verify the latest build.";
  const std::string_view OUTDATED = "Build info is outdated.";
  const std::string_view NO_INFO = "No verified build information.";
  const std::string_view CANT = "This build can\u2019t be installed.";
  // The rows fix the order of the rules: a failure (an error, a failed lookup or a running
  // back-off) comes first, then outdated information, then missing information, then a build that
  // can't be installed. The time limits are exact: a back-off ending now is over, validity ending
  // now still holds, and 21,600 seconds is old. A build that can't be installed is mentioned only
  // if it could matter, so the line is dropped when the installed build is known to be as new.
  const Case cases[] = {
      {"error beats a fresh verification", with([](auto& s) { s.problem = "503"; }), Latest::Found, true, {}, VERIFY, p.bad},
      {"lookup error", fresh, Latest::Failed, {}, {}, VERIFY, p.bad},
      {"in back-off", with([](auto& s) { s.failed_until = NOW + 1; }), Latest::Found, true, {}, VERIFY, p.bad},
      {"back-off over", with([](auto& s) { s.failed_until = NOW; }), Latest::Found, true, {}, std::nullopt, {}},
      {"21599 s is fresh", with([](auto& s) { s.last_verified = NOW - 21'599; }), Latest::Found, true, {}, std::nullopt, {}},
      {"21600 s is old", with([](auto& s) { s.last_verified = NOW - 21'600; }), Latest::Found, true, {}, OUTDATED, p.warn},
      {"verified in the future", with([](auto& s) { s.last_verified = NOW + 5; }), Latest::Found, true, {}, OUTDATED, p.warn},
      {"not yet valid", with([](auto& s) { s.outdated_before = NOW + 1; }), Latest::Found, true, {}, OUTDATED, p.warn},
      {"expired", with([](auto& s) { s.outdated_after = NOW - 1; }), Latest::Found, true, {}, OUTDATED, p.warn},
      {"expires now", with([](auto& s) { s.outdated_after = NOW; }), Latest::Found, true, {}, std::nullopt, {}},
      {"marked stale", with([](auto& s) { s.outdated = true; }), Latest::Found, true, {}, OUTDATED, p.warn},
      {"never looked up", fresh, Latest::Unknown, {}, {}, NO_INFO, p.ink_muted},
      {"none published", fresh, Latest::None, false, {}, std::nullopt, {}},
      {"not downloadable, unknown update", fresh, Latest::Found, false, {}, CANT, p.warn},
      {"not downloadable, undetermined", fresh, Latest::Found, std::nullopt, {}, CANT, p.warn},
      {"not downloadable, newer build", fresh, Latest::Found, false, BUILD, CANT, p.warn},
      {"not downloadable, nothing newer", fresh, Latest::Found, false, NEWER, std::nullopt, {}},
      {"only attempted", proto::NightlyStatus{.last_attempt = NOW - 5}, Latest::Found, true, {}, NO_INFO, p.ink_muted},
      {"nothing at all", proto::NightlyStatus{}, Latest::Found, true, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    AppEntry e = dev_entry();
    // For Unknown none of these three lines applies, and the entry keeps the empty result it was
    // built with.
    if (c.latest == Latest::Found) e.latest = found(NEWER);
    if (c.latest == Latest::None) e.latest = proto::LatestRelease{proto::LatestRelease::NoRelease{}};
    if (c.latest == Latest::Failed) e.latest = proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}};
    e.downloadable = c.downloadable;
    if (c.installed) install(e, *c.installed);
    const auto line = nightly::check_problem(e, c.status, NOW, p);
    if (!c.text) {
      EXPECT_FALSE(line) << c.name;
      continue;
    }
    // Must be an ASSERT, as the next two lines dereference the result.
    ASSERT_TRUE(line) << c.name;
    EXPECT_EQ(line->text, *c.text) << c.name;
    EXPECT_EQ(line->color, c.color) << c.name;
  }
}

// The wait is (at - now + 59) / 60 in whole numbers: 1 second gives 60 / 60 = 1, 60 seconds gives
// 119 / 60 = 1, and 61 seconds gives 120 / 60 = 2. Rounding up keeps the text from promising a
// retry too early, and a wait still ahead never reads as 0 min.
TEST(NightlyRetryLine, RoundsTheWaitUpToWholeMinutes) {
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  const struct {
    // Stands for whether a retry time is known. When false, the time is ignored even if it lies
    // ahead.
    bool has;
    std::int64_t at;
    std::int64_t now;
    std::optional<std::string> line;
  } cases[] = {
      {true, NOW, NOW, std::nullopt},
      {true, NOW - 10, NOW, std::nullopt},
      {false, NOW + 600, NOW, std::nullopt},
      {true, NOW + 1, NOW, "Retry available in 1 min"},
      {true, NOW + 60, NOW, "Retry available in 1 min"},
      {true, NOW + 61, NOW, "Retry available in 2 min"},
      {true, NOW + 7'200, NOW, "Retry available in 120 min"},
      // Far ends of the clock saturate instead of wrapping.
      {true, MAX, MIN, "Retry available in " + std::to_string(MAX / 60) + " min"},
      {true, MAX, NOW, "Retry available in " + std::to_string((MAX - NOW + 59) / 60) + " min"},
  };
  // In the row from MIN to MAX the true difference doesn't fit in 64 bits. It is held at MAX, and
  // adding 59 must not wrap either, so the result is MAX / 60.
  for (const auto& c : cases) EXPECT_EQ(nightly::retry_line(c.has, c.at, c.now), c.line) << c.at << " " << c.now;
}

TEST(NightlyFailure, NamesTheAppAndTranslatesTheReason) {
  using Job = proto::NightlyJob;
  // The job kind picks the sentence and the id is turned into the catalog's display name. The
  // reason is appended unchanged.
  EXPECT_EQ(nightly::nightly_job_failure("lumetto", Job::Launch, "no bundle"),
            "Couldn\u2019t open the Lumetto developer build: no bundle");
  EXPECT_EQ(nightly::nightly_job_failure("lumetto", Job::Install, "disk full"),
            "Couldn\u2019t finish installing the Lumetto developer build: disk full");
  EXPECT_EQ(nightly::nightly_job_failure("lumetto", Job::Uninstall, "busy"),
            "Couldn\u2019t finish uninstalling the Lumetto developer build: busy");
  // Kinds past Install take the uninstall sentence.
  EXPECT_EQ(nightly::nightly_job_failure("lumetto", static_cast<Job>(7), "x"),
            "Couldn\u2019t finish uninstalling the Lumetto developer build: x");
  // An id outside the catalog shows as itself, and a case-folded id is not a match.
  EXPECT_EQ(nightly::nightly_failure("zz-unknown", "gone", "{app} developer build: {reason}"),
            "zz-unknown developer build: gone");
  EXPECT_EQ(nightly::nightly_failure("Lumetto", "gone", "{app}: {reason}"), "Lumetto: gone");
  // The reason here is itself a placeholder. Filling in {app} again after {reason} would turn this
  // into "Lumetto: Lumetto", so inserted values must not be searched again.
  EXPECT_EQ(nightly::nightly_failure("lumetto", "{app}", "{app}: {reason}"), "Lumetto: {app}")
      << "values are inserted as they are";

}

// The first line uses the dated pattern when the version holds a valid build date and the fallback
// otherwise. The version follows as written, in the muted colour, or is left out when there is
// none. Dates read month/day/year without padding: 20250314 becomes 3/14/2025, while 29 February
// 2025 doesn't exist and gets the fallback.
TEST(NightlyBuildIdentity, DatedLineOrFallbackThenTheVersion) {
  const Palette& p = Palette::LIGHT;
  struct Case {
    std::optional<std::string_view> version;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {BUILD, {"Installed \u00b7 3/14/2025", std::string(BUILD)}},
      {"1.4.0-nightly.20240229.1.1.gABCDEF012345", {"Installed \u00b7 2/29/2024", "1.4.0-nightly.20240229.1.1.gABCDEF012345"}},
      {"1.4.0-nightly.20250229.1.1.g0123456789ab", {"Installed", "1.4.0-nightly.20250229.1.1.g0123456789ab"}},
      {"2.0.0", {"Installed", "2.0.0"}},
      {std::nullopt, {"Installed"}},
  };
  for (const Case& c : cases) {
    look_harness::Frames f({600, 200});
    const auto out = f.frame([&](gui::Ui& ui) {
      nightly::build_identity(ui, c.version, "Installed \u00b7 {date}", "Installed", p.ink, p.ink_muted);
    });
    const auto labels = painted(out);
    // The counts have to match before the loop, which indexes both lists by the same i.
    ASSERT_EQ(labels.size(), c.lines.size()) << c.lines[0];
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i].text, c.lines[i]);
    EXPECT_EQ(labels[0].color, p.ink);
    if (labels.size() == 2) {
      EXPECT_EQ(labels[1].color, p.ink_muted);
    }
  }
  // A long version stays on one row, cut to the room.
  look_harness::Frames narrow({120, 200});
  const auto labels = painted(narrow.frame([&](gui::Ui& ui) {
    nightly::build_identity(ui, BUILD, "Available \u00b7 {date}", "Available", p.ink, p.ink_muted);
  }));
  // Still two labels at a width of 120: the long version is neither wrapped into more labels nor
  // dropped.
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_TRUE(labels[1].elided);
}

// The attempt line appears only when it says something the verified line doesn't, so equal times
// give one line. The retry line waits for the later of the two times: with retry_at at 30 seconds
// and failed_until at 90 it reads 2 min, where the earlier time would give 1. A retry time equal
// to now gives no line.
TEST(NightlyStatusTimes, VerifiedAttemptAndRetryLines) {
  struct Case {
    proto::NightlyStatus status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{.last_attempt = NOW - 120, .last_verified = NOW - 120}, {"Last verified: 2 min ago"}},
      {{.last_attempt = NOW - 60, .last_verified = NOW - 7'200}, {"Last verified: 2 h ago", "Last attempt: 1 min ago"}},
      {{.last_attempt = NOW - 60, .retry_at = NOW + 30, .failed_until = NOW + 90},
       {"Last attempt: 1 min ago", "Retry available in 2 min"}},
      {{.retry_at = NOW}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    look_harness::Frames f({600, 200});
    const auto labels = painted(f.frame([&](gui::Ui& ui) { nightly::nightly_status_times(ui, c.status, NOW); }));
    std::vector<std::string> texts;
    for (const auto& l : labels) texts.push_back(l.text);
    EXPECT_EQ(texts, c.lines);
    for (const auto& label : labels) {
      // Only the two "Last" lines have their colour checked; the retry line is left out of this
      // test.
      if (label.text.starts_with("Last")) {
        EXPECT_EQ(label.color, Palette::LIGHT.ink_muted) << label.text;
      }
    }
  }
}

// Text width counts up to 140 and 25 is added for the room around it, so the label can't grow past
// 165 however long a translation is. Two hundred wide letters reach that cap exactly, while a
// short word stays below it.
TEST(NightlyChannelLabel, WidthIsCappedTextPlusRoom) {
  look_harness::Frames f;
  float short_width = 0;
  float long_width = 0;
  // Measuring text needs the fonts of a running frame, so both widths are taken inside the
  // callback and checked after it returns.
  f.frame([&](gui::Ui& ui) {
    short_width = nightly::channel_label_width(ui.ctx(), "Stable");
    long_width = nightly::channel_label_width(ui.ctx(), std::string(200, 'W'));
  });
  EXPECT_GT(short_width, 25);
  EXPECT_LT(short_width, 140 + 25);
  EXPECT_EQ(long_width, 140 + 25);
}

}  // namespace nightly_texts_test
