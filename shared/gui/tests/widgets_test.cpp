// Widgets under synthetic input: combo box selection, menus by keyboard, scrolling with the wheel,
// check boxes, collapsing headers, modals, tooltips, links, animation and the styles.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "gui/widgets.hpp"
#include "widgets_harness.hpp"

namespace widgets_test {

namespace {

using gui::Pos2;
using gui::Rect;
using widgets_test::Frames;
using widgets_test::rect;

TEST(GuiWidgets, ComboBoxOpensOnClickAndAClickedEntrySelectsAndCloses) {
  Frames f;
  std::size_t choice = 0;
  const std::vector<std::string> labels{"Stable", "Beta", "Nightly"};
  Rect combo{};
  bool changed = false;
  std::map<std::string, Rect> entries;
  auto page = [&](gui::Ui& ui) {
    auto r = gui::ComboBox::from_id_salt("channel").selected_text(labels[choice]).show_ui(ui, [&](gui::Ui& list) {
      for (std::size_t i = 0; i < labels.size(); ++i) {
        auto e = list.selectable_value(choice, i, labels[i]);
        entries[labels[i]] = e.rect();
        if (e.changed()) changed = true;
      }
    });
    combo = r.response.rect();
  };
  f.frame(page);
  EXPECT_TRUE(entries.empty()) << "closed combo boxes build no entries";
  f.frame(page, Frames::click_at(combo.center()));
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_GE(entries["Stable"].min.y, combo.max.y) << "the popup opens below the box";
  const Pos2 nightly = entries["Nightly"].center();
  entries.clear();
  f.frame(page, Frames::click_at(nightly));
  EXPECT_EQ(choice, 2U);
  EXPECT_TRUE(changed);
  entries.clear();
  f.frame(page);
  EXPECT_TRUE(entries.empty()) << "choosing closes the popup";
}

TEST(GuiWidgets, ComboBoxClosesOnAClickElsewhereAndOnEscape) {
  Frames f;
  std::size_t choice = 1;
  Rect combo{};
  bool open = false;
  bool any_open = true;
  auto page = [&](gui::Ui& ui) {
    auto r = gui::ComboBox::from_id_salt("c").selected_text("x").show_ui(ui, [&](gui::Ui& l) {
      l.selectable_value(choice, std::size_t{0}, "zero");
    });
    combo = r.response.rect();
    open = r.inner;
    any_open = gui::popup::any_open(ui.ctx());
  };
  f.frame(page);
  EXPECT_FALSE(any_open);
  f.frame(page, Frames::click_at(combo.center()));
  EXPECT_TRUE(open);
  EXPECT_TRUE(any_open);
  // The pass that closes the popup drew it: the next frame follows at once, or the window rests
  // showing a list that is gone (a press and its release come in one frame).
  const auto next_at_once = [](const gui::FullOutput& out) {
    return out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay == gui::Duration::zero();
  };
  EXPECT_TRUE(next_at_once(f.frame(page, Frames::click_at({390, 290})))) << "closed by a click elsewhere";
  f.frame(page);
  EXPECT_FALSE(open);
  EXPECT_FALSE(any_open);
  f.frame(page, Frames::click_at(combo.center()));
  EXPECT_TRUE(open);
  EXPECT_TRUE(next_at_once(f.frame(page, Frames::key(gui::Key::Escape)))) << "closed by Escape";
  f.frame(page);
  EXPECT_FALSE(open);
  EXPECT_EQ(choice, 1U);
}

TEST(GuiWidgets, MenusTakeTheKeyboardArrowsMoveAndEnterActivates) {
  Frames f;
  std::vector<std::string> activated;
  Rect menu{};
  std::map<std::string, bool> focused;
  auto page = [&](gui::Ui& ui) {
    menu = ui.menu_button("File", [&](gui::Ui& m) {
      for (const char* item : {"Open", "Save", "Quit"}) {
        auto r = m.button(item);
        focused[item] = r.has_focus();
        if (r.clicked()) {
          activated.emplace_back(item);
          m.close_menu();
        }
      }
    }).rect();
  };
  f.frame(page);
  f.frame(page, Frames::click_at(menu.center()));
  f.frame(page);
  EXPECT_TRUE(focused["Open"]) << "the first entry takes focus when the menu opens";
  f.frame(page, Frames::key(gui::Key::ArrowDown));
  f.frame(page);
  EXPECT_TRUE(focused["Save"]);
  EXPECT_FALSE(focused["Open"]);
  f.frame(page, Frames::key(gui::Key::Enter));
  EXPECT_EQ(activated, std::vector<std::string>{"Save"});
  focused.clear();
  f.frame(page);
  EXPECT_TRUE(focused.empty()) << "activating an entry closes the menu";
}

// An open menu shades one entry, the one the keyboard or the pointer came to last: opened by a
// click it starts on its first entry; the pointer moving onto the third makes that one current,
// and the arrows move on from there.
TEST(GuiWidgets, AMenuShadesOneEntryTheOneTheKeyboardOrThePointerIsOn) {
  Frames f;
  Rect menu{};
  std::vector<Rect> entries;
  std::vector<gui::Id> ids;
  auto page = [&](gui::Ui& ui) {
    entries.clear();
    ids.clear();
    menu = ui.menu_button("File", [&](gui::Ui& m) {
               for (const char* item : {"Open", "Save", "Export", "Quit"}) {
                 const auto r = m.add(gui::SelectableLabel(false, gui::RichText(item)));
                 entries.push_back(r.rect());
                 ids.push_back(r.id());
               }
             }).rect();
  };
  // The entries painted with a fill over them in the last frame.
  const auto shaded = [&](const gui::FullOutput& out) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (const auto& layer : out.layers) {
        for (const auto& s : layer.shapes) {
          const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v);
          if (r != nullptr && r->fill.a > 0 && r->rect.contains(entries[i].center()) &&
              r->rect.height() <= entries[i].height() + 4.0F) {
            found.push_back(i);
          }
        }
      }
    }
    return found;
  };
  const auto focused = [&] {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (f.ctx.has_focus(ids[i])) return static_cast<int>(i);
    }
    return -1;
  };
  f.frame(page);
  f.frame(page, Frames::click_at(menu.center()));
  f.frame(page);
  EXPECT_EQ(shaded(f.frame(page)), std::vector<std::size_t>{0}) << "opened on its first entry";
  f.frame(page, {gui::event::PointerMoved{entries[2].center()}});
  EXPECT_EQ(focused(), 2) << "the pointer's entry is the current one";
  EXPECT_EQ(shaded(f.frame(page)), std::vector<std::size_t>{2});
  f.frame(page, Frames::key(gui::Key::ArrowDown));
  EXPECT_EQ(focused(), 3);
  EXPECT_EQ(shaded(f.frame(page)), std::vector<std::size_t>{3}) << "the arrows moved on, the pointer rests";
}

TEST(GuiWidgets, TheWheelScrollsTheAreaUnderThePointerWithinItsContent) {
  Frames f;
  gui::ScrollAreaOutput out;
  Rect first_row{};
  auto page = [&](gui::Ui& ui) {
    out = gui::ScrollArea::vertical().max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 50; ++i) {
        auto r = s.label(fmt::format("row {}", i));
        if (i == 0) first_row = r.rect();
      }
    });
  };
  f.frame(page);
  EXPECT_EQ(out.inner_rect.height(), 100.0F);
  EXPECT_GT(out.content_size.y, 500.0F);
  EXPECT_EQ(out.state.offset.y, 0.0F);
  f.frame(page, Frames::wheel_at({20, 50}, -60));
  EXPECT_EQ(out.state.offset.y, 60.0F);
  f.frame(page);
  EXPECT_EQ(first_row.min.y, -60.0F) << "the content moved up by the offset";
  // The wheel outside the area scrolls nothing.
  f.frame(page, Frames::wheel_at({20, 250}, -60));
  EXPECT_EQ(out.state.offset.y, 60.0F);
  // Scrolling stops at the end of the content, and at its start.
  f.frame(page, Frames::wheel_at({20, 50}, -100000));
  EXPECT_EQ(out.state.offset.y, out.content_size.y - 100.0F);
  f.frame(page, Frames::wheel_at({20, 50}, 100000));
  EXPECT_EQ(out.state.offset.y, 0.0F);
}

TEST(GuiWidgets, KeyboardFocusScrollsItsControlIntoViewAndThePointersDoesNot) {
  Frames f;
  gui::ScrollAreaOutput out;
  std::vector<Rect> rows;
  std::vector<gui::Id> ids;
  auto page = [&](gui::Ui& ui) {
    rows.clear();
    ids.clear();
    out = gui::ScrollArea::vertical().max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 20; ++i) {
        const auto r = s.button(fmt::format("row {}", i));
        rows.push_back(r.rect());
        ids.push_back(r.id());
      }
    });
  };
  const auto focused_row = [&]() -> int {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (f.ctx.has_focus(ids[i])) return static_cast<int>(i);
    }
    return -1;
  };
  const auto in_view = [&](int i) {
    const Rect r = rows[static_cast<std::size_t>(i)];
    return r.min.y >= out.inner_rect.min.y && r.max.y <= out.inner_rect.max.y;
  };
  f.frame(page);
  f.frame(page);
  // Down the list and back: each row the keyboard reaches is in view two frames later (the move,
  // then the scroll). The bar is no Tab stop: Tab after the last row wraps to the first.
  for (int step = 0; step < 21; ++step) {
    f.frame(page, Frames::key(gui::Key::Tab));
    f.frame(page);
    f.frame(page);
    const int expected = step % 20;
    ASSERT_EQ(focused_row(), expected);
    EXPECT_TRUE(in_view(expected)) << "row " << expected << " at offset " << out.state.offset.y;
  }
  EXPECT_EQ(out.state.offset.y, 0.0F);
  f.frame(page, {gui::event::Key{gui::Key::Tab, gui::Key::Tab, true, false, {.shift = true}}});
  f.frame(page);
  f.frame(page);
  ASSERT_EQ(focused_row(), 19);
  EXPECT_TRUE(in_view(19));
  EXPECT_EQ(out.state.offset.y, out.content_size.y - 100.0F);

  // A click on a row that shows only in part focuses it where it is.
  f.frame(page, Frames::wheel_at({20, 50}, 1000));
  f.frame(page);
  int partly = -1;
  for (std::size_t i = 0; i < rows.size() && partly < 0; ++i) {
    if (rows[i].min.y < out.inner_rect.max.y && rows[i].max.y > out.inner_rect.max.y) partly = static_cast<int>(i);
  }
  ASSERT_GE(partly, 0);
  const float before = out.state.offset.y;
  f.frame(page, Frames::click_at({rows[static_cast<std::size_t>(partly)].center().x, out.inner_rect.max.y - 2.0F}));
  f.frame(page);
  f.frame(page);
  EXPECT_EQ(focused_row(), partly);
  EXPECT_EQ(out.state.offset.y, before);
}

// Focus given by the program after the area was drawn (a dialog opening on its first control, the
// area kept scrolled from before) brings the control into view in the next frame, once: the wheel
// may then move it out of view while it keeps focus, and focus given to it again brings it back.
// Focus that does not show (after a pointer press) moves nothing.
TEST(GuiWidgets, FocusGivenByTheProgramScrollsItsControlIntoViewOnce) {
  Frames f;
  gui::ScrollAreaOutput out;
  std::vector<Rect> rows;
  std::vector<gui::Id> ids;
  std::optional<std::size_t> give;
  auto page = [&](gui::Ui& ui) {
    rows.clear();
    ids.clear();
    out = gui::ScrollArea::vertical().id_salt("kept").max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 20; ++i) {
        const auto r = s.button(fmt::format("row {}", i));
        rows.push_back(r.rect());
        ids.push_back(r.id());
      }
    });
    // After the area: as an overlay's opening hands focus to its first control.
    if (give) f.ctx.request_focus(ids[*std::exchange(give, std::nullopt)]);
  };
  const auto in_view = [&](std::size_t i) {
    return rows[i].min.y >= out.inner_rect.min.y && rows[i].max.y <= out.inner_rect.max.y;
  };
  f.frame(page);
  // Keyboard use, then the area scrolled to its end.
  f.frame(page, Frames::key(gui::Key::F5));
  f.frame(page, Frames::wheel_at({20, 50}, -100000));
  f.frame(page);
  ASSERT_FALSE(in_view(0));
  give = 0;
  // The frame that gives focus, the one that scrolls, the one drawn there.
  f.frame(page);
  f.frame(page);
  f.frame(page);
  ASSERT_TRUE(f.ctx.has_focus(ids[0]));
  EXPECT_TRUE(in_view(0)) << "offset " << out.state.offset.y;
  f.frame(page, Frames::wheel_at({20, 50}, -300));
  f.frame(page);
  f.frame(page);
  EXPECT_FALSE(in_view(0)) << "the wheel moves it out of view while it keeps focus";
  give = 5;
  f.frame(page);
  give = 0;
  f.frame(page);
  f.frame(page);
  f.frame(page);
  EXPECT_TRUE(in_view(0)) << "focus given again, offset " << out.state.offset.y;

  f.frame(page, Frames::wheel_at({20, 50}, -100000));
  f.frame(page, Frames::click_at({390, 290}));
  give = 1;
  f.frame(page);
  f.frame(page);
  f.frame(page);
  EXPECT_TRUE(f.ctx.has_focus(ids[1]));
  EXPECT_FALSE(in_view(1)) << "after a pointer press focus does not show and moves nothing";
}

// A section asks that its heading come into view with a control of its that the program focuses:
// the area kept scrolled past the heading shows both once the program focuses the control, while
// Tab onto it brings the control alone, as before.
TEST(GuiWidgets, FocusGivenByTheProgramBringsTheHeadingItsSectionAskedAlong) {
  Frames f;
  gui::ScrollAreaOutput out;
  Rect heading{};
  Rect control{};
  gui::Id control_id;
  gui::Id before_id;
  bool give = false;
  auto page = [&](gui::Ui& ui) {
    out = gui::ScrollArea::vertical().id_salt("sections").max_height(100).show(ui, [&](gui::Ui& s) {
      before_id = s.button("before").id();
      for (int i = 0; i < 4; ++i) s.label(fmt::format("filler {}", i));
      heading = s.label("SECTION").rect();
      for (int i = 0; i < 3; ++i) s.label(fmt::format("line {}", i));
      const auto r = s.button("control");
      control = r.rect();
      control_id = r.id();
      gui::reveal_with_focus(s.ctx(), heading.union_with(control));
      for (int i = 0; i < 20; ++i) s.label(fmt::format("after {}", i));
    });
    if (std::exchange(give, false)) f.ctx.request_focus(control_id);
  };
  const auto shows = [&](Rect r) { return r.min.y >= out.inner_rect.min.y && r.max.y <= out.inner_rect.max.y; };
  const auto scrolled_to_end = [&] {
    f.frame(page, Frames::wheel_at({20, 50}, -100000));
    f.frame(page);
    ASSERT_FALSE(shows(control));
    ASSERT_FALSE(shows(heading));
  };
  f.frame(page);
  f.frame(page, Frames::key(gui::Key::F5));
  ASSERT_NO_FATAL_FAILURE(scrolled_to_end());
  give = true;
  f.frame(page);
  f.frame(page);
  f.frame(page);
  ASSERT_TRUE(f.ctx.has_focus(control_id));
  EXPECT_TRUE(shows(control)) << "offset " << out.state.offset.y;
  EXPECT_TRUE(shows(heading)) << "the heading stays above the view, offset " << out.state.offset.y;

  // Tab from the control before: the control comes into view at the view's edge, its heading not
  // asked for.
  f.ctx.request_focus(before_id);
  f.frame(page);
  f.frame(page);
  ASSERT_NO_FATAL_FAILURE(scrolled_to_end());
  f.frame(page, Frames::key(gui::Key::Tab));
  f.frame(page);
  f.frame(page);
  ASSERT_TRUE(f.ctx.has_focus(control_id));
  EXPECT_TRUE(shows(control));
  EXPECT_FALSE(shows(heading)) << "offset " << out.state.offset.y;
}

// A list's popup opens scrolled to show its chosen entry, wherever it was left scrolled, and the
// keyboard starts on that entry.
TEST(GuiWidgets, AComboBoxOpensShowingItsChosenEntryAndTheKeyboardStartsThere) {
  Frames f;
  std::size_t choice = 2;
  Rect combo{};
  std::vector<Rect> entries;
  std::vector<gui::Id> ids;
  gui::Rect list{};
  auto page = [&](gui::Ui& ui) {
    entries.clear();
    ids.clear();
    auto r = gui::ComboBox::from_id_salt("long").selected_text("x").height(120).show_ui(ui, [&](gui::Ui& l) {
      for (std::size_t i = 0; i < 40; ++i) {
        const auto e = l.selectable_value(choice, i, fmt::format("entry {}", i));
        entries.push_back(e.rect());
        ids.push_back(e.id());
      }
      list = l.clip_rect();
    });
    combo = r.response.rect();
  };
  const auto shown = [&](std::size_t i) {
    return i < entries.size() && entries[i].min.y >= list.min.y - 0.5F && entries[i].max.y <= list.max.y + 0.5F;
  };
  f.frame(page);
  f.frame(page, Frames::click_at(combo.center()));
  f.frame(page);
  f.frame(page);
  ASSERT_EQ(entries.size(), 40U);
  EXPECT_TRUE(shown(2));
  // Scrolled to the end and closed by a click elsewhere; the choice moves on meanwhile.
  f.frame(page, Frames::wheel_at(entries[2].center(), -100000));
  f.frame(page);
  EXPECT_FALSE(shown(2));
  f.frame(page, Frames::click_at({390, 290}));
  f.frame(page);
  ASSERT_TRUE(entries.empty());
  choice = 17;
  f.frame(page, Frames::click_at(combo.center()));
  f.frame(page);
  f.frame(page);
  EXPECT_TRUE(shown(17)) << "reopened at its chosen entry";
  f.frame(page, Frames::key(gui::Key::Escape));
  f.frame(page);
  // Opened from the keyboard: focus lands on the chosen entry and Down moves on from it.
  choice = 31;
  f.frame(page, Frames::key(gui::Key::Tab));
  f.frame(page, Frames::key(gui::Key::Space));
  f.frame(page);
  f.frame(page);
  ASSERT_EQ(entries.size(), 40U);
  EXPECT_TRUE(shown(31));
  EXPECT_TRUE(f.ctx.has_focus(ids[31]));
  f.frame(page, Frames::key(gui::Key::ArrowDown));
  f.frame(page);
  f.frame(page);
  EXPECT_TRUE(f.ctx.has_focus(ids[32]));
  EXPECT_TRUE(shown(32));
}

TEST(GuiWidgets, InnerScrollAreasTakeTheWheelBeforeOuterOnes) {
  Frames f;
  gui::ScrollAreaOutput outer;
  gui::ScrollAreaOutput inner;
  auto page = [&](gui::Ui& ui) {
    outer = gui::ScrollArea::vertical().id_salt("outer").max_height(200).show(ui, [&](gui::Ui& s) {
      inner = gui::ScrollArea::vertical().id_salt("inner").max_height(60).show(s, [&](gui::Ui& in) {
        for (int i = 0; i < 20; ++i) in.label(fmt::format("inner {}", i));
      });
      for (int i = 0; i < 40; ++i) s.label(fmt::format("outer {}", i));
    });
  };
  f.frame(page);
  f.frame(page, Frames::wheel_at({20, 30}, -30));
  EXPECT_EQ(inner.state.offset.y, 30.0F);
  EXPECT_EQ(outer.state.offset.y, 0.0F);
}

// The wheel over an open popup goes to the popup, drawn on top, and to nothing beneath it, wherever
// the popup was opened: a combo box's list in a modal's scrolled body, on a scrolled page, and a
// menu that the screen's bottom edge pushed up over the page.
TEST(GuiWidgets, TheWheelOverAnOpenPopupTurnsItAndNothingBeneath) {
  struct Case {
    const char* name;
    bool modal;
    bool menu;   // a menu of buttons, which does not scroll, else a combo box's list
    int before;  // rows of the body above the opener
  };
  for (const Case& c : {Case{"list in a modal", true, false, 0}, Case{"list on a page", false, false, 2},
                        Case{"menu pushed up", false, true, 13}}) {
    SCOPED_TRACE(c.name);
    Frames f;
    std::size_t choice = 0;
    Rect opener{};
    Rect first{};
    gui::ScrollAreaOutput body;
    const auto content = [&](gui::Ui& ui) {
      body = gui::ScrollArea::vertical().id_salt("body").max_height(280).show(ui, [&](gui::Ui& b) {
        for (int i = 0; i < c.before; ++i) b.label(fmt::format("above {}", i));
        if (c.menu) {
          opener = b.menu_button("More", [&](gui::Ui& m) {
                      for (int i = 0; i < 4; ++i) {
                        const Rect r = m.button(fmt::format("action {}", i)).rect();
                        if (i == 0) first = r;
                      }
                    }).rect();
        } else {
          opener = gui::ComboBox::from_id_salt("lang")
                       .selected_text("x")
                       .height(100)
                       .show_ui(b,
                                [&](gui::Ui& list) {
                                  for (std::size_t i = 0; i < 16; ++i) {
                                    const Rect r = list.selectable_value(choice, i, fmt::format("entry {}", i)).rect();
                                    if (i == 0) first = r;
                                  }
                                })
                       .response.rect();
        }
        for (int i = 0; i < 40; ++i) b.label(fmt::format("row {}", i));
      });
    };
    const auto run = [&](const gui::Context& ctx) {
      if (c.modal) {
        gui::Modal(gui::Id::make("settings")).show(ctx, [&](gui::Ui& ui) {
          ui.set_min_width(300);
          content(ui);
        });
        return;
      }
      gui::UiBuilder b;
      b.max_rect = rect(0, 0, 400, 300);
      gui::Ui ui(ctx, Frames::PAGE, gui::Id::make("page"), std::move(b));
      content(ui);
    };
    f.frame_ctx(run);
    f.frame_ctx(run);
    f.frame_ctx(run, Frames::click_at(opener.center()));
    f.frame_ctx(run);
    f.frame_ctx(run);
    ASSERT_NE(first, Rect{}) << "the popup opened";
    if (c.menu) {
      EXPECT_LT(first.max.y, opener.max.y) << "the screen's edge pushed the menu up over its opener";
    }
    const Rect was = first;
    f.frame_ctx(run, Frames::wheel_at({first.center().x, first.center().y}, -30));
    f.frame_ctx(run);
    EXPECT_EQ(body.state.offset.y, 0.0F) << "the body beneath scrolled";
    if (c.menu) {
      EXPECT_EQ(first, was);
    } else {
      EXPECT_EQ(first.min.y, was.min.y - 30.0F) << "the list turned";
    }
  }
}

TEST(GuiWidgets, DraggingTheSolidBarScrollsByTheContentsProportion) {
  Frames f;
  gui::ScrollAreaOutput out;
  auto page = [&](gui::Ui& ui) {
    out = gui::ScrollArea::vertical().max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 50; ++i) s.label(fmt::format("row {}", i));
    });
  };
  f.frame(page);
  f.frame(page);  // the bar takes its room once the overflow is known
  const float bar_x = out.inner_rect.max.x + 4.0F + 4.0F;
  f.frame(page, {gui::event::PointerMoved{{bar_x, 5}}, gui::event::PointerButton{{bar_x, 5}, gui::PointerButton::Primary, true, {}}});
  f.frame(page, {gui::event::PointerMoved{{bar_x, 15}}});
  f.frame(page, {gui::event::PointerMoved{{bar_x, 25}}});
  f.frame(page, {gui::event::PointerButton{{bar_x, 25}, gui::PointerButton::Primary, false, {}}});
  EXPECT_GT(out.state.offset.y, 20.0F * out.content_size.y / 100.0F - 1.0F);
}

TEST(GuiWidgets, SolidBarsTakeTheirLookFromTheStyleAndTheHandleFromItsState) {
  Frames f;
  const gui::Color32 track{1, 2, 3, 255};
  const gui::Color32 idle{10, 0, 0, 255};
  const gui::Color32 hovered{20, 0, 0, 255};
  const gui::Color32 held{30, 0, 0, 255};
  gui::ScrollAreaOutput out;
  auto page = [&](gui::Ui& ui) {
    gui::Style& st = ui.style_mut();
    st.spacing.scroll_bar_width = 10;
    st.spacing.scroll_handle_min_length = 30;
    st.visuals.scroll_bar_corner_radius = gui::CornerRadius{};
    st.visuals.extreme_bg_color = track;
    st.visuals.widgets.inactive.bg_fill = idle;
    st.visuals.widgets.hovered.bg_fill = hovered;
    st.visuals.widgets.active.bg_fill = held;
    out = gui::ScrollArea::vertical().max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 400; ++i) s.label(fmt::format("row {}", i));
    });
  };
  // The bar's track, then its handle: the last two rectangles painted in that colour order.
  auto bar = [](const gui::FullOutput& o, gui::Color32 track_fill) {
    std::vector<gui::shape::Rect> rects;
    for (const auto& layer : o.layers) {
      for (const auto& s : layer.shapes) {
        if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) rects.push_back(*r);
      }
    }
    for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
      if (rects[i].fill == track_fill) return std::pair{rects[i], rects[i + 1]};
    }
    ADD_FAILURE() << "no scroll bar painted";
    return std::pair<gui::shape::Rect, gui::shape::Rect>{};
  };
  f.frame(page);
  auto [t, handle] = bar(f.frame(page), track);
  EXPECT_EQ(t.rect.width(), 10.0F);
  EXPECT_EQ(t.rect.min.x, out.inner_rect.max.x + 4.0F);
  EXPECT_TRUE(t.corner_radius.is_zero());
  EXPECT_TRUE(handle.corner_radius.is_zero());
  EXPECT_EQ(handle.rect.height(), 30.0F) << "the proportional handle would be shorter than the least length";
  EXPECT_EQ(handle.fill, idle);

  const gui::Pos2 on_handle = handle.rect.center();
  const gui::Pos2 below_handle{on_handle.x, t.rect.max.y - 5};
  EXPECT_EQ(bar(f.frame(page, {gui::event::PointerMoved{on_handle}}), track).second.fill, hovered);
  EXPECT_EQ(bar(f.frame(page, {gui::event::PointerMoved{below_handle}}), track).second.fill, idle)
      << "only the handle itself answers the pointer";
  EXPECT_EQ(bar(f.frame(page, {gui::event::PointerButton{below_handle, gui::PointerButton::Primary, true, {}}}), track).second.fill, held);
  f.frame(page, {gui::event::PointerButton{below_handle, gui::PointerButton::Primary, false, {}}});

  // Without a corner radius of their own, bars are rounded by half their width.
  auto round = [&](gui::Ui& ui) {
    ui.style_mut().visuals.extreme_bg_color = track;
    gui::ScrollArea::vertical().id_salt("round").max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 40; ++i) s.label(fmt::format("row {}", i));
    });
  };
  f.frame(round);
  EXPECT_EQ(bar(f.frame(round), track).first.corner_radius, gui::CornerRadius::same(4));
}

// A look with scroll bar colours of its own paints its track and handle in them, whatever the
// widgets' fills, in each state of the handle.
TEST(GuiWidgets, ScrollBarColoursOfTheLooksOwnTakeThePlaceOfTheFills) {
  Frames f;
  const gui::ScrollBarColors own{{1, 2, 3, 255}, {40, 0, 0, 255}, {50, 0, 0, 255}, {60, 0, 0, 255}};
  auto page = [&](gui::Ui& ui) {
    gui::Style& st = ui.style_mut();
    st.spacing.scroll_bar_width = 10;
    st.visuals.extreme_bg_color = {9, 9, 9, 255};
    st.visuals.widgets.inactive.bg_fill = st.visuals.extreme_bg_color;
    st.visuals.scroll_bar_colors = own;
    gui::ScrollArea::vertical().max_height(100).show(ui, [&](gui::Ui& s) {
      for (int i = 0; i < 400; ++i) s.label(fmt::format("row {}", i));
    });
  };
  // The last two rectangles of the page: the track, then the handle.
  auto bar = [](const gui::FullOutput& o) {
    std::vector<gui::shape::Rect> rects;
    for (const auto& layer : o.layers) {
      for (const auto& s : layer.shapes) {
        if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) rects.push_back(*r);
      }
    }
    return rects.size() < 2 ? std::pair<gui::shape::Rect, gui::shape::Rect>{}
                            : std::pair{rects[rects.size() - 2], rects.back()};
  };
  f.frame(page);
  const auto [track, handle] = bar(f.frame(page));
  EXPECT_EQ(track.fill, own.track);
  EXPECT_EQ(handle.fill, own.handle);
  const gui::Pos2 on_handle = handle.rect.center();
  EXPECT_EQ(bar(f.frame(page, {gui::event::PointerMoved{on_handle}})).second.fill, own.handle_hovered);
  EXPECT_EQ(
      bar(f.frame(page, {gui::event::PointerButton{on_handle, gui::PointerButton::Primary, true, {}}})).second.fill,
      own.handle_active);
  f.frame(page, {gui::event::PointerButton{on_handle, gui::PointerButton::Primary, false, {}}});
}

TEST(GuiWidgets, CheckBoxesAndCollapsingHeadersToggle) {
  Frames f;
  bool on = false;
  bool changed = false;
  Rect box{};
  Rect header{};
  bool body_shown = false;
  auto page = [&](gui::Ui& ui) {
    auto r = ui.checkbox(on, "Follow nightly builds");
    box = r.rect();
    changed = r.changed();
    body_shown = false;
    header = gui::CollapsingHeader("Advanced").show(ui, [&](gui::Ui&) { body_shown = true; }).header.rect();
  };
  f.frame(page);
  EXPECT_FALSE(body_shown);
  f.frame(page, Frames::click_at(box.center()));
  EXPECT_TRUE(on);
  EXPECT_TRUE(changed);
  f.frame(page, Frames::click_at(header.center()));
  f.frame(page);
  EXPECT_TRUE(body_shown);
  EXPECT_TRUE(on);
}

// A long label beside a box stays inside its column, as a plain label would; in a row that does
// not wrap it runs on.
TEST(GuiWidgets, CheckBoxAndRadioLabelsWrapInsideANarrowColumn) {
  const std::string text = "Hide Palevo Launcher from the Dock while it runs in the background";
  for (const bool radio : {false, true}) {
    Frames f;
    bool on = false;
    Rect narrow{};
    Rect row{};
    auto page = [&](gui::Ui& ui) {
      ui.vertical([&](gui::Ui& col) {
        col.set_max_width(160.0F);
        narrow = radio ? col.radio_value_label(on, text).rect() : col.checkbox(on, text).rect();
      });
      ui.horizontal([&](gui::Ui& line) {
        row = radio ? line.radio_value_label(on, text).rect() : line.checkbox(on, text).rect();
      });
    };
    f.frame(page);
    EXPECT_LE(narrow.width(), 160.0F) << radio;
    EXPECT_GT(narrow.height(), row.height() * 1.5F) << radio << ": the label wraps onto more rows";
    EXPECT_GT(row.width(), 160.0F) << radio;
    if (radio) continue;
    f.frame(page, Frames::click_at({narrow.min.x + 4.0F, narrow.min.y + 6.0F}));
    EXPECT_TRUE(on) << "the box beside the first row takes the click";
  }
}

TEST(GuiWidgets, SafeLinksAreOnlyWebAddressesAndTheAppsOwnScheme) {
  struct Case {
    const char* url;
    bool safe;
  };
  const Case cases[] = {
      {"https://tovrin.example/releases", true},
      {"http://tovrin.example", true},
      {"HTTPS://tovrin.example/x?y#z", true},
      {"palevo://open/settings", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https:tovrin.example", false},
      {"https://", false},
      {"https://user@evil.example/", false},
      {"https://tovrin.example/a b", false},
      {"https://tovrin.example/\n", false},
      {"other://x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(gui::is_safe_link(c.url, "palevo"), c.safe) << c.url;
  EXPECT_FALSE(gui::is_safe_link("palevo://x", "")) << "no app scheme, no app links";
}

TEST(GuiWidgets, HyperlinksOpenSafeAddressesAndShowUnsafeOnesAsText) {
  Frames f;
  gui::set_app_link_scheme(f.ctx, "palevo");
  Rect safe{};
  Rect unsafe{};
  bool unsafe_clickable = true;
  auto page = [&](gui::Ui& ui) {
    safe = ui.hyperlink_to("Releases", "https://tovrin.example/releases").rect();
    auto r = ui.hyperlink_to("Trap", "javascript:alert(1)");
    unsafe = r.rect();
    unsafe_clickable = r.sense().senses_click();
  };
  f.frame(page);
  auto opened = [](const gui::FullOutput& out) {
    std::vector<std::string> urls;
    for (const auto& c : out.platform_output.commands) {
      if (const auto* o = std::get_if<gui::command::OpenUrl>(&c)) urls.push_back(o->url);
    }
    return urls;
  };
  EXPECT_EQ(opened(f.frame(page, Frames::click_at(safe.center()))), std::vector<std::string>{"https://tovrin.example/releases"});
  EXPECT_TRUE(opened(f.frame(page, Frames::click_at(unsafe.center()))).empty());
  EXPECT_FALSE(unsafe_clickable);
}

TEST(GuiWidgets, ModalsShieldThePageAndAskToCloseOnEscapeOrABackdropClick) {
  Frames f;
  int page_clicks = 0;
  Rect page_button{};
  bool should_close = false;
  auto run = [&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      auto r = ui.button("Behind");
      page_button = r.rect();
      if (r.clicked()) ++page_clicks;
    });
    auto m = gui::Modal(gui::Id::make("confirm")).show(c, [&](gui::Ui& ui) { ui.label("Remove the app?"); });
    should_close = m.should_close;
  };
  f.frame_ctx(run);
  f.frame_ctx(run);
  EXPECT_FALSE(should_close);
  f.frame_ctx(run, Frames::click_at(page_button.center()));
  EXPECT_EQ(page_clicks, 0) << "the backdrop takes the click";
  EXPECT_TRUE(should_close);
  f.frame_ctx(run);
  EXPECT_FALSE(should_close);
  f.frame_ctx(run, Frames::key(gui::Key::Escape));
  EXPECT_TRUE(should_close);
}

// A modal a click opened: the second press of a double click lands on whatever lies under the
// pointer now, the dim backdrop or a button of the dialog, and must act on neither; once the
// double-click time has passed, a click there acts again. A click elsewhere is no part of the double
// click and acts at once, and a modal opened without the pointer takes the very next click.
TEST(GuiWidgets, AModalAClickOpenedLetsTheRestOfThatClickPassForTheDoubleClickTime) {
  struct Case {
    const char* name;
    bool inside;  // the second press lands on the dialog's button, else on the backdrop
  };
  for (const Case& c : {Case{"on the backdrop", false}, Case{"on the dialog's button", true}}) {
    SCOPED_TRACE(c.name);
    Frames f;
    bool open = false;
    bool should_close = false;
    int opened = 0;
    int pressed = 0;
    Rect button{};
    auto run = [&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        // The opener covers the page: wherever the first click lands, it opens the dialog.
        const auto [rect, r] = ui.allocate_exact_size(ui.available_size(), gui::Sense::click());
        (void)rect;
        if (r.clicked()) {
          open = true;
          ++opened;
        }
      });
      should_close = false;
      if (!open) return;
      should_close = gui::Modal(gui::Id::make("install"))
                         .show(ctx,
                               [&](gui::Ui& ui) {
                                 ui.label("Install folder");
                                 const auto r = ui.button("Use default");
                                 button = r.rect();
                                 if (r.clicked()) ++pressed;
                               })
                         .should_close;
      if (should_close) open = false;
    };
    // Where the dialog's button stands, from a dialog opened by the program and closed by Escape.
    open = true;
    f.frame_ctx(run);
    f.frame_ctx(run);
    f.frame_ctx(run, Frames::key(gui::Key::Escape));
    ASSERT_FALSE(open);
    f.frame_ctx(run, {}, 1.0);
    const double delay = f.ctx.options().input.max_double_click_delay;
    const Pos2 at = c.inside ? button.center() : Pos2{20, 20};
    f.frame_ctx(run, Frames::click_at(at), 1.0);
    ASSERT_TRUE(open);
    ASSERT_EQ(opened, 1);
    // The second click of a double click, well within the double-click time.
    f.frame_ctx(run, Frames::click_at(at), delay / 3.0);
    EXPECT_TRUE(open) << "the second press closed the dialog";
    EXPECT_EQ(pressed, 0) << "the second press pressed the dialog's button";
    EXPECT_EQ(opened, 1);
    f.frame_ctx(run, Frames::click_at(at), delay / 3.0);
    EXPECT_TRUE(open);
    EXPECT_EQ(pressed, 0);
    // Past the double-click time the dialog takes its clicks.
    f.frame_ctx(run, {}, delay);
    f.frame_ctx(run, Frames::click_at(at), 0.05);
    if (c.inside) {
      EXPECT_EQ(pressed, 1);
      EXPECT_TRUE(open);
    } else {
      EXPECT_FALSE(open) << "a later click on the backdrop closes the dialog";
    }
  }
  {
    // Opened by a click in the corner, then at once a click on the dialog's button.
    Frames f;
    bool open = false;
    int pressed = 0;
    Rect button{};
    auto run = [&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        if (ui.allocate_exact_size(ui.available_size(), gui::Sense::click()).second.clicked()) open = true;
      });
      if (!open) return;
      gui::Modal(gui::Id::make("install")).show(ctx, [&](gui::Ui& ui) {
        const auto r = ui.button("Use default");
        button = r.rect();
        if (r.clicked()) ++pressed;
      });
    };
    f.frame_ctx(run);
    f.frame_ctx(run, Frames::click_at({20, 20}), 1.0);
    ASSERT_TRUE(open);
    ASSERT_GT(button.center().distance({20, 20}), 20.0F);
    f.frame_ctx(run, Frames::click_at(button.center()), 0.05);
    EXPECT_EQ(pressed, 1) << "a click elsewhere is no part of the double click";
  }
  // Opened by the keyboard: nothing to let pass.
  Frames f;
  bool open = false;
  bool should_close = false;
  auto run = [&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      if (ui.ctx().input([](const gui::InputState& in) { return in.key_pressed(gui::Key::Enter); })) open = true;
    });
    if (open)
      should_close = gui::Modal(gui::Id::make("install")).show(ctx, [](gui::Ui& ui) { ui.label("x"); }).should_close;
  };
  f.frame_ctx(run);
  f.frame_ctx(run, Frames::key(gui::Key::Enter), 1.0);
  ASSERT_TRUE(open);
  f.frame_ctx(run, Frames::click_at({5, 5}), 0.05);
  EXPECT_TRUE(should_close) << "a click right after a keyboard opening reaches the backdrop";
}

TEST(GuiWidgets, TabGoesRoundTheModalsControlsAndNotItsBackdrop) {
  Frames f;
  std::map<std::string, gui::Id> ids;
  auto run = [&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { ids["behind"] = ui.button("Behind").id(); });
    gui::Modal(gui::Id::make("confirm")).show(c, [&](gui::Ui& ui) {
      ids["cancel"] = ui.button("Cancel").id();
      ids["remove"] = ui.button("Remove").id();
    });
  };
  f.frame_ctx(run);
  f.frame_ctx(run);
  for (const char* expected : {"cancel", "remove", "cancel"}) {
    f.frame_ctx(run, Frames::key(gui::Key::Tab));
    EXPECT_EQ(f.ctx.focused(), ids[expected]) << expected;
  }
}

TEST(GuiWidgets, AComboBoxInAModalChoosesFromItsListAboveTheModal) {
  Frames f;
  std::size_t choice = 0;
  const std::vector<std::string> labels{"Hourly", "Never"};
  Rect combo{};
  std::map<std::string, Rect> entries;
  auto run = [&](const gui::Context& c) {
    gui::Modal(gui::Id::make("settings")).show(c, [&](gui::Ui& ui) {
      ui.set_min_width(300);
      auto r = gui::ComboBox::from_id_salt("every").selected_text(labels[choice]).show_ui(ui, [&](gui::Ui& list) {
        for (std::size_t i = 0; i < labels.size(); ++i) entries[labels[i]] = list.selectable_value(choice, i, labels[i]).rect();
      });
      combo = r.response.rect();
      // Content under the list, which must not take its click.
      ui.add_space(4);
      ui.button("Underneath");
      ui.button("Underneath too");
    });
  };
  f.frame_ctx(run);
  f.frame_ctx(run, Frames::click_at(combo.center()));
  f.frame_ctx(run);
  ASSERT_EQ(entries.size(), 2U);
  f.frame_ctx(run, Frames::click_at(entries["Never"].center()));
  EXPECT_EQ(choice, 1U);
}

TEST(GuiWidgets, AnEscapePressAddedToThePassReachesCodeThatReadsIt) {
  Frames f;
  bool seen_before = true;
  bool seen_after = false;
  bool modal_close = false;
  f.frame_ctx([&](const gui::Context& c) {
    seen_before = c.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::Escape); });
    gui::push_key_press(c, gui::Key::Escape);
    seen_after = c.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::Escape); });
    modal_close = gui::Modal(gui::Id::make("m")).show(c, [](gui::Ui& ui) { ui.label("x"); }).should_close;
  });
  EXPECT_FALSE(seen_before);
  EXPECT_TRUE(seen_after);
  EXPECT_TRUE(modal_close);
}

TEST(GuiWidgets, TooltipsShowAfterTheDelayWhileHovered) {
  Frames f;
  Rect button{};
  bool tooltip_layer = false;
  auto frame = [&](std::vector<gui::Event> ev, double dt) {
    auto out = f.frame([&](gui::Ui& ui) { button = gui::on_hover_text(ui.button("Hover"), "Explains").rect(); }, std::move(ev), dt);
    tooltip_layer = false;
    for (const auto& l : out.layers) tooltip_layer |= l.layer.order == gui::Order::Tooltip && !l.shapes.empty();
  };
  frame({}, 0.1);
  frame({gui::event::PointerMoved{button.center()}}, 0.1);
  EXPECT_FALSE(tooltip_layer);
  frame({}, 0.2);
  EXPECT_FALSE(tooltip_layer);
  frame({}, 0.4);
  EXPECT_TRUE(tooltip_layer);
}

TEST(GuiWidgets, AnimatedValuesMoveToTheirTargetOverTheAnimationTime) {
  Frames f;
  const gui::Id id = gui::Id::make("fade");
  std::vector<float> values;
  auto step = [&](bool target, double dt) {
    f.frame_ctx([&](const gui::Context& c) { values.push_back(gui::animate_bool_with_time(c, id, target, 1.0F)); }, {}, dt);
  };
  step(false, 0.1);
  step(true, 0.25);
  step(true, 0.25);
  step(true, 0.25);
  step(true, 1.0);
  ASSERT_EQ(values.size(), 5U);
  EXPECT_EQ(values[0], 0.0F) << "a new value starts at its target";
  EXPECT_EQ(values[1], 0.0F);
  EXPECT_NEAR(values[2], 0.25F, 1e-4);
  EXPECT_NEAR(values[3], 0.5F, 1e-4);
  EXPECT_EQ(values[4], 1.0F);
}

TEST(GuiStyle, ThePreferenceChoosesTheLookAndSystemFollowsThePlatform) {
  gui::Context ctx;
  auto run = [&](std::optional<gui::Theme> system) {
    gui::RawInput in;
    in.system_theme = system;
    bool dark = false;
    ctx.run(in, [&](const gui::Context& c) { dark = gui::style(c)->visuals.dark_mode; });
    return dark;
  };
  EXPECT_TRUE(run(std::nullopt)) << "dark without a report";
  EXPECT_FALSE(run(gui::Theme::Light));
  gui::set_theme_preference(ctx, gui::ThemePreference::Dark);
  EXPECT_TRUE(run(gui::Theme::Light));
  gui::set_theme_preference(ctx, gui::ThemePreference::Light);
  EXPECT_FALSE(run(gui::Theme::Dark));
  gui::all_styles_mut(ctx, [](gui::Style& s) { s.text_styles[gui::TextStyle::named("price")] = gui::FontId::monospace(20); });
  EXPECT_EQ(gui::style_of(ctx, gui::Theme::Dark)->font_of(gui::TextStyle::named("price")), gui::FontId::monospace(20));
  EXPECT_EQ(gui::style_of(ctx, gui::Theme::Light)->font_of(gui::TextStyle::named("nothing")),
            gui::style_of(ctx, gui::Theme::Light)->font_of(gui::TextStyle::body()));
}

TEST(GuiStyle, CoverageCurves) {
  using C = gui::AlphaFromCoverage;
  for (float c : {0.0F, 0.25F, 0.5F, 1.0F}) {
    EXPECT_FLOAT_EQ(C::linear().alpha(c), c);
    EXPECT_FLOAT_EQ(C::two_coverage_minus_coverage_sq().alpha(c), 2 * c - c * c);
    EXPECT_FLOAT_EQ(C::with_gamma(2.0F).alpha(c), c * c);
  }
  EXPECT_EQ(C::linear().alpha(2.0F), 1.0F);
  EXPECT_EQ(C::linear().alpha(-1.0F), 0.0F);
}

TEST(GuiWidgets, DisabledWidgetsAreDrawnAtTheDisabledOpacity) {
  Frames f;
  float opacity = 1.0F;
  f.frame([&](gui::Ui& ui) {
    ui.add_enabled_ui(false, [&](gui::Ui& d) { opacity = d.painter().opacity(); });
  });
  EXPECT_FLOAT_EQ(opacity, gui::Visuals::light().disabled_alpha);
}

TEST(GuiWidgets, PanelsTakeTheEdgesAndTheCentralPanelTheRest) {
  Frames f;
  Rect left{};
  Rect top{};
  Rect central{};
  f.frame_ctx([&](const gui::Context& c) {
    top = gui::Panel::top("top").exact_size(30).show(c, [](gui::Ui& ui) { ui.label("Title"); }).response.rect();
    left = gui::Panel::left("nav").exact_size(80).show(c, [](gui::Ui& ui) { ui.label("Apps"); }).response.rect();
    central = gui::available_rect(c);
    gui::CentralPanel{}.show(c, [](gui::Ui& ui) { ui.label("Page"); });
  });
  EXPECT_EQ(top, rect(0, 0, 400, 30));
  EXPECT_EQ(left, rect(0, 30, 80, 270));
  EXPECT_EQ(central, rect(80, 30, 320, 270));
}

TEST(GuiWidgets, WindowsCloseWithTheirCloseButton) {
  Frames f;
  bool open = true;
  std::optional<Rect> shown;
  auto run = [&](const gui::Context& c) {
    auto r = gui::Window("Viewport").default_pos({40, 40}).open(&open).show(c, [](gui::Ui& ui) { ui.label("inside"); });
    shown = r ? std::optional<Rect>(r->response.rect()) : std::nullopt;
  };
  f.frame_ctx(run);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->min, (Pos2{40, 40}));
  // The close button sits at the right end of the title bar.
  const Pos2 close{shown->max.x - 12.0F, shown->min.y + 14.0F};
  f.frame_ctx(run, Frames::click_at(close));
  EXPECT_FALSE(open);
  f.frame_ctx(run);
  EXPECT_FALSE(shown.has_value());
}

TEST(GuiWidgets, TablesGiveTheRemainderToTheLastColumnAndBuildOnlyVisibleRows) {
  gui::Table t("apps");
  t.column(gui::Column::exact(40)).column(gui::Column::initial(100)).column(gui::Column::remainder().at_least(20));
  EXPECT_EQ(t.widths(300, 8), (std::vector<float>{40, 100, 144}));
  EXPECT_EQ(t.widths(100, 8), (std::vector<float>{40, 100, 20}));
  Frames f;
  std::size_t built = 0;
  Rect cell{};
  f.frame([&](gui::Ui& ui) {
    t.max_height(100).show(
        ui, [](gui::TableRow& h) { h.col([](gui::Ui& c) { c.strong("Name"); }); }, 1000,
        [&](gui::TableRow& r) {
          ++built;
          auto resp = r.col([&](gui::Ui& c) { c.label(fmt::format("app {}", r.index())); });
          if (r.index() == 0) cell = resp.rect();
        });
  });
  EXPECT_LT(built, 20U);
  EXPECT_EQ(cell.width(), 40.0F);
}


// A table inside a page that scrolls as a whole: no scroll area of its own, no room kept for a bar,
// rows of their own heights stacked without gaps, and the row under the pointer known.
TEST(GuiWidgets, TablesWithoutTheirOwnScrollingLayEveryRowAtItsHeight) {
  gui::Table t("apps");
  t.column(gui::Column::exact(40)).column(gui::Column::remainder().at_least(20));
  t.vscroll(false).header_separator(false).header_height(30);
  const std::vector<float> heights{62, 83, 62, 62, 62, 62};
  Frames f;
  std::vector<Rect> rows;
  std::vector<bool> hovered;
  Rect header{};
  Rect last_cell{};
  const auto run = [&](gui::Ui& ui) {
    rows.clear();
    hovered.clear();
    t.show_heterogeneous(
        ui, [&](gui::TableRow& h) { header = h.rect(); h.col([](gui::Ui& c) { c.strong("Name"); }); }, heights,
        [&](gui::TableRow& r) {
          rows.push_back(r.rect());
          hovered.push_back(r.hovered());
          r.col([](gui::Ui& c) { c.label("x"); });
          last_cell = r.col([](gui::Ui& c) { c.label("a rather long text that the cell clips"); }).rect();
        });
  };
  f.frame(run, {gui::event::PointerMoved{{100, 30 + 62 + 40}}});
  // Past the bottom of a 300-point screen: every row is built all the same.
  ASSERT_EQ(rows.size(), heights.size());
  EXPECT_EQ(header.height(), 30.0F);
  EXPECT_EQ(rows[0].min.y, header.max.y);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].height(), heights[i]) << i;
    if (i > 0) {
      EXPECT_EQ(rows[i].min.y, rows[i - 1].max.y) << i;
    }
  }
  EXPECT_EQ(hovered, (std::vector<bool>{false, true, false, false, false, false}));
  // The whole width goes to the columns: 400 less the 40-point column and one gap.
  const float gap = gui::style(f.ctx)->spacing.item_spacing.x;
  EXPECT_EQ(last_cell.width(), 400.0F - 40.0F - gap);
  EXPECT_EQ(t.widths(400, gap).back(), last_cell.width());
}

}  // namespace

}  // namespace widgets_test
