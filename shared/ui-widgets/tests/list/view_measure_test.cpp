// The list view's rows measured for its width and striped in turn: a list that takes its width
// from its rows is as wide as its widest row, keeps that measurement while its inputs hold, and
// stripes every second row counted from the section above it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/items/engine.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"

namespace view_measure_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;

// Names, those starting with '#' being section rows.
struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  // A key is the row's own index, so the lookup is only a bounds check. A key at or past the end
  // yields nullopt.
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  // The bounds check comes first because names[i] on an index past the end is undefined. An empty
  // name is an ordinary row, since it does not start with '#'.
  bool is_section(std::size_t i) const override { return i < names.size() && names[i].starts_with('#'); }
};

Names named(std::vector<std::string> names) {
  Names n;
  n.names = std::move(names);
  return n;
}

// Every pass builds a new list object. Giving each one this same id lets what the list remembers
// from one pass be found again in the next.
const gui::Id ID = gui::Id::make("view_measure_test").with("list");

// What one pass produced, for the tests to check after the frame has ended.
struct Shown {
  std::optional<ListT::Response> response;
  // Counts calls, not distinct rows, so a row made twice in a pass adds two.
  std::size_t built = 0;             // rows the row function made
  std::set<std::size_t> striped{};   // keys whose row was made striped
};

// Runs one frame with a fresh list over items and returns what it did. An empty set function
// leaves the list at its defaults. The same harness has to be passed again for a later pass to
// build on an earlier one.
Shown show(tovrin_ui_testing::Harness& h, const Names& items, const std::function<void(ListT&)>& set) {
  // Starts empty because the response only exists once the list has been shown inside the nested
  // callbacks.
  std::optional<ListT::Response> out;
  Shown s;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      ListT list;
      list = std::move(list).id(ID);
      if (set) set(list);
      out = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx& item) {
        ++s.built;
        if (item.striped) s.striped.insert(k);
        return row::ListRow(view::Label::shared(items.names[k]));
      });
    });
  });
  // Relies on h.frame having run the callbacks before it returned. Otherwise out would still be
  // empty here.
  s.response = std::move(*out);
  return s;
}

// A list that takes its width from its rows, capped to a few rows so that it scrolls.
void content_sized(ListT& l) {
  l.props.width_mode = tovrin_ui_contract::contract::collection::props::WidthMode::Content;
  l.props.max_rows = 4;
}

// Both cases run the same 200 rows, of which at most four are in view. With the key, a settled
// pass builds fewer than 20 rows. Without it, each pass has to go through all 200 again to find
// the widest.
TEST(ListMeasure, AResetKeyKeepsTheMeasurementAcrossPasses) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("row " + std::to_string(i));
  const Names items = named(names);
  struct Case {
    const char* name;
    std::optional<std::uint64_t> reset_key;
    bool measures_every_pass;
  };
  for (const Case& c : {Case{"with a reset key", 7, false}, Case{"without one every pass measures", std::nullopt, true}}) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so that a measurement kept by the first cannot serve the
    // second.
    tovrin_ui_testing::Harness h;
    const auto set = [&](ListT& l) {
      content_sized(l);
      l.props.reset_key = c.reset_key;
    };
    Shown s;
    // Each pass overwrites s, so the counts checked below are those of the fourth pass alone,
    // after the first ones have done the initial measuring.
    for (int pass = 0; pass < 4; ++pass) s = show(h, items, set);
    if (c.measures_every_pass) {
      // A lower bound rather than an exact count, which leaves room for a row being built more
      // than once in a pass.
      EXPECT_GE(s.built, items.len());
    } else {
      EXPECT_LT(s.built, 20U) << "a steady pass builds only the rows it shows";
    }
    const float steady = s.response->rect().width();
    EXPECT_GT(steady, 0.0F);
    // A fifth pass must give exactly the same width, with no tolerance, so even a slight drift
    // between passes fails.
    EXPECT_EQ(show(h, items, set).response->rect().width(), steady);
  }
}

TEST(ListMeasure, OnlyRowsInViewAreMeasuredAndTheyKeepTheirHeights) {
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) names.push_back("row " + std::to_string(i));
  const Names items = named(names);
  tovrin_ui_testing::Harness h;
  std::size_t highest = 0;
  std::size_t built = 0;
  // Indexed by key for the first eight rows and kept across the passes. An entry stays 0 until its
  // row is shown.
  std::vector<float> heights(8, 0.0F);
  for (int pass = 0; pass < 3; ++pass) {
    // Reset in each pass, so the limits checked after the loop apply to the last pass only.
    highest = 0;
    built = 0;
    std::optional<ListT::Response> out;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        ListT list;
        list = std::move(list).id(ID);
        list.props.max_rows = 8;
        out = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          ++built;
          // Raised by any row that is built, even one built only to be measured, which is how work
          // far outside the view would show up.
          highest = std::max(highest, k);
          row::ListRow r(view::Label::shared(items.names[k]));
          // Every second row carries a caption line below its label.
          if (k % 2 == 1) r = std::move(r).caption(view::Label::shared(std::string("a caption")));
          return r;
        });
      });
    });
    for (const auto& s : out->out.shown) {
      if (s.key < heights.size()) heights[s.key] = s.rect.height();
    }
  }
  EXPECT_LT(highest, 20U) << "no row far outside the view is built";
  EXPECT_LT(built, 200U);
  // Without this, rows 0 and 2 would compare equal at 0 if neither had ever been shown.
  ASSERT_GT(heights[0], 0.0F);
  EXPECT_GT(heights[1], heights[0] + 4.0F) << "a captioned row is measured taller than a plain one";
  EXPECT_EQ(heights[3], heights[1]);
  EXPECT_EQ(heights[2], heights[0]);
}

// Rows of fixed heights that the test changes.
struct Heights final : view::ItemSource<std::size_t> {
  std::vector<float> heights;
  std::size_t len() const override { return heights.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= heights.size()) return std::nullopt;
    return k;
  }
  // Read from the vector at each call, so a height the test changes between frames takes effect in
  // the next one. The index must be below len().
  tovrin_behavior::item_layout::Sized size_hint(std::size_t i) const override {
    return {tovrin_behavior::item_layout::Sized::Fixed{heights[i]}};
  }
};

TEST(ListMeasure, TheRowAtTheTopStaysInPlaceWhenARowAboveItGrows) {
  tovrin_ui_testing::Harness h;
  Heights items;
  items.heights.assign(100, 20.0F);
  std::optional<ListT::Response> last;
  // Shows one frame with the given input and replaces last, so top_of always answers for the most
  // recent frame.
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list;
            list = std::move(list).id(ID);
            list.props.max_rows = 8;
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(view::Label::shared("row " + std::to_string(k)));
            });
          });
        },
        std::move(events));
  };
  // The row's top edge on screen, not its place in the content, or nullopt when the last frame did
  // not show it.
  const auto top_of = [&](std::size_t key) -> std::optional<float> {
    for (const auto& s : last->out.shown) {
      if (s.key == key) return s.rect.min.y;
    }
    return std::nullopt;
  };
  // The list has to be shown before its rectangle can be read for the pointer position below.
  frame();
  frame();
  const gui::Pos2 inside{last->rect().center().x, last->rect().min.y + 20.0F};
  // The pointer moves over the list before the wheel turns, so that the wheel reaches it. With
  // rows of 20, an offset of 210 cuts row 10 (200 to 220) and puts the top of row 11 10 points
  // below the view's top.
  frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -210.0F}}});
  frame();
  frame();
  const auto before = top_of(11);
  ASSERT_TRUE(before.has_value()) << "row 11 is in view after scrolling 210 points";
  // Row 2 grows by 30, which moves row 11 from 220 to 250 in the content. The offset has to go
  // from 210 to 240 for it to stay 10 points below the view's top.
  items.heights[2] = 50.0F;
  frame();
  frame();
  const auto after = top_of(11);
  ASSERT_TRUE(after.has_value());
  EXPECT_NEAR(*after, *before, 0.5F) << "the row stays where it was on screen";
  // Growing a row below it moves nothing.
  items.heights[60] = 80.0F;
  frame();
  frame();
  ASSERT_TRUE(top_of(11).has_value());
  EXPECT_NEAR(*top_of(11), *before, 0.5F);
  // The user's own scrolling is never corrected.
  frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, 20.0F}}});
  frame();
  ASSERT_TRUE(top_of(11).has_value());
  // A wheel step of 20 the other way moves the content down, so row 11 ends 20 points lower than
  // before. Holding the row in place here would cancel the scroll.
  EXPECT_NEAR(*top_of(11), *before + 20.0F, 0.5F);
}

// An item that stops at a section is never the row the view follows: when the first row at the
// view's top is one and grows, the row after it stays in place on screen, and the pass that moves
// the offset says so in the log.
struct StoppedHeights final : view::ItemSource<std::size_t> {
  std::vector<float> heights;
  // Indices reported as section stops. They still have a height and take up room between the rows.
  std::set<std::size_t> stops{};
  std::size_t len() const override { return heights.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= heights.size()) return std::nullopt;
    return k;
  }
  bool section_stop(std::size_t i) const override { return stops.contains(i); }
  tovrin_behavior::item_layout::Sized size_hint(std::size_t i) const override {
    return {tovrin_behavior::item_layout::Sized::Fixed{heights[i]}};
  }
};

TEST(ListMeasure, ASectionStopIsNeverTheRowTheViewFollows) {
  tovrin_ui_testing::Harness h;
  StoppedHeights items;
  items.heights.assign(100, 20.0F);
  items.stops = {11};
  std::optional<ListT::Response> last;
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list;
            list = std::move(list).id(ID);
            list.props.max_rows = 8;
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(view::Label::shared("row " + std::to_string(k)));
            });
          });
        },
        std::move(events));
  };
  const auto top_of = [&](std::size_t key) -> std::optional<float> {
    for (const auto& s : last->out.shown) {
      if (s.key == key) return s.rect.min.y;
    }
    return std::nullopt;
  };
  frame();
  frame();
  const gui::Pos2 inside{last->rect().center().x, last->rect().min.y + 20.0F};
  // 210 points down: row 10 is cut by the view's top and row 11, a section stop, is the first whole one.
  frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -210.0F}}});
  frame();
  frame();
  EXPECT_FALSE(top_of(11).has_value()) << "a section stop is no row";
  const auto before = top_of(12);
  ASSERT_TRUE(before.has_value());
  // The number of lines logged so far, which is also the index of the first line the change below
  // adds.
  const std::size_t logged = h.logs("tovrin_ui::rerun").size();
  // The stop grows downwards from 220, so its own top does not move while row 12 goes from 240 to
  // 270. Following the stop would leave the offset alone and let row 12 slide down by 30.
  // Following row 12 moves the offset by 30.
  items.heights[11] = 50.0F;
  frame();
  frame();
  ASSERT_TRUE(top_of(12).has_value());
  EXPECT_NEAR(*top_of(12), *before, 0.5F) << "the row after the section stop stays where it was";
  const auto said = h.logs("tovrin_ui::rerun");
  // Has to stop the test on failure, because the next line reads said[logged].
  ASSERT_GT(said.size(), logged);
  EXPECT_NE(said[logged].find("keeps its anchor row in place by 30"), std::string::npos) << said[logged];
}

// Rows taller than the estimate: a move to the last row measures the rows it brings into view
// before it settles the offset, so the row's bottom meets the view's bottom at once.
TEST(ListMeasure, ARevealMeasuresTheRowsItBringsIntoView) {
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) names.push_back("row " + std::to_string(i));
  const Names items = named(names);
  tovrin_ui_testing::Harness h;
  std::optional<ListT::Response> last;
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list = ListT().id(ID);
            list.props.max_rows = 8;
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(view::Label::shared(items.names[k])).caption(view::Label::shared(std::string("a caption")));
            });
          });
        },
        std::move(events));
  };
  frame();
  frame();
  // Guards the call to front() below, which is undefined on an empty vector.
  ASSERT_FALSE(last->out.shown.empty());
  const gui::Pos2 first = last->out.shown.front().rect.center();
  // Press and release at the same point within one frame make a click on the first row, ahead of
  // the key press that is meant for the list.
  frame({gui::event::PointerMoved{first}, gui::event::PointerButton{first, gui::PointerButton::Primary, true, {}},
         gui::event::PointerButton{first, gui::PointerButton::Primary, false, {}}});
  frame();
  // No frame follows this one before the check, so bottom_of sees the very pass that handled the
  // key. A further frame would hide an offset that settles one pass late.
  frame({gui::event::Key{gui::Key::End, std::nullopt, true, false, {}}, gui::event::Key{gui::Key::End, std::nullopt, false, false, {}}});
  const auto bottom_of = [&](std::size_t key) -> std::optional<float> {
    for (const auto& s : last->out.shown) {
      if (s.key == key) return s.rect.max.y;
    }
    return std::nullopt;
  };
  const auto end = bottom_of(items.len() - 1);
  ASSERT_TRUE(end.has_value()) << "the last row is shown";
  EXPECT_NEAR(*end, last->rect().max.y, 1.0F) << "its bottom meets the view's in the pass of the move";
}

TEST(ListMeasure, StripesEverySecondRowFromTheSectionAbove) {
  tovrin_ui_testing::Harness h;
  const Names items = named({"a", "b", "c", "#one", "d", "e", "f", "#two", "g"});
  Shown s;
  for (int pass = 0; pass < 2; ++pass) s = show(h, items, [](ListT& l) {
    l.stripes = true;
    l.props.no_own_scroll = true;
  });
  // The count restarts below each section: b is second in its run, e is second after "#one", and g
  // is first after "#two" and stays plain. Counting rows straight on past the sections would
  // stripe keys 1, 4 and 6 instead.
  EXPECT_EQ(s.striped, (std::set<std::size_t>{1, 5}));
  s = show(h, items, [](ListT& l) { l.props.no_own_scroll = true; });
  EXPECT_TRUE(s.striped.empty()) << "a list without stripes stripes nothing";
}

TEST(ListMeasure, TheStripeOfARowDoesNotDependOnTheRowsBeforeIt) {
  const Names items = named({"a", "b", "#s", "c", "d", "e", "f", "g", "#t", "h", "i"});
  std::vector<bool> alone;
  for (std::size_t i = 0; i < items.len(); ++i) {
    // A new cache for each row, so no answer can lean on an earlier one. The results serve as the
    // reference for the shared cache below.
    contract::items::StripeCache fresh;
    alone.push_back(contract::items::striped_row(items, i, fresh));
  }
  // The place is counted from the section, not from the start: d has index 4 but is second after
  // the section at 2, so it is striped. The sections at 2 and 8 are not.
  EXPECT_EQ(alone, (std::vector<bool>{false, true, false, false, true, false, true, false, false, false, true}));
  // Visible rows in order, then kept rows out of order (the lead far below, the anchor above).
  contract::items::StripeCache cache;
  // One cache serves all of these. Going from 10 to 1 leaves the section at 8 for a row above
  // every section, and 6 then belongs to the section at 2 again, so a remembered section must not
  // be used for a row it does not head.
  for (const std::size_t i : {3, 4, 5, 10, 1, 6, 0, 9}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(contract::items::striped_row(items, i, cache), alone[i]);
  }
}

}  // namespace
}  // namespace view_measure_test
