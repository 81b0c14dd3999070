// Layout memory through its free functions in headless frames: serving kept measures and their
// aliases, which reruns may reuse them, input reads and their replay, the input digest against
// python3, placed values and the tolerance, content scopes, backstops and contributions in drafts.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {
namespace layout_memory_test {
namespace {

using toolkit::sizing::Rerun;

const gui::Id C = gui::Id::make("container");
const gui::Id L = gui::Id::make("leaf");
const gui::Id X = gui::Id::make("input x");
const gui::Id Y = gui::Id::make("input y");

// The tests look at internal state through this, in the root viewport. The plain auto return type
// hands the result back by value, so no reference into the entries outlives the call.
template <class F>
auto on_entries(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<Entries>::with(ctx, gui::ViewportId::ROOT, std::forward<F>(f));
}

// A running total, so one reading means little: the tests take it before and after a step and
// compare the difference with the number of discards that step should ask for.
std::uint64_t discards(const gui::Context& ctx) {
  return on_entries(ctx, [](Entries& e) noexcept { return e.discards; });
}

// A measure of C holding one value of L, kept under `key`.
void measure_c(const gui::Context& ctx, int key, gui::Vec2 leaf = {10, 10}) {
  // Emits count towards the measure only between begin and end. The container comes out 2 larger
  // than the leaf on each axis, so the default 10 by 10 leaf gives a 12 by 12 container.
  begin_measure(ctx, C);
  emit(ctx, L, Measured{leaf, leaf});
  emit(ctx, C, Measured{{leaf.x + 2, leaf.y + 2}, {}});
  end_measure(ctx, C, key);
}

TEST(LayoutMemoryServing, AKeptMeasureServesUnderItsKeyOrAliasesAtTheCallersOwnDepthOnly) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] {
      // Nothing has been kept for C yet, so even the key used on the next line can't serve.
      EXPECT_FALSE(kept_serves(ctx, C, 1));
      measure_c(ctx, 1);
    });
    // Two aliases fit beside the key. 2 and 3 take the room and 4 is refused; the repeated 2
    // arrives when the room is full and must neither fail nor push anything out, which the second
    // frame checks by asking for 2 and 3 again.
    for (int alias : {1, 2, 3, 4, 2}) kept_also_under(ctx, C, alias);  // 1 is the key itself; 4 is one too many
  });
  std::vector<std::optional<Measured>> seen;
  h.frame([&](const gui::Context& ctx) {
    // 4 was offered and refused while 7 was never offered; both must answer the same way.
    const struct {
      int key;
      bool serves;
    } keys[] = {{1, true}, {2, true}, {3, true}, {4, false}, {7, false}};
    for (const auto& k : keys) {
      // Each key gets a measuring run of its own, so the question is asked at depth 1, where the
      // measure was kept.
      measure::measuring(ctx, [&] { EXPECT_EQ(kept_serves(ctx, C, k.key), k.serves) << "key " << k.key; });
    }
    // Key 1 was served a moment ago in the loop, so a refusal here can come only from the place of
    // asking: one run deeper, or inside a probe.
    measure::measuring(ctx, [&] {
      measure::measuring(ctx, [&] { EXPECT_FALSE(kept_serves(ctx, C, 1)) << "depth 2"; });
      probing(ctx, [&] {
        EXPECT_FALSE(kept_serves(ctx, C, 1)) << "inside a probe";
        EXPECT_FALSE(measured(ctx, L)) << "no found value inside a probe";
      });
    });
    // Serving C brings back the values emitted within its measure, so the leaf can be read after
    // the measuring runs without having been emitted in this frame.
    seen.push_back(measured(ctx, L));
    EXPECT_FALSE(run_found(ctx, L));  // restored, not measured
  });
  ASSERT_TRUE(seen[0]);
  EXPECT_EQ(seen[0]->pair_a, (gui::Vec2{10, 10}));
}

TEST(LayoutMemoryServing, OnlyTheFirstPassAndARerunAskedByLayoutMemoryAloneMayReuse) {
  // A single request of another kind is enough to forbid reuse: the second case asks for a layout
  // rerun too and still has to measure afresh.
  const struct {
    const char* name;
    std::vector<Rerun> asked;
    bool rerun_reuses;
  } cases[] = {
      {"layout only", {Rerun::Layout{}}, true},
      {"layout and edit", {Rerun::Layout{}, Rerun::Edit{}}, false},
      {"edit", {Rerun::Edit{}}, false},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    std::vector<bool> reuse;
    h.frame([&](const gui::Context& ctx) {
      reuse.push_back(reuse_allowed(ctx));
      // Asking in the first pass alone lets the rerun be the last pass. The vector then holds two
      // answers, and comparing it whole also proves that exactly one rerun took place.
      if (ctx.current_pass_index() == 0) {
        for (const auto& r : c.asked) toolkit::sizing::request_discard(ctx, r);
      }
    });
    EXPECT_EQ(reuse, (std::vector<bool>{true, c.rerun_reuses})) << c.name;
  }
}

TEST(LayoutMemoryInputs, ReadsKeepTheLargestPerScopeAndReplaysAnswerWithWhatWasRead) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      // The index of the scope just opened. A read is recorded in the open scopes from the given
      // index inwards, so depth(ctx) itself, used for Y below, is one past the innermost.
      const std::size_t first = depth(ctx) - 1;
      EXPECT_EQ(read_input(ctx, X, first, 3.0F), 3.0F);
      EXPECT_EQ(read_input(ctx, X, first, 2.0F), 2.0F);  // the caller gets its value; 3 stays recorded
      // NaN must not displace the recorded 3. It compares false with everything, so a maximum
      // written with the operands the wrong way round would let it in.
      read_input(ctx, X, first, std::numeric_limits<float>::quiet_NaN());
      EXPECT_EQ(read_input(ctx, Y, depth(ctx), 8.0F), 8.0F);  // no scope from there: nothing recorded
      // The call collects its own reads and hands them back beside its result. Reading from index
      // 0 also reaches the measure of C that is open around it.
      auto [out, reads] = measure_call(ctx, [&] { return read_input(ctx, Y, 0, 4.0F); });
      EXPECT_EQ(out, 4.0F);
      ASSERT_TRUE(reads);
      EXPECT_EQ(reads->at(Y), 4.0F);
      // Y must be 4 here. Had the earlier read of 8 been recorded, it would have won as the larger
      // value. The measure is still the innermost open entry, which std::get relies on.
      on_entries(ctx, [&](Entries& e) noexcept {
        const auto& m = std::get<open::Measure>(e.opens.back());
        EXPECT_EQ(m.reads.at(X), 3.0F);
        EXPECT_EQ(m.reads.at(Y), 4.0F);  // the call's read reached the measure too
        EXPECT_EQ(m.reads.size(), 2U);
      });

      // A replayed call answers with its recorded read and records nothing.
      auto t = std::make_shared<Transcript>();
      // A transcript built by hand: leaf L has one recorded call, at index 0, which read 5 for X.
      Call call;
      call.reads[X] = 5.0F;
      t->leaves[L].calls.push_back(call);
      // The body offers 9 and is answered 5. Since 9 is larger than the recorded 3, the later
      // check that X is still 3 shows that the replay left the surrounding measure alone.
      replay_call(ctx, t, L, 0, [&] { EXPECT_EQ(read_input(ctx, X, 0, 9.0F), 5.0F); });
      EXPECT_EQ(read_input(ctx, X, 0, 1.0F), 1.0F);  // the replay frame is gone
      on_entries(ctx, [&](Entries& e) noexcept { EXPECT_EQ(std::get<open::Measure>(e.opens.back()).reads.at(X), 3.0F); });
      end_measure(ctx, C, 0);
    });
  });
}

TEST(LayoutMemoryInputs, ADraftTakenBackRestoresReadsOfScopesThatBeganBeforeIt) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      read_input(ctx, X, 0, 1.0F);
      // The second function decides the draft's fate, and false takes it back. The draft raises X
      // from 1 to 6, adds Y and emits L, so one changed value and two new entries have to be
      // reversed.
      draft(ctx, [&] {
        read_input(ctx, X, 0, 6.0F);
        read_input(ctx, Y, 0, 2.0F);
        emit(ctx, L, Measured{{1, 1}, {1, 1}});
      }, [] { return false; });
      // This has to run before end_measure, while C's measure is still the last open entry. Y must
      // be absent altogether, not merely reset to zero.
      on_entries(ctx, [&](Entries& e) noexcept {
        const auto& m = std::get<open::Measure>(e.opens.back());
        EXPECT_EQ(m.reads.at(X), 1.0F);
        EXPECT_FALSE(m.reads.contains(Y));
        EXPECT_TRUE(m.items.empty());
        EXPECT_FALSE(e.found.contains(L));
      });
      end_measure(ctx, C, 0);
    });
  });
}

// python3's hash() of bytes under PYTHONHASHSEED=0 is SipHash-1-3 with a zero key.
std::uint64_t python_digest(const std::vector<std::pair<std::uint64_t, float>>& reads) {
  // The bytes are a little-endian 64-bit count followed by 12 bytes for each read: a 64-bit id and
  // the 32-bit pattern of the float. The '<' turns padding off, so two reads make 8 + 24 = 32
  // bytes.
  std::string script = "import struct\nb = struct.pack('<Q', " + std::to_string(reads.size()) + ")\n";
  for (const auto& [id, value] : reads) {
    // The float travels as its bit pattern, not as decimal text, so nothing is rounded and -0.0
    // stays distinct from 0.0: it is sent as 2147483648.
    script += "b += struct.pack('<QI', " + std::to_string(id) + ", " + std::to_string(std::bit_cast<std::uint32_t>(value)) + ")\n";
  }
  // Python's hash is signed, and the modulo maps it to the unsigned 64-bit value. A result of 0
  // becomes 1, which leaves 0 to mean that nothing was read.
  script += "print(hash(b) % 2**64 or 1)\n";
  // popen goes through the shell, which is what makes the leading variable assignment work. The
  // script sits inside double quotes, so it must contain none itself; it uses single quotes and
  // numbers.
  const std::string cmd = "PYTHONHASHSEED=0 " + tovrin_test_support::test_path("python3").string() + " -c \"" + script + "\"";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[64] = {};
  // fgets is reached only with an open pipe. If python3 can't start or prints nothing, the
  // function returns 0, a value the script never prints, so a failed run can't be taken for a
  // digest.
  const bool read = p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr;
  if (p != nullptr) ::pclose(p);
  return read ? std::stoull(buf) : 0;
}

TEST(LayoutMemoryValues, TheInputDigestIsSipHashOfTheSortedReadsAsPythonComputesIt) {
  tovrin_ui_testing::Harness h;
  std::optional<Measured> plain, none, text_digest;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      // Emitted before any input was read, so its digest has to be 0 although the same measure
      // reads inputs later.
      emit(ctx, gui::Id::make("before reads"), Measured{});
      // Y is read ahead of X on purpose: the digest goes by sorted ids, not by the order of the
      // reads.
      read_input(ctx, Y, 0, -0.0F);
      read_input(ctx, X, 0, 1.5F);
      emit(ctx, L, Measured{{1, 2}, {3, 4}, 99});  // the emitter's digest is replaced
      emit(ctx, gui::Id::make("text"), Text{std::make_shared<const std::string>("t")});
      end_measure(ctx, C, 0);
    });
    plain = measured(ctx, L);
    none = measured(ctx, gui::Id::make("before reads"));
  });
  ASSERT_TRUE(plain && none);
  std::vector<std::pair<std::uint64_t, float>> reads{{X.value(), 1.5F}, {Y.value(), -0.0F}};
  // The numeric order of the two ids can't be told from their names, so it is worked out here
  // instead of being written down.
  std::sort(reads.begin(), reads.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(plain->digest, python_digest(reads));
  EXPECT_EQ(none->digest, 0U);
}

TEST(LayoutMemoryValues, RecordChecksWhatThePassPlacedByWithinHalfAPhysicalPixel) {
  const struct {
    const char* name;
    std::optional<gui::Vec2> kept;        // recorded in the frame before
    bool read_first;                      // placed in this pass
    bool changed_last_frame;              // the kept value changed in the frame before
    gui::Vec2 recorded;
    bool asks;
    gui::Vec2 kept_after;
  } cases[] = {
      {"never recorded, placed without a value", std::nullopt, true, false, {5, 5}, true, {5, 5}},
      {"0.25 apart is equal", gui::Vec2{5, 5}, true, false, {5.25F, 5}, false, {5, 5}},
      {"0.26 apart is not", gui::Vec2{5, 5}, true, false, {5, 5.26F}, true, {5, 5.26F}},
      {"changed last frame", gui::Vec2{5, 5}, true, true, {9, 9}, false, {9, 9}},
      {"not placed this pass", gui::Vec2{5, 5}, false, false, {9, 9}, false, {9, 9}},
      {"NaN on one axis", gui::Vec2{5, 5}, true, false, {std::numeric_limits<float>::quiet_NaN(), 5}, false, {5, 5}},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    // At zoom 2 half a physical pixel is 0.25 points, which the tolerance check below confirms.
    // That is why the cases step from 5 to 5.25 and to 5.26.
    h.ctx().set_zoom_factor(2.0F);
    h.frame([&](const gui::Context&) {});
    if (c.kept) {
      h.frame([&](const gui::Context& ctx) { record(ctx, L, *c.kept); });
      // Recording the same value once more puts a quiet frame between the change and the tested
      // frame. Without it the value counts as changed in the frame before, and a difference asks
      // for nothing.
      if (!c.changed_last_frame) h.frame([&](const gui::Context& ctx) { record(ctx, L, *c.kept); });
    }
    std::uint64_t before = 0, after = 0;
    std::optional<gui::Vec2> second_read;
    h.frame([&](const gui::Context& ctx) {
      // A record that asks for a discard runs this closure again. The second pass would overwrite
      // both counts and bring their difference back to 0.
      if (ctx.current_pass_index() != 0) return;
      EXPECT_FLOAT_EQ(tolerance(ctx), 0.25F);
      if (c.read_first) {
        EXPECT_EQ(read(ctx, L), c.kept) << c.name;
        // The stored value is swapped between two reads, then restored. The second read must
        // return 77, yet the pass still counts as placed by the first value: 5.25 against 5 asks
        // for nothing, while 5.25 against 77 would.
        on_entries(ctx, [](Entries& e) noexcept { e.placed[L].value = gui::Vec2{77, 77}; });
        second_read = read(ctx, L);  // places nothing new
        on_entries(ctx, [&](Entries& e) noexcept { e.placed[L].value = c.kept; });
      }
      before = discards(ctx);
      record(ctx, L, c.recorded);
      after = discards(ctx);
      if (c.read_first) {
        EXPECT_EQ(second_read, (gui::Vec2{77, 77})) << c.name;
      }
      // Storing and asking are separate outcomes. A value within the tolerance leaves the old one
      // in place, one not placed this pass is stored without a discard, and a NaN on either axis
      // is not stored.
      on_entries(ctx, [&](Entries& e) noexcept { EXPECT_EQ(e.placed[L].value, c.kept_after) << c.name; });
    });
    EXPECT_EQ(after - before, c.asks ? 1U : 0U) << c.name;
  }
}

TEST(LayoutMemoryValues, ReadWhileMeasuringOnlyPeeks) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] { EXPECT_FALSE(read(ctx, L)); });
    // Checks for the entry itself, because an entry holding no value would also read as none.
    EXPECT_FALSE(on_entries(ctx, [](Entries& e) noexcept { return e.placed.contains(L); }));
  });
}

// Reports a fixed pair and counts its applications.
class Report final : public Contribution {
 public:
  // The counter is borrowed, not owned: applying and undoing write through the pointer, so the int
  // has to outlive the frames that do so.
  Report(std::uint64_t key, float value, int* applied) : key_(key), value_(value), applied_(applied) {}
  void apply(const gui::Context&) const override { ++*applied_; }
  std::optional<std::pair<std::uint64_t, float>> report() const override { return std::pair(key_, value_); }
  UndoFn undo(const gui::Context&) const override {
    // Captures the pointer and not the object, so the undo still works once the Report is gone. It
    // counts down, which makes the counter the number applied less the number undone.
    return [applied = applied_](const gui::Context&) { --*applied; };
  }

 private:
  std::uint64_t key_;
  float value_;
  int* applied_;
};

TEST(LayoutMemoryScopes, AServedRunMatchesTheMeasuresReportsAndBackstopsWithinTheTolerance) {
  const struct {
    const char* name;
    std::vector<float> run_reports;
    gui::Vec2 run_backstop;
    bool changed;
    // Contributed inside a boundary the run opens: applied, but never part of the measure.
    std::vector<float> bounded_reports = {};
  } cases[] = {
      {"same", {10.0F}, {20, 20}, false},
      {"near duplicate dropped", {10.0F, 10.1F}, {20, 20}, false},
      {"report moved", {10.3F}, {20, 20}, true},
      {"report missing", {}, {20, 20}, true},
      {"report added", {10.0F, 30.0F}, {20, 20}, true},
      {"backstop moved", {10.0F}, {20, 20.5F}, true},
      {"a boundary's reports left out", {10.0F}, {20, 20}, false, {30.0F, 40.0F}},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.ctx().set_zoom_factor(2.0F);
    int applied = 0;
    // Stands for the real run of C. Reports and backstop have to fall between open_content and
    // close_content, and closing compares them with the served measure.
    auto full_run = [&](const gui::Context& ctx, const std::vector<float>& reports, gui::Vec2 back,
                        const std::vector<float>& bounded = {}) {
      open_content(ctx, C, frame::facts(ctx).pass, false);
      for (float r : reports) contribute(ctx, std::make_shared<Report>(5, r, &applied));
      boundary(ctx, [&] {
        for (float r : bounded) contribute_value(ctx, Report(6, r, &applied));
      });
      backstop(ctx, L, back);
      // If this counted, 999 would differ from the kept 20 and turn the unchanged cases into
      // changed ones.
      measure::measuring(ctx, [&] { backstop(ctx, L, {999, 999}); });  // ignored while measuring
      close_content(ctx, tolerance(ctx), frame::facts(ctx).frame);
    };
    h.frame([&](const gui::Context& ctx) {
      measure::measuring(ctx, [&] {
        begin_measure(ctx, C);
        contribute(ctx, std::make_shared<Report>(5, 10.0F, &applied));
        emit(ctx, C, Measured{{1, 1}, {1, 1}});
        end_measure(ctx, C, 0);
      });
      // The backstop of 20 by 20 recorded here is what the second frame's run is compared with;
      // the report of 10 comes from the measure above.
      full_run(ctx, {}, {20, 20});  // measured afresh: records the backstop, checks nothing
    });
    EXPECT_EQ(applied, 1);
    bool served = false;
    std::optional<std::uint64_t> changed;
    std::uint64_t asked = 0;
    h.frame([&](const gui::Context& ctx) {
      // The changed cases ask for a discard, and a further pass would apply the reports again and
      // spoil the count below.
      if (ctx.current_pass_index() != 0) return;
      // Serving has to come before the run, since a run whose measure was made afresh is not
      // checked.
      measure::measuring(ctx, [&] { served = kept_serves(ctx, C, 0); });
      const std::uint64_t before = discards(ctx);
      full_run(ctx, c.run_reports, c.run_backstop, c.bounded_reports);
      asked = discards(ctx) - before;
      changed = on_entries(ctx, [](Entries& e) noexcept { return e.kept.at(C).changed; });
    });
    EXPECT_TRUE(served) << c.name;
    // Serving applied the measure's report again.
    EXPECT_EQ(applied, 2 + static_cast<int>(c.run_reports.size() + c.bounded_reports.size())) << c.name;
    EXPECT_EQ(changed.has_value(), c.changed) << c.name;
    EXPECT_EQ(asked > 0, c.changed) << c.name;
  }
}

TEST(LayoutMemoryContributions, UndoRunsAfterADraftIsTakenBackAndIsDroppedWithoutADraft) {
  tovrin_ui_testing::Harness h;
  int applied = 0;
  int undone_by_callback = 0;
  bool entries_free_in_undo = false;
  h.frame([&](const gui::Context& ctx) {
    measure::measuring(ctx, [&] {
      begin_measure(ctx, C);
      note_undo(ctx, [&](const gui::Context&) { ++undone_by_callback; });  // no draft: dropped unrun
      // This body returns a value, which is handed to the deciding function; the later draft
      // returns nothing, so its decider takes no argument.
      draft(ctx, [&] {
        EXPECT_TRUE(undo_wanted(ctx));
        contribute(ctx, std::make_shared<Report>(1, 1.0F, &applied));
        note_undo(ctx, [&](const gui::Context& c) {
          ++undone_by_callback;
          // Depth 1 means that C's measure alone is open, so the draft has already been unwound
          // when the undo runs.
          entries_free_in_undo = depth(c) == 1;  // reaching the entries again is fine: the borrow ended
        });
        return 1;
      }, [](int) { return false; });
      EXPECT_FALSE(undo_wanted(ctx));
      // The same contribution in a draft that is kept. The counter goes up to 1, back to 0 with
      // the first draft, and up to 1 here.
      draft(ctx, [&] { contribute(ctx, std::make_shared<Report>(1, 1.0F, &applied)); }, [] { return true; });
      end_measure(ctx, C, 0);
    });
  });
  EXPECT_EQ(applied, 1);  // the first undone, the second kept
  EXPECT_EQ(undone_by_callback, 1);
  EXPECT_TRUE(entries_free_in_undo);
}

}  // namespace
}  // namespace layout_memory_test
}  // namespace tovrin_ui_contract::runtime::layout_memory
