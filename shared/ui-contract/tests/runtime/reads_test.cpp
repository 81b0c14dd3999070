// The reads registry: reads belong to one viewport and pass, `earlier` tells a writer who read a
// key before it, tracked ranges overlap, measuring runs nest, and a read noted while measuring goes
// through layout memory, which notes it again when it serves the measure and takes it back with a
// discarded draft.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::reads {
namespace reads_test {
namespace {

using tovrin_behavior::sizing::Proposal;

// The same ids serve in two roles: as the subject inside a key, as in key::Record{X}, and as the
// reader handed to note and earlier. A test line that names X twice means both.
const gui::Id X = gui::Id::make("x");
const gui::Id Y = gui::Id::make("y");
const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x707);

// The three samples differ in proposal and size, so none equals another and a list of them shows
// both order and duplicates.
const Sample SA{Proposal{Proposal::Ideal{}}, std::nullopt, {1, 1}};
const Sample SB{Proposal{Proposal::Width{20}}, 20.0F, {20, 3}};
const Sample SC{Proposal{Proposal::Min{}}, std::nullopt, {2, 2}};

std::vector<Read> reads_now(const gui::Context& ctx) {
  std::vector<Read> out;
  // The list is copied inside the callback, so a test can go on comparing it after the pass has
  // ended and the registry has moved on.
  with(ctx, [&](std::vector<Read>& list) { out = list; });
  return out;
}

TEST(Reads, AReadIsSeenOnlyInItsOwnPassAndViewport) {
  tovrin_ui_testing::Harness h;
  h.open_viewport(POPUP);
  const BindKey key = key::Record{X};
  std::vector<EarlierReads> seen;
  h.frame([&](const gui::Context& ctx) {
    // The read is noted in pass 0 alone. The rerun therefore shows what the registry holds by
    // itself at the start of a pass.
    if (ctx.current_pass_index() == 0) {
      note(ctx, key, X, false, {});
      // The discard makes the same closure run a second time within this one frame. Without it
      // `seen` would end with two entries instead of three.
      ctx.request_discard("test");
      ctx.show_viewport_immediate(POPUP, {}, [&](const gui::Context& p, gui::ViewportClass) {
        seen.push_back(earlier(p, key, Y));  // another viewport, same pass number
      });
    }
    // This line runs in both passes, after the popup's answer in pass 0. The order is thus popup,
    // root in pass 0, root in pass 1, which the indices below rely on.
    seen.push_back(earlier(ctx, key, Y));
  });
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_FALSE(seen[0].others);
  EXPECT_TRUE(seen[1].others);
  EXPECT_FALSE(seen[2].others);  // the rerun pass starts empty
}

TEST(Reads, EarlierGivesTheReadersOwnDistinctSamplesAndWhetherOthersRead) {
  tovrin_ui_testing::Harness h;
  const BindKey key = key::Kept{X};
  h.frame([&](const gui::Context& ctx) {
    // X reads the key twice and SB occurs in both notes. The samples merge in the order first
    // seen, {SA, SB} and then SC, with SB kept once.
    note(ctx, key, X, false, {SA, SB});
    note(ctx, key, X, true, {SB, SC});
    note(ctx, key, Y, false, {SC, SA});
    note(ctx, key::Kept{Y}, X, false, {SC});
    const auto mine = earlier(ctx, key, X);
    EXPECT_EQ(mine.samples, (Samples{SA, SB, SC}));
    EXPECT_TRUE(mine.others);
    EXPECT_TRUE(mine.measured);  // noted as measuring with no measuring run open: stored directly
    // The answer is kept per reader: Y gets its own samples in its own order, SC before SA, and
    // X's measuring read does not mark Y as measured.
    const auto theirs = earlier(ctx, key, Y);
    EXPECT_EQ(theirs.samples, (Samples{SC, SA}));
    EXPECT_FALSE(theirs.measured);
    // A NaN sample equals nothing, itself included.
    const Sample nan{Proposal{Proposal::Ideal{}}, std::nullopt, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Duplicates are dropped by equality, so two identical notes with a NaN size both stay and the
    // count is 2 instead of 1.
    note(ctx, key::Saved{X}, X, false, {nan});
    note(ctx, key::Saved{X}, X, false, {nan});
    EXPECT_EQ(earlier(ctx, key::Saved{X}, X).samples.size(), 2U);
  });
}

TEST(Reads, TrackedRangesMatchByOverlapWithinOneOwner) {
  const auto t = [](std::uint64_t owner, std::uint64_t start, std::uint64_t size, type_id::TypeId type) {
    return BindKey{key::Tracked{owner, start, size, type}};
  };
  const auto i32 = type_id::of<std::int32_t>();
  const auto f64 = type_id::of<double>();
  // This start is four below the point where 64 bits wrap. A range of 8 from here covers the last
  // four positions and then 0 to 3, so a read of 1 and 2 overlaps it.
  const std::uint64_t top = ~std::uint64_t{0} - 3;
  // Ranges are half open: 16 to 24 does not meet 24 to 32, but does meet 23 to 31. The type is
  // ignored when sized ranges overlap, while an asked size of 0 matches by equality, type
  // included. Keys that are not tracked compare as a whole, so a command with a scope differs from
  // one without.
  const struct {
    const char* name;
    BindKey asked, read;
    bool matches;
  } cases[] = {
      {"read covers the asked range", t(3, 16, 8, i32), t(3, 8, 24, f64), true},
      {"another owner", t(3, 16, 8, i32), t(4, 16, 8, i32), false},
      {"a read of size 0", t(3, 16, 8, i32), t(3, 16, 0, i32), false},
      {"touching ends", t(3, 16, 8, i32), t(3, 24, 8, i32), false},
      {"read starts inside", t(3, 16, 8, i32), t(3, 23, 8, i32), true},
      {"wrapping at the top", t(3, top, 8, i32), t(3, 1, 2, i32), true},
      {"asked size 0 equal", t(3, 16, 0, i32), t(3, 16, 0, i32), true},
      {"asked size 0, other type", t(3, 16, 0, i32), t(3, 16, 0, f64), false},
      {"asked size 0, overlapping", t(3, 16, 0, i32), t(3, 8, 24, i32), false},
      {"not tracked", BindKey{key::Record{X}}, BindKey{key::Record{X}}, true},
      {"command scopes", BindKey{key::Command{1, X}}, BindKey{key::Command{1, std::nullopt}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.asked, c.read), c.matches) << c.name;
}

TEST(Reads, MeasuringRunsNestAndRecordedRunsAreRebasedOnTheCurrentStack) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    std::vector<std::vector<gui::Id>> stacks;
    // Each call stores a copy, because the live list grows and shrinks as runs open and close. The
    // stack reads from the outermost run to the innermost.
    auto stack = [&] {
      with_runs(ctx, [&](std::vector<gui::Id>& list) { stacks.push_back(list); });
    };
    measuring(ctx, X, [&] {
      measuring(ctx, Y, [&] { stack(); });
      stack();
    });
    stack();
    EXPECT_EQ(stacks, (std::vector<std::vector<gui::Id>>{{X, Y}, {X}, {}}));
  });
  // In the first case B ends the current stack and also occurs in the recorded one, so just what
  // follows B, here C, is appended. Where the stacks share no id, the whole recorded stack goes on
  // top of the current one.
  const gui::Id A = gui::Id::make("A"), B = gui::Id::make("B"), C = gui::Id::make("C"), Z = gui::Id::make("Z");
  const struct {
    std::vector<gui::Id> current, recorded, rebased;
  } cases[] = {
      {{Z, B}, {A, B, C}, {Z, B, C}},
      {{Z}, {A, B, C}, {Z, A, B, C}},
      {{}, {A, B, C}, {A, B, C}},
      {{Z, B}, {}, {Z, B}},
  };
  for (const auto& c : cases) EXPECT_EQ(MeasuredRead::rebase(c.current, c.recorded), c.rebased);
}

TEST(Reads, AMeasuringReadIsAContributionThatServingRepeatsAndATakenBackDraftRemoves) {
  tovrin_ui_testing::Harness h;
  const gui::Id box = gui::Id::make("box");
  const BindKey key = key::Record{X};
  std::vector<std::vector<Read>> seen;
  auto frame = [&](bool undo_in_draft) {
    h.frame([&](const gui::Context& ctx) {
      // Two different calls nest here: measure::measuring puts the context into measuring, and the
      // unqualified one from this namespace opens the run named `box` that ends up in the read's
      // stack.
      measure::measuring(ctx, [&] {
        measuring(ctx, box, [&] {
          if (layout_memory::kept_serves(ctx, box, 0)) return;
          layout_memory::begin_measure(ctx, box);
          note(ctx, key, X, true, {SA});
          if (undo_in_draft) {
            // The second callback returns false, which rejects the draft. The read of Kept{Y}
            // noted inside it must then vanish, while the read of `key` noted before the draft
            // stays.
            layout_memory::draft(ctx, [&] { note(ctx, key::Kept{Y}, Y, true, {}); }, [] { return false; });
          }
          layout_memory::emit(ctx, box, layout_memory::Measured{});
          layout_memory::end_measure(ctx, box, 0);
        });
      });
      // The list is taken after the measuring runs have closed, since by then the reads that went
      // through layout memory are in the registry.
      seen.push_back(reads_now(ctx));
      // A writer after the measure learns that X read the key while measuring.
      const auto e = earlier(ctx, key, Y);
      EXPECT_TRUE(e.others);
    });
  };
  frame(true);
  ASSERT_EQ(seen[0].size(), 1U);  // the draft's read was taken back
  EXPECT_EQ(seen[0][0], (Read{key, X, true, {box}, {SA}}));
  frame(false);  // served: the kept read is noted again, on the current stack
  // Reads do not outlive their pass, so this entry was noted in the second frame and is not left
  // over from the first. A count of 2 would mean the kept read was repeated on top of another.
  ASSERT_EQ(seen[1].size(), 1U);
  EXPECT_EQ(seen[1][0], (Read{key, X, true, {box}, {SA}}));
}

}  // namespace
}  // namespace reads_test
}  // namespace tovrin_ui_contract::runtime::reads
