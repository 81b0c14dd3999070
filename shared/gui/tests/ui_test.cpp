// The placer and the ui handle: where widgets land in rows, columns, wrapped rows and right to
// left; child uis, ids, disabled and sizing scopes; elided labels.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

#include "gui/text_edit.hpp"
#include "gui/widgets.hpp"
#include "widgets_harness.hpp"

namespace ui_test {

namespace {

using gui::Align;
using gui::Layout;
using gui::Placer;
using gui::Rect;
using gui::Vec2;
using widgets_test::Frames;
using widgets_test::rect;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr Vec2 SPACING{8.0F, 3.0F};

std::string show(Rect r) { return fmt::format("({},{})-({},{})", r.min.x, r.min.y, r.max.x, r.max.y); }

struct PlaceCase {
  const char* name;
  Layout layout;
  Rect max_rect;
  std::vector<Vec2> sizes;
  std::vector<Rect> placed;
  Rect used;
};

TEST(GuiPlacer, PlacesWidgetsByDirectionAlignmentAndWrapping) {
  const PlaceCase cases[] = {
      {"row centred in the given height", Layout::left_to_right(Align::Center), {{0, 0}, {100, 20}},
       {{30, 10}, {30, 20}, {30, 10}},
       {{{0, 5}, {30, 15}}, {{38, 0}, {68, 20}}, {{76, 5}, {106, 15}}},
       {{0, 0}, {106, 20}}},
      {"wrapping row starts a new row below the tallest item", Layout::left_to_right(Align::Min).with_main_wrap(true),
       {{0, 0}, {100, INF}},
       {{40, 10}, {40, 12}, {40, 10}, {40, 10}},
       {{{0, 0}, {40, 10}}, {{48, 0}, {88, 12}}, {{0, 15}, {40, 25}}, {{48, 15}, {88, 25}}},
       {{0, 0}, {88, 25}}},
      {"right to left", Layout::right_to_left(Align::Min), {{0, 0}, {100, INF}},
       {{30, 10}, {20, 10}},
       {{{70, 0}, {100, 10}}, {{42, 0}, {62, 10}}},
       {{42, 0}, {100, 10}}},
      {"right to left, wrapping at the left edge", Layout::right_to_left(Align::Min).with_main_wrap(true),
       {{0, 0}, {100, INF}},
       {{30, 10}, {20, 10}, {50, 10}},
       {{{70, 0}, {100, 10}}, {{42, 0}, {62, 10}}, {{50, 13}, {100, 23}}},
       {{42, 0}, {100, 23}}},
      {"column aligned left", Layout::top_down(Align::Min), {{0, 0}, {100, INF}},
       {{30, 10}, {20, 10}},
       {{{0, 0}, {30, 10}}, {{0, 13}, {20, 23}}},
       {{0, 0}, {30, 23}}},
      {"column centred", Layout::top_down(Align::Center), {{0, 0}, {100, INF}},
       {{30, 10}},
       {{{35, 0}, {65, 10}}},
       {{0, 0}, {65, 10}}},
      {"column aligned right", Layout::top_down(Align::Max), {{0, 0}, {100, INF}},
       {{30, 10}},
       {{{70, 0}, {100, 10}}},
       {{70, 0}, {100, 10}}},
      {"column justified", Layout::top_down(Align::Min).with_cross_justify(true), {{0, 0}, {100, INF}},
       {{30, 10}, {30, 10}},
       {{{0, 0}, {100, 10}}, {{0, 13}, {100, 23}}},
       {{0, 0}, {100, 23}}},
      {"bottom up", Layout::bottom_up(Align::Min), {{0, 0}, {100, 100}},
       {{30, 10}, {30, 10}},
       {{{0, 90}, {30, 100}}, {{0, 77}, {30, 87}}},
       {{0, 77}, {30, 100}}},
      {"centred and justified", Layout::centered_and_justified(gui::Direction::TopDown), {{0, 0}, {100, 50}},
       {{30, 10}},
       {{{0, 20}, {100, 30}}},
       {{0, 0}, {100, 30}}},
  };
  for (const auto& c : cases) {
    Placer p(c.max_rect, c.layout);
    ASSERT_EQ(c.sizes.size(), c.placed.size()) << c.name;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const Rect frame = p.next_space(c.sizes[i], SPACING);
      const Rect widget = p.justify_and_align(frame, c.sizes[i]);
      EXPECT_EQ(show(widget), show(c.placed[i])) << c.name << ", item " << i;
      p.advance_after_rects(frame, widget, SPACING);
    }
    EXPECT_EQ(show(p.min_rect()), show(c.used)) << c.name;
  }
}

TEST(GuiPlacer, AvailableRoomShrinksAsTheCursorMovesAndSpaceIsTaken) {
  Placer col({{10, 10}, {110, 210}}, Layout::top_down());
  EXPECT_EQ(show(col.available_rect_before_wrap()), show({{10, 10}, {110, 210}}));
  col.advance_cursor(50);
  EXPECT_EQ(show(col.available_rect_before_wrap()), show({{10, 60}, {110, 210}}));
  EXPECT_EQ(show(col.min_rect()), show({{10, 10}, {10, 60}}));
  // Past the bottom there is no room left, never a negative one.
  col.advance_cursor(500);
  EXPECT_EQ(col.available_rect_before_wrap().height(), 0.0F);

  Placer rtl({{0, 0}, {100, 20}}, Layout::right_to_left());
  rtl.advance_cursor(30);
  EXPECT_EQ(show(rtl.available_rect_before_wrap()), show({{0, 0}, {70, 20}}));
}

// ---- Uis in frames ----

TEST(GuiUi, RowsOfButtonsLineUpLeftToRightAndRightToLeft) {
  Frames f;
  std::vector<Rect> ltr;
  std::vector<Rect> rtl;
  Rect row_used{};
  f.frame([&](gui::Ui& ui) {
    auto row = ui.horizontal([&](gui::Ui& r) {
      ltr.push_back(r.button("One").rect());
      ltr.push_back(r.button("Two").rect());
    });
    row_used = row.response.rect();
    ui.right_to_left([&](gui::Ui& r) {
      rtl.push_back(r.button("One").rect());
      rtl.push_back(r.button("Two").rect());
    });
  });
  ASSERT_EQ(ltr.size(), 2U);
  EXPECT_EQ(ltr[0].min.x, 0.0F);
  EXPECT_EQ(ltr[1].min.x, ltr[0].max.x + SPACING.x);
  EXPECT_EQ(ltr[0].height(), 18.0F);  // the interaction height
  EXPECT_EQ(row_used.max.x, ltr[1].max.x);
  ASSERT_EQ(rtl.size(), 2U);
  EXPECT_EQ(rtl[0].max.x, 400.0F);
  EXPECT_EQ(rtl[1].max.x, rtl[0].min.x - SPACING.x);
  // The second row sits below the first.
  EXPECT_EQ(rtl[0].min.y, row_used.max.y + SPACING.y);
}

TEST(GuiUi, WrappedRowsBreakBeforeAWordThatDoesNotFit) {
  Frames f(rect(0, 0, 120, 300));
  std::vector<Rect> placed;
  f.frame([&](gui::Ui& ui) {
    ui.horizontal_wrapped([&](gui::Ui& r) {
      for (const char* w : {"alpha", "beta", "gamma", "delta", "epsilon"}) placed.push_back(r.label(w).rect());
    });
  });
  ASSERT_EQ(placed.size(), 5U);
  int rows = 1;
  for (std::size_t i = 1; i < placed.size(); ++i) {
    EXPECT_LE(placed[i].max.x, 120.0F) << i;
    if (placed[i].min.y > placed[i - 1].min.y) {
      ++rows;
      EXPECT_EQ(placed[i].min.x, 0.0F) << "a new row starts at the left edge";
    } else {
      EXPECT_GT(placed[i].min.x, placed[i - 1].max.x);
    }
  }
  EXPECT_GE(rows, 2);
}

TEST(GuiUi, LabelsWrapToTheRoomOrElideToOneRow) {
  Frames f(rect(0, 0, 150, 300));
  const std::string text = "A long sentence that cannot possibly fit on one row of this narrow page";
  Rect wrapped{};
  Rect elided{};
  Rect extended{};
  f.frame([&](gui::Ui& ui) {
    wrapped = ui.add(gui::Label(text).wrap()).rect();
    elided = ui.add(gui::Label(text).truncate()).rect();
    extended = ui.add(gui::Label(text).extend()).rect();
  });
  EXPECT_LE(wrapped.width(), 150.0F);
  EXPECT_GT(wrapped.height(), 2.0F * elided.height() - 1.0F);
  EXPECT_LE(elided.width(), 150.0F);
  EXPECT_GT(extended.width(), 150.0F);
}

TEST(GuiUi, ChildIdsComeFromTheParentAndStayTheSameFromPassToPass) {
  Frames f;
  std::vector<gui::Id> first;
  std::vector<gui::Id> second;
  auto page = [](std::vector<gui::Id>& out) {
    return [&out](gui::Ui& ui) {
      out.push_back(ui.button("a").id());
      ui.horizontal([&](gui::Ui& r) { out.push_back(r.button("a").id()); });
      auto c = ui.new_child(gui::UiBuilder{}.id("named"));
      out.push_back(c.id());
      out.push_back(c.button("a").id());
    };
  };
  f.frame(page(first));
  f.frame(page(second));
  EXPECT_EQ(first, second);
  std::set<gui::Id> distinct(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), first.size());
  EXPECT_EQ(first[2], gui::Id::make("page").with("named"));
}

// A changed style is the ui's own: its parent, its siblings and the uis of later passes, which
// may get the storage it used, start from their own parent's style.
TEST(GuiUi, ChangedStylesStayWithTheirUiFromPassToPass) {
  Frames f;
  std::vector<float> seen;
  const auto page = [&](gui::Ui& ui) {
    const float base = ui.spacing().item_spacing.x;
    for (int i = 0; i < 3; ++i) {
      auto changed = ui.new_child(gui::UiBuilder{});
      changed.spacing_mut().item_spacing.x = base + 10.0F + static_cast<float>(i);
      auto nested = changed.new_child(gui::UiBuilder{});
      nested.style_mut().spacing.indent = 99.0F;  // a copy of the changed style, changed again
      seen.push_back(nested.spacing().item_spacing.x - base);
      seen.push_back(changed.spacing().indent == 99.0F ? -1.0F : 0.0F);
    }
    auto sibling = ui.new_child(gui::UiBuilder{});
    seen.push_back(sibling.spacing().item_spacing.x - base);
    sibling.style_mut().visuals.override_text_color = gui::Color32{1, 2, 3, 255};
    seen.push_back(ui.spacing().item_spacing.x - base);
    seen.push_back(ui.visuals().override_text_color ? -1.0F : 0.0F);
  };
  for (int pass = 0; pass < 3; ++pass) {
    seen.clear();
    f.frame(page);
    EXPECT_EQ(seen, (std::vector<float>{10, 0, 11, 0, 12, 0, 0, 0, 0})) << "pass " << pass;
  }
}

TEST(GuiUi, DisabledScopesDisableWidgetsAndClickThroughNothing) {
  Frames f;
  int clicks = 0;
  bool enabled_after_scope = false;
  bool seen_disabled = true;
  auto page = [&](gui::Ui& ui) {
    ui.add_enabled_ui(false, [&](gui::Ui& d) {
      auto r = d.button("Off");
      seen_disabled = !r.enabled();
      if (r.clicked()) ++clicks;
    });
    enabled_after_scope = ui.button("On").enabled();
  };
  f.frame(page);
  f.frame(page, Frames::click_at({10, 9}));
  EXPECT_TRUE(seen_disabled);
  EXPECT_TRUE(enabled_after_scope);
  EXPECT_EQ(clicks, 0);
}

TEST(GuiUi, SizingPassesMeasureWithoutPaintingOrReacting) {
  Frames f;
  Rect measured{};
  bool hovered = false;
  auto out = f.frame([&](gui::Ui& ui) {
    gui::UiBuilder b;
    b.make_sizing_pass();
    auto m = ui.new_child(b);
    auto r = m.button("Measure me");
    hovered = r.hovered();
    measured = m.min_rect();
    EXPECT_TRUE(m.is_sizing_pass());
    EXPECT_FALSE(m.is_visible());
  }, {gui::event::PointerMoved{{10, 9}}});
  EXPECT_GT(measured.width(), 20.0F);
  EXPECT_FALSE(hovered);
  for (const auto& layer : out.layers) {
    for (const auto& s : layer.shapes) EXPECT_TRUE(std::holds_alternative<gui::shape::Noop>(s.shape.v)) << "painted";
  }
}

TEST(GuiUi, EveryUiKeepsItsAncestry) {
  Frames f;
  f.frame([&](gui::Ui& ui) {
    EXPECT_EQ(ui.stack().id, ui.id());
    EXPECT_FALSE(ui.stack().parent);
    gui::Frame::group(ui.style()).show(ui, [&](gui::Ui& framed) {
      ASSERT_TRUE(framed.stack().kind);
      EXPECT_EQ(*framed.stack().kind, gui::UiKind::Frame);
      framed.add_enabled_ui(false, [&](gui::Ui& off) {
        gui::UiBuilder b;
        b.make_sizing_pass();
        auto sized = off.new_child(b);
        const gui::UiStack& s = sized.stack();
        EXPECT_TRUE(s.disabled);
        EXPECT_TRUE(s.sizing_pass);
        EXPECT_FALSE(s.kind);
        ASSERT_TRUE(s.parent);
        EXPECT_EQ(s.parent->id, off.id());
        EXPECT_TRUE(s.parent->disabled);
        EXPECT_FALSE(s.parent->sizing_pass);
        // Up through the frame to the page.
        const gui::UiStack* top = &s;
        int depth = 0;
        while (top->parent) {
          top = top->parent.get();
          ++depth;
        }
        EXPECT_EQ(top->id, ui.id());
        EXPECT_GE(depth, 3);
      });
      // Disabling later shows in the ui's own entry.
      auto late = framed.new_child({});
      EXPECT_FALSE(late.stack().disabled);
      late.disable();
      EXPECT_TRUE(late.stack().disabled);
    });
  });
}

TEST(GuiUi, IndentAndSpaceMoveTheCursor) {
  Frames f;
  Rect a{};
  Rect b{};
  Rect c{};
  f.frame([&](gui::Ui& ui) {
    a = ui.label("x").rect();
    ui.add_space(20);
    ui.indent("i", [&](gui::Ui& in) { b = in.label("y").rect(); });
    c = ui.label("z").rect();
  });
  EXPECT_EQ(b.min.y, a.max.y + SPACING.y + 20.0F);
  EXPECT_EQ(b.min.x, 18.0F);
  EXPECT_EQ(c.min.x, 0.0F);
  EXPECT_EQ(c.min.y, b.max.y + SPACING.y);
}

TEST(GuiUi, ClipRectsFollowScrollAreasAndChildrenInheritThem) {
  Frames f;
  Rect inner_clip{};
  f.frame([&](gui::Ui& ui) {
    gui::ScrollArea::vertical().max_height(50).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 20; ++i) s.label(fmt::format("row {}", i));
      auto child = s.new_child({});
      inner_clip = child.clip_rect();
    });
  });
  EXPECT_EQ(inner_clip.min.y, 0.0F);
  EXPECT_EQ(inner_clip.max.y, 50.0F);
}

}  // namespace

namespace {

TEST(GuiUi, TextFieldsArePlacedAtTheCursorAndTakeTypedText) {
  Frames f;
  std::string name = "Pal";
  Rect label{};
  Rect field{};
  Rect after{};
  auto page = [&](gui::Ui& ui) {
    ui.horizontal([&](gui::Ui& r) {
      label = r.label("Name").rect();
      field = r.text_edit_singleline(name).rect();
    });
    after = ui.label("below").rect();
  };
  f.frame(page);
  EXPECT_EQ(field.min.x, label.max.x + SPACING.x);
  EXPECT_LE(field.max.x, 400.0F);
  EXPECT_GE(after.min.y, field.max.y + SPACING.y);
  f.frame(page, Frames::click_at(field.center()));
  f.frame(page, {gui::event::Text{"evo"}});
  EXPECT_EQ(name, "Palevo");
}

// The placer gives a field its place and its scope's switches but keeps the caller's own id and
// switches; the widget after it keeps its automatic id either way.
TEST(GuiUi, APlacedTextFieldKeepsTheCallersIdAndSwitches) {
  const gui::Id named = gui::Id::make("ui_test.named_field");
  struct Case {
    const char* name;
    bool own_id;
    bool enabled;
    bool interactive;
    bool scope_enabled;
    const char* want;
  };
  const Case cases[] = {
      {"automatic id, enabled", false, true, true, true, "Pal!"},
      {"the caller's id", true, true, true, true, "Pal!"},
      {"disabled by the caller", true, false, true, true, "Pal"},
      {"not interactive by the caller", false, true, false, true, "Pal"},
      {"disabled by the scope", true, true, true, false, "Pal"},
  };
  gui::Id plain_next{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    std::string text = "Pal";
    std::optional<gui::Response> field;
    gui::Id next{};
    auto page = [&](gui::Ui& ui) {
      ui.add_enabled_ui(c.scope_enabled, [&](gui::Ui& s) {
        gui::TextEdit edit = gui::TextEdit::singleline(text).enabled(c.enabled).interactive(c.interactive);
        if (c.own_id) edit.id(named);
        field.emplace(s.add_text_edit(std::move(edit)).response);
        next = s.button("After").id();
      });
    };
    f.frame(page);
    ASSERT_TRUE(field);
    if (c.own_id) {
      EXPECT_EQ(field->id(), named);
    } else {
      EXPECT_NE(field->id(), named);
    }
    EXPECT_EQ(field->enabled(), c.enabled && c.scope_enabled);
    if (plain_next == gui::Id{}) plain_next = next;
    EXPECT_EQ(next, plain_next) << "the next widget's automatic id";
    f.frame(page, Frames::click_at(field->rect().center()));
    f.frame(page, {gui::event::Text{"!"}});
    EXPECT_EQ(text, c.want);
  }
}

}  // namespace

}  // namespace ui_test
