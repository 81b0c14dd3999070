// Popup open state: folding queued requests into the remembered flag, owners' registrations, layer
// records, the measuring run that must keep its requests, and the pruning of entries that owners
// which stopped running left behind.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/id.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::overlay::popups {
namespace overlay_popups_test {
namespace {

using runtime::memory::MemoryStage;

const gui::Id OWNER = gui::Id::make("owner");
const gui::Id OTHER_OWNER = gui::Id::make("other owner");
const gui::Id MENU = gui::Id::make("menu");
const gui::Id PICKER = gui::Id::make("picker");

TEST(ContractOverlayPopups, RequestsFoldInQueueOrder) {
  using enum PopupRequest;
  struct Case {
    std::string name;
    bool start;
    std::vector<PopupRequest> requests;
    bool want;
  };
  const std::vector<Case> cases = {
      {"nothing queued", false, {}, false},
      {"two toggles", false, {Toggle, Toggle}, false},
      {"two toggles from open", true, {Toggle, Toggle}, true},
      {"open then toggle", false, {Open, Toggle}, false},
      {"close then open", true, {Close, Open}, true},
      {"open then close", false, {Open, Close}, false},
      {"toggle from open", true, {Toggle}, false},
  };
  for (const Case& c : cases) {
    Popups p;
    p.queue(PICKER, Open);  // another popup's request is skipped
    for (const PopupRequest r : c.requests) p.queue(MENU, r);
    EXPECT_EQ(p.folded(MENU, c.start), c.want) << c.name;
    EXPECT_EQ(p.folded(MENU, c.start), c.want) << c.name << ": folding removes nothing";
  }
}

TEST(ContractOverlayPopups, RegistrationsReportsAndLayerRecords) {
  Popups p;
  p.register_popup(OWNER, MENU);
  p.register_popup(OWNER, MENU);
  p.register_popup(OTHER_OWNER, MENU);
  EXPECT_EQ(p.registered.size(), 2U);

  p.record_shown(OWNER, MENU);
  p.add_report(OWNER, {MENU, runtime::access::PopupKind::Menu, true});
  p.add_report(OTHER_OWNER, {PICKER, runtime::access::PopupKind::Menu, false});
  p.add_report(OWNER, {PICKER, runtime::access::PopupKind::Menu, false});
  EXPECT_TRUE(p.popup_shown(MENU));
  EXPECT_FALSE(p.popup_shown(PICKER));
  const auto mine = p.popups_shown(OWNER);
  ASSERT_EQ(mine.size(), 2U);
  EXPECT_EQ(mine[0].layer, MENU);
  EXPECT_EQ(mine[1].layer, PICKER);

  p.begin_owner(OWNER);
  EXPECT_EQ(p.registered.size(), 1U);
  EXPECT_FALSE(p.popup_shown(MENU));
  EXPECT_TRUE(p.popups_shown(OWNER).empty());
  EXPECT_EQ(p.popups_shown(OTHER_OWNER).size(), 1U);

  // Layer records answer from the last record of a layer; the first reason wins.
  EXPECT_EQ(p.popup_layer_open(MENU), std::nullopt);
  p.note_layer_closed(MENU, CloseReason::Escape);  // no record: no effect
  p.add_layer(MENU, true);
  p.add_layer(PICKER, true);
  p.add_layer(MENU, false);
  EXPECT_EQ(p.popup_layer_open(MENU), false);
  p.note_layer_closed(MENU, CloseReason::Escape);
  p.note_layer_closed(MENU, CloseReason::PressOutside);
  EXPECT_EQ(p.take_layer_reason(MENU), CloseReason::Escape);
  EXPECT_EQ(p.popup_layer_open(MENU), true);  // the earlier record is now the last
  EXPECT_EQ(p.take_layer_reason(MENU), std::nullopt);
  EXPECT_EQ(p.take_layer_reason(MENU), std::nullopt);
  EXPECT_EQ(p.popup_layer_open(PICKER), true);
}

// One component run of the owner: begin, requests, settle; answers what it showed.
bool run_owner(const gui::Context& ctx, gui::Id owner, bool measuring, const std::vector<PopupRequest>& asks) {
  begin_owner(ctx, owner);
  MemoryStage stage(ctx, owner, owner, measuring);
  register_popup(ctx, owner, MENU);  // every run registers its popups afresh
  for (const PopupRequest r : asks) queue(ctx, MENU, r);
  const bool shown = open_now(stage, MENU);
  write_open(stage, owner);
  std::move(stage).write_back();
  return shown;
}

TEST(ContractOverlayPopups, WriteOpenStoresTheFoldAndAMeasuringRunKeepsTheRequests) {
  tovrin_ui_testing::Harness h;
  std::vector<bool> seen;
  h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(run_owner(ctx, OWNER, false, {}));  // no slot, no requests
    // A measuring run sees the request but must not lose it.
    seen.push_back(run_owner(ctx, OWNER, true, {PopupRequest::Toggle}));
    seen.push_back(run_owner(ctx, OWNER, false, {}));
    // A request from another component after the owner settled is honoured now and stored later.
    PopupHandle{MENU}.close_in(ctx, OTHER_OWNER);
    MemoryStage look(ctx, OTHER_OWNER, OTHER_OWNER, true);
    seen.push_back(open_now(look, MENU));
  });
  h.frame([&](const gui::Context& ctx) {
    // The other owner does not run again; the menu's owner stores the close.
    seen.push_back(run_owner(ctx, OWNER, false, {}));
    EXPECT_TRUE(with(ctx, [](Popups& p) noexcept { return p.requests.empty(); }));
  });
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, false}));
}

TEST(ContractOverlayPopups, ThePopupUnderTwoOwnersIsWrittenByEach) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    PopupHandle{MENU}.open_in(ctx, OWNER);
    register_popup(ctx, OTHER_OWNER, MENU);
    {
      MemoryStage stage(ctx, OTHER_OWNER, OTHER_OWNER, false);
      write_open(stage, OTHER_OWNER);
      std::move(stage).write_back();
    }
    MemoryStage look(ctx, OWNER, OWNER, true);
    EXPECT_TRUE(open_now(look, MENU));  // stored by the other owner, the request gone
    EXPECT_TRUE(with(ctx, [](Popups& p) noexcept { return p.requests.empty(); }));
  });
}

TEST(ContractOverlayPopups, EntriesOfOwnersThatStoppedRunningArePrunedAfterTwoFrames) {
  tovrin_ui_testing::Harness h;
  auto sizes = [](const gui::Context& ctx) {
    return with(ctx, [](Popups& p) noexcept {
      return std::vector<std::size_t>{p.registered.size(), p.requests.size(), p.shown.size(), p.reports.size(),
                                      p.layers.size(), p.openers.size()};
    });
  };
  h.frame([&](const gui::Context& ctx) {
    with(ctx, [](Popups& p) noexcept {
      p.register_popup(OWNER, MENU);
      p.queue(MENU, PopupRequest::Open);
      p.record_shown(OWNER, MENU);
      p.add_report(OWNER, {MENU, runtime::access::PopupKind::Menu, true});
      p.add_layer(MENU, true);
      p.set_active_opener(OWNER, opener::Active{OWNER, opener::Trigger::Press, opener::AtOpener{}});
      p.register_popup(OTHER_OWNER, PICKER);
    });
  });
  std::vector<std::vector<std::size_t>> seen;
  h.frame([&](const gui::Context& ctx) {
    seen.push_back(sizes(ctx));
    register_popup(ctx, OTHER_OWNER, PICKER);  // the other owner keeps running
  });
  h.frame([&](const gui::Context& ctx) { seen.push_back(sizes(ctx)); });
  EXPECT_EQ(seen[0], (std::vector<std::size_t>{2, 1, 1, 1, 1, 1}));
  EXPECT_EQ(seen[1], (std::vector<std::size_t>{1, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace overlay_popups_test
}  // namespace tovrin_ui_contract::contract::overlay::popups

