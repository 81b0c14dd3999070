// Text requests and positions, fold owners and live announcements.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>

#include <string>
#include <vector>

#include "runtime/access/fold.hpp"
#include <tovrin_ui_contract/runtime/access/live.hpp>
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::access {
namespace access_text_test {
namespace {

using tovrin_behavior::intent::AccessData;
using tovrin_behavior::intent::AccessRequest;
using text::LinePosition;
using text::TableRun;

// AccessRequest carries its action as a plain byte, so each request built here narrows the
// toolkit's enum through this cast.
constexpr std::uint8_t byte_of(gui::access::Action a) { return static_cast<std::uint8_t>(a); }

// Builds the request a client sends to select text: each end is a run's node plus an index counted
// in characters, not bytes. The same node and index for both ends make a collapsed selection, a
// caret.
AccessRequest select(gui::Id anchor, std::size_t a, gui::Id focus, std::size_t f) {
  return AccessRequest{.part = std::nullopt,
                       .action = byte_of(gui::access::Action::SetTextSelection),
                       .data = AccessData{AccessData::SetTextSelection{{anchor.value(), a}, {focus.value(), f}}}};
}

// The action and the kind of data must both fit. SetValue counts with a string but not with a
// number, SetTextSelection counts only while it carries its selection data, and a default request
// is refused.
TEST(AccessText, OnlySelectionsAndTextValuesAreTextRequests) {
  const auto value = [](AccessData d) {
    return AccessRequest{.part = std::nullopt, .action = byte_of(gui::access::Action::SetValue), .data = d};
  };
  EXPECT_TRUE(text::is_text_request(value(AccessData{AccessData::Value{tovrin_behavior::intent::SharedText("hi")}})));
  EXPECT_FALSE(text::is_text_request(value(AccessData{AccessData::NumericValue{4.0}})));
  EXPECT_TRUE(text::is_text_request(select(gui::Id::make("a"), 0, gui::Id::make("a"), 1)));
  EXPECT_FALSE(text::is_text_request(AccessRequest{.part = std::nullopt,
                                                   .action = byte_of(gui::access::Action::SetTextSelection),
                                                   .data = std::nullopt}));
  EXPECT_FALSE(text::is_text_request(AccessRequest{}));
}

// Two lines; the first in two runs, with multi-byte characters.
struct Runs : ::testing::Test {
  // Members are built in this order, and the constructor needs the harness's context and the
  // owner, so both stand before it.
  tovrin_ui_testing::Harness h;
  const gui::Id owner = gui::Id::make("field");
  std::vector<TableRun> runs;
  Runs() {
    runs = {{"h\xC3\xA9llo ", text::run_node(owner, 10, 0), 10, 0, 7},
            {"w\xE2\x82\xACrld", text::run_node(owner, 10, 1), 10, 7, 14},
            {"\xF0\x9F\x98\x80!", text::run_node(owner, 11, 0), 11, 0, 5}};
    // Requests are resolved from the context and the owner alone, so the runs have to be stored
    // there first. The fixture's own list serves end_of, which takes the runs directly.
    text::replace_runs(h.ctx(), owner, runs);
  }
};

// Each position goes from line and byte to node and character and back, and must return unchanged,
// so both directions have to count multi-byte characters alike.
TEST_F(Runs, PositionsRoundTripOverMultiByteRuns) {
  struct Case {
    LinePosition at;
    std::size_t run;
    std::size_t character;
  };
  const std::vector<Case> cases = {
      {{10, 0}, 0, 0}, {{10, 3}, 0, 2}, {{10, 6}, 0, 5}, {{10, 7}, 1, 0},
      {{10, 11}, 1, 2}, {{10, 14}, 1, 5}, {{11, 4}, 2, 1}, {{11, 5}, 2, 2},
  };
  for (const auto& c : cases) {
    const auto end = text::end_of(runs, owner, c.at.line, c.at.offset);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->first, runs[c.run].node) << c.at.offset;
    EXPECT_EQ(end->second, c.character) << c.at.offset;
    // The one end serves as anchor and focus, so both halves of the answer must equal the starting
    // position.
    const auto back = text::requested_selection(h.ctx(), owner, select(end->first, end->second, end->first, end->second));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->anchor, c.at);
    EXPECT_EQ(back->focus, c.at);
  }
}

TEST_F(Runs, EdgesMapToRunEndsAndUnknownLinesOrNodesGiveNone) {
  // Past every run of the line: the line's last run, at its end.
  EXPECT_EQ(text::end_of(runs, owner, 10, 99), std::pair(runs[1].node, std::size_t{5}));
  // Inside the two-byte character: the whole run.
  EXPECT_EQ(text::end_of(runs, owner, 10, 2), std::pair(runs[0].node, std::size_t{6}));
  EXPECT_FALSE(text::end_of(runs, owner, 12, 0).has_value());
  // A character index past the run's text: the run's end.
  EXPECT_EQ(text::requested_selection(h.ctx(), owner, select(runs[2].node, 9, runs[2].node, 0)),
            (text::LineSelection{{11, 5}, {11, 0}}));
  // The focus run is known, the anchor is not: no selection at all.
  EXPECT_FALSE(text::requested_selection(h.ctx(), owner, select(gui::Id::make("stranger"), 0, runs[0].node, 1)));
  // The node is known, but runs are kept per owner, so the same request means nothing for another
  // field.
  EXPECT_FALSE(text::requested_selection(h.ctx(), gui::Id::make("other field"), select(runs[0].node, 0, runs[0].node, 1)));
  // The selection data stays valid here and only the action byte changes, which shows that the
  // data alone does not make a selection request.
  AccessRequest not_selection = select(runs[0].node, 0, runs[0].node, 1);
  not_selection.action = byte_of(gui::access::Action::SetValue);
  EXPECT_FALSE(text::requested_selection(h.ctx(), owner, not_selection));
}

// A widget without a request answers with the default id. A later request replaces the earlier
// one, and reading twice gives the same owner, so a read does not use it up.
TEST(AccessFold, OwnersAreRememberedAndReplaced) {
  tovrin_ui_testing::Harness h;
  const gui::Id widget = gui::Id::make("editor");
  EXPECT_EQ(fold::owner_of(h.ctx(), widget), gui::Id{});
  fold::request(h.ctx(), widget, gui::Id::make("a"));
  fold::request(h.ctx(), widget, gui::Id::make("b"));
  EXPECT_EQ(fold::owner_of(h.ctx(), widget), gui::Id::make("b"));
  EXPECT_EQ(fold::owner_of(h.ctx(), widget), gui::Id::make("b"));
}

// A text equal to the one just announced gets the marker appended, and a third in a row drops it
// again, so neighbouring announcements always differ. Here "Saved" is plain, marked, plain; after
// "Other" it is plain once more because the text before it was different.
TEST(AccessLive, RepeatsAlternateWithTheMarkerAndPassesOfOneFrameAgree) {
  struct Frame {
    std::vector<std::pair<std::string, bool>> queued;
    std::string want;
    bool assertive = false;
  };
  const std::string marked = std::string("Saved") + std::string(live::MARKER);
  // Several messages queued in one frame are joined with ". ", and one assertive message makes the
  // whole announcement assertive, as the last entry shows.
  const std::vector<Frame> frames = {
      {{{"Saved", false}}, "Saved"},
      {{{"Saved", false}}, marked},
      {{{"Saved", false}}, "Saved"},
      {{{"Other", true}}, "Other", true},
      {{{"Saved", false}}, "Saved"},
      {{}, ""},
      {{{"Saved", false}, {"3 items", true}}, "Saved. 3 items", true},
  };
  live::Announced record;
  std::uint64_t frame = 1;
  for (const auto& f : frames) {
    // Both passes share one frame number and only the first queues anything. The second must still
    // answer with the same text, not an empty one and not the alternated form.
    for (int pass = 0; pass < 2; ++pass) {
      live::begin_pass(record, frame);
      // The queue is filled after begin_pass, where announcements of a running pass would arrive.
      if (pass == 0) record.pending = f.queued;
      const auto [text, assertive] = live::end_pass(record);
      EXPECT_EQ(text, f.want) << "frame " << frame << " pass " << pass;
      EXPECT_EQ(assertive, f.assertive);
    }
    // The number is what tells a new frame from another pass of the same one, so it moves on only
    // after both passes.
    ++frame;
  }
}

// One status node carries announcements from both entry points. Its politeness follows the latest
// message, and a frame without any message leaves the node in place but without a label.
TEST(AccessLive, AnnouncementsNameTheStatusNode) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  const gui::Id status = toolkit::access::status_node(gui::ViewportId::ROOT);
  // Looks the node up anew on each call and returns a copy, since every frame brings a new tree.
  // It dereferences the result, so the node must exist even in the silent frame.
  const auto status_of = [&]() { return *h.tree_update()->find(gui::access::node_id(status)); };
  h.frame([](const gui::Context& c) { frame::announce(c, "Pane: Fonts"); });
  EXPECT_EQ(status_of().label, "Pane: Fonts");
  EXPECT_EQ(status_of().role, gui::access::Role::Status);
  EXPECT_EQ(status_of().live, gui::access::Live::Polite);
  EXPECT_TRUE(status_of().live_atomic);
  h.frame([](const gui::Context& c) { live::announce(c, "Failed", true); });
  EXPECT_EQ(status_of().label, "Failed");
  EXPECT_EQ(status_of().live, gui::access::Live::Assertive);
  h.frame([](const gui::Context&) {});
  EXPECT_FALSE(status_of().label.has_value());
}

}  // namespace
}  // namespace access_text_test
}  // namespace tovrin_ui_contract::runtime::access
