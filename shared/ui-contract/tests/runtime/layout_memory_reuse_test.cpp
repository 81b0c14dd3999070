// Layout memory refills the records of earlier measures: a transcript still held elsewhere keeps
// what it holds, a refilled one holds exactly what its measure recorded, and a measure contributes
// again the equal contribution of the transcript it replaces.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {
namespace layout_memory_reuse_test {
namespace {

// Runs harness frames in which measures are recorded, kept and replaced, then reads the root
// viewport's Entries to see what the kept transcripts hold. Transcripts are compared in two ways:
// by content, flattened into plain values, and by address, to tell an object taken again from an
// equal one built anew. Holding a reference is part of the checks, since it both forbids refilling
// a transcript and keeps an address from being used again.
const gui::Id C = gui::Id::make("container");
const gui::Id INNER = gui::Id::make("inner");
const gui::Id A = gui::Id::make("leaf a");
const gui::Id B = gui::Id::make("leaf b");
const gui::Id X = gui::Id::make("input x");

// The plain `auto` return gives the result by value, so no reference into the Entries gets out.
template <class F>
auto on_entries(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<Entries>::with(ctx, gui::ViewportId::ROOT, std::forward<F>(f));
}

// Gives null when nothing is kept under the id. A caller that stores the result keeps that
// transcript alive after a later measure has replaced it.
TranscriptRef kept_of(const gui::Context& ctx, gui::Id id) {
  return on_entries(ctx, [&](Entries& e) noexcept -> TranscriptRef {
    const auto k = e.kept.find(id);
    return k != e.kept.end() ? k->second.transcript : nullptr;
  });
}

// The least size is the same in both directions, which lets `seen` compare its x alone.
Call call(float offered, float least) {
  Call c;
  c.offered = offered;
  c.least = {least, least};
  c.room_kind = RoomKind::Width;
  c.room = {offered, 0.0F};
  return c;
}

// One leaf's recorded calls: (offered width, least size), and whether the call read X.
struct Recorded {
  gui::Id leaf;
  std::vector<std::pair<float, float>> calls;
  // Applies to all calls of the leaf, so `expected` counts either each of them as reading X or
  // none.
  bool reads_x = false;
};

// What a transcript holds, as plain values.
struct Seen {
  // Filled in the fixed order A, B by both `seen` and `expected`, so equality doesn't depend on
  // the order in which leaves were recorded.
  std::vector<std::pair<gui::Id, std::vector<std::pair<float, float>>>> leaves;
  std::vector<std::pair<gui::Id, std::size_t>> reads;  // per leaf: the calls that read X
  std::size_t items = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const Transcript& t) {
  Seen s;
  s.items = t.items.size();
  for (const gui::Id id : {A, B}) {
    const auto it = t.leaves.find(id);
    // A leaf without a record adds no entry. A record left over from an earlier measure would add
    // one and make the comparison fail.
    if (it == t.leaves.end()) continue;
    std::vector<std::pair<float, float>> calls;
    std::size_t reading = 0;
    for (const Call& c : it->second.calls) {
      // A call without an offered width shows as -1, which can't be mistaken for the positive
      // widths used here.
      calls.emplace_back(c.offered.value_or(-1.0F), c.least.x);
      reading += c.reads.contains(X) ? 1 : 0;
    }
    s.leaves.emplace_back(id, std::move(calls));
    s.reads.emplace_back(id, reading);
  }
  return s;
}

Seen expected(const std::vector<Recorded>& leaves, std::size_t items) {
  Seen s;
  s.items = items;
  for (const gui::Id id : {A, B}) {
    for (const Recorded& r : leaves) {
      if (r.leaf != id) continue;
      s.leaves.emplace_back(id, r.calls);
      s.reads.emplace_back(id, r.reads_x ? r.calls.size() : 0);
    }
  }
  return s;
}

// A measure of C holding a measure of INNER, whose leaves record the given calls.
void measure_frame(const gui::Context& ctx, const std::vector<Recorded>& leaves, bool in_draft) {
  // INNER begins and ends within C. Each leaf's calls are gathered first and handed over in one
  // `leaf_call`.
  measure::measuring(ctx, [&] {
    begin_measure(ctx, C);
    const auto body = [&] {
      begin_measure(ctx, INNER);
      for (const Recorded& r : leaves) {
        std::vector<Call> calls;
        for (const auto& [offered, least] : r.calls) {
          // The read has to happen inside the function given to `measure_call`, which returns what
          // was read while it ran next to the call itself.
          auto [c, reads] = measure_call(ctx, [&] {
            if (r.reads_x) (void)read_input(ctx, X, 0, offered);
            return call(offered, least);
          });
          // The reads are absent when there is nothing to hand over, so the optional is tested
          // before its value is moved into the call.
          if (reads) c.reads = std::move(*reads);
          calls.push_back(std::move(c));
        }
        leaf_call(ctx, r.leaf, std::move(calls));
      }
      // This is the one found value in INNER's transcript, the 1 that the test passes to
      // `expected` as the number of items.
      emit(ctx, INNER, Measured{{1, 1}, {}});
      end_measure(ctx, INNER, 0);
    };
    // The function that returns false makes the draft be taken back. The body then runs once more
    // below, so leaves or items counted twice would show that the undo was incomplete.
    if (in_draft) {
      // Taken back, then run again: what stays is the second run's.
      draft(ctx, body, [] { return false; });
    }
    body();
    end_measure(ctx, C, 0);
  });
}

TEST(LayoutMemoryReuse, RefilledTranscriptsHoldWhatTheirMeasureRecordedAndHeldOnesKeepTheirs) {
  // The shapes shrink, change leaf, become empty and grow again. In the third, for instance, B's
  // call of 80 by 9 must not show up beside A's three calls, and the fourth must hold no leaf at
  // all.
  const std::vector<std::vector<Recorded>> frames = {
      {{A, {{100, 10}}, true}, {B, {{100, 12}, {50, 8}}, false}},
      {{B, {{80, 9}}, true}},  // A gone: a refilled record must not keep it
      {{A, {{60, 7}, {40, 5}, {20, 3}}, false}},
      {},
      {{A, {{100, 10}}, true}, {B, {{100, 12}, {50, 8}}, false}},
  };
  for (const bool in_draft : {false, true}) {
    tovrin_ui_testing::Harness h;
    std::vector<std::pair<TranscriptRef, Seen>> held;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      // Only the transcript of the first repeat is held. Those of the other repeats are let go,
      // which leaves them free to be refilled by later measures.
      for (int repeat = 0; repeat < 3; ++repeat) {
        h.frame([&](const gui::Context& ctx) { measure_frame(ctx, frames[f], in_draft); });
        h.frame([&](const gui::Context& ctx) {
          const TranscriptRef inner = kept_of(ctx, INNER);
          ASSERT_NE(inner, nullptr);
          // The leaves' calls and one found value.
          EXPECT_EQ(seen(*inner), expected(frames[f], 1)) << "frame " << f << (in_draft ? " in a draft" : "");
          // The second half is a copy of the content as it was at that moment, to be compared once
          // all frames have run.
          if (repeat == 0) held.emplace_back(inner, seen(*inner));
        });
      }
    }
    // Held past later measures, no transcript was emptied or refilled.
    for (const auto& [t, then] : held) EXPECT_EQ(seen(*t), then);
  }
}

// A key that compares by its value alone, as a settings key compares only what a size depends on;
// `owned` stands for what keeping it copies.
struct Borrowing {
  // `owned` is left out of the comparison, so a key passed with a null pointer can equal a kept
  // one that has its copy.
  int value = 0;
  std::shared_ptr<const int> owned{};
  friend bool operator==(const Borrowing& a, const Borrowing& b) { return a.value == b.value; }
};

TEST(LayoutMemoryReuse, AMeasureEndedUnderTheKeyOfTheMeasureItReplacesKeepsThatKeyInsteadOfANewCopy) {
  tovrin_ui_testing::Harness h;
  int copies = 0;
  // Called to turn the passed key into one that can be kept. The counter shows how often that was
  // needed.
  const auto keep = [&](const Borrowing& k) {
    ++copies;
    return Borrowing{k.value, std::make_shared<const int>(k.value)};
  };
  // Only the key of the measure being replaced is compared. The last frame copies again although
  // key 1 was used before, because the measure it replaces has key 2.
  const struct {
    int key;
    bool copied;
  } frames[] = {{1, true}, {1, false}, {1, false}, {2, true}, {2, false}, {1, true}};
  std::shared_ptr<const int> last;
  for (const auto& f : frames) {
    const int before = copies;
    h.frame([&](const gui::Context& ctx) {
      measure::measuring(ctx, [&] {
        begin_measure(ctx, C);
        emit(ctx, C, Measured{{1, 1}, {}});
        // The key is passed without an owned part, so a non-null `owned` in the transcript proves
        // that the result of `keep` was stored and not the argument.
        end_measure_keeping(ctx, C, Borrowing{f.key, nullptr}, keep);
      });
      const TranscriptRef kept = kept_of(ctx, C);
      ASSERT_NE(kept, nullptr);
      const Borrowing* held = kept->key.get<Borrowing>();
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(held->value, f.key);
      ASSERT_NE(held->owned, nullptr) << "key " << f.key;
      EXPECT_EQ(*held->owned, f.key);
      if (!f.copied) {
        // Equal addresses show the same copy, not just an equal one. `last` still owns the earlier
        // copy, so a new one can't have taken its address.
        EXPECT_EQ(held->owned, last) << "key " << f.key << " kept again";
      }
      last = held->owned;
    });
    EXPECT_EQ(copies - before, f.copied ? 1 : 0) << "key " << f.key;
  }
}

// A contribution known by its value: `report` gives it under a constant first number, and the
// test's predicate compares exactly that pair. `apply` is const, so it counts through a pointer to
// a counter that must outlive the contribution.
class Counted final : public Contribution {
 public:
  Counted(float value, int* applied) : value_(value), applied_(applied) {}
  void apply(const gui::Context&) const override { ++*applied_; }
  std::optional<std::pair<std::uint64_t, float>> report() const override { return std::pair(std::uint64_t{1}, value_); }
  UndoFn undo(const gui::Context&) const override { return {}; }

 private:
  float value_;
  int* applied_;
};

// Addresses only, in the order recorded, without a share in ownership. Items of other kinds are
// skipped.
std::vector<const Contribution*> applied_in(const Transcript& t) {
  std::vector<const Contribution*> out;
  for (const Item& item : t.items) {
    if (const auto* a = std::get_if<item::Applied>(&item)) out.push_back(a->contribution.get());
  }
  return out;
}

TEST(LayoutMemoryReuse, AMeasureContributesAgainTheEqualContributionOfTheTranscriptItReplaces) {
  tovrin_ui_testing::Harness h;
  int applied = 0;
  const auto contribute_value_of = [&](const gui::Context& ctx, float value) {
    const auto same = [&](const Contribution& c) { return c.report() == std::optional(std::pair(std::uint64_t{1}, value)); };
    // A new object is made only if no contribution of the replaced transcript matches, so a match
    // shows as an unchanged address.
    if (!detail::contribute_again(ctx, same)) contribute(ctx, std::make_shared<const Counted>(value, &applied));
  };
  const auto measure_with = [&](const gui::Context& ctx, std::vector<float> values) {
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      for (const float v : values) contribute_value_of(ctx, v);
      end_measure(ctx, C, 0);
    });
  };
  std::vector<const Contribution*> first;
  h.frame([&](const gui::Context& ctx) {
    // The predicate accepts everything, so the false comes from there being no open measure.
    EXPECT_FALSE(detail::contribute_again(ctx, [](const Contribution&) { return true; })) << "not measuring";
    measure_with(ctx, {1, 2});
    first = applied_in(*kept_of(ctx, C));
  });
  ASSERT_EQ(first.size(), 2U);
  EXPECT_EQ(applied, 2);
  h.frame([&](const gui::Context& ctx) {
    // The 3 in the middle finds no match and is made new. It must not keep the 2 after it from
    // being found.
    measure_with(ctx, {1, 3, 2});
    const auto now = applied_in(*kept_of(ctx, C));
    ASSERT_EQ(now.size(), 3U);
    EXPECT_EQ(now[0], first[0]);
    EXPECT_NE(now[1], first[0]);  // 3 is new
    EXPECT_NE(now[1], first[1]);
    EXPECT_EQ(now[2], first[1]);
  });
  // Two applications in the first frame and three in the second.
  EXPECT_EQ(applied, 5) << "a contribution taken again is applied again";
}

TEST(LayoutMemoryReuse, AMeasuredReadIsKeptAgainOnlyWhileKeyReaderRunsAndSamplesAreTheSame) {
  tovrin_ui_testing::Harness h;
  using reads::Sample;
  const reads::BindKey key = reads::key::Record{X};
  const Sample s1{{}, 10.0F, {10.0F, 20.0F}};
  const Sample s2{{}, 10.0F, {11.0F, 20.0F}};
  // The note is made within two scopes, the open measure of C, which records the contribution, and
  // the `run` that the read belongs to. The result is the address of what C's transcript recorded.
  const auto note_in_measure = [&](const gui::Context& ctx, const reads::BindKey& k, gui::Id reader, Sample s,
                                   gui::Id run) {
    std::vector<const Contribution*> out;
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      reads::measuring(ctx, run, [&] { reads::note(ctx, k, reader, true, {s}); });
      end_measure(ctx, C, 0);
    });
    return applied_in(*kept_of(ctx, C));
  };
  std::vector<const Contribution*> base;
  TranscriptRef holding_base;  // keeps the first read alive, so no later one takes its address
  h.frame([&](const gui::Context& ctx) {
    base = note_in_measure(ctx, key, A, s1, INNER);
    holding_base = kept_of(ctx, C);
  });
  ASSERT_EQ(base.size(), 1U);
  // After the first, each case changes exactly one of key, reader, sample and run, so a failure
  // names the part that the comparison misses.
  const struct {
    const char* name;
    reads::BindKey key;
    gui::Id reader;
    Sample sample;
    gui::Id run;
    bool same;
  } cases[] = {
      {"all the same", key, A, s1, INNER, true},
      {"another sample", key, A, s2, INNER, false},
      {"another key", reads::key::Saved{X}, A, s1, INNER, false},
      {"another run", key, A, s1, C, false},
      {"another reader", key, B, s1, INNER, false},
  };
  for (const auto& c : cases) {
    std::vector<reads::Read> list;
    h.frame([&](const gui::Context& ctx) {
      // The first note sets what is kept for the reader; the case's note is compared with it.
      (void)note_in_measure(ctx, key, A, s1, INNER);
      const auto again = note_in_measure(ctx, c.key, c.reader, c.sample, c.run);
      ASSERT_EQ(again.size(), 1U);
      EXPECT_EQ(again[0] == base[0], c.same) << c.name;
      // Copied out because the list is checked after the frame has ended.
      reads::with(ctx, [&](std::vector<reads::Read>& l) { list = l; });
    });
    // Either way the pass's reads hold the case's read.
    ASSERT_FALSE(list.empty()) << c.name;
    // The case's note is the last one made in the frame, so its read is at the end of the list.
    EXPECT_EQ(list.back().reader, c.reader) << c.name;
    EXPECT_EQ(list.back().samples.front(), c.sample) << c.name;
    EXPECT_EQ(list.back().key, c.key) << c.name;
  }
}

}  // namespace
}  // namespace layout_memory_reuse_test
}  // namespace tovrin_ui_contract::runtime::layout_memory
