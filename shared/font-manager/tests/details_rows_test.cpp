// The details sheet's style rows and style list: the row's areas in both directions, its measured
// size, its trailing control and presses, and the list's empty text, type-ahead, activation and
// position keys, headless.

#include "panel/details_rows.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/fonts/stack/install.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel_frames.hpp"
#include "panel/details.hpp"

namespace tovrin_font_manager::panel::details::rows {
namespace details_rows_test {

using tovrin_ui_contract::runtime::env::Env;
using Event = contract::collection::events::CollectionEvent<std::size_t, Pressed>;

// The action defaults to an empty one, which gives a row without a trailing control.
StyleLine line_of(std::string label, Action action = {}) {
  StyleLine l;
  l.label = std::move(label);
  l.action = std::move(action);
  return l;
}

// Lines are move-only.
template <class... L>
std::vector<StyleLine> lines_of(L... l) {
  // Built by pushing each line in turn, because an initializer list would have to copy its
  // elements.
  std::vector<StyleLine> v;
  (v.push_back(std::move(l)), ...);
  return v;
}

Action install() { return Action{Action::Install{"fonts/Sample-Regular.ttf"}}; }
Action remove() { return Action{Action::Remove{}}; }
// An empty progress stands for work whose extent is not known.
Action working(std::optional<float> p) { return Action{Action::Working{p}}; }

// ---- The areas ----

TEST(StyleRowAreas, TheNameTakesWhatTheTrailingControlLeavesOnTheLeadingSide) {
  struct Case {
    const char* name;
    float width;
    float trailing;
    bool rtl;
    float name_min, name_max, trailing_min, trailing_max;
  };
  // The row starts at x = 10. At width 300 with an 80 wide control, the name gets 10 to 230 and
  // the control 230 to 310; right to left mirrors this. When the row is narrower than the control,
  // the control takes the whole width and the name shrinks to nothing at the leading edge, never
  // to a negative width.
  const Case cases[] = {
      {"left to right", 300, 80, false, 10, 230, 230, 310},
      {"right to left", 300, 80, true, 90, 310, 10, 90},
      {"no trailing control", 300, 0, false, 10, 310, 310, 310},
      {"narrower than its control", 50, 80, false, 10, 10, 10, 60},
      {"narrower, right to left", 50, 80, true, 60, 60, 10, 60},
      {"zero width", 0, 80, false, 10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    // The rectangle runs from y = 20 to 120 with a band of 32, so the band ends at 52 and the
    // sample fills the rest.
    const auto a = StyleRow::areas({{10, 20}, {10 + c.width, 120}}, 32, c.trailing, c.rtl);
    EXPECT_FLOAT_EQ(a.name.min.x, c.name_min) << c.name;
    EXPECT_FLOAT_EQ(a.name.max.x, c.name_max) << c.name;
    EXPECT_FLOAT_EQ(a.trailing.min.x, c.trailing_min) << c.name;
    EXPECT_FLOAT_EQ(a.trailing.max.x, c.trailing_max) << c.name;
    EXPECT_FLOAT_EQ(a.name.min.y, 20) << c.name;
    EXPECT_FLOAT_EQ(a.name.max.y, 52) << c.name;
    EXPECT_FLOAT_EQ(a.trailing.max.y, 52) << c.name;
    EXPECT_EQ(a.sample, (gui::Rect{{10, 52}, {10 + c.width, 120}})) << c.name << ": the full width below the band";
  }
}

TEST(StyleRowStyle, TheBandGrowsOnlyWhenTheUiFontNeedsMoreThanTheLabelLine) {
  StyleRowStyle s;
  s.control = 24;
  s.label_size = 13;
  s.label_line = 16;
  EXPECT_FLOAT_EQ(s.band_height(0.0F), 24);
  EXPECT_FLOAT_EQ(s.band_height(1.2F), 24) << "15.6 fits in 16";
  // The font needs 13 * 1.5 = 19.5, which is 3.5 more than the label line of 16, so the band
  // becomes 27.5. Only the excess is added.
  EXPECT_FLOAT_EQ(s.band_height(1.5F), 24 + 19.5F - 16);
}

// ---- In frames ----

struct Scene {
  tovrin_ui_testing::Harness h{panel_frames::linux_spec()};
  DetailsWords words = DetailsWords::english();
  std::vector<StyleLine> lines;
  bool rtl = false;
  float width = 360;
  // The response of the latest list frame. It is empty until frame() has run once, and shown()
  // reads it without checking.
  std::optional<StyleList::Response> last;
  // Gathers the events of all list frames since the last clear, because a response holds only
  // those of its own pass.
  std::vector<Event> events;
  // The output of the latest page of any kind, so measured() and a direct in_page() replace it as
  // well.
  gui::FullOutput out;

  Scene() {
    // Fonts are loaded before the first frame, so that text is measured and painted with the same
    // faces throughout.
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
  }
  // Uses at(), so a key without a line throws instead of reading past the end.
  StyleRow row(std::size_t key) const { return StyleRow(lines.at(key), "Sample", "Sphinx of black quartz", words, 24.0F); }
  // Runs one frame and moves the clock on by 0.05 first. The reading direction is put into the
  // page's environment, and its key is recomputed before the body runs in it. The body gets a
  // column of the scene's width.
  void in_page(const std::function<void(gui::Ui&)>& body, std::vector<gui::Event> input = {}) {
    h.advance(0.05);
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            Env env = Env::of(ui);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            env.local_mut().recompute_key();
            Env::run_in(ui, env, [&](gui::Ui& in) {
              in.allocate_ui_with_layout({width, 560.0F}, gui::Layout::top_down(), [&](gui::Ui& col) { body(col); });
            });
          });
        },
        std::move(input));
  }
  const StyleList::Response& frame(std::vector<gui::Event> input = {}) {
    in_page(
        [&](gui::Ui& col) {
          // The id is the same in each frame, which lets the list find its selection and focus
          // again.
          last = StyleList(contract::props::Label::text("Sample"), contract::props::Label::text("No styles"))
                     .id(gui::Id::make("details_rows_test.list"))
                     .show_items(col, Lines(lines), [&](std::size_t key) { return row(key); });
          events.insert(events.end(), last->events().begin(), last->events().end());
        },
        std::move(input));
    return *last;
  }
  // Runs a few frames for the layout to come to rest, then drops what they raised, so a test
  // starts with an empty event log.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
    events.clear();
  }
  // Finds a row by its key in the latest response; a row the list did not show gives none.
  std::optional<gui::Rect> shown(std::size_t key) const {
    for (const auto& r : last->out.shown)
      if (r.key == key) return r.rect;
    return std::nullopt;
  }
  // The pointer moves in a frame of its own, so the target is hovered before the press. Press and
  // release take a frame each, which puts two presses 0.1 apart on the clock, close enough for a
  // double press. The last empty frame collects what is raised late.
  void click(gui::Pos2 at, int presses = 1) {
    frame({gui::event::PointerMoved{at}});
    for (int i = 0; i < presses; ++i) {
      frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
      frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    }
    frame();
  }
  void type(std::string text) {
    frame({gui::event::Text{std::move(text)}});
    frame();
  }
  // Where a text was painted; none when it was not.
  std::optional<gui::Rect> text_rect(std::string_view text) const {
    // Looks in the latest output and returns the first exact match. A name cut with an ellipsis is
    // not found under its full text.
    for (const gui::ClippedShape& c : out.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley && t->galley->text == text)
        return gui::Rect{t->pos, t->pos + t->galley->rect.size()};
    }
    return std::nullopt;
  }
  // The measured size of a component alone, at `offered` when given.
  template <class C>
  gui::Vec2 measured(C c, std::optional<float> offered) {
    gui::Vec2 size{};
    in_page([&](gui::Ui& col) {
      // The component is moved into a slot that the holder refers to, so the slot has to live
      // until the measuring call is done.
      std::optional<C> slot(std::move(c));
      contract::LeafHooks hooks;
      contract::Typed<C> holder(slot, hooks, contract::Typed<C>::Kind::Measuring);
      // With no offered width the room is left at its default, and the component reports the width
      // it wants.
      const contract::run::CallRoom room = offered ? contract::run::CallRoom{contract::run::RoomKind::Width, *offered, 0.0F} : contract::run::CallRoom{};
      size = contract::run::measure_shape(holder, col, gui::Id::make("details_rows_test.measured"), room, std::nullopt,
                                          false);
    });
    return size;
  }
};

// Turns events into short words that are easy to compare: "pressed 1" for a row's button, "act 1"
// for an activation, "sel 1" for the keys now selected. Other kinds are left out.
std::vector<std::string> said(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (const auto* r = e.as<Event::Row>()) out.push_back("pressed " + std::to_string(r->key));
    if (const auto* a = e.as<Event::Activated>()) out.push_back("act " + std::to_string(a->key));
    if (const auto* s = e.as<Event::SelectionChanged>()) {
      std::string w = "sel";
      for (const auto k : s->now.keys) w += " " + std::to_string(k);
      out.push_back(w);
    }
  }
  return out;
}

// Without an offered width a row is its name, twice the pad and its control; offered, exactly that
// width, however long the name. Its height is the band and the specimen's line (24 pt's row).
TEST(StyleRowFrame, MeasuredWidthsWithAndWithoutAnOfferedWidth) {
  Scene s;
  s.lines = lines_of(line_of("Bold"), line_of("Bold", install()), line_of("Bold", remove()),
             line_of("An exceedingly long style name that would never fit", install()));
  const gui::Vec2 plain = s.measured(s.row(0), std::nullopt);
  const gui::Vec2 with_install = s.measured(s.row(1), std::nullopt);
  const gui::Vec2 with_remove = s.measured(s.row(2), std::nullopt);
  // The button is measured by itself, so the row's width can be checked as a sum of its parts.
  const float install_w = s.measured(s.row(1).install_button(), std::nullopt).x;
  const float remove_w = s.measured(s.row(2).remove_button(), std::nullopt).x;
  std::optional<StyleRowStyle> style;
  float band = 0;
  // Style and font facts exist only inside a frame, so they are copied out here. The band is
  // computed from the loaded font's row height, not from a fixed number.
  s.in_page([&](gui::Ui& ui) {
    const auto& tokens = *Env::of(ui).inherited().tokens;
    style = StyleRow::style(tovrin_ui_contract::style::cx::StyleCx(tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Small, {})).style;
    band = style->band_height(tovrin_ui_contract::runtime::font_facts::stack_facts(ui.ctx()).row_height);
  });
  ASSERT_TRUE(style);
  EXPECT_GT(plain.x, 2.0F * style->pad);
  EXPECT_GT(install_w, 0.0F);
  // The plain row already holds the name and both pads, so the control adds exactly its own width,
  // with no further gap.
  EXPECT_FLOAT_EQ(with_install.x, plain.x + install_w);
  EXPECT_FLOAT_EQ(with_remove.x, plain.x + remove_w);
  const float line = faces::sample_row(24.0F, 1.0F).height;
  for (const gui::Vec2 v : {plain, with_install, with_remove}) EXPECT_FLOAT_EQ(v.y, band + line);
  // Row 0 is short and has no control; row 3 is far too long for 200. Both must take exactly the
  // offered width.
  for (const std::size_t i : {0U, 3U}) {
    const gui::Vec2 offered = s.measured(s.row(i), 200.0F);
    EXPECT_FLOAT_EQ(offered.x, 200.0F) << i;
    EXPECT_FLOAT_EQ(offered.y, band + line) << i << ": a long name does not grow the row";
  }
}

TEST(StyleRowFrame, TheNameLeadsAndTheControlTrailsInBothDirections) {
  for (const bool rtl : {false, true}) {
    Scene s;
    s.rtl = rtl;
    s.lines = lines_of(line_of("Bold", install()), line_of("Thin"));
    s.settle();
    const auto row = s.shown(0);
    const auto name = s.text_rect("Bold");
    const auto button = s.text_rect("Install");
    ASSERT_TRUE(row && name && button) << rtl;
    EXPECT_LT(name->max.y, row->min.y + 40.0F) << "in the band";
    if (rtl) {
      EXPECT_GT(name->min.x, button->max.x);
      // The tolerance lets the name end anywhere from 0 to 16 inside the row's right edge.
      EXPECT_NEAR(name->max.x, row->max.x - 8.0F, 8.0F) << "the name starts at its area's right edge";
    } else {
      EXPECT_LT(name->max.x, button->min.x);
      // This measures the button's text, which sits inside the button, hence the wider tolerance.
      EXPECT_NEAR(button->max.x, row->max.x, 24.0F);
    }
    EXPECT_FALSE(s.text_rect("Remove")) << "Thin has no trailing control";
  }
}

TEST(StyleRowFrame, ALongNameIsCutAtItsEnd) {
  Scene s;
  s.width = 220;
  s.lines = lines_of(line_of("Extra Condensed Semibold Italic Display", install()));
  s.settle();
  bool cut = false;
  for (const gui::ClippedShape& c : s.out.flat_shapes()) {
    // Matches on the beginning, because the painted text is no longer the full name. If nothing
    // matches, cut stays false and the test fails.
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley && t->galley->text.starts_with("Extra")) {
      cut = t->galley->text.ends_with("\u2026");
      EXPECT_LT(t->pos.x + t->galley->rect.width(), s.text_rect("Install")->min.x);
    }
  }
  EXPECT_TRUE(cut);
  const auto row = s.shown(0);
  ASSERT_TRUE(row);
  // The row as shown must be as high as the row measured at the same width, or the list would lay
  // it out wrongly.
  EXPECT_FLOAT_EQ(row->height(), s.measured(s.row(0), 220.0F).y);
}

// Every working line's bar reads "Installing", determinate with a progress and indeterminate without.
TEST(StyleRowFrame, WorkingLinesShowAnInstallingBar) {
  Scene s;
  // Switched on before the frames run, so that the tree read below describes them.
  s.h.set_accessibility(true);
  s.lines = lines_of(line_of("Regular", working(0.25F)), line_of("Bold", working(std::nullopt)));
  s.settle();
  const auto tree = nlohmann::json::parse(s.h.tree());
  std::vector<std::string> bars;
  for (const auto& n : tree["nodes"]) {
    // A bar without a value is read as "none", which is how the indeterminate one shows up in the
    // comparison.
    if (n.value("role", "") == "ProgressIndicator") bars.push_back(n.value("label", "") + " = " + n.value("value", "none"));
  }
  EXPECT_EQ(bars, (std::vector<std::string>{"Installing = 25%", "Installing = none"}));
}

// A click on the button hands back one press under the row's key, the next pass none; a press on
// the name or the specimen hands back nothing.
TEST(StyleRowFrame, OnlyTheButtonPresses) {
  Scene s;
  s.lines = lines_of(line_of("Regular", remove()), line_of("Bold", install()));
  s.settle();
  const auto button = s.text_rect("Install");
  ASSERT_TRUE(button);
  // Only row 1 has an Install button, so the text alone identifies the row. Row 0 has a button
  // too, and its count of zero shows that the press was not handed to the wrong key.
  s.click(button->center());
  EXPECT_EQ(std::ranges::count(said(s.events), "pressed 1"), 1) << testing::PrintToString(said(s.events));
  EXPECT_EQ(std::ranges::count(said(s.events), "pressed 0"), 0);
  s.events.clear();
  s.frame();
  EXPECT_TRUE(s.events.empty());
  const gui::Rect row = *s.shown(1);
  // The first point is on the name in the band, the second in the specimen 8 above the row's
  // bottom. Both may select the row, so only "pressed" is ruled out.
  for (const gui::Pos2 at : {s.text_rect("Bold")->center(), gui::Pos2{row.center().x, row.max.y - 8.0F}}) {
    s.events.clear();
    s.click(at);
    for (const auto& w : said(s.events)) EXPECT_FALSE(w.starts_with("pressed")) << w;
  }
}

// ---- The list ----

TEST(StyleListFrame, NoLinesShowTheEmptyText) {
  Scene s;
  s.settle();
  EXPECT_TRUE(s.text_rect("No styles"));
  EXPECT_TRUE(s.last->out.shown.empty());
  EXPECT_TRUE(s.events.empty());
}

// Every row at its full height, one below the other, with no scroll bar of the list's own.
TEST(StyleListFrame, AllRowsShowAtTheirFullHeight) {
  Scene s;
  // A screen that holds them all.
  s.h.screen_size() = {800.0F, 1000.0F};
  for (int i = 0; i < 12; ++i) s.lines.push_back(line_of("Style " + std::to_string(i)));
  s.settle();
  ASSERT_EQ(s.last->out.shown.size(), 12U);
  // Measuring replaces the page output but not the list's last response, so shown() below still
  // describes the settled list.
  const float h = s.measured(s.row(0), s.width).y;
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(s.shown(i)->height(), h, 0.01F) << i;
    if (i > 0) {
      EXPECT_FLOAT_EQ(s.shown(i)->min.y, s.shown(i - 1)->max.y) << i;
    }
  }
  // The tolerance is wider than for one row, since rounding adds up over twelve.
  EXPECT_NEAR(s.last->rect().height(), 12.0F * h, 0.05F);
}

// A press selects; a double press raises the engine's activation; typing finds a row after
// folding; keys are positions, so the selection stays put when the lines shift.
TEST(StyleListFrame, SelectionActivationTypeAheadAndPositionKeys) {
  Scene s;
  s.lines = lines_of(line_of("Regular"), line_of("Italic"), line_of("Bold"), line_of("Bold Italic"));
  s.settle();
  const gui::Rect italic = *s.shown(1);
  // A point in the specimen, below the band where a trailing control would be.
  const gui::Pos2 body{italic.center().x, italic.max.y - 8.0F};
  s.click(body);
  EXPECT_EQ(said(s.events), (std::vector<std::string>{"sel 1"}));
  s.events.clear();
  // The row is selected already, so the log is searched for the single activation instead of
  // compared as a whole.
  s.click(body, 2);
  EXPECT_EQ(std::ranges::count(said(s.events), "act 1"), 1) << testing::PrintToString(said(s.events));
  s.events.clear();
  // A capital B and an O with an umlaut fold to "bo", which the names Bold and Bold Italic both
  // begin with. The first of them, at position 2, is chosen.
  s.type("B\u00D6");
  EXPECT_EQ(said(s.events).back(), "sel 2") << testing::PrintToString(said(s.events));
  // The rows are now Italic, Bold and Bold Italic, so position 2 means another line than before.
  s.lines.erase(s.lines.begin());
  s.events.clear();
  s.settle();
  // Enter goes down and up within one frame and acts on the kept selection, with no click in
  // between.
  s.frame({gui::event::Key{gui::Key::Enter, std::nullopt, true, false, {}},
           gui::event::Key{gui::Key::Enter, std::nullopt, false, false, {}}});
  EXPECT_EQ(said(s.events), (std::vector<std::string>{"act 2"})) << "position 2 is now Bold Italic";
  // Leaves only positions 0 and 1, so the selection at 2 points past the end.
  s.lines.resize(2);
  s.events.clear();
  s.settle();
  s.frame({gui::event::Key{gui::Key::Enter, std::nullopt, true, false, {}},
           gui::event::Key{gui::Key::Enter, std::nullopt, false, false, {}}});
  for (const auto& w : said(s.events)) EXPECT_NE(w, "act 2") << "no line at the kept position";
}

}  // namespace details_rows_test
}  // namespace tovrin_font_manager::panel::details::rows
