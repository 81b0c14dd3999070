// Window hit regions: declared parts, the regions built from them at the pass end with holes cut
// by interactive content over a drag area, and the hit test's order.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_hit_test {
namespace {

using hit::WindowHit;
using tovrin_window::Button;

const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::LayerId BELOW{gui::Order::Background, gui::Id::make("below")};
const gui::LayerId BAR{gui::Order::Middle, gui::Id::make("bar")};
const gui::LayerId POPUP{gui::Order::Foreground, gui::Id::make("popup")};
const gui::LayerId INERT{gui::Order::Foreground, gui::Id::make("inert")};
const gui::Id TITLE = gui::Id::make("title");
constexpr tovrin_behavior::part::PartKey CAPTION{"caption"};
constexpr tovrin_behavior::part::PartKey CLOSE{"close"};
constexpr tovrin_behavior::part::PartKey EDGE{"edge"};

gui::Rect rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

void widget(const gui::Context& ctx, const char* name, gui::LayerId layer, gui::Rect r,
            gui::Sense sense = gui::Sense::click()) {
  (void)ctx.create_widget(gui::WidgetRect{.id = gui::Id::make(name), .layer_id = layer, .rect = r, .interact_rect = r,
                                          .sense = sense});
}

// A drawn title bar with a close button, a left edge, and widgets around and over it.
void title_bar_pass(const gui::Context& ctx) {
  for (auto layer : {BELOW, BAR, POPUP}) ctx.set_area_state(layer, gui::AreaState{});
  ctx.set_area_state(INERT, gui::AreaState{.interactable = false});
  widget(ctx, "before", BAR, rect(10, 5, 30, 35));
  (void)ctx.create_widget(gui::WidgetRect{.id = TITLE, .layer_id = BAR, .rect = rect(0, 0, 400, 40),
                                          .interact_rect = rect(0, 0, 400, 40), .sense = gui::Sense::drag()});
  widget(ctx, "after", BAR, rect(300, 5, 340, 35));
  widget(ctx, "label", BAR, rect(200, 5, 240, 35), gui::Sense::hover());
  widget(ctx, "below", BELOW, rect(50, 0, 80, 40));
  widget(ctx, "popup", POPUP, rect(100, 20, 200, 100));
  widget(ctx, "touching", POPUP, rect(0, 40, 50, 60));
  widget(ctx, "inert", INERT, rect(250, 0, 280, 40));
  hit::note_exclusive(ctx, TITLE, {CAPTION, std::nullopt}, hit::Move{}, rect(0, 0, 10, 10));
  hit::note_exclusive(ctx, TITLE, {CLOSE, std::nullopt}, hit::Caption{Button::Close}, rect(360, 0, 400, 40));
  hit::note_exclusive(ctx, TITLE, {EDGE, std::nullopt}, hit::Resize{hit::ResizeEdge::Left}, rect(0, 0, 4, 300));
  // Declared again: the last rectangle holds.
  hit::note_exclusive(ctx, TITLE, {CAPTION, std::nullopt}, hit::Move{}, rect(0, 0, 400, 40));
}

std::optional<hit::CaptionRegions> two_passes(gui::Context& ctx, std::optional<hit::CaptionRegions>* first = nullptr) {
  ctx.begin_pass(gui::RawInput{});
  title_bar_pass(ctx);
  if (first != nullptr) *first = host::WindowHost(ctx).caption_regions(ROOT);
  hit::publish_regions(ctx, ROOT);
  (void)ctx.end_pass();
  ctx.begin_pass(gui::RawInput{});
  auto regions = host::WindowHost(ctx).caption_regions(ROOT);
  (void)ctx.end_pass();
  return regions;
}

TEST(WindowHitRegions, PartsBecomeRegionsWithHolesFromWidgetsDrawnOverTheDragArea) {
  gui::Context ctx;
  std::optional<hit::CaptionRegions> first;
  const auto regions = two_passes(ctx, &first);
  EXPECT_FALSE(first);  // nothing built before the first pass ends
  ASSERT_TRUE(regions);
  EXPECT_EQ(regions->buttons, (std::vector<std::pair<Button, gui::Rect>>{{Button::Close, rect(360, 0, 400, 40)}}));
  EXPECT_EQ(regions->edges, (std::vector<std::pair<hit::ResizeEdge, gui::Rect>>{{hit::ResizeEdge::Left, rect(0, 0, 4, 300)}}));
  EXPECT_EQ(regions->captions, (std::vector<gui::Rect>{rect(0, 0, 400, 40)}));
  // A later clickable widget of the bar's layer and the popup above; not the widget before the
  // bar, the label, the layer below, the inert layer, nor the popup widget that only touches it.
  EXPECT_EQ(regions->holes, (std::vector<std::vector<gui::Rect>>{{rect(300, 5, 340, 35), rect(100, 20, 200, 40)}}));

  struct Case {
    gui::Pos2 at;
    std::optional<WindowHit> hit;
  };
  const Case cases[] = {
      {{360, 20}, hit::Caption{Button::Close}},  // the button's border with the drag area
      {{2, 20}, hit::Resize{hit::ResizeEdge::Left}},  // an edge inside the drag area
      {{150, 10}, hit::Move{}},
      {{150, 30}, std::nullopt},  // under the popup
      {{320, 20}, std::nullopt},  // over the later button
      {{20, 20}, hit::Move{}},
      {{60, 20}, hit::Move{}},
      {{260, 20}, hit::Move{}},
      {{150, 200}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(regions->hit(c.at), c.hit) << c.at.x << "," << c.at.y;
}

TEST(WindowHitRegions, OnlyPairedDragAreasAreTested) {
  hit::CaptionRegions regions;
  regions.captions = {rect(0, 0, 10, 10), rect(20, 0, 30, 10)};
  regions.holes = {{}};
  EXPECT_EQ(regions.hit({5, 5}), WindowHit{hit::Move{}});
  EXPECT_FALSE(regions.hit({25, 5}));
}

TEST(WindowHitRegions, ASkippedPassOrAPassWithoutPartsReadsNoRegions) {
  gui::Context ctx;
  ASSERT_TRUE(two_passes(ctx));
  EXPECT_FALSE(hit::regions_for(ctx, ROOT, 7));
  // Regions come back only from a pass end that had parts.
  ctx.begin_pass(gui::RawInput{});
  hit::publish_regions(ctx, ROOT);
  (void)ctx.end_pass();
  ctx.begin_pass(gui::RawInput{});
  EXPECT_FALSE(host::WindowHost(ctx).caption_regions(ROOT));
  EXPECT_FALSE(hit::hit_sink_installed(ctx, ROOT));
  (void)ctx.end_pass();
}

TEST(WindowHitRegions, ASinkAnswersInPlatformPixelsAndCollectsCaptionEvents) {
  gui::Context ctx;
  hit::HitSink sink(ctx, ROOT);
  EXPECT_FALSE(sink.answer(10, 10));
  hit::CaptionRegions regions;
  regions.captions = {rect(0, 0, 100, 20)};
  regions.holes = {{}};
  sink.publish(hit::HitSink::Published{regions, 2.0F});
  EXPECT_EQ(sink.answer(150, 30), WindowHit{hit::Move{}});
  EXPECT_FALSE(sink.answer(250, 30));
  EXPECT_EQ(sink.zone_at({150, 30})->kind, tovrin_window::native::Zone::Kind::Move);
  sink.caption({Button::Minimize, true});
  EXPECT_EQ(sink.take_events(), (std::vector<tovrin_window::native::CaptionEvent>{{Button::Minimize, true}}));
}

// A declared part is a journal note while the journal records; repeating it, moved, declares the
// moved part again.
TEST(WindowHitRegions, AJournalledDeclarationRepeatsItselfMoved) {
  tovrin_ui_testing::JournalOn on;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::runtime::journal::Entry note;
  h.frame([&](const gui::Context& c) {
    tovrin_ui_testing::open_journal_frame(c);
    hit::note_exclusive(c, TITLE, {CLOSE, std::nullopt}, hit::Caption{Button::Close}, rect(360, 0, 400, 40));
    static_cast<void>(tovrin_ui_testing::close_journal_frame(c));
    note = pass_state::with<tovrin_ui_contract::runtime::journal::Recorder>(c, [](tovrin_ui_contract::runtime::journal::Recorder& r) noexcept {
      return r.entries.empty() ? nullptr : r.entries.back();
    });
  });
  ASSERT_NE(note, nullptr);
  std::string described;
  note->describe(described);
  EXPECT_NE(described.find("declare_again"), std::string::npos) << described;
  EXPECT_TRUE(note->same(*note->shifted(tovrin_ui_contract::runtime::journal::Offset{})));
  EXPECT_FALSE(note->same(*note->shifted(tovrin_ui_contract::runtime::journal::Offset{.by = {5, 0}})));

  h.frame([&](const gui::Context& c) {
    note->call(c, tovrin_ui_contract::runtime::journal::Offset{.by = {-10, 5}});
    hit::publish_regions(c, ROOT);
  });
  std::optional<hit::CaptionRegions> regions;
  h.frame([&](const gui::Context& c) { regions = host::WindowHost(c).caption_regions(ROOT); });
  ASSERT_TRUE(regions);
  EXPECT_EQ(regions->buttons, (std::vector<std::pair<Button, gui::Rect>>{{Button::Close, rect(350, 5, 390, 45)}}));
}

}  // namespace
}  // namespace windows_hit_test
}  // namespace tovrin_ui_contract::runtime::windows
