// The overlay ui: peers mapped to the screen, what an open and a closed popup record, the close
// reason a dismissal leaves for the owner, two shows of one popup in a pass, and the popup body's
// style key.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/style/cache.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace overlay_ui_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace popups = contract::overlay::popups;
using contract::overlay::ui::OverlayUi;
using contract::overlay::ui::PeerArea;
using runtime::overlay::CloseReason;

const gui::Id OWNER = gui::Id::make("overlay-ui-owner");
const gui::Id POPUP = gui::Id::make("overlay-ui-popup");

// The popups map is not filled here, so a test that wants a popup's body to run must first set
// popups[POPUP] to true.
OverlayUi overlay_ui(const gui::Context& ctx) {
  OverlayUi o{.context = ctx};
  o.owner = OWNER;
  return o;
}

// The shown records hold pairs of owner and popup. The popup ids are copied out inside the
// callback and the owner is dropped, so the result can be compared after the frame.
std::vector<gui::Id> shown_by(const gui::Context& ctx) {
  return popups::with(ctx, [](popups::Popups& p) noexcept {
    std::vector<gui::Id> out;
    for (const auto& s : p.shown) out.push_back(s.value.second);
    return out;
  });
}

// Counts the records of all popup layers, not just those of POPUP, so zero after a show means that
// nothing was left on the list.
std::size_t layer_records(const gui::Context& ctx) {
  return popups::with(ctx, [](popups::Popups& p) noexcept { return p.layers.size(); });
}

// A popup recorded in the overlay list so that peers noted for it are kept.
void record_popup(const gui::Context& ctx) {
  runtime::overlay::OpenEntry e;
  e.id = POPUP;
  e.rank = runtime::overlay::Rank::popup();
  runtime::overlay::record(ctx, e);
}

TEST(OverlayUi, PeersGoToTheScreenInOrderAndOnlyAnOpenPopupRecords) {
  for (const bool open : {true, false}) {
    tovrin_ui_testing::Harness h;
    std::optional<runtime::overlay::OpenEntry> entry;
    std::vector<gui::Id> shown;
    std::vector<std::pair<gui::Id, CloseReason>> closed;
    h.frame([&](const gui::Context& ctx) {
      record_popup(ctx);
      OverlayUi o = overlay_ui(ctx);
      // Corners are multiplied by the scale and then moved by the translation: {1,2} to {3,4}
      // becomes {2,4} to {6,8} and then {12,24} to {16,28}. Negative corners are not clipped:
      // {-1,-1} lands at {8,18}.
      o.scale = 2.0F;
      o.translation = {10, 20};
      o.peer_areas = {PeerArea{{{0, 0}, {5, 5}}}, PeerArea{{{1, 2}, {3, 4}}}, PeerArea{{{-1, -1}, {0, 0}}}};
      o.record_shown(POPUP, open, true, true, CloseReason::Escape);
      shown = shown_by(ctx);
      closed = o.closed;
    });
    // The overlay list of the pass is read back in the next one.
    h.frame([&](const gui::Context& ctx) { entry = runtime::overlay::entry(ctx, POPUP); });
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->peers.size(), 3U) << "peers are noted also for a popup that is not open";
    EXPECT_EQ(entry->peers[0], (gui::Rect{{10, 20}, {20, 30}}));
    EXPECT_EQ(entry->peers[1], (gui::Rect{{12, 24}, {16, 28}}));
    EXPECT_EQ(entry->peers[2], (gui::Rect{{8, 18}, {10, 20}}));
    if (open) {
      EXPECT_EQ(shown, (std::vector<gui::Id>{POPUP}));
      ASSERT_EQ(closed.size(), 1U);
      EXPECT_EQ(closed[0].second, CloseReason::Escape);
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_TRUE(closed.empty());
    }
  }
}

TEST(OverlayUi, ADismissalWhileTheBodyRanReachesTheOwnerOnce) {
  tovrin_ui_testing::Harness h;
  std::vector<std::pair<gui::Id, CloseReason>> closed;
  // Starts at a value other than zero, so the check for zero proves that the count was read.
  std::size_t records_left = 99;
  std::optional<int> out;
  h.frame([&](const gui::Context& ctx) {
    OverlayUi o = overlay_ui(ctx);
    o.popups[POPUP] = true;
    contract::overlay::props::Overlay overlay;
    overlay.reports = true;
    out = o.bracket_show(POPUP, overlay, [&] {
      // The dismissal arrives while the show's own layer record is on the list, so the reason is
      // stored in that record. After the body bracket_show takes the record back and puts the
      // reason into closed, together with the popup's id.
      popups::note_layer_closed(ctx, POPUP, CloseReason::Escape);
      return 7;
    });
    closed = o.closed;
    records_left = layer_records(ctx);
  });
  EXPECT_EQ(out, 7);
  ASSERT_EQ(closed.size(), 1U);
  EXPECT_EQ(closed[0], (std::pair{POPUP, CloseReason::Escape}));
  EXPECT_EQ(records_left, 0U) << "the show takes back its own layer record";
}

TEST(OverlayUi, TwoShowsOfOnePopupTakeOnlyTheirOwnRecord) {
  tovrin_ui_testing::Harness h;
  std::vector<std::optional<CloseReason>> reasons;
  h.frame([&](const gui::Context& ctx) {
    OverlayUi o = overlay_ui(ctx);
    o.announce(false, POPUP, gui::access::HasPopup::Menu, true);
    // The reason goes to the last record of the layer, which at this point comes from the first
    // announce. The second announce then adds a record without a reason on top of it.
    popups::note_layer_closed(ctx, POPUP, CloseReason::PressOutside);
    o.announce(false, POPUP, gui::access::HasPopup::Menu, true);
    // Records come back last first: the second show's without a reason, then the first show's with
    // PressOutside. The third call finds no record and gives nullopt.
    reasons.push_back(o.take_close_reason(POPUP));
    reasons.push_back(o.take_close_reason(POPUP));
    reasons.push_back(o.take_close_reason(POPUP));
  });
  EXPECT_EQ(reasons, (std::vector<std::optional<CloseReason>>{std::nullopt, CloseReason::PressOutside, std::nullopt}));
}

TEST(OverlayUi, APopupNotInTheMapGivesNoOutputAndAReportingOneIsAnnounced) {
  tovrin_ui_testing::Harness h;
  bool ran = false;
  std::optional<int> out = 1;
  std::vector<popups::PopupShown> reports;
  h.frame([&](const gui::Context& ctx) {
    OverlayUi o = overlay_ui(ctx);
    contract::overlay::props::Overlay overlay;
    overlay.reports = true;
    // POPUP has no entry in the map yet, so the body is not called and no report is added; the
    // single report checked below comes from the second show.
    out = o.bracket_show(POPUP, overlay, [&] {
      ran = true;
      return 1;
    });
    // An entry of false is a known but closed popup: with reports set it is still announced, with
    // open as false.
    o.popups[POPUP] = false;
    static_cast<void>(o.bracket_show(POPUP, overlay, [] { return 2; }));
    reports = popups::popups_shown(ctx, OWNER);
  });
  EXPECT_FALSE(out);
  EXPECT_FALSE(ran);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].layer, POPUP);
  EXPECT_FALSE(reports[0].open);
}

TEST(OverlayUi, AnOpenerlessPopupThatFollowsItsOpenerClosesWithReason9) {
  tovrin_ui_testing::Harness h;
  std::optional<CloseReason> asked;
  h.frame([&](const gui::Context& ctx) {
    OverlayUi o = overlay_ui(ctx);
    o.popups[POPUP] = true;
    contract::overlay::props::Overlay overlay;
    // No opener is set for this popup, so the show itself files the close request. It is read back
    // in the same frame.
    overlay.dismiss.on_opener_gone = true;
    static_cast<void>(o.bracket_show(POPUP, overlay, [] { return 0; }));
    asked = runtime::overlay::peek_close(ctx, POPUP);
  });
  EXPECT_EQ(asked, CloseReason::Requested);
}

TEST(PopupBodyStyleKey, EveryKeyIsEqualAndNoOtherTypeIs) {
  using contract::overlay::ui::PopupBodyStyleKey;
  const tovrin_ui_contract::style::cache::KeyBox<PopupBodyStyleKey> box(PopupBodyStyleKey{});
  const PopupBodyStyleKey other{};
  // The two keys are separate objects of one type, so equality cannot rest on the address; the
  // type id decides.
  EXPECT_TRUE(box.eq_dyn({runtime::type_id::of<PopupBodyStyleKey>(), &other}));
  const int not_a_key = 0;
  EXPECT_FALSE(box.eq_dyn({runtime::type_id::of<int>(), &not_a_key}));
  const contract::overlay::ui::PopupBodyStyle style;
  EXPECT_EQ(style.as_any().get<contract::overlay::ui::PopupBodyStyle>(), &style);
}

}  // namespace
}  // namespace overlay_ui_test
