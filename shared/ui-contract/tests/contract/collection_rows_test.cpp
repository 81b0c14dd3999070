// Row records of a collection: published cell flags, row measures undone with a discarded draft,
// kept fits and their marker, rename requests and the lead position.

#include <gtest/gtest.h>

#include <gui/containers.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/contract/items/hooks.hpp"
#include "tovrin_ui_contract/contract/items/request.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"

namespace collection_rows_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace ui_contract = tovrin_ui_contract;
namespace rows = ui_contract::contract::items::rows;
namespace rq = ui_contract::contract::items::request;
using Pair = std::optional<std::array<float, 2>>;

// Runs closures inside harness frames and checks what the row, request and rename functions hand
// back. Records are found by id: `LIST` names the collection, and `sub_id` joins it with a name
// and a key hash to reach one row's record. What a frame writes stays in the context, so later
// frames of the same harness can read it, while each test builds its own harness and starts with
// no records. Several checks therefore depend on the order of the calls before them.
const gui::Id LIST = gui::Id::make("list");

TEST(CollectionRows, CellFlagsArePublishedPerRowAndReplaced) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& c) {
    const gui::Id row = gui::Id::make("row");
    EXPECT_EQ(rows::cell_flags(c, row, 7), 0U) << "a row that published nothing";
    // Key 7 is listed twice on purpose: the lookup has to answer 0x11, where a table in which
    // later entries overwrite earlier ones would answer 0x33.
    rows::put_cell_flags(c, row, {{7, 0x11}, {8, 0x22}, {7, 0x33}});
    EXPECT_EQ(rows::cell_flags(c, row, 7), 0x11U) << "the first entry counts";
    EXPECT_EQ(rows::cell_flags(c, row, 8), 0x22U);
    EXPECT_EQ(rows::cell_flags(c, row, 9), 0U);
    EXPECT_EQ(rows::cell_flags(c, gui::Id::make("other"), 7), 0U);
    // Publishing an empty list replaces the row's whole set instead of merging into it, so key 7
    // reads 0 again, just like a row that never published.
    rows::put_cell_flags(c, row, {});
    EXPECT_EQ(rows::cell_flags(c, row, 7), 0U);
  });
}

TEST(CollectionRows, MeasureInADiscardedDraftRestoresThePreviousValue) {
  tovrin_ui_testing::Harness h;
  // The id is built once and used for both writing and reading, since another name or key hash
  // would reach a different record.
  const gui::Id size = rows::sub_id(LIST, "row_size", ui_contract::contract::items::key_hash(4));
  std::vector<Pair> seen;
  h.frame([&](const gui::Context& c) {
    rows::record_measure(c, LIST, size, 200, 24);
    ui_contract::runtime::measure::measuring(c, [&] {
      // The second closure answers false, which discards the draft: what was recorded inside it
      // must be undone when `draft` returns.
      ui_contract::runtime::layout_memory::draft(c, [&] {
        rows::record_measure(c, LIST, size, 120, 48);
        // Read while the draft is still open, so it sees the draft's own 120 by 48.
        seen.push_back(rows::recorded(c, LIST, size));
      }, [] { return false; });
    });
    seen.push_back(rows::recorded(c, LIST, size));
  });
  // A further frame shows that the restored 200 by 24 is what the context really kept, not just a
  // view of it in the first frame.
  h.frame([&](const gui::Context& c) { seen.push_back(rows::recorded(c, LIST, size)); });
  EXPECT_EQ(seen, (std::vector<Pair>{std::array{120.0F, 48.0F}, std::array{200.0F, 24.0F}, std::array{200.0F, 24.0F}}));
}

TEST(CollectionRows, KeepFitAnswersWhetherTheRecordChanged) {
  tovrin_ui_testing::Harness h;
  const std::uint64_t k = ui_contract::contract::items::key_hash(2);
  // `keep_fit` takes the bare hash, so the test rebuilds the same id from "row_fit" and `k` to
  // look at the record behind it.
  const gui::Id fit = rows::sub_id(LIST, "row_fit", k);
  h.frame([&](const gui::Context& c) {
    EXPECT_FALSE(rows::keep_fit(c, LIST, k, false, 0)) << "no fit and nothing kept";
    // Dropping a fit that was never kept writes nothing, so the marker is still absent here.
    EXPECT_EQ(rows::recorded(c, LIST, rows::fit_marker(LIST)), std::nullopt);
    EXPECT_TRUE(rows::keep_fit(c, LIST, k, true, 150));
    // The width goes into the first number and the second stays 0.
    EXPECT_EQ(rows::recorded(c, LIST, fit), (Pair{{150.0F, 0.0F}}));
    EXPECT_EQ(rows::recorded(c, LIST, rows::fit_marker(LIST)), (Pair{{1.0F, 1.0F}}));
    EXPECT_FALSE(rows::keep_fit(c, LIST, k, true, 150)) << "the same width again";
    EXPECT_TRUE(rows::keep_fit(c, LIST, k, true, 151));
    EXPECT_TRUE(rows::keep_fit(c, LIST, k, false, 0)) << "dropping the fit";
    // A dropped fit is left as a zero pair and not erased, so `recorded` gives {0, 0} instead of
    // nullopt. The later drop must treat that zero as "no fit" and answer false.
    EXPECT_EQ(rows::recorded(c, LIST, fit), (Pair{{0.0F, 0.0F}}));
    EXPECT_EQ(rows::recorded(c, LIST, rows::fit_marker(LIST)), (Pair{{1.0F, 1.0F}})) << "the marker stays";
    EXPECT_FALSE(rows::keep_fit(c, LIST, k, false, 0)) << "a fit let go is not let go again";
  });
}

// The heights kept for a collection's items follow the keys: the same reading again, after an
// item changed its key and after a key's height changed, gives what reading each record would;
// heights that are no numbers and skipped items give nothing.
TEST(CollectionRows, KeptHeightsFollowTheItemsKeys) {
  tovrin_ui_testing::Harness h;
  const auto size_of = [](std::uint64_t key) { return rows::sub_id(LIST, "row_size", ui_contract::contract::items::key_hash(key)); };
  std::vector<std::uint64_t> keys{10, 11, 12, 13};
  std::vector<std::vector<std::pair<std::size_t, float>>> seen;
  // Reads `keys` by reference, so a key changed between two calls is seen by the next one.
  const auto read = [&](const gui::Context& c) {
    std::vector<std::pair<std::size_t, float>> got;
    rows::recorded_heights(
        c, LIST, keys.size(),
        [&](std::size_t i) -> std::optional<std::uint64_t> {
          // Item 3 reports no key and must be left out, although key 13 has a usable height of 30
          // on record.
          if (i == 3) return std::nullopt;
          return keys[i];
        },
        [&](std::size_t i, float height) { got.emplace_back(i, height); });
    seen.push_back(std::move(got));
  };
  h.frame([&](const gui::Context& c) {
    rows::record_measure(c, LIST, size_of(10), 200, 24);
    // Key 12 gets a height that is not a number, so item 2 is missing from every reading.
    rows::record_measure(c, LIST, size_of(12), 200, std::nanf(""));
    rows::record_measure(c, LIST, size_of(13), 200, 30);
    // Key 20 has a height before any item carries it; it shows up only once item 1 takes that key.
    rows::record_measure(c, LIST, size_of(20), 200, 40);
    read(c);
    read(c);
    // Item 1 goes from key 11, which has no record, to key 20, so it now reports 40.
    keys[1] = 20;
    read(c);
    // Here the keys stay as they were and only a height changes from 24 to 28. Heights kept by
    // keys alone would still give 24.
    rows::record_measure(c, LIST, size_of(10), 200, 28);
    read(c);
  });
  using Seen = std::vector<std::pair<std::size_t, float>>;
  EXPECT_EQ(seen, (std::vector<Seen>{{{0, 24.0F}}, {{0, 24.0F}}, {{0, 24.0F}, {1, 40.0F}}, {{0, 28.0F}, {1, 40.0F}}}));
}

TEST(CollectionRequests, RenamesAreTakenFirstMatchOnlyAndTheLeadIsRecorded) {
  tovrin_ui_testing::Harness h;
  const gui::Id other = gui::Id::make("other");
  h.frame([&](const gui::Context& c) {
    EXPECT_EQ(rq::take_rename<std::uint64_t>(c, LIST), std::nullopt);
    // The request for the other collection is asked first, so taking for `LIST` has to pass over
    // it and leave it in place for its own take at the end.
    rq::ask_rename<std::uint64_t>(c, other, 1);
    rq::ask_rename<std::uint64_t>(c, LIST, 5);
    rq::ask_rename<std::uint64_t>(c, LIST, 6);
    // Peeking leaves the request waiting: the take that follows still gets 5, and only then does 6
    // come up.
    EXPECT_EQ(rq::peek_rename<std::uint64_t>(c, LIST), std::make_optional<std::uint64_t>(5));
    EXPECT_EQ(rq::take_rename<std::uint64_t>(c, LIST), std::make_optional<std::uint64_t>(5));
    EXPECT_EQ(rq::take_rename<std::uint64_t>(c, LIST), std::make_optional<std::uint64_t>(6));
    EXPECT_EQ(rq::take_rename<std::uint64_t>(c, LIST), std::nullopt);
    EXPECT_EQ(rq::take_rename<std::uint64_t>(c, other), std::make_optional<std::uint64_t>(1));

    EXPECT_EQ(rq::lead_position(c, LIST), std::nullopt) << "before any record";
    rq::record_lead(c, LIST, 3);
    EXPECT_EQ(rq::lead_position(c, LIST), std::make_optional<std::uint64_t>(3));
    // Recording nullopt clears the earlier 3, so a collection without a lead reads the same as one
    // that never recorded any.
    rq::record_lead(c, LIST, std::nullopt);
    EXPECT_EQ(rq::lead_position(c, LIST), std::nullopt) << "no lead shown";
    rq::record_lead(c, LIST, 9);
    EXPECT_EQ(rq::lead_position(c, other), std::nullopt);
  });
}

TEST(CollectionRequests, TheLeadGoesWithItsCollection) {
  tovrin_ui_testing::Harness h;
  // The collection is shown while its run registers it as an owner.
  const auto shown = [&](const gui::Context& c, std::optional<std::uint64_t> lead) {
    ui_contract::runtime::memory::register_owner(c, LIST);
    // The second frame passes nullopt, which only registers the owner. The lead read there is thus
    // the 4 recorded in the first frame, not a fresh write.
    if (lead) rq::record_lead(c, LIST, lead);
  };
  h.frame([&](const gui::Context& c) { shown(c, 4); });
  h.frame([&](const gui::Context& c) {
    EXPECT_EQ(rq::lead_position(c, LIST), std::make_optional<std::uint64_t>(4)) << "kept while shown";
    shown(c, std::nullopt);
  });
  // Transient values go once their owner was not shown for a few passes and half a second.
  for (int i = 0; i < 5; ++i) {
    // Five empty frames with 0.25 each add up to 1.25 seconds, so both the pass count and the time
    // limit are exceeded.
    h.advance(0.25);
    h.frame([](const gui::Context&) {});
  }
  h.frame([&](const gui::Context& c) { EXPECT_EQ(rq::lead_position(c, LIST), std::nullopt) << "gone with the collection"; });
}

TEST(CollectionRename, TheLastCommitOrCancelOfTheFieldIsTaken) {
  namespace hooks = ui_contract::contract::items::hooks;
  using Event = hooks::RenameEvent;
  tovrin_ui_testing::Harness h;
  const gui::Id field = gui::Id::make("rename_field");
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::optional<Event> found;
  };
  const Event commit_a{Event::Commit{1, "first", std::string("old")}};
  const Event commit_b{Event::Commit{1, "second", std::string("first")}};
  const Event cancel{Event::Cancel{2, CancelReason::Rejected, Event::BackTo{"old"}}};
  const Event propose{Event::Propose{1, "typing"}};
  // Edits before or after a commit must not hide it: in the second case `commit_b` is found
  // although a `propose` comes last.
  const std::vector<Case> cases = {
      {"edits but no commit or cancel", {propose, propose}, std::nullopt},
      {"the last commit wins", {commit_a, propose, commit_b, propose}, commit_b},
      {"a cancel after a commit", {commit_a, cancel}, cancel},
      {"nothing this pass", {}, std::nullopt},
  };
  // One flags object serves all cases, so what `rename_input` sets in it carries over from one
  // case to the next.
  hooks::RenameFlags flags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.frame([&](const gui::Context& ctx) {
      const auto [found, cancel_asked] = hooks::rename_input(ctx, {field, c.events}, 0, flags);
      EXPECT_EQ(found, c.found);
      EXPECT_FALSE(cancel_asked) << "no cancel intent waits";
      EXPECT_TRUE(flags.focus_requested);
    });
  }
}

TEST(CollectionProps, RowStatesCompareFlagsPressAndValueButNotTheSummary) {
  using ui_contract::contract::collection::props::RowState;
  using ui_contract::runtime::env::values::RowPressed;
  RowState a;
  a.row_value = 4;
  a.flags[RowState::SELECTED] = 1;
  RowState b = a;
  // The summary alone differs now, and the two states must still compare equal.
  b.summary = 0x8001;
  EXPECT_EQ(a, b);
  b.flags[RowState::LAST_ROW] = 1;
  EXPECT_NE(a, b);
  // Starting again from `a` drops the flag change, so the next inequality can come only from the
  // press.
  b = a;
  b.pressed = RowPressed{RowPressed::Keyed{std::uint32_t{2}}};
  EXPECT_NE(a, b);
  a.pressed = RowPressed{RowPressed::Keyed{std::uint32_t{2}}};
  EXPECT_EQ(a, b);
  // `a` and `b` match again at this point, so an absent value against 4 is the single difference.
  b.row_value.reset();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace collection_rows_test
