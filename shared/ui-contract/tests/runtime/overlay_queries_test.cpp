// Overlay queries in headless frames: appearance records across passes and frames, open overlays
// of each kind, popups above layers, dialogs beneath overlays, and modals that block across native
// windows by the frame they appeared in.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::overlay {
namespace overlay_queries_test {
namespace {

// The id is made from the name alone, so the same name gives the same overlay in every frame. The
// layer is Foreground and carries that id, which lets a test ask popup_above with e.layer. Keys
// follow the rank: a modal gets Dialog, anything else Popup. All entries share one rect, so their
// geometry cannot tell them apart.
OpenEntry overlay(std::string_view name, Rank rank, std::optional<gui::Id> parent = std::nullopt) {
  OpenEntry e;
  e.id = gui::Id::make(name);
  e.parent = parent;
  e.rank = rank;
  e.rect = gui::Rect::from_min_size({10, 10}, {100, 100});
  e.layer = {gui::Order::Foreground, e.id};
  e.keys = rank.is_modal() ? OwnerClass::Dialog : OwnerClass::Popup;
  return e;
}

// The body runs while the layer is open, and the entry is recorded only after end_layer. With
// nested calls the inner overlay is therefore recorded first: a menu shown inside a dialog's body
// comes before that dialog.
void show(const gui::Context& ctx, const OpenEntry& e, const std::function<void()>& body = {}) {
  begin_layer(ctx, e.id, layer_tier(ctx, e.rank), e.exiting, std::nullopt);
  if (body) body();
  end_layer(ctx);
  record(ctx, e);
}

TEST(RuntimeOverlayQueries, AppearanceLastsThePassThenTheFrameAndRenewsWhenAClosingOverlayReturns) {
  tovrin_ui_testing::Harness h;
  const OpenEntry x = overlay("x", Rank::popup());
  OpenEntry leaving = x;
  leaving.exiting = true;
  std::vector<std::vector<bool>> seen;  // per pass: appears before drawing, opening, appeared this frame
  // The returned closure outlives this call, so it copies e; seen is shared by reference and
  // gathers one row per pass across all frames.
  auto draw = [&](const OpenEntry& e) {
    return [&, e](const gui::Context& ctx) {
      // Asked before show, because show records the overlay in this very pass. The other two
      // answers are taken inside the open layer.
      const bool appearing = appears(ctx, e.id, e.exiting);
      show(ctx, e, [&] { seen.push_back({appearing, opening(ctx, e.id), appeared_this_frame(ctx, e.id)}); });
      // The discard makes the frame run again. The row was pushed just above, so size 1 holds only
      // in the first pass of the first frame, and later frames run one pass each.
      if (ctx.current_pass_index() == 0 && seen.size() == 1) ctx.request_discard(gui::StaticText("again"));
    };
  };
  h.frame(draw(x));  // two passes: the second is no longer opening, but still in the frame
  h.frame(draw(x));
  h.frame(draw(leaving));
  // The last frame drew the overlay as exiting. It still counts as open by id, yet any_open
  // ignores it, and drawing it without exiting makes it appear afresh.
  h.frame([&](const gui::Context& ctx) {
    EXPECT_TRUE(is_open(ctx, x.id));
    EXPECT_TRUE(reopened(ctx, x.id));
    EXPECT_FALSE(any_open(ctx, OpenKind::Any));  // closing no longer counts
    draw(x)(ctx);
  });
  // Rows in order: both passes of the first frame, the steady frame, the closing frame, and the
  // return.
  const std::vector<std::vector<bool>> want = {
      {true, true, true}, {false, false, true}, {false, false, false}, {false, false, false}, {true, true, true}};
  EXPECT_EQ(seen, want);
}

TEST(RuntimeOverlayQueries, OpenKindsPopupsAboveAndDialogsBeneath) {
  tovrin_ui_testing::Harness h;
  OpenEntry progress = overlay("progress", Rank::popup());
  progress.role = LayerRole::Progress;
  const OpenEntry older = overlay("older", Rank::modal());
  const OpenEntry newer = overlay("newer", Rank::modal(true));
  const OpenEntry menu = overlay("menu", Rank::popup(), newer.id);
  OpenEntry region = overlay("region", Rank::modal());
  region.region = gui::Rect::from_min_size({0, 0}, {10, 10});
  const OpenEntry later = overlay("later", Rank::popup());
  h.frame([&](const gui::Context& ctx) { show(ctx, progress); });
  // Each frame asks before it draws, so the answers describe what the previous frame showed. Here
  // that is the progress popup alone, which counts neither as Any nor as Capturing.
  h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(any_open(ctx, OpenKind::Any));
    EXPECT_FALSE(any_open(ctx, OpenKind::Capturing));
    show(ctx, region);
  });
  h.frame([&](const gui::Context& ctx) {
    EXPECT_TRUE(any_open(ctx, OpenKind::Capturing));
    EXPECT_FALSE(any_open(ctx, OpenKind::Dialogs));  // a modal with a region is no dialog
    EXPECT_FALSE(any_open(ctx, static_cast<OpenKind>(7)));
    show(ctx, older);
  });
  // Shows two modals, a menu inside the newer one, and a popup after both. One frame draws this
  // scene and the next asks about it.
  auto all = [&](const gui::Context& ctx) {
    show(ctx, older);
    show(ctx, newer, [&] { show(ctx, menu); });
    show(ctx, later);
  };
  h.frame(all);
  h.frame([&](const gui::Context& ctx) {
    EXPECT_TRUE(any_open(ctx, OpenKind::Dialogs));
    EXPECT_TRUE(popup_or_modal_open(ctx));
    EXPECT_TRUE(popup_above(ctx, menu.layer, newer.layer));
    // The lower layer need not belong to an overlay: no overlay was shown under this id, and the
    // Foreground menu lies above a Middle layer.
    EXPECT_TRUE(popup_above(ctx, menu.layer, gui::LayerId{gui::Order::Middle, gui::Id::make("none")}));
    EXPECT_FALSE(popup_above(ctx, menu.layer, later.layer));
    EXPECT_FALSE(popup_above(ctx, newer.layer, older.layer));  // no popup draws into it
    // The chain runs menu, newer, older, then nothing. The popup shown last is never an answer,
    // and an id that was not shown gets the topmost dialog.
    EXPECT_EQ(beneath(ctx, menu.id), newer.id);
    EXPECT_EQ(beneath(ctx, newer.id), older.id);
    EXPECT_EQ(beneath(ctx, older.id), std::nullopt);
    EXPECT_EQ(beneath(ctx, gui::Id::make("unknown")), newer.id);
    EXPECT_EQ(running_dialog(ctx), std::nullopt);
    all(ctx);
  });
}

TEST(RuntimeOverlayQueries, TheLaterModalOfTwoWindowsBlocksTheOther) {
  tovrin_ui_testing::Harness h;
  const gui::ViewportId a = gui::ViewportId::from_hash(0xA);
  const gui::ViewportId b = gui::ViewportId::from_hash(0xB);
  const OpenEntry dialog_a = overlay("dialog_a", Rank::modal());
  const OpenEntry dialog_b = overlay("dialog_b", Rank::modal());
  h.open_viewport(a);
  h.open_viewport(b);
  std::vector<std::pair<KeyLayer, KeyLayer>> keys;  // inside each window's dialog
  auto ui = [&](bool with_a, bool with_b) {
    // The flags are copied because the closure runs after this call has returned; the dialogs,
    // viewports and keys are read through references.
    return [&, with_a, with_b](const gui::Context& ctx) {
      std::pair<KeyLayer, KeyLayer> k{KeyLayer::Base, KeyLayer::Base};
      ctx.show_viewport_immediate(a, {}, [&](const gui::Context& c, gui::ViewportClass) {
        // Asked before this window's dialog is drawn in the pass. The span points straight at the
        // entry's id, so the entry must outlive the call.
        k.first = key_layer(c, std::span<const gui::Id>(&dialog_a.id, 1), std::nullopt);
        if (with_a) show(c, dialog_a);
      });
      ctx.show_viewport_immediate(b, {}, [&](const gui::Context& c, gui::ViewportClass) {
        k.second = key_layer(c, std::span<const gui::Id>(&dialog_b.id, 1), std::nullopt);
        if (with_b) show(c, dialog_b);
      });
      keys.push_back(k);
    };
  };
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(modal_viewport(ctx, gui::ViewportId::ROOT), std::nullopt);
    EXPECT_EQ(app_modal_viewport(ctx), std::nullopt);
    EXPECT_FALSE(is_top_modal(ctx, dialog_a.id));
  });
  while (h.ctx().cumulative_frame_nr_for(gui::ViewportId::ROOT) < 10) h.frame(ui(false, false));
  h.frame(ui(true, false));  // frame 10
  h.frame(ui(true, false));
  h.frame(ui(true, true));  // frame 12
  // Drops the pairs of the earlier frames, so the final comparison sees the last frame alone.
  keys.clear();
  h.frame([&](const gui::Context& ctx) {
    const ModalStamps stamps = modal_viewports(ctx);
    EXPECT_EQ(stamps.size(), 2U);
    // dialog_a was also shown in frames 11 and 12, yet its stamp stays 10: a stamp holds the frame
    // of appearance, not the latest one.
    for (const auto& [vp, stamp] : stamps) EXPECT_EQ(stamp, vp == a ? 10U : 12U);
    // 12 is later than 10, so b blocks both a and the root window, while nothing blocks b.
    EXPECT_EQ(modal_viewport(ctx, a), b);
    EXPECT_EQ(modal_viewport(ctx, b), std::nullopt);
    EXPECT_EQ(modal_viewport(ctx, gui::ViewportId::ROOT), b);
    EXPECT_EQ(app_modal_viewport(ctx), b);
    // Top is judged within a dialog's own window, so dialog_a stays top there although b blocks
    // that window.
    EXPECT_TRUE(is_top_modal(ctx, dialog_a.id));
    EXPECT_EQ(top_modal_in(ctx, b), (TopModal{dialog_b.id, std::nullopt}));
    ui(true, true)(ctx);
  });
  EXPECT_EQ(keys, (std::vector<std::pair<KeyLayer, KeyLayer>>{{KeyLayer::Blocked, KeyLayer::Dialog}}));
}

}  // namespace
}  // namespace overlay_queries_test
}  // namespace tovrin_ui_contract::runtime::overlay
