/*
 * Draws the sheet's pieces and the setting rows through look_harness::Frames and checks the
 * places, colours and paint order of what comes out. Each test wraps its drawing in a page
 * closure, runs it, drops the first output and reads a later one. Values the closure writes to
 * captured locals are those of the latest pass, so they belong to the same frame as the shapes
 * read beside them. Tests that depend on the palette repeat with a new Frames for light and for
 * dark.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/widgets.hpp>

#include "artwork/icons.hpp"
#include "look_harness.hpp"
#include "layouts/sheet.hpp"
#include "widgets/rows.hpp"

namespace sheet_test {

namespace {

namespace sheet = palevo_launcher_ui::sheet;
namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;

// Keeps each shape's index in the whole list, so that paint order can be compared across kinds: a
// rect at 0 and a line at 3 still compare as 0 < 3 though they land in different vectors. The
// shapes are copied, which lets a caller pass a temporary list.
template <class T>
std::vector<std::pair<std::size_t, T>> all_of(const std::vector<gui::Shape>& shapes) {
  std::vector<std::pair<std::size_t, T>> found;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (const auto* s = std::get_if<T>(&shapes[i].v)) found.emplace_back(i, *s);
  }
  return found;
}

TEST(Sheet, TheHeroBandWithAndWithoutMarkAndSubtitle) {
  struct Case {
    bool mark;
    std::string subtitle;
  };
  for (const ThemeChoice choice : {ThemeChoice::Light, ThemeChoice::Dark}) {
    const Palette p = choice == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    // Mark and subtitle come and go together, which is why the branch for the mark may read
    // texts[1].
    for (const Case& c : {Case{true, "Palevo Launcher 1.4.0"}, Case{false, ""}}) {
      look_harness::Frames f({480, 200}, std::nullopt, choice);
      auto page = [&](gui::Ui& ui) {
        const std::optional<std::string_view> mark =
            c.mark ? std::optional<std::string_view>(palevo_launcher_ui::icons::BRAND_MARK) : std::nullopt;
        sheet::hero(ui, mark, "Settings", c.subtitle, [](gui::Ui&) {});
      };
      f.frame(page);
      const auto shapes = look_harness::Frames::page_shapes(f.frame(page));
      const auto rects = all_of<gui::shape::Rect>(shapes);
      const auto texts = all_of<gui::shape::Text>(shapes);
      const auto lines = all_of<gui::shape::LineSegment>(shapes);

      // The band: fill first, then the strip and the rule over it, across the margins.
      ASSERT_GE(rects.size(), 2U);
      // front() and back() rely on paint order. The mark, when there is one, is a rect too and
      // lies between the two, so an index such as rects[1] would mean the strip in one case only.
      const auto& [fill_at, band] = rects.front();
      const gui::Rect outer = band.rect;
      EXPECT_EQ(outer.min, (gui::Pos2{0, 0}));
      EXPECT_EQ(outer.width(), 480);
      EXPECT_EQ(band.fill, (p.dark ? gui::Color32{4, 12, 23, 23} : gui::Color32{3, 9, 18, 18}));
      const auto& [strip_at, strip] = rects.back();
      EXPECT_EQ(strip.rect, (gui::Rect{{0, 0}, {480, 2}}));
      EXPECT_EQ(strip.fill, p.accent);
      ASSERT_EQ(lines.size(), 1U);
      // A stroke 1 wide is centred on its line, so half a point up keeps it inside the band: with
      // a lower edge at 100 it runs at 99.5 and covers 99 to 100.
      EXPECT_EQ(lines[0].second.from, (gui::Pos2{0, outer.max.y - 0.5F}));
      EXPECT_EQ(lines[0].second.to, (gui::Pos2{480, outer.max.y - 0.5F}));
      EXPECT_EQ(lines[0].second.stroke, (gui::Stroke{1, p.line}));
      EXPECT_LT(fill_at, strip_at);
      EXPECT_LT(strip_at, lines[0].first);

      ASSERT_EQ(texts.size(), c.subtitle.empty() ? 1U : 2U);
      const auto& title = texts[0].second;
      EXPECT_EQ(title.galley->text, "Settings");
      // A rect with a brush is taken for an image; the band and the strip have a plain fill.
      const auto images = std::count_if(rects.begin(), rects.end(), [](const auto& r) { return r.second.brush.has_value(); });
      if (c.mark) {
        ASSERT_EQ(images, 1);
        const auto mark = std::find_if(rects.begin(), rects.end(), [](const auto& r) { return r.second.brush.has_value(); })->second.rect;
        EXPECT_EQ(mark.size(), (gui::Vec2{44, 44}));
        EXPECT_EQ(mark.min.x, 24);
        EXPECT_GE(title.pos.x, mark.max.x + 6);
        const auto& subtitle = texts[1].second;
        // The page passed this text in mixed case, so the capitals are the hero's doing; the title
        // keeps its case.
        EXPECT_EQ(subtitle.galley->text, "PALEVO LAUNCHER 1.4.0");
        EXPECT_EQ(subtitle.pos.x, title.pos.x);
        EXPECT_EQ(subtitle.pos.y, title.pos.y + title.galley->rect.height() + 4);
      } else {
        EXPECT_EQ(images, 0);
        EXPECT_EQ(title.pos.x, 24) << "no mark, no gap";
      }
    }
  }
}

TEST(Sheet, PanelsStandApartAndColumnsTakeTheFlooredHalf) {
  look_harness::Frames f({800, 400});
  std::vector<gui::Rect> bodies;
  std::vector<float> widths;
  std::optional<gui::Id> caption;
  auto page = [&](gui::Ui& ui) {
    // The page runs twice. Without clearing, bodies would hold four rects instead of two, and
    // widths eight entries instead of four.
    bodies.clear();
    widths.clear();
    sheet::panel(ui, "Updates", [&](gui::Ui& body) { bodies.push_back(body.label("Check daily").rect()); });
    sheet::panel_with_heading(ui, "Language", [&](gui::Ui& body, gui::Id heading) {
      caption = heading;
      bodies.push_back(body.label("English").rect());
    });
    // The gap of 32 leaves 760 and 761 for two columns. The halves, 380 and 380.5, both floor to
    // 380, so at 793 neither column takes the odd point.
    for (const float room : {792.0F, 793.0F}) {
      ui.allocate_ui_with_layout({room, 40}, gui::Layout::top_down(), [&](gui::Ui& area) {
        sheet::columns(area, 32, [&](gui::Ui& left) { widths.push_back(left.available_width()); },
                       [&](gui::Ui& right) { widths.push_back(right.available_width()); });
      });
    }
  };
  f.frame(page);
  const auto shapes = look_harness::Frames::page_shapes(f.frame(page));
  std::vector<gui::shape::Rect> borders;
  std::vector<gui::shape::Text> texts;
  for (const auto& [i, r] : all_of<gui::shape::Rect>(shapes)) {
    // A visible stroke is what tells a panel's border from other rects on the page.
    if (r.stroke.width > 0) borders.push_back(r);
  }
  for (const auto& [i, t] : all_of<gui::shape::Text>(shapes)) texts.push_back(t);
  ASSERT_EQ(borders.size(), 2U);
  const Palette p = Palette::LIGHT;
  for (const auto& b : borders) {
    EXPECT_EQ(b.stroke, (gui::Stroke{1, p.line}));
    EXPECT_EQ(b.fill, gui::Color32{});
    EXPECT_TRUE(b.corner_radius.is_zero());
    EXPECT_EQ(b.rect.width(), 800);
  }
  // The cursor moves on 14 past each panel, after the page's own item spacing.
  EXPECT_EQ(borders[1].rect.min.y - borders[0].rect.max.y, 14 + 6);
  // Two captions and two body labels; the columns add no text. The first panel's caption comes
  // first.
  ASSERT_GE(texts.size(), 4U);
  EXPECT_EQ(texts[0].galley->text, "UPDATES");
  EXPECT_EQ(texts[0].pos, (gui::Pos2{14, 12}));
  ASSERT_EQ(bodies.size(), 2U);
  EXPECT_EQ(bodies[0].min.y - (texts[0].pos.y + texts[0].galley->rect.height()), 8 + 6) << "8 after the caption";
  EXPECT_EQ(bodies[0].min.x, 14);
  ASSERT_TRUE(caption);
  EXPECT_EQ(widths, (std::vector<float>{380, 380, 380, 380}));
}

TEST(Sheet, TheAccentBarTintsItsTrackWhileTheBodyKeepsTheNormalLook) {
  for (const ThemeChoice choice : {ThemeChoice::Light, ThemeChoice::Dark}) {
    const Palette p = choice == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    look_harness::Frames f({300, 200}, std::nullopt, choice);
    gui::Visuals outside;
    gui::Visuals inside;
    gui::Color32 track{};
    bool on = false;
    auto page = [&](gui::Ui& ui) {
      outside = ui.visuals();
      // The call restyles this ui and returns the visuals it replaced. The bar takes its colours
      // from the restyled ui, so the body has to put the saved ones back for its own widgets, as
      // the closure below does first.
      const gui::Visuals saved = sheet::accent_scroll(ui, p.canvas, p.dark, p.accent);
      track = ui.visuals().extreme_bg_color;
      EXPECT_EQ(ui.visuals().widgets.inactive.bg_fill, (gui::Color32{0x24, 0x67, 0xcc, 0xcc}));
      EXPECT_EQ(ui.spacing().scroll_bar_width, 10);
      gui::ScrollArea::vertical().max_height(150).show(ui, [&](gui::Ui& body) {
        body.style_mut().visuals = saved;
        inside = body.visuals();
        body.checkbox(on, "Nightly builds");
        // Enough rows to outgrow the height of 150, so that there is a bar to paint.
        for (int i = 0; i < 30; ++i) body.label("row");
      });
    };
    f.frame(page);
    const auto out = f.frame(page);
    EXPECT_EQ(track, p.dark ? (gui::Color32{0x15, 0x22, 0x37, 0xff}) : (gui::Color32{0xde, 0xe5, 0xf0, 0xff}));
    EXPECT_EQ(inside, outside);
    bool track_painted = false;
    std::vector<gui::Color32> fills;
    for (const auto& s : look_harness::Frames::page_shapes(out)) {
      const auto* r = std::get_if<gui::shape::Rect>(&s.v);
      if (r == nullptr) continue;
      // The track has no name among the shapes and is found by its fill, so any rect in that
      // colour must also pass the width and corner checks.
      if (r->fill == track) {
        track_painted = true;
        EXPECT_EQ(r->rect.width(), 10);
        EXPECT_TRUE(r->corner_radius.is_zero());
      }
      fills.push_back(r->fill);
    }
    EXPECT_TRUE(track_painted);
    // The check box's square keeps the idle fill; only the bar's handle takes the accent's.
    EXPECT_NE(std::find(fills.begin(), fills.end(), outside.widgets.inactive.bg_fill), fills.end());
    EXPECT_NE(std::find(fills.begin(), fills.end(), gui::Color32{0x24, 0x67, 0xcc, 0xcc}), fills.end());
    // Exactly one: a second rect in this colour would mean that the accent had reached the body's
    // widgets.
    EXPECT_EQ(std::count(fills.begin(), fills.end(), gui::Color32{0x24, 0x67, 0xcc, 0xcc}), 1);
  }
}

TEST(SettingRows, OneLineAtExactlyTheNeededWidthStackedOnePointLessAndLabelledByTheLabel) {
  look_harness::Frames f({600, 300});
  gui::access::set_enabled(f.ctx, true);
  // Captured by reference, so that one closure serves every width: the loop below changes it
  // between frames.
  float room = 600;
  gui::Rect label{};
  gui::Rect control{};
  gui::Id control_id{};
  auto page = [&](gui::Ui& ui) {
    ui.allocate_ui_with_layout({room, 200}, gui::Layout::top_down(), [&](gui::Ui& area) {
      const int picked = widgets::setting_row(area, "Check for updates", 150, [&](gui::Ui& box, gui::Id label_id) {
        const gui::Response r = box.add(gui::Button(gui::RichText("Daily")).with_min_size({150, 34}));
        control = r.rect();
        control_id = r.id();
        // The row supplies only the label's id; tying the control to it is left to the closure.
        gui::access::with_node(box.ctx(), r.id(), [&](gui::access::Node& n) { n.labelled_by.push_back(gui::access::node_id(label_id)); });
        // The label's place is read back from the context by id. If the context has no rect for
        // it, the earlier value stays.
        if (const auto w = box.ctx().widget_rect(label_id)) label = w->rect;
        // An arbitrary value, which shows that setting_row hands back what the closure returns.
        return 7;
      });
      EXPECT_EQ(picked, 7);
    });
  };
  // A pass at the full 600 measures the label, since the needed width depends on its text.
  f.frame(page);
  const float spacing = 8;
  const float needed = label.width() + 150 + spacing;

  // With a label 120 wide, needed is 120 + 150 + 8 = 278: at 278 the row keeps one line, at 277
  // the control drops below the label.
  for (const float width : {needed, needed - 1}) {
    room = width;
    f.frame(page);
    const auto out = f.frame(page);
    const bool one_line = width >= needed;
    if (one_line) {
      EXPECT_EQ(control.max.x, width) << "the control's box sits at the right edge";
      EXPECT_EQ(control.width(), 150);
      EXPECT_LT(control.min.y, label.max.y) << "beside the label";
    } else {
      EXPECT_EQ(control.min.x, 0) << "under the label, at the left edge";
      EXPECT_GE(control.min.y, label.max.y);
      EXPECT_EQ(control.width(), 150);
    }
    const auto* node = out.platform_output.accessibility_update->find(gui::access::node_id(control_id));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->labelled_by.size(), 1U);
    // Follows the control's labelled_by to the label's own node, so the name is checked where an
    // assistive tool would find it.
    const auto* named = out.platform_output.accessibility_update->find(node->labelled_by[0]);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->label.value_or(""), "Check for updates");
  }
}

TEST(SettingRows, ANoteIsSmallMutedAndWraps) {
  for (const ThemeChoice choice : {ThemeChoice::Light, ThemeChoice::Dark}) {
    const Palette p = choice == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    look_harness::Frames f({160, 200}, std::nullopt, choice);
    auto page = [](gui::Ui& ui) {
      widgets::setting_note(ui, "Apps install into this folder unless you pick another one.");
    };
    f.frame(page);
    const auto texts = all_of<gui::shape::Text>(look_harness::Frames::page_shapes(f.frame(page)));
    ASSERT_EQ(texts.size(), 1U);
    // A reference into a galley that texts holds on to, so texts has to stay alive while it is
    // used.
    const auto& galley = *texts[0].second.galley;
    EXPECT_GT(galley.rows.size(), 2U);
    EXPECT_LE(galley.rect.width(), 160);
    // The text's colour is read from the first vertex of its first row, so there must be one
    // before it is indexed.
    ASSERT_FALSE(galley.rows[0].visuals.vertices.empty());
    EXPECT_EQ(galley.rows[0].visuals.vertices[0].color, p.ink_muted);
  }
}

}  // namespace

}  // namespace sheet_test
