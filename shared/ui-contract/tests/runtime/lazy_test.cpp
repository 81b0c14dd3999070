// The lazy store over frames: which rows the maintenance keeps, the undo of a write through a draft,
// fit readings, placed records, anchor following and the edit notes of a frame.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::lazy {
namespace lazy_test {
namespace {

const gui::Id LIST = gui::Id::make("list");
const gui::Id ROW1 = gui::Id::make("row 1");
const gui::Id ROW2 = gui::Id::make("row 2");
const gui::Id LOOSE = gui::Id::make("loose row");

// Gives the tests the root viewport's store directly, bypassing the lazy functions, so a check
// made through it doesn't touch a row as fit or remember would.
template <class F>
auto on_store(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<Store>::with(ctx, gui::ViewportId::ROOT, std::forward<F>(f));
}

bool has(const gui::Context& ctx, gui::Id row) {
  return on_store(ctx, [&](Store& s) noexcept { return s.entries.contains(row); });
}

// Runs frames until the harness's frame number is `n`, doing `ui` in each.
void frames_to(tovrin_ui_testing::Harness& h, std::uint64_t& frame, std::uint64_t n,
               const std::function<void(const gui::Context&)>& ui = {}) {
  // Frame n is included, and the counter is left at n + 1, so a call with 9 followed by one with
  // 10 runs a single frame the second time. Each frame of a test must go through here, or the
  // counter no longer matches the harness.
  while (frame <= n) {
    h.frame([&](const gui::Context& ctx) {
      // Calling an empty std::function throws, and the default argument is empty.
      if (ui) ui(ctx);
    });
    ++frame;
  }
}

TEST(LazyStore, MaintenanceKeepsRowsForOneUntouchedFrameAndRowsOfCollectionsOutOfView) {
  tovrin_ui_testing::Harness h;
  std::uint64_t frame = 0;
  frames_to(h, frame, 9);
  frames_to(h, frame, 10, [](const gui::Context& ctx) {
    // An empty owner id makes this a row of no collection; the other two belong to LIST. All three
    // are last touched in frame 10 unless a later frame says otherwise.
    remember(ctx, false, gui::Id{}, LOOSE, {1, 1});
    remember(ctx, false, LIST, ROW1, {1, 1});
    remember(ctx, false, LIST, ROW2, {1, 1});
  });
  // 11: the list is shown and touches row 1 only; both loose and row 2 survive this frame.
  frames_to(h, frame, 11, [](const gui::Context& ctx) { remember(ctx, false, LIST, ROW1, {1, 1}); });
  EXPECT_TRUE(has(h.ctx(), LOOSE));
  EXPECT_TRUE(has(h.ctx(), ROW2));
  // 12: the first access drops the loose row and row 2, which the shown list no longer touches.
  frames_to(h, frame, 12, [](const gui::Context& ctx) { (void)fit(ctx, LIST, ROW1); });
  EXPECT_FALSE(has(h.ctx(), LOOSE));
  EXPECT_FALSE(has(h.ctx(), ROW2));
  EXPECT_TRUE(has(h.ctx(), ROW1));

  // The list goes out of view: its rows stay however long.
  frames_to(h, frame, 30, [](const gui::Context& ctx) { (void)fit(ctx, gui::Id{}, gui::Id::make("other")); });
  EXPECT_TRUE(has(h.ctx(), ROW1));
  EXPECT_TRUE(on_store(h.ctx(), [](Store& s) noexcept { return s.owners.contains(LIST); }));
  // Shown again without touching row 1: dropped at the next maintenance.
  frames_to(h, frame, 31, [](const gui::Context& ctx) { remember(ctx, false, LIST, ROW2, {2, 2}); });
  frames_to(h, frame, 32, [](const gui::Context& ctx) { (void)fit(ctx, LIST, ROW2); });
  EXPECT_FALSE(has(h.ctx(), ROW1));
  EXPECT_TRUE(has(h.ctx(), ROW2));
}

TEST(LazyStore, AWriteInADraftThatIsTakenBackPutsThePreviousEntryBack) {
  tovrin_ui_testing::Harness h;
  std::vector<std::optional<float>> fits;
  h.frame([&](const gui::Context& ctx) {
    record_row(ctx, LIST, ROW1, {5, 1});  // no draft: written for good
    measure::measuring(ctx, [&] {
      // Inside the draft both rows read 9 at once. Taking it back returns row 1 to 5 and removes
      // row 2, which gives the expected 9, 5, none.
      layout_memory::draft(ctx, [&] {
        record_row(ctx, LIST, ROW1, {9, 1});
        record_row(ctx, LIST, ROW2, {9, 1});
        fits.push_back(fit(ctx, LIST, ROW1));
      }, [] { return false; });
    });
    fits.push_back(fit(ctx, LIST, ROW1));
    fits.push_back(fit(ctx, LIST, ROW2));
  });
  EXPECT_EQ(fits, (std::vector<std::optional<float>>{9.0F, 5.0F, std::nullopt}));
  // A missing fit alone wouldn't prove this, since an entry with a fit of zero reads as none too.
  EXPECT_FALSE(has(h.ctx(), ROW2));  // it had no entry before the draft

  // The undo of a row removed meanwhile inserts it again.
  h.frame([&](const gui::Context& ctx) {
    // The mark holds what the row had before this write, the 5 left from the previous frame.
    // Undoing must therefore bring back 5 and not the 7 just written, even with the entry erased
    // in between.
    const Mark mark = remember(ctx, true, LIST, ROW1, {7, 7});
    on_store(ctx, [](Store& s) noexcept { s.entries.erase(ROW1); });
    undo_of(gui::ViewportId::ROOT, ROW1, mark)(ctx);
    EXPECT_EQ(fit(ctx, LIST, ROW1), 5.0F);
  });
}

TEST(LazyStore, AFitOfZeroOrBelowReadsAsNone) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (float f : {0.0F, -3.0F}) {
      remember(ctx, false, LIST, ROW1, {f, 1});
      EXPECT_EQ(fit(ctx, LIST, ROW1), std::nullopt) << f;
    }
    // A row never remembered gives the same answer, so a caller can't tell it from one whose fit
    // is zero or below.
    EXPECT_EQ(fit(ctx, LIST, ROW2), std::nullopt);
  });
}

TEST(LazyStore, APlacedRecordIsTakenOnce) {
  tovrin_ui_testing::Harness h;
  const gui::Id body = gui::Id::make("body");
  h.frame([&](const gui::Context& ctx) {
    // What is begun in this frame is read in the next: row 1 comes back as the followed item and 4
    // as the scroll value.
    begin(ctx, Geometry{.floats = {1, 2}, .id = body}, ROW1, 4);
  });
  h.frame([&](const gui::Context& ctx) {
    const Placed first = placed(ctx, body);
    EXPECT_TRUE(first.present);
    EXPECT_EQ(first.followed, ROW1);
    EXPECT_EQ(first.scroll_value, 4U);
    EXPECT_EQ(first.geometry.floats[1], 2.0F);
    // No box was reported for the followed row in the first frame, so there is none to compare.
    // The second call then finds the record already taken.
    EXPECT_FALSE(first.followed_placed);
    EXPECT_FALSE(placed(ctx, body).present);
  });
}

TEST(LazyStore, FollowCorrectsOnlyBeyondHalfAPointAndOtherwiseTakesTheCandidate) {
  const gui::Vec2 view{100, 100};
  const Room room{50, 50, 50, 50};
  Placed record;
  // The candidate names another row and offset than the anchor, so the checks can tell a replaced
  // anchor from a kept one.
  record.candidate = Anchor{ROW2, {3, 4}};
  // The followed row's box is 20 by 20 with its corner at pos. The anchor expects it at (10, 10),
  // so the distance from there is the correction: 10.6 gives 0.6, and 90 gives 80, cut to the room
  // of 50.
  const auto placed_at = [&](gui::Vec2 pos) {
    Placed r = record;
    r.followed_placed = gui::Rect::from_min_size({pos.x, pos.y}, {20, 20});
    return r;
  };
  const struct {
    const char* name;
    Placed rec;
    bool horizontal, vertical;
    std::optional<gui::Vec2> correction;
  } cases[] = {
      {"(0.4, -0.3): none", placed_at({10.4F, 9.7F}), true, true, std::nullopt},
      {"(0.6, 0): corrected", placed_at({10.6F, 10}), true, true, gui::Vec2{0.6F, 0}},
      {"clamped to the room", placed_at({10, 90}), true, true, gui::Vec2{0, 50}},
      {"only the followed axis", placed_at({30, 10}), false, true, std::nullopt},
      {"old box left the view", placed_at({10, 10}), true, true, std::nullopt},
      {"not placed", record, true, true, std::nullopt},
  };
  for (const auto& c : cases) {
    // Made anew for each case because follow changes the anchor in place.
    Anchor anchor{ROW1, {10, 10}};
    // This case is picked by its name, so renaming it in the table must be matched here. A shift
    // of 200 carries the old box out of the 100 high view, and there is then nothing left to hold
    // on to.
    const gui::Vec2 delta = std::string_view(c.name) == "old box left the view" ? gui::Vec2{0, 200} : gui::Vec2{};
    const auto got = follow(anchor, c.rec, room, c.horizontal, c.vertical, delta, view);
    // Has to stop on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.correction.has_value()) << c.name;
    if (got) {
      // A tolerance is needed since 10.6F less 10 isn't exactly 0.6F.
      EXPECT_NEAR(got->x, c.correction->x, 1e-4) << c.name;
      EXPECT_NEAR(got->y, c.correction->y, 1e-4) << c.name;
      EXPECT_EQ(anchor.item, ROW1) << c.name;  // kept, with its adjusted offset
    } else {
      EXPECT_EQ(anchor, record.candidate) << c.name;
    }
  }
}

TEST(LazyStore, EditNotesHoldTheCurrentFrameOnlyAndCountEveryNote) {
  tovrin_ui_testing::Harness h;
  const reads::BindKey a = reads::key::Record{ROW1};
  const reads::BindKey b = reads::key::Tracked{7, 0, 8, {}};
  h.frame([&](const gui::Context& ctx) {
    note_edit(ctx, a);
    note_edit(ctx, a);
  });
  // Noting one key twice leaves one note but counts 2. In the next frame the note of b displaces
  // that of a, while the count runs on to 3.
  EXPECT_EQ(on_store(h.ctx(), [](Store& s) noexcept { return std::pair(s.notes.size(), s.edit_count); }),
            (std::pair<std::size_t, std::uint64_t>{1, 2}));
  h.frame([&](const gui::Context& ctx) { note_edit(ctx, b); });
  EXPECT_EQ(on_store(h.ctx(), [&](Store& s) noexcept { return std::pair(s.notes.contains(a), s.edit_count); }),
            (std::pair<bool, std::uint64_t>{false, 3}));
}

}  // namespace
}  // namespace lazy_test
}  // namespace tovrin_ui_contract::runtime::lazy
