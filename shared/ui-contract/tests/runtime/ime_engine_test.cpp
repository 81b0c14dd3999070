// The input-method engine over a timeline of synthetic events: compositions placed for the owner with
// their caret in characters, commits that keep Enter from the toolkit, ownership moving in the middle
// of a composition, the reset that must be acknowledged before anything is placed again, and an
// owner that stops reporting its caret.

#include <gtest/gtest.h>

#include <gui/event.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "runtime/ime/engine.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::ime {
namespace ime_engine_test {
namespace {

namespace ev = gui::event;

const gui::Id FIRST = gui::Id::make("first");
const gui::Id SECOND = gui::Id::make("second");

gui::Event preedit(const char* text, std::optional<std::pair<std::size_t, std::size_t>> range = {}) {
  return ev::ImePreedit{text, range};
}
gui::Event commit(const char* text) { return ev::ImeCommit{text}; }
gui::Event ack(Words w) { return ev::ImeResetDone{gui::ImeResetId{w.first, w.second}}; }
gui::Event key(gui::Key k) { return ev::Key{k, k, true, false, {}}; }

std::string placed_names(const std::vector<std::pair<EditorInput, std::size_t>>& placed) {
  std::string out;
  for (const auto& [input, order] : placed) {
    std::string s = std::visit(
        [](const auto& k) -> std::string {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, EditorInput::Preedit>) {
            return k.caret ? fmt::format("pre({},{}-{})", k.text.str(), k.caret->first, k.caret->second)
                           : fmt::format("pre({})", k.text.str());
          } else if constexpr (std::is_same_v<K, EditorInput::CompositionEnd>) {
            return "end";
          } else if constexpr (std::is_same_v<K, EditorInput::Commit>) {
            return fmt::format("commit({})", k.text.str());
          } else if constexpr (std::is_same_v<K, EditorInput::SelectionChange>) {
            return fmt::format("sel({},{},{})", k.anchor, k.focus, k.flag);
          } else {
            return "other";
          }
        },
        input.kind);
    out += (out.empty() ? "" : " ") + fmt::format("{}@{}", s, order);
  }
  return out;
}

std::size_t count_keys(const std::vector<gui::Event>& events) {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const gui::Event& e) {
    return std::holds_alternative<ev::Key>(e);
  }));
}

// One pass of an editor that owns the engine: events through the filter, placed, taken, caret noted.
struct Pass {
  std::string placed{};
  std::vector<gui::Event> left{};
  EndPass end{};
};

Pass run(Engine& e, gui::Id focused, std::vector<gui::Event> events, bool editor_reports = true) {
  Pass p;
  e.filter(events);
  p.left = std::move(events);
  e.place(focused);
  if (editor_reports && focused != gui::Id{}) {
    p.placed = placed_names(e.take_placed(focused, false));
    e.caret = CaretRecord{focused, gui::Rect{{1, 2}, {3, 4}}, gui::Rect{{0, 0}, {10, 10}}, false};
  }
  p.end = e.end_pass(focused, std::nullopt);
  return p;
}

TEST(ImeEngine, CaretRangesCountWholeCharacters) {
  struct Case {
    const char* text;
    std::size_t offset;
    std::size_t want;
  };
  // "한" is three bytes, "a" one.
  const std::vector<Case> cases = {{"a한b", 0, 0}, {"a한b", 1, 1}, {"a한b", 2, 1}, {"a한b", 3, 1},
                                   {"a한b", 4, 2}, {"a한b", 5, 3}, {"a한b", 99, 3}, {"", 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(chars_before(c.text, c.offset), c.want) << c.text << " at " << c.offset;
}

TEST(ImeEngine, ACompositionIsPlacedAndItsCommitKeepsEnterFromTheToolkit) {
  Engine e;
  (void)run(e, FIRST, {});
  Pass p = run(e, FIRST, {key(gui::Key::G), preedit("ㅎ", std::pair{0, 3})});
  EXPECT_EQ(p.placed, "pre(ㅎ,0-1)@1");
  EXPECT_EQ(count_keys(p.left), 1U) << "the key before the composition stays";
  p = run(e, FIRST, {preedit("하")});
  EXPECT_EQ(p.placed, "pre(하)@0");
  EXPECT_TRUE(e.composing);
  // Enter accepts the candidate: the commit is placed, and the Enter of this and the next pass is taken.
  p = run(e, FIRST, {key(gui::Key::Enter), commit("한")});
  EXPECT_EQ(p.placed, "end@0 commit(한)@0");
  EXPECT_EQ(count_keys(p.left), 0U);
  EXPECT_FALSE(e.composing);
  p = run(e, FIRST, {key(gui::Key::Enter), key(gui::Key::ArrowLeft)});
  EXPECT_EQ(count_keys(p.left), 1U) << "an arrow stays; the Enter of the next pass does not";
  p = run(e, FIRST, {key(gui::Key::Enter)});
  EXPECT_EQ(count_keys(p.left), 1U) << "the grace is over";
  // An empty commit while nothing composes places nothing.
  p = run(e, FIRST, {commit("")});
  EXPECT_EQ(p.placed, "");
  // Selection changes and notices carry through from the adapters untouched.
  e.raw_events.push_back({Raw{Raw::Kind::SelectionFlagged, {}, 2, 5, {}}, 0});
  e.place(FIRST);
  EXPECT_EQ(placed_names(e.take_placed(FIRST, false)), "sel(2,5,true)@0");
}

TEST(ImeEngine, OwnershipMovingMidCompositionHandsOffAndWaitsForTheReset) {
  Engine e;
  (void)run(e, FIRST, {});
  (void)run(e, FIRST, {preedit("하")});
  ASSERT_TRUE(e.composing);
  // Focus moves to the second editor: the first gets its leaving text, the host drops its marks.
  Pass p = run(e, SECOND, {});
  ASSERT_TRUE(e.leaving);
  EXPECT_EQ(e.leaving->first, FIRST);
  EXPECT_EQ(e.leaving->second, "하");
  EXPECT_TRUE(e.discard_marked);
  ASSERT_TRUE(p.end.reset_target);
  EXPECT_EQ(*p.end.reset_target, FIRST);
  const Words sent{7, 1};
  e.pending_reset = sent;
  // Events before the acknowledgement are dropped; an acknowledgement of another reset is ignored.
  p = run(e, SECOND, {preedit("ㄱ"), ack(Words{7, 9})});
  EXPECT_EQ(p.placed, "");
  EXPECT_TRUE(e.ended);
  p = run(e, SECOND, {ack(sent), preedit("가")});
  EXPECT_EQ(p.placed, "pre(가)@0") << "after the acknowledgement the second editor composes";
  EXPECT_FALSE(e.ended);
  EXPECT_FALSE(e.pending_reset);
  // The same acknowledgement again stays in the list for the toolkit.
  std::vector<gui::Event> again{ack(sent)};
  e.filter(again);
  EXPECT_EQ(again.size(), 1U);
}

TEST(ImeEngine, DiscardingTheInputsEndsTheComposition) {
  Engine e;
  (void)run(e, FIRST, {});
  (void)run(e, FIRST, {preedit("하")});
  std::vector<gui::Event> none;
  e.filter(none);
  e.place(FIRST);
  EXPECT_TRUE(e.take_placed(FIRST, true).empty());
  EXPECT_FALSE(e.composing);
  EXPECT_TRUE(e.ended);
  EXPECT_TRUE(e.preedit.empty());
  EXPECT_EQ(e.reset_target, FIRST);
  EXPECT_TRUE(e.take_placed(SECOND, false).empty()) << "only the owner takes";
}

TEST(ImeEngine, AnOwnerThatStopsReportingItsCaretLosesOwnership) {
  Engine e;
  (void)run(e, FIRST, {});
  EXPECT_EQ(e.owner, FIRST);
  (void)run(e, FIRST, {preedit("ㅎ")}, false);
  EXPECT_EQ(e.owner, gui::Id{});
  // With no owner and no reset pending, the engine leaves the events to the toolkit.
  std::vector<gui::Event> events{preedit("ㅎ")};
  e.filter(events);
  EXPECT_EQ(events.size(), 1U);
}

TEST(ImeEngine, OnlyTheOwnerSeesItsCompositionThroughTheContext) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& c) {
    begin(c, FIRST);
    std::vector<gui::Event> events{preedit("ㅎ")};
    input_hook(c, events);
    EXPECT_TRUE(events.empty());
    begin(c, FIRST);
    EXPECT_TRUE(composing(c, FIRST));
    EXPECT_FALSE(composing(c, SECOND));
    EXPECT_EQ(placed_names(take_placed(c, FIRST, false)), "pre(ㅎ)@0");
    note_caret(c, FIRST, gui::Rect{{1, 1}, {2, 2}}, gui::Rect{{0, 0}, {9, 9}}, true);
    const EndPass end = end_pass(c, FIRST, std::nullopt);
    ASSERT_TRUE(end.host);
    EXPECT_EQ(end.host->owner, FIRST);
    EXPECT_EQ(end.host->caret, (gui::Rect{{1, 1}, {2, 2}}));
    ASSERT_TRUE(end.context_update);
    EXPECT_TRUE(end.context_update->context && end.context_update->context->multiline);
    EXPECT_FALSE(take_leaving(c, FIRST));
  });
}

}  // namespace
}  // namespace ime_engine_test
}  // namespace tovrin_ui_contract::runtime::ime
