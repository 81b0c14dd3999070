// List rows shown in headless frames: the rows the system builds and rows with every column, lead
// and trailing kind, their outputs under scripted pointer input, and their look rendered by the GPU
// renderer in both directions.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cache.hpp>

#include "golden.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace row_frame_test {
namespace {

namespace row = tovrin_ui_widgets::list::row;
using row::ColumnKey;
using row::Label;
using row::ListRow;
using tovrin_ui_contract::runtime::env::Env;
using IconSource = tovrin_ui_contract::primitives::icon::IconSource;

// Width of each row, the axis for mirroring the columns and the width of the rendered image before
// zoom. Changing it moves every right-to-left expectation and the goldens.
constexpr float W = 420.0F;

row::IconSpec named(const char* n) { return row::IconSpec{.source = IconSource{IconSource::Named{n}}}; }

// The id follows the position in the sheet, so a row keeps it from frame to frame and a press in
// one frame and the release in the next reach the same row.
gui::Id row_id(int i) { return gui::Id::make("row_frame_test").with(static_cast<std::uint64_t>(i)); }

// The rows of the sheet, top to bottom; `rtl` mirrors the columns as a right-to-left list would.
std::vector<ListRow> sheet(bool rtl) {
  // Mirrors a column about the row's width and swaps its edges, so that the left one stays the
  // smaller. The name column 48 to 220 becomes 200 to 372.
  auto col = [&](float l, float r) {
    return rtl ? gui::Rect{{W - r, 0}, {W - l, 400}} : gui::Rect{{l, 0}, {r, 400}};
  };
  // Tests address these rows by position and replace them through an edit: 2 is the separator, 4
  // the row with columns, 5 the one with thumbnails and 6 the one with trailing items. A row
  // inserted in between shifts all later indices.
  std::vector<ListRow> rows;
  rows.push_back(ListRow(Label::text("Completion"))
                     .card()
                     .lead_role(tovrin_ui_contract::primitives::text::TextRole::Mono)
                     .text_style(tovrin_ui_contract::primitives::text::TextRole::Mono)
                     .lead_text(Label::text("fn"), Label::text("const")));
  rows.push_back(ListRow(Label::text("12 pt")).card().checked(true).one_line());
  rows.push_back(std::move(ListRow(Label{}).spacer().divider()));
  rows.push_back(ListRow(Label::text("Serif fonts")));
  {
    row::ToggleCell eye;
    eye.kind = row::ToggleCell::Visibility{};
    eye.column = ColumnKey::named("eye");
    eye.icon = named("eye");
    eye.off_icon = named("eye-off");
    eye.state = row::ToggleCell::Shown::Checked;
    row::ToggleCell check;
    check.column = ColumnKey::named("lock");
    check.state = row::ToggleCell::Shown::Mixed;
    row::TextCell size;
    size.text = Label::text("12 pt");
    size.column = ColumnKey::named("size");
    row::StatusCell status;
    status.status.text = Label::text("Missing");
    status.status.tone = row::Tone::Warn;
    status.status.action = Label::text("Fix");
    status.column = ColumnKey::named("state");
    rows.push_back(ListRow(Label::text("Layer with columns"))
                       .ruled()
                       .column(ColumnKey::named("eye"), col(0, 24))
                       .column(ColumnKey::named("lock"), col(24, 48))
                       .column(ColumnKey::named("name"), col(48, 220))
                       .column(ColumnKey::named("size"), col(220, 280))
                       .column(ColumnKey::named("state"), col(280, 420))
                       .toggles(std::move(eye))
                       .toggles(std::move(check))
                       .text_cells(std::move(size))
                       .status_cells(std::move(status)));
  }
  {
    row::Thumb linked;
    linked.linked = true;
    linked.link = Label::text("Link {row}");
    linked.paint = [](row::PaintUi& p) {
      // Draws past its rectangle: the thumbnail clips it.
      const gui::Rect r = p.ui().clip_rect();
      p.ui().painter().rect_filled(gui::Rect{{r.min.x - 40, r.min.y - 40}, {r.max.x + 40, r.max.y + 40}}, {},
                                   gui::Color32{40, 120, 220, 255});
    };
    rows.push_back(ListRow(Label::text("Thumbnails"))
                       .depth(1)
                       .disclosure(true)
                       .clipped()
                       .thumb_size(row::ThumbSize::Small)
                       .thumb_aspect(1.5F)
                       .thumb_paint([](row::PaintUi& p) {
                         const gui::Rect r = p.ui().clip_rect();
                         p.ui().painter().rect_filled(r, {}, gui::Color32{220, 90, 40, 255});
                       })
                       .thumbs(std::move(linked))
                       .thumb_marks(std::nullopt)
                       .thumb_marks(std::optional<std::size_t>(0))
                       .caption(Label::text("2 layers")));
  }
  {
    row::trailing::Button more_like;
    more_like.label = Label::text("Settings");
    more_like.shows = named("settings");
    more_like.key = 3;
    more_like.action = true;
    row::trailing::Text note;
    note.text = Label::text("Note");
    // This row is revealed, so its "more" button shows without a pointer over it. The goldens are
    // rendered without any pointer input and depend on that.
    rows.push_back(ListRow(Label::text("Trailing items"))
                       .lead_icon(named("font"))
                       .color_bar(gui::Color32{200, 40, 160, 255}, tovrin_ui_contract::widget::StrokeWidth::Thick)
                       .corner_mark()
                       .outline(tovrin_ui_widgets::list::row::RowOutline::All)
                       .progress(0.5F)
                       .row_menu()
                       .trailing(std::move(more_like))
                       .trailing(std::move(note))
                       .reveal());
  }
  return rows;
}

// What one frame gave. Outputs and rects run in parallel and use the row's index in the sheet; the
// frame holds the painted shapes for counting or rendering.
struct Shown {
  std::vector<row::RowOutput> outputs;
  std::vector<gui::Rect> rects;
  gui::FullOutput frame;
};

// Shows the sheet once; the rows stack from the top.
Shown show(tovrin_ui_testing::Harness& h, bool rtl, std::vector<gui::Event> events = {},
           const std::function<void(std::vector<ListRow>&)>& edit = {}) {
  // Runs exactly one frame, so a gesture takes several calls. State lives in the harness between
  // them, while the rows are rebuilt each time; the same edit has to be passed to every call of a
  // gesture, or the default row would come back halfway.
  Shown s;
  s.frame = h.frame(
      [&](const gui::Context& ctx) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
          Env env = Env::of(ui);
          const auto& t = *env.inherited().tokens->tokens;
          // The backdrop is painted before the rows so that they lie on top. It is larger than any
          // area passed to shapes_in and so is never counted there.
          ui.painter().rect_filled({{0, 0}, {W, 1000}}, {},
                                   tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
          tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
          // The key is recomputed after the direction is written and before the rows run, so that
          // it reflects the direction they are shown in.
          env.local_mut().recompute_key();
          Env::run_in(ui, env, [&](gui::Ui& in) {
            std::vector<ListRow> rows = sheet(rtl);
            // The edit comes before the layout loop, so a replaced row gets the height that suits
            // its new content.
            if (edit) edit(rows);
            float y = 4.0F;
            int i = 0;
            for (ListRow& r : rows) {
              // A divider wins over the rest with 9, a caption or a thumbnail size gives 40,
              // anything else 28. With gaps of 2 from a start of 4, the unedited sheet has the
              // separator at 64 to 73 and its last row at 177 to 205. The model is read here
              // because the next statement moves the row away.
              const float height = r.model.divider ? 9.0F : r.model.caption || r.model.thumb_size != row::ThumbSize::None ? 40.0F : 28.0F;
              std::optional<ListRow> slot(std::move(r).id(row_id(i)));
              s.outputs.push_back(tovrin_ui_contract::contract::show_leaf(
                  slot, in, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, y}, {W, y + height}})));
              // This is the rectangle the response reports, and the tests aim their pointer by it
              // instead of recomputing the stacking.
              s.rects.push_back(s.outputs.back().response.rect());
              y += height + 2.0F;
              ++i;
            }
          });
        });
      },
      std::move(events));
  return s;
}

struct RowFrame : ::testing::Test {
  tovrin_ui_testing::Harness h;
  RowFrame() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    // An empty frame follows the font loading, so a test's first sheet is never the first frame of
    // the harness.
    h.frame([](const gui::Context&) {});
  }
};

// Reads the style the row was measured with.
struct Probe final : row::HostedPainter {
  // Not owned. It points at a style in the test body, which has to outlive each frame shown with
  // the probe.
  row::ListRowStyle* out;
  explicit Probe(row::ListRowStyle* o) : out(o) {}
  // Measuring is the only place where the probe sees the style, so it copies it there and reports
  // a zero size in order to take no room. The copy is valid only after a frame has been shown, and
  // tests read it after their first calls of show.
  Size measure(tovrin_ui_contract::contract::MeasureCx<ListRow>& m, const row::PartRef&) const override {
    *out = m.style();
    return {};
  }
  void paint(row::PaintUi&, const row::PartRef&, gui::Rect) && override {}
};

gui::Event move(gui::Pos2 p) { return gui::event::PointerMoved{p}; }
// A click takes two of these, one with down true and one with down false, and the tests send them
// in separate frames after moving the pointer there.
gui::Event button(gui::Pos2 p, bool down, gui::Modifiers mods = {}) {
  return gui::event::PointerButton{p, gui::PointerButton::Primary, down, mods};
}

TEST_F(RowFrame, RowsOfEveryKindShowInBothDirections) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    // The first frame in each direction is thrown away and the second examined, so the checks see
    // rows that have been shown in this direction before.
    show(h, rtl);
    const Shown s = show(h, rtl);
    ASSERT_EQ(s.outputs.size(), 7U);
    for (const auto& o : s.outputs) {
      EXPECT_FALSE(o.event.has_value());
      EXPECT_FALSE(o.menu_at.has_value());
      EXPECT_FALSE(o.disclosure_change.has_value());
    }
    // A separator paints no label; the others place theirs inside the row.
    EXPECT_EQ(s.outputs[2].label_rect, row::empty_rect());
    // Index 2, the separator, is left out since its label rectangle is the empty one. The small
    // tolerance absorbs rounding in the layout.
    for (std::size_t i : {0U, 1U, 3U, 4U, 5U, 6U}) {
      const gui::Rect l = s.outputs[i].label_rect;
      EXPECT_GE(l.min.x, s.rects[i].min.x - 0.01F) << i;
      EXPECT_LE(l.max.x, s.rects[i].max.x + 0.01F) << i;
      EXPECT_GT(l.width(), 0.0F) << i;
    }
    // The label of the column row sits in its name column, mirrored right to left.
    const gui::Rect l = s.outputs[4].label_rect;
    // The name column spans 48 to 220, so right to left the label has to lie within 200 to 372.
    if (rtl) {
      EXPECT_GE(l.min.x, W - 220.0F - 0.01F);
      EXPECT_LE(l.max.x, W - 48.0F + 0.01F);
    } else {
      EXPECT_GE(l.min.x, 48.0F - 0.01F);
      EXPECT_LE(l.max.x, 220.0F + 0.01F);
    }
  }
}

TEST_F(RowFrame, MoreButtonAsksForTheMenuAndReportsNoEvent) {
  show(h, false);
  // Gives the rectangles to aim at; the clicks below depend on the row staying in the same place
  // in later frames.
  Shown s = show(h, false);
  // The "more" button is the first trailing item: at the far end of the row.
  const gui::Rect r = s.rects[6];
  // 16 in from the far end has to fall on the button. The distance is written out and not read
  // from the style, so other paddings or icon sizes can make the click miss.
  const gui::Pos2 at{r.max.x - 8.0F - 8.0F, r.center().y};
  show(h, false, {move(at)});
  show(h, false, {button(at, true)});
  // The release completes the click, so the request is expected in this frame's output; those of
  // the move and the press are discarded.
  s = show(h, false, {button(at, false)});
  ASSERT_TRUE(s.outputs[6].menu_at.has_value());
  EXPECT_TRUE(s.outputs[6].menu_at->contains(at));
  EXPECT_FALSE(s.outputs[6].event.has_value());
}

// The button is an action and is fully clicked, yet it stays silent, because the drag spot names
// it as the row's handle.
TEST_F(RowFrame, ADragHandleNeverReportsATrailingEvent) {
  auto edit = [](std::vector<ListRow>& rows) {
    row::trailing::Button handle;
    handle.label = Label::text("Drag to reorder");
    handle.shows = named("grip");
    // The same key appears in the drag spot below; that match is what ties the handle to this
    // button. If the two differ, it is an ordinary action button.
    handle.key = 5;
    handle.action = true;
    rows[6] = ListRow(Label::text("Handle"))
                  .trailing(std::move(handle))
                  .drag_spot(row::RowDragSpot{row::RowDragSpot::Trailing{5}},
                             tovrin_ui_contract::runtime::drag::Payload::of(std::make_shared<const int>(1)));
  };
  show(h, false, {}, edit);
  Shown s = show(h, false, {}, edit);
  const gui::Rect r = s.rects[6];
  const gui::Pos2 at{r.max.x - 16.0F, r.center().y};
  show(h, false, {move(at)}, edit);
  show(h, false, {button(at, true)}, edit);
  s = show(h, false, {button(at, false)}, edit);
  EXPECT_FALSE(s.outputs[6].event.has_value());
  EXPECT_FALSE(s.outputs[6].menu_at.has_value());
}

// The press is aimed with paddings taken from the row's real style, which a hosted probe reads
// during measuring. This keeps the click on the disclosure when the theme's sizes change.
TEST_F(RowFrame, AltClickOnTheDisclosureAsksForAllGroups) {
  row::ListRowStyle style;
  // Runs once per frame and makes a new probe each time, as the painter is uniquely owned and
  // moves into the row. All probes write to the same style.
  auto edit = [&](std::vector<ListRow>& rows) {
    row::Hosted probe;
    probe.painter = std::make_unique<Probe>(&style);
    // No column named "none" is declared on this row. The probe is there only to be measured, and
    // the test needs that to happen even for a cell without a column.
    rows[5] = ListRow(Label::text("Group")).disclosure(true).hosted_cell(ColumnKey::named("none"), std::move(probe));
  };
  show(h, false, {}, edit);
  Shown s = show(h, false, {}, edit);
  const gui::Rect r = s.rects[5];
  // The disclosure comes first, after the start pad.
  const gui::Pos2 at{r.min.x + style.start_pad + style.small_icon / 2.0F, r.center().y};
  // Alt is held for both the press and the release, so the result does not depend on which of them
  // the row looks at.
  gui::Modifiers alt;
  alt.alt = true;
  show(h, false, {move(at)}, edit);
  show(h, false, {button(at, true, alt)}, edit);
  s = show(h, false, {button(at, false, alt)}, edit);
  ASSERT_TRUE(s.outputs[5].disclosure_change.has_value());
  // The first value is the new state, collapsed since the row was expanded; the second says that
  // all groups are meant. Without Alt it would be false.
  EXPECT_EQ(*s.outputs[5].disclosure_change, (std::pair{false, true}));
}

// Shapes painted wholly inside the rectangle.
std::size_t shapes_in(const gui::FullOutput& out, gui::Rect r) {
  // Edges count as inside, and shapes without width are skipped. Anything reaching beyond the
  // rectangle, such as a background across the row, is left out, so an empty button slot counts 0.
  // Clip rectangles are not considered.
  std::size_t n = 0;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    const gui::Rect b = c.shape.visual_bounding_rect();
    if (b.min.x >= r.min.x && b.max.x <= r.max.x && b.min.y >= r.min.y && b.max.y <= r.max.y && b.width() > 0.0F) ++n;
  }
  return n;
}

TEST_F(RowFrame, HoverOnlyMoreButtonShowsWhileThePointerIsOverTheRow) {
  row::ListRowStyle style;
  // The row has a menu but is not revealed, so only hovering or an open menu can bring the button
  // up.
  auto idle = [&](std::vector<ListRow>& rows) {
    row::Hosted probe;
    probe.painter = std::make_unique<Probe>(&style);
    rows[6] = ListRow(Label::text("Idle")).row_menu().hosted_cell(ColumnKey::named("none"), std::move(probe));
  };
  show(h, false, {}, idle);
  // The rows start at y 4, so a pointer at (2, 2) is over none of them.
  Shown s = show(h, false, {move({2.0F, 2.0F})}, idle);
  const gui::Rect r = s.rects[6];
  // The button's slot at the far end of the row.
  const float right = r.max.x - style.end_pad;
  // One unit wider than the icon on both sides, because shapes_in wants whole shapes and an edge
  // slightly over the slot would drop the icon from the count.
  const gui::Rect more{{right - style.small_icon - 1.0F, r.min.y}, {right + 1.0F, r.max.y}};
  EXPECT_EQ(shapes_in(s.frame, more), 0U);
  // The pointer is put on the row in two frames and the shapes are counted in the second, which
  // leaves a frame for the hover to take effect. It rests at the row's centre and not on the
  // button: hovering anywhere on the row is enough.
  show(h, false, {move(r.center())}, idle);
  s = show(h, false, {move(r.center())}, idle);
  EXPECT_GT(shapes_in(s.frame, more), 0U);

  // Away again it hides; while the menu it opened is open it shows without the pointer.
  show(h, false, {move({2.0F, 2.0F})}, idle);
  s = show(h, false, {}, idle);
  EXPECT_EQ(shapes_in(s.frame, more), 0U);
  namespace popups = tovrin_ui_contract::contract::overlay::popups;
  // The opener id comes from the row's own response id and the "more" button's index 0xFFFF;
  // another index would name another button and leave this one hidden.
  const gui::Id opener = row::menu_opener(s.outputs[6].response.id(), 0xFFFF);
  // Marks the menu as open directly, without a click, so the pointer stays away from the row and
  // hovering cannot be what shows the button.
  popups::with(h.ctx(), [&](popups::Popups& p) noexcept {
    p.set_active_opener(opener, tovrin_ui_contract::contract::overlay::opener::Active{opener});
  });
  s = show(h, false, {}, idle);
  EXPECT_GT(shapes_in(s.frame, more), 0U) << "its menu is open";
}

TEST_F(RowFrame, DraggingAThumbnailWithADragSpotStartsADrag) {
  row::ListRowStyle style;
  auto edit = [&](std::vector<ListRow>& rows) {
    row::Hosted probe;
    probe.painter = std::make_unique<Probe>(&style);
    // The drag spot is the row's main area while the press lands on the thumbnail, so the
    // thumbnail has to pass the drag on to the row. The empty painter only fills the slot.
    rows[3] = ListRow(Label::text("Drag me"))
                  .thumb_size(row::ThumbSize::Small)
                  .thumb_paint([](row::PaintUi&) {})
                  .drag_spot(row::RowDragSpot{row::RowDragSpot::Main{}},
                             tovrin_ui_contract::runtime::drag::Payload::of(std::make_shared<const int>(7)))
                  .hosted_cell(ColumnKey::named("none"), std::move(probe));
  };
  show(h, false, {}, edit);
  Shown s = show(h, false, {}, edit);
  const gui::Rect r = s.rects[3];
  // The centre of the thumbnail, which follows the start pad directly because this row has no
  // disclosure.
  const gui::Pos2 at{r.min.x + style.start_pad + style.thumb_small / 2.0F, r.center().y};
  show(h, false, {move(at)}, edit);
  show(h, false, {button(at, true)}, edit);
  bool started = false;
  // Moves on by 6 units per frame, up to 36. The drag has to begin within that distance, and the
  // loop ends at the first event so that a start is not looked for twice.
  for (int i = 1; i <= 6 && !started; ++i) {
    s = show(h, false, {move({at.x + 6.0F * static_cast<float>(i), at.y})}, edit);
    // Whatever event comes first has to be the drag start; a click or another event ends the test
    // here.
    if (s.outputs[3].event) {
      ASSERT_TRUE(std::holds_alternative<row::event::DragStart>(*s.outputs[3].event));
      EXPECT_EQ(std::get<row::event::DragStart>(*s.outputs[3].event).spot, row::RowDragSpot{row::RowDragSpot::Main{}});
      started = true;
    }
  }
  EXPECT_TRUE(started);
  // Lets go of the button at the farthest point of the path, so the press does not stay open.
  show(h, false, {button({at.x + 36.0F, at.y}, false)}, edit);
}

TEST_F(RowFrame, SeparatorRowsStillHandTheirToggleNamesToTheHeader) {
  // A spacer declares no parts but its toggles are named for the header's column menu.
  auto edit = [](std::vector<ListRow>& rows) {
    row::ToggleCell lock;
    lock.kind = row::ToggleCell::Lock{};
    lock.column = ColumnKey::named("lock");
    lock.state = row::ToggleCell::Shown::Mixed;
    // Row 2 stays a separator and differs from the sheet's own only in its label and the lock
    // toggle.
    rows[2] = ListRow(Label::text("Layer 2")).spacer().divider().toggles(std::move(lock));
  };
  const Shown s = show(h, false, {}, edit);
  // The toggle must not change what a separator reports: no event, and the empty label rectangle
  // although the row has a label.
  EXPECT_FALSE(s.outputs[2].event.has_value());
  EXPECT_EQ(s.outputs[2].label_rect, row::empty_rect());
}

TEST_F(RowFrame, PaintersRunOnceClippedToTheirThumbnailAndUnplacedOnesNever) {
  int main_runs = 0;
  int orphan_runs = 0;
  // An unusual colour, since the painted shape is found again by its fill alone.
  const gui::Color32 marker{1, 2, 3, 255};
  auto edit = [&](std::vector<ListRow>& rows) {
    row::Thumb extra;
    extra.paint = [&](row::PaintUi& p) {
      ++main_runs;
      const gui::Rect r = p.ui().clip_rect();
      // Paints 50 beyond the clip on each side, so only clipping can keep the picture inside the
      // thumbnail.
      p.ui().painter().rect_filled(gui::Rect{{r.min.x - 50, r.min.y - 50}, {r.max.x + 50, r.max.y + 50}}, {}, marker);
    };
    // Both the row's own painter and the extra thumbnail add to one counter, so 2 after a single
    // frame means each ran once.
    rows[3] = ListRow(Label::text("Pictures")).thumb_size(row::ThumbSize::Small).thumb_paint([&](row::PaintUi&) { ++main_runs; }).thumbs(std::move(extra));
    // No thumbnail size: no slots, so its painters are dropped unrun.
    row::Thumb orphan;
    orphan.paint = [&](row::PaintUi&) { ++orphan_runs; };
    rows[0] = ListRow(Label::text("No size")).thumb_paint([&](row::PaintUi&) { ++orphan_runs; }).thumbs(std::move(orphan));
  };
  const Shown s = show(h, false, {}, edit);
  EXPECT_EQ(main_runs, 2);
  EXPECT_EQ(orphan_runs, 0);
  bool seen = false;
  for (const gui::ClippedShape& c : s.frame.flat_shapes()) {
    const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v);
    // Shapes of other kinds or colours belong to the rest of the sheet.
    if (r == nullptr || r->fill != marker) continue;
    seen = true;
    // The clip keeps the picture inside the row's thumbnail.
    EXPECT_LE(c.clip_rect.width(), 40.0F);
    // The shape itself is larger than the row, so the clip rectangle is compared and not the
    // shape's bounds.
    EXPECT_GE(c.clip_rect.min.y, s.rects[3].min.y);
    EXPECT_LE(c.clip_rect.max.y, s.rects[3].max.y);
  }
  // Without this the loop would also pass when the marker was never painted.
  EXPECT_TRUE(seen);
}

// Callers build rows in steps, `row = std::move(row).x()`, which assigns the row to itself.
TEST_F(RowFrame, ARowAssignedFromItsOwnBuildersKeepsItsPainterAndItsLists) {
  // Counts owners of the closure: one for this variable and one for the copy captured by the
  // painter. The edit captures it by reference and adds none.
  const auto owned = std::make_shared<int>(0);
  int runs = 0;
  auto edit = [&](std::vector<ListRow>& rows) {
    ListRow r(Label::text("Pictures"));
    r = std::move(r).thumb_size(row::ThumbSize::Small).thumb_paint([owned, &runs](row::PaintUi&) { ++runs; });
    row::TextCell size;
    size.text = Label::text("12 pt");
    size.column = ColumnKey::named("size");
    r = std::move(r).text_cells(std::move(size));
    // This builder touches neither the painter nor the cells, so whatever is missing afterwards
    // was lost by assigning the row to itself. A move that cleared its target first would leave a
    // count of 1 and an empty list.
    r = std::move(r).checked(true);
    EXPECT_EQ(owned.use_count(), 2) << "the closure was destroyed while the row still holds it";
    EXPECT_EQ(r.model.text_cells.size(), 1U);
    rows[3] = std::move(r);
  };
  (void)show(h, false, {}, edit);
  // One frame, one run: the painter survived the assignments and still works after the move into
  // the sheet.
  EXPECT_EQ(runs, 1);
  // The rows end with the frame and release the closure, so only the local owner is left.
  EXPECT_EQ(owned.use_count(), 1);
}

TEST_F(RowFrame, RowsWithEqualStyleKeysShareOneCachedStyle) {
  // Shows the given rows in one frame and returns how many styles the cache holds after them.
  // Plain function pointers let lambdas of different types share one vector; the plus sign at the
  // calls makes that conversion, which works only while they capture nothing.
  auto cached_after = [&](std::vector<ListRow (*)()> makes) {
    std::size_t size = 0;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        float y = 0.0F;
        std::uint64_t n = 0;
        for (auto make : makes) {
          // Each row has its own id, so sharing a style cannot come from two rows being taken for
          // the same one.
          std::optional<ListRow> slot(make().id(gui::Id::make("cache").with(n++)));
          (void)tovrin_ui_contract::contract::show_leaf(
              slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, y}, {300, y + 24}}));
          y += 24.0F;
        }
        // Read within the same pass and after the last row, when every row shown has asked for its
        // style.
        size = tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::style::cache::StyleCache>(
            ctx, [](tovrin_ui_contract::style::cache::StyleCache& c) noexcept { return c.size(); });
      });
    });
    return size;
  };
  auto ruled = [] { return ListRow(Label::text("a")).ruled(); };
  auto ruled_too = [] { return ListRow(Label::text("b")).ruled(); };
  auto striped = [] { return ListRow(Label::text("c")).ruled().striped(); };
  // A baseline and not an expected 1, since the cache may hold other styles too. A second ruled
  // row with another label adds nothing to it, while the striped one adds exactly one.
  const std::size_t one = cached_after({+ruled});
  EXPECT_EQ(cached_after({+ruled, +ruled_too}), one);
  EXPECT_EQ(cached_after({+ruled, +ruled_too, +striped}), one + 1);
}

gui::ColorImage render(float zoom, bool rtl) {
  // Sized in pixels, so the zoom scales it: at 2 the image is 840 by 500. The height of 250 leaves
  // room below the last row, which ends at 205; a longer sheet needs a larger value or is cut off.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W * zoom), static_cast<std::uint32_t>(250 * zoom));
  if (!surface) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty image returned, which the caller checks for.
    ADD_FAILURE() << surface.error();
    return {};
  }
  // A harness of its own for each image, so no state from another zoom or direction reaches the
  // picture.
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  gui::ColorImage image;
  // Only the third image is kept; the two frames before it let the fonts and the layout settle.
  for (int i = 0; i < 3; ++i) image = surface->render(show(h, rtl).frame, gui::Color32{255, 0, 255, 255});
  return image;
}

TEST(RowRender, SheetOfRowsMatchesItsGoldensInBothDirections) {
  for (float zoom : {1.0F, 2.0F}) {
    for (bool rtl : {false, true}) {
      const gui::ColorImage image = render(zoom, rtl);
      ASSERT_FALSE(image.pixels.empty());
      // Gives four goldens, from list_rows_ltr_1x to list_rows_rtl_2x. The zoom is cut to a whole
      // number in the name, so a factor of 1.5 would share the name of 1.
      golden::expect_matches_golden(image, std::string("list_rows_") + (rtl ? "rtl_" : "ltr_") +
                                               std::to_string(static_cast<int>(zoom)) + "x");
    }
  }
}

}  // namespace
}  // namespace row_frame_test
