// The inspection log: closed in a new pass state, and what it records once a test opens a frame.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_keymap/command.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::inspect {
namespace inspect_test {
namespace {

using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_ui_testing::close_inspection;
using tovrin_ui_testing::open_inspection;

const gui::Id A = gui::Id::make("a");
const gui::Id B = gui::Id::make("b");
const gui::Id C = gui::Id::make("c");
const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("layer")};

// The lambda has no reference return type, so the list is copied out of the log and the caller can
// compare it after the access to the pass state has ended.
std::vector<Finding> findings(const gui::Context& ctx) {
  return pass_state::with<Log>(ctx, [](Log& log) noexcept { return log.findings; });
}

TEST(InspectionLog, ANewPassStateRecordsNothing) {
  gui::Context ctx;
  EXPECT_FALSE(records_nodes(ctx));
  EXPECT_FALSE(open_element(ctx, "a::Button", A, LAYER));
  // Nobody has opened this log, so the finding is dropped, not queued: the list read two lines
  // below is still empty.
  finding(ctx, {"RoleRule", "Button", "Button: a name"});
  labelled(ctx, A, B);
  EXPECT_TRUE(findings(ctx).empty());
}

TEST(InspectionLog, ElementsAreNamedByTheirShortTypeName) {
  // Template arguments have to go before the namespace. Cutting "a::b::Name<c::T>" at its last
  // "::" first would give "T>", not "Name".
  const struct {
    std::string_view full;
    std::string_view name;
  } cases[] = {
      {"a::b::Name<T>", "Name"},
      {"a::b::Name<c::T>", "Name"},
      {"tovrin_ui_widgets::demo::Badge", "Badge"},
      {"Plain", "Plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(short_name(c.full), c.name) << c.full;

  gui::Context ctx;
  open_inspection(ctx);
  EXPECT_TRUE(records_nodes(ctx));
  // The return value says whether the element was recorded. It is true here and false for the same
  // kind of call on a log that is not open.
  EXPECT_TRUE(open_element(ctx, "a::b::List<c::Row>", A, LAYER));
  const Open frame = close_inspection(ctx);
  ASSERT_EQ(frame.elements.size(), 1U);
  EXPECT_EQ(frame.elements[0].first.name, "List");
  EXPECT_EQ(frame.elements[0].second, LAYER);
}

TEST(InspectionLog, ClosingAnElementClosesTheOnesOpenedAfterIt) {
  gui::Context ctx;
  open_inspection(ctx);
  open_element(ctx, "x::A", A, LAYER);
  open_element(ctx, "x::B", B, LAYER);
  open_element(ctx, "x::C", C, LAYER);
  // Closing an id that was never opened must leave the open elements alone; A, B and C are still
  // open for the next close.
  close_element(ctx, gui::Id::make("never opened"), {});
  const gui::Rect r{{1, 2}, {3, 4}};
  // Only A is closed by name, so only A gets the rectangle. B and C are closed along with it and
  // keep Rect::nothing() as their bounds.
  close_element(ctx, A, {r, r});
  note_command(ctx, B, std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", {}}));
  const Open frame = close_inspection(ctx);
  EXPECT_TRUE(frame.open.empty());
  ASSERT_EQ(frame.elements.size(), 3U);
  EXPECT_EQ(frame.elements[0].first.bounds[0], r);
  EXPECT_EQ(frame.elements[1].first.bounds[0], gui::Rect::nothing());
  // The level is the nesting depth counted from 0: C was opened while A and B were open, so it is
  // at 2.
  EXPECT_EQ(frame.elements[2].first.level, 2U);
  EXPECT_EQ(frame.elements[1].first.command, nullptr);  // B was closed with A
}

TEST(InspectionLog, FactsGoToTheElementOrReplaceTheRecordOfTheSamePart) {
  gui::Context ctx;
  open_inspection(ctx);
  open_element(ctx, "x::Slider", A, LAYER);
  // With no part given, the facts belong to the element itself and do not show up in the node
  // list.
  node_facts(ctx, A, std::nullopt, Facts{.role = "Slider"});
  const PartRef thumb{PartKey("thumb"), std::nullopt};
  const PartRef row2{PartKey("row"), 2};
  node_facts(ctx, A, thumb, Facts{.name = "first"});
  node_facts(ctx, A, thumb, Facts{.name = "second"});
  // A part is told apart by its key and its index together, so row 2 and row 3 are two records,
  // while the second "thumb" overwrites the first in its place.
  node_facts(ctx, A, row2, Facts{.name = "row 2"});
  node_facts(ctx, A, PartRef{PartKey("row"), 3}, Facts{.name = "row 3"});
  // No element is open under B, so this record is dropped and its name is missing from the list
  // below.
  node_facts(ctx, B, thumb, Facts{.name = "no element"});
  const Open frame = close_inspection(ctx);
  ASSERT_TRUE(frame.elements[0].first.facts);
  EXPECT_EQ(frame.elements[0].first.facts->role, "Slider");
  std::vector<std::string> names;
  for (const auto& n : frame.nodes) {
    EXPECT_EQ(n.element.name, "Slider");
    names.push_back(n.element.facts->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"second", "row 2", "row 3"}));
}

TEST(InspectionLog, StepsAreHandedOutOnceAndFindingsKeptOnce) {
  gui::Context ctx;
  // An empty optional means nothing is known of A yet. After the steps are handed out, the same
  // call gives an empty list instead, so callers can tell the two apart. None of this needs an
  // open inspection.
  EXPECT_EQ(begin(ctx, A), std::nullopt);
  step(ctx, A, "env");
  step(ctx, A, "measure");
  EXPECT_EQ(begin(ctx, A), (std::vector<std::string_view>{"env", "measure"}));
  EXPECT_EQ(begin(ctx, A), std::vector<std::string_view>{});

  open_inspection(ctx);
  const Finding f{"canvas-without-widget", "host_canvas", "Id(1): not drawn"};
  finding(ctx, f);
  finding(ctx, f);
  // This finding differs from the one above only in its message, which is enough to keep it: three
  // calls leave two findings.
  finding(ctx, {"canvas-without-widget", "host_canvas", "Id(2): not drawn"});
  canvas_control(ctx, "ruler");
  canvas_control(ctx, "ruler");
  EXPECT_EQ(findings(ctx).size(), 2U);
  EXPECT_EQ(pass_state::with<Log>(ctx, [](Log& log) noexcept { return log.canvas_controls.size(); }), 1U);
  // Closing the inspection resets the steps.
  close_inspection(ctx);
  EXPECT_EQ(begin(ctx, A), std::nullopt);
}

}  // namespace
}  // namespace inspect_test
}  // namespace tovrin_ui_contract::runtime::inspect
