// Scroll-owner routing: which navigation moves and scroll-into-view requests a component hands to
// its fallback or scroll owner, and how owners take them (kept or taken, split, rect and child).

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "steps_fixture.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"

namespace scroll_owner_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace so = contract::steps::scroll_owner;
using tovrin_behavior::intent::AccessRequest;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::intent::NavMove;
using steps_fixture::in_frame;
using tovrin_ui_testing::Harness;

// Drives the scroll-owner queues from both ends. The first test routes a component's intents and
// reads what stayed with it, what its core lists and what reached each owner; the second queues
// entries by hand and checks the owners' reads. Entries are filed in the context under the owner's
// id, and a read may keep or take them, so the order of reads matters.
constexpr gui::Id ROW = gui::Id::from_hash(0x501);
constexpr gui::Id LIST = gui::Id::from_hash(0x502);
constexpr gui::Id BODY = gui::Id::from_hash(0x503);

Intent move(NavMove m) { return Intent{Intent::Move{m, {}}}; }
Intent scroll_into_view() { return Intent{Intent::Access{AccessRequest{std::nullopt, 15, std::nullopt}}}; }

// Joins the enum values without a separator, which stays readable because the moves used here have
// one digit: Left 0, Up 2, Down 3, PageDown 5, Home 6, End 7.
std::string names(const std::vector<so::QueuedMove>& moves) {
  std::string out;
  for (const so::QueuedMove& m : moves) out += std::to_string(static_cast<int>(m.move));
  return out;
}

TEST(ScrollOwnerRouting, KeepVersusTakeAndFallbackMoves) {
  struct Case {
    const char* name;
    std::optional<gui::Id> fallback;
    std::optional<gui::Id> scroll;
    std::string to_list;     // moves routed to the fallback owner (LIST)
    std::string to_body;     // moves routed to the scroll owner (BODY)
    std::string kept;        // moves left untaken with the component
    std::string core_moves;  // moves 0 to 3 listed on the core
    bool revealed;
  };
  // The moves go in as 0, 5, 7, 3. Without a usable fallback owner, 0 and 3 stay untaken, giving
  // 03, and 5 and 7 leave; a fallback owner gets 0573 in arrival order, but the reveal still goes
  // to BODY. In the last row the fallback owner is the component's own id, so it counts as having
  // none.
  const std::vector<Case> cases = {
      {"no owner: moves above 3 and the request are taken and dropped", std::nullopt, std::nullopt, "", "", "03", "",
       false},
      {"a scroll owner takes moves above 3 and the reveal", std::nullopt, BODY, "", "57", "03", "", true},
      {"a fallback owner takes every move", LIST, BODY, "0573", "", "", "03", true},
      {"a fallback owner that is the component itself", ROW, BODY, "", "57", "03", "", true},
  };
  Harness h;
  for (const Case& c : cases) {
    in_frame(h, [&](gui::Ui& ui) {
      contract::CxCore core{ui.ctx()};
      core.response = ui.interact(gui::Rect{{0, 0}, {10, 10}}, ROW, gui::Sense::hover());
      // Starts at y 20, unlike the response's rectangle at 0, so the check on the reveal tells
      // which of the two was queued.
      core.rect = {{0, 20}, {100, 40}};
      for (const Intent& i : {move(NavMove::Left), move(NavMove::PageDown), move(NavMove::End),
                              move(NavMove::Down), scroll_into_view()}) {
        core.intents.items.emplace_back(i, false);
      }
      runtime::env::Env env = runtime::env::Env::of(ui);
      env.local_mut().room.fallback_owner = c.fallback;
      env.local_mut().room.scroll_owner = c.scroll;
      so::route_to_scroll_owner(core, env);

      std::string kept;
      for (const auto& [intent, taken] : core.intents.items) {
        if (const auto* m = std::get_if<Intent::Move>(&intent.kind); m != nullptr && !taken) {
          kept += std::to_string(static_cast<int>(m->move));
        }
      }
      // The request was added last, so back is its entry; it is taken even in the first row, where
      // no reveal is queued.
      EXPECT_TRUE(core.intents.items.back().second) << c.name << ": the request is always taken";
      EXPECT_EQ(kept, c.kept) << c.name;
      std::string listed;
      for (NavMove m : core.steps.fallback_moves) listed += std::to_string(static_cast<int>(m));
      EXPECT_EQ(listed, c.core_moves) << c.name;
      // Passing false removes the entries read, so the next case, which shares the harness, finds
      // no leftovers of this one.
      EXPECT_EQ(names(so::scroll_moves(ui.ctx(), LIST, false)), c.to_list) << c.name;
      EXPECT_EQ(names(so::scroll_moves(ui.ctx(), BODY, false)), c.to_body) << c.name;
      const auto reveal = so::take_reveal(ui.ctx(), BODY);
      EXPECT_EQ(reveal.has_value(), c.revealed) << c.name;
      if (reveal) {
        EXPECT_EQ(reveal->min.y, 20.0F) << c.name << ": the component's rectangle";
      }
    });
  }
}

TEST(ScrollOwnerRouting, OwnersTakeTheirOwnEntries) {
  Harness h;
  in_frame(h, [&](gui::Ui& ui) {
    const gui::Context& ctx = ui.ctx();
    // A final true marks a fallback entry; without it the entry is a regular scroll move.
    so::queue_move(ctx, LIST, {NavMove::Down, {}}, true);
    so::queue_move(ctx, BODY, {NavMove::PageDown, {}});
    so::queue_move(ctx, LIST, {NavMove::Home, {}});
    so::queue_move(ctx, LIST, {NavMove::Up, {}}, true);

    EXPECT_EQ(names(so::scroll_moves(ctx, LIST, true)), "362") << "kept: routing order, both kinds";
    // Taking splits by kind but keeps routing order within each: Home is the regular 6, Down and
    // Up are the fallback 32.
    const so::SplitMoves split = so::scroll_and_fallback_moves(ctx, LIST, false);
    EXPECT_EQ(names(split.regular), "6");
    EXPECT_EQ(names(split.fallback), "32");
    EXPECT_EQ(names(so::scroll_moves(ctx, LIST, false)), "") << "taken";
    EXPECT_EQ(names(so::scroll_moves(ctx, BODY, false)), "5") << "another owner's entries stay";

    const tovrin_behavior::geom::Rect first{{0, 0}, {1, 1}};
    const tovrin_behavior::geom::Rect second{{0, 5}, {1, 6}};
    // Queued first, so the rectangle reads have to pass over it; the child entry must still be
    // there after both rectangles are taken.
    so::queue_child_reveal(ctx, BODY, ROW);
    so::queue_reveal(ctx, BODY, first);
    so::queue_reveal(ctx, BODY, second);
    EXPECT_EQ(so::peek_reveal(ctx, BODY), first);
    EXPECT_EQ(so::peek_reveal(ctx, BODY), first) << "peeking removes nothing";
    EXPECT_EQ(so::take_reveal(ctx, BODY), first) << "child entries are skipped";
    EXPECT_EQ(so::take_reveal(ctx, BODY), second);
    EXPECT_FALSE(so::take_reveal(ctx, BODY));
    EXPECT_FALSE(so::take_reveal(ctx, LIST));
    EXPECT_EQ(so::child_reveal(ctx, BODY, true), ROW);
    EXPECT_EQ(so::child_reveal(ctx, BODY, false), ROW);
    EXPECT_FALSE(so::child_reveal(ctx, BODY, false));
  });
}

}  // namespace
}  // namespace scroll_owner_test
