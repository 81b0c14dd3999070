// Row, Stack and Grid: their records and builders, their style, and how the container engine runs
// them: a browse view's skeleton built from them alone, placed at two widths in both directions.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/selection/placed.hpp>
#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/body/press.hpp>
#include <tovrin_ui_contract/contract/steps/env.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/theme/tokens.hpp>
#include <tovrin_ui_contract/style/replacements.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "golden.hpp"

namespace layout_components_test {
namespace {

namespace lc = tovrin_ui_widgets::layout_components;
namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
namespace cache = tovrin_ui_contract::style::cache;
namespace env = tovrin_ui_contract::runtime::env;
using contract::BodyCx;
using lc::BodyLayout;
using lc::Grid;
using lc::Row;
using lc::RowPlacement;
using lc::Stack;
using lc::Track;
using Range = tovrin_behavior::selection::placed::HalfOpen<std::size_t>;

using tovrin_ui_contract::layout::body::TrackKind;
// Short names keep the track tables readable. The comparison test further down shows which kinds
// carry a value: FIXED, KIND2 and SHARE tracks differ when their numbers differ, while CONTENT and
// KIND3 tracks are equal whatever number stands beside them.
constexpr TrackKind CONTENT = TrackKind::Content, FIXED = TrackKind::Exact, KIND2 = TrackKind::ZeroValued,
                    KIND3 = TrackKind::Zero, SHARE = TrackKind::Fraction;

// ---- A leaf of a fixed size that paints itself in one colour ----

struct BlockStyle final : tovrin_ui_contract::style::look::StyleOf<BlockStyle> {};
// The key has no fields, so any two keys compare equal and size or colour can't lead to separate
// styles: both live on the component, outside the style.
struct BlockKey {
  friend bool operator==(BlockKey, BlockKey) = default;
};

// The smallest component these tests need: a style type with its key, a measure and a paint. It
// gives the containers children of known size, so every expected position can be worked out by
// hand.
struct Block : contract::Component<Block> {
  static constexpr contract::TypeFacts FACTS{.type_name = "layout_components_test::Block"};
  using Style = BlockStyle;
  using StyleKey = BlockKey;
  // Neither argument is read: the default style is enough, because `paint` takes its colour from
  // the component itself.
  static cache::Styled<BlockStyle> style(const BlockKey&, const tovrin_ui_contract::style::cx::StyleCx&) { return {}; }
  Block(gui::Vec2 s, gui::Color32 c) : size(s), colour(c) {}
  gui::Vec2 size;
  gui::Color32 colour;
  // The answer doesn't depend on the room on offer. A block placed larger than `size` therefore
  // owes the difference to its fill setting and not to its measurement.
  gui::Vec2 measure(contract::MeasureCx<Block>&) const { return size; }
  void paint(gui::Ui& ui, contract::Cx<Block>& cx) const {
    // Painting stops one point short of each edge, so a 100 x 24 block shows as 98 x 22 and
    // touching blocks would still be told apart in the golden image. The recorded rectangle is the
    // full one.
    ui.painter().rect_filled(gui::Rect{cx.rect().min + gui::Vec2{1.0F, 1.0F}, cx.rect().max - gui::Vec2{1.0F, 1.0F}}, gui::CornerRadius::same(3), colour);
  }
};

using Rects = std::map<std::string, gui::Rect>;

// Shows a block and stores its placed rectangle under `name`. The same string serves as map key
// and as widget id, so a repeated name within one map overwrites the earlier rectangle. When a
// body runs several times in a frame, the last run's rectangle is the one that stays.
void block(gui::Ui& ui, Rects& rects, const std::string& name, gui::Vec2 size, gui::Color32 colour,
           contract::props::Fill fill = contract::props::Fill::None) {
  rects[name] = Block(size, colour).id(gui::Id::make(name)).fill(fill).show(ui).rect();
}

// ---- The browse view's skeleton ----

constexpr std::array<Track, 2> TOP_BAR{{{SHARE, 2.0F}, {SHARE, 1.0F}}};
// In a 1000 wide page the fixed column takes 248 and the gap 4, which leaves 748 for the share.
constexpr std::array<Track, 2> BODY_WIDE{{{FIXED, 248.0F}, {SHARE, 1.0F}}};
// In an 800 wide page 212 and the gap leave 584 for the share.
constexpr std::array<Track, 2> BODY_NARROW{{{FIXED, 212.0F}, {SHARE, 1.0F}}};

// One colour per kind of child, so that a misplaced block can be recognised in the picture.
constexpr gui::Color32 BLUE{60, 110, 210, 255}, GREEN{50, 160, 90, 255}, ORANGE{230, 140, 40, 255},
    GREY{150, 150, 160, 255}, PURPLE{140, 80, 190, 255};

// What a run of `skeleton` reports. The caller keeps it over several frames: rectangles, range and
// scope flags are overwritten by each run, while `sweeps` adds up until it is cleared.
struct Skeleton {
  Rects rects;
  // Two levels of optional: the outer one is the container's report of its body's result, the
  // inner one is the result itself, which may be empty. Before the first run the outer level is
  // empty.
  std::optional<std::optional<Range>> range;
  std::map<std::string, int> sweeps;  // measuring runs of a body, by container
  // Both flags come from the same lookup, one made within the view's body and one after the view
  // has closed, so together they show where the scope starts and ends.
  bool scope_inside = false;
  bool scope_outside = false;
};

// Looks up the command scopes inherited by `ui` and searches the whole chain, so "fonts" is found
// even when another scope lies nearer. With no scope record at all the answer is false.
bool in_fonts_scope(const gui::Ui& ui) {
  const auto* commands = env::Env::of(ui).inherited().values.find<contract::steps::env::Commands>();
  if (commands == nullptr) return false;
  for (const auto& [scope, id] : commands->chain.items()) {
    if (scope.name() == "fonts") return true;
  }
  return false;
}

// Bodies run both to measure and to place. Counting just the measuring runs gives the cost of
// layout; a container that wasn't measured gets no entry, not a zero.
void note(Skeleton& s, const char* name, const BodyCx& b) {
  if (b.measuring) ++s.sweeps[name];
}

// Builds the view into `ui` and fills `s`. The containers nest as view, then top and body, then
// filters and main, and each rectangle is stored after its `show` returns, when the response is
// there to read.
void skeleton(gui::Ui& ui, Skeleton& s) {
  Rects& r = s.rects;
  // The limit lies between the two page widths under test: 1000 selects the wide column list and
  // 800 the narrow one.
  const bool narrow = ui.available_size().x < 860.0F;
  const auto view = Stack{}.fill().command_scope("fonts").label(contract::props::Label::text("Fonts"))
                        .id(gui::Id::make("view"))
                        .show(ui, [&](gui::Ui& v, BodyCx& vb) -> std::optional<Range> {
    note(s, "view", vb);
    // Read from the body's own `Ui`, since the scope set on the stack is passed down to its
    // content.
    s.scope_inside = in_fonts_scope(v);
    const auto top = Grid(TOP_BAR).fill_width().id(gui::Id::make("top")).show(v, [&](gui::Ui& g, BodyCx&) {
      block(g, r, "search", {120, 24}, BLUE, contract::props::Fill::Width);
      block(g, r, "sort", {80, 24}, BLUE, contract::props::Fill::Width);
    });
    r["top"] = top.response.rect();
    // The grid borrows its track list, so the storage has to outlive the grid. Both lists are
    // constants at namespace level, which holds for either branch.
    const auto body = Grid(narrow ? std::span<const Track>(BODY_NARROW) : std::span<const Track>(BODY_WIDE))
                          .fill()
                          .id(gui::Id::make("body"))
                          .show(v, [&](gui::Ui& g, BodyCx& gb) -> std::optional<Range> {
      note(s, "body", gb);
      const auto filters = Stack{}.fill().scroll().label(contract::props::Label::text("Filters"))
                               .id(gui::Id::make("filters"))
                               .show(g, [&](gui::Ui& f, BodyCx& fb) {
        note(s, "filters", fb);
        // Thirty blocks of 28 with 29 gaps of 4 need 956 points. The cell offers 532 in a 560 high
        // page, after the 24 high top bar and a gap, so this stack has something to scroll.
        for (int i = 0; i < 30; ++i) block(f, r, "filter" + std::to_string(i), {160, 28}, GREEN);
      });
      r["filters"] = filters.response.rect();
      const auto main = Stack{}.fill().id(gui::Id::make("main")).show(g, [&](gui::Ui& m, BodyCx& mb) -> std::optional<Range> {
        note(s, "main", mb);
        const auto cards = Row{}.wrap().id(gui::Id::make("cards")).show(m, [&](gui::Ui& w, BodyCx&) {
          // Five cards need 5 x 150 + 4 x 4 = 766 points, more than the main column has at either
          // width. With 748 four fit on the first line (612), with 584 three do (458), so the last
          // card is on the second line both times.
          for (int i = 0; i < 5; ++i) block(w, r, "card" + std::to_string(i), {150, 90}, ORANGE);
        });
        r["cards"] = cards.response.rect();
        for (const char* name : {"footer1", "footer2"}) {
          // Filling the width gives the row free room to justify in; a row as wide as its two
          // blocks would have none to put before them.
          const auto row = Row{}.fill_width().justify(RowPlacement::End).id(gui::Id::make(name)).show(m, [&](gui::Ui& f, BodyCx&) {
            block(f, r, std::string(name) + ".a", {70, 24}, GREY);
            block(f, r, std::string(name) + ".b", {90, 24}, PURPLE);
          });
          r[name] = row.response.rect();
        }
        // A recognisable value, sent up from the innermost of three nested bodies to check that
        // results pass through each level.
        return Range{0, 5};
      });
      r["main"] = main.response.rect();
      // Takes off the container's own level of optional, so the type stays `std::optional<Range>`
      // at every depth. If the main stack reported no result, an empty range goes up instead.
      return main.inner ? *main.inner : std::nullopt;
    });
    r["body"] = body.response.rect();
    return body.inner ? *body.inner : std::nullopt;
  });
  // Asked of the outer `Ui` once the view is done, to show that the scope ended with the stack
  // that set it.
  s.scope_outside = in_fonts_scope(ui);
  r["view"] = view.response.rect();
  s.range = view.inner;
}

// Runs `f` in a page of the given width at the left top of the screen, right to left when asked.
void in_page(tovrin_ui_testing::Harness& h, float width, bool rtl, const std::function<void(gui::Ui&)>& f,
             std::vector<gui::Event> events = {}) {
  // The clock moves on before each frame, so a sequence of calls looks like successive frames 0.05
  // apart and not like one moment repeated.
  h.advance(0.05);
  h.frame(
      [&](const gui::Context& c) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
          gui::UiBuilder in;
          // The page gets a fixed rectangle instead of the whole panel, so expected sizes follow
          // from `width` and the height of 560 alone, whatever the harness's screen size.
          in.max_rect = gui::Rect{{0.0F, 0.0F}, {width, 560.0F}};
          gui::Ui ui = page.new_child(std::move(in));
          if (!rtl) {
            // Left to right needs no environment of its own: `f` runs with what the page inherits.
            f(ui);
            return;
          }
          // The direction is set on a copy of the current environment, so the page around this
          // child keeps its own.
          auto scoped = std::make_shared<env::Scoped>(*env::Env::of(ui));
          tovrin_ui_contract::layout::facts::set_right_to_left(*scoped, true);
          // The key has to be brought up to date after the edit and before the environment is
          // used: style requests carry an environment key, and an old one would stand for the left
          // to right contents.
          scoped->recompute_key();
          env::Env::run_in(ui, env::Env(std::move(scoped)), f);
        });
      },
      std::move(events));
}

// Mirrors a rectangle of a page `width` wide.
gui::Rect mirrored(gui::Rect r, float width) { return gui::Rect{{width - r.max.x, r.min.y}, {width - r.min.x, r.max.y}}; }

// Runs the skeleton for both widths and directions, checks the sizes of each page by arithmetic,
// then compares the two directions with each other.
TEST(LayoutSkeleton, PlacesItsChildrenAtBothWidthsInBothDirections) {
  struct Case {
    float width;
    float body_first;  // the fixed column
  };
  for (const Case c : {Case{1000.0F, 248.0F}, Case{800.0F, 212.0F}}) {
    SCOPED_TRACE(c.width);
    // Keeps the final rectangles of each direction beyond the life of its harness, for the mirror
    // check after the inner loop.
    std::map<bool, Rects> by_direction;
    for (const bool rtl : {false, true}) {
      SCOPED_TRACE(rtl ? "right to left" : "left to right");
      tovrin_ui_testing::Harness h;
      Skeleton s;
      // Some placements rest on sizes measured in an earlier frame, such as a justified row's
      // offset, so the page is run three times. `s` then holds the rectangles of the last, settled
      // frame.
      for (int i = 0; i < 3; ++i) in_page(h, c.width, rtl, [&](gui::Ui& ui) { skeleton(ui, s); });
      const Rects& r = s.rects;
      const float gap = 4.0F;  // the row gap of the harness's size set
      EXPECT_FLOAT_EQ(r.at("view").width(), c.width);
      EXPECT_FLOAT_EQ(r.at("view").height(), 560.0F) << "fills both axes";
      EXPECT_FLOAT_EQ(r.at("top").width(), c.width);
      EXPECT_FLOAT_EQ(r.at("top").height(), 24.0F);
      // Two shares of 2 and 1 of the room left by the gap.
      EXPECT_NEAR(r.at("search").width(), (c.width - gap) * 2.0F / 3.0F, 0.5F);
      // At 1000 the gap leaves 996, split into 664 and 332; at 800 it leaves 796, split into about
      // 530.7 and 265.3. The tolerance of half a point allows for such fractions and for rounding
      // to pixels.
      EXPECT_NEAR(r.at("sort").width(), (c.width - gap) / 3.0F, 0.5F);
      EXPECT_FLOAT_EQ(r.at("filters").width(), c.body_first);
      EXPECT_NEAR(r.at("main").width(), c.width - c.body_first - gap, 0.5F);
      EXPECT_FLOAT_EQ(r.at("body").max.y, 560.0F) << "the body grid takes the room left";
      // Filters and main share the grid's single row, so they must be equally high although their
      // contents differ greatly.
      EXPECT_FLOAT_EQ(r.at("filters").max.y - r.at("filters").min.y, r.at("main").height());
      // The footer rows follow the cards in the main column, their children at the row's end.
      EXPECT_GE(r.at("footer1").min.y, r.at("cards").max.y);
      EXPECT_FLOAT_EQ(r.at("footer2").min.y - r.at("footer1").max.y, gap);
      EXPECT_FLOAT_EQ(r.at("footer1").width(), r.at("main").width());
      // The end of a row is its right edge from left to right and its left edge from right to
      // left. The second block is the last child in both cases, so its outer edge is the one to
      // compare.
      const float end = rtl ? r.at("footer1").min.x : r.at("footer1").max.x;
      const float last = rtl ? r.at("footer1.b").min.x : r.at("footer1.b").max.x;
      EXPECT_NEAR(last, end, 0.5F) << "justified to the end";
      // The cards wrap inside the main column, the second line one gap below the first.
      EXPECT_FLOAT_EQ(r.at("card4").min.y, r.at("card0").max.y + gap) << "a second line";
      EXPECT_FLOAT_EQ(r.at("cards").max.y, r.at("card4").max.y);
      // Testing two opposite corners is enough to show that the whole card lies within the column.
      for (int i = 0; i < 5; ++i) {
        const gui::Rect card = r.at("card" + std::to_string(i));
        EXPECT_TRUE(r.at("main").contains(card.min) && r.at("main").contains(card.max)) << i;
      }
      EXPECT_LE(r.at("cards").width(), r.at("main").width() + 0.5F);
      // Compares both levels at once: a missing result and a result that is an empty range would
      // each fail.
      EXPECT_EQ(s.range, std::optional<std::optional<Range>>(Range{0, 5})) << "handed up through both bodies";
      EXPECT_TRUE(s.scope_inside);
      EXPECT_FALSE(s.scope_outside);
      by_direction[rtl] = r;
    }
    // Each rectangle of the right to left page is flipped back and must land on its left to right
    // partner. At width 1000 the filters span 0 to 248 in one and 752 to 1000 in the other;
    // flipping gives 1000 - 1000 = 0 and 1000 - 752 = 248. Vertical positions aren't flipped and
    // must agree as they are.
    for (const auto& [name, rect] : by_direction[false]) {
      const gui::Rect m = mirrored(by_direction[true].at(name), c.width);
      EXPECT_NEAR(m.min.x, rect.min.x, 0.5F) << name << " mirrors";
      EXPECT_NEAR(m.max.x, rect.max.x, 0.5F) << name << " mirrors";
      EXPECT_NEAR(m.min.y, rect.min.y, 0.5F) << name;
    }
  }
}

// Draws a smaller form of the view and compares the pixels with a stored image, which covers
// painting and clipping that the rectangle checks don't see.
TEST(LayoutSkeleton, RendersTheView) {
  constexpr float W = 520.0F;
  constexpr float H = 300.0F;
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
  // Stops the test with the surface's own error message, because everything below dereferences it.
  ASSERT_TRUE(surface) << surface.error();
  tovrin_ui_testing::Harness h;
  // Static storage lets the nested lambdas use the list without capturing it, and keeps the grid's
  // borrowed view of it valid.
  static constexpr std::array<Track, 2> COLUMNS{{{FIXED, 140.0F}, {SHARE, 1.0F}}};
  gui::ColorImage image;
  Rects r;
  // Each frame is rendered over the previous image, so the comparison below sees the third one,
  // after measured sizes have settled.
  for (int i = 0; i < 3; ++i) {
    const auto out = h.frame([&](const gui::Context& c) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
        gui::UiBuilder in;
        // A margin of 10 on each side leaves a page of 500 x 280 on the 520 x 300 surface.
        in.max_rect = gui::Rect{{10.0F, 10.0F}, {W - 10.0F, H - 10.0F}};
        gui::Ui ui = page.new_child(std::move(in));
        (void)Stack{}.fill().show(ui, [&](gui::Ui& v, BodyCx&) {
          (void)Grid(TOP_BAR).fill_width().show(v, [&](gui::Ui& g, BodyCx&) {
            block(g, r, "search", {100, 24}, BLUE, contract::props::Fill::Width);
            block(g, r, "sort", {60, 24}, BLUE, contract::props::Fill::Width);
          });
          (void)Grid(COLUMNS).fill().show(v, [&](gui::Ui& g, BodyCx&) {
            (void)Stack{}.fill().scroll().show(g, [&](gui::Ui& f, BodyCx&) {
              // Nine blocks of 22 with eight gaps of 4 take 230 of the 252 points below the top
              // bar, so here the scrolling stack shows its content in full.
              for (int k = 0; k < 9; ++k) block(f, r, "f" + std::to_string(k), {130, 22}, GREEN);
            });
            (void)Stack{}.fill().show(g, [&](gui::Ui& m, BodyCx&) {
              (void)Row{}.wrap().show(m, [&](gui::Ui& w, BodyCx&) {
                // The main column is 500 - 140 - 4 = 356 wide. Three cards take 308 and a fourth
                // would need 412, so the picture has a second line of one card.
                for (int k = 0; k < 4; ++k) block(w, r, "c" + std::to_string(k), {100, 60}, ORANGE);
              });
              (void)Row{}.fill_width().justify(RowPlacement::End).show(m, [&](gui::Ui& f, BodyCx&) {
                block(f, r, "cancel", {70, 24}, GREY);
                block(f, r, "ok", {70, 24}, PURPLE);
              });
            });
          });
        });
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  golden::expect_matches_golden(image, "layout_skeleton");
}

// ---- Records and builders ----

using Maker = std::function<container::ContainerProps()>;

// Each table entry applies one builder call to a row, a stack and a grid and hands the resulting
// props to one shared check. A new builder needs just one more entry.
TEST(LayoutRecords, BuildersSetTheirFieldsOnEveryContainer) {
  // Declared before the table and alive through the loop, because the grids built from it keep
  // pointing at it.
  const std::array<Track, 1> one{{{CONTENT, 0.0F}}};
  struct Case {
    const char* name;
    // The list is passed by reference so that a grid borrows the caller's array. By value, the
    // grid would be left pointing at a parameter that is gone once the function returns.
    std::function<container::ContainerProps(const std::array<Track, 1>&)> row, stack, grid;
    std::function<void(const container::ContainerProps&, int which)> expect;  // which: 0 row, 1 stack, 2 grid
  };
  // The state of a container before any builder is called. It serves twice: for the first entry,
  // and for builder calls that must leave a stack or grid unchanged.
  const auto plain = [](const container::ContainerProps& p, int which) {
    EXPECT_EQ(p.width_fill, contract::props::Fill::None);
    EXPECT_FALSE(p.scroll);
    EXPECT_FALSE(p.instance_scope);
    EXPECT_EQ(p.spacing, container::GAP_ROW);
    EXPECT_FALSE(p.header);
    EXPECT_FALSE(p.footer);
    // The position in the layout variant tells the kinds apart: 0 is a stack, 1 a row and 2 a
    // grid, which isn't the numbering `which` uses.
    EXPECT_EQ(p.layout.value.index(), which == 0 ? 1U : which == 1 ? 0U : 2U);
  };
  const std::vector<Case> cases{
      {"as built", [](auto&) { return Row{}.props; }, [](auto&) { return Stack{}.props; },
       [](auto& t) { return Grid(t).props; }, plain},
      {"fill width", [](auto&) { return Row{}.fill_width().props; }, [](auto&) { return Stack{}.fill_width().props; },
       [](auto& t) { return Grid(t).fill_width().props; },
       [](const auto& p, int) { EXPECT_EQ(p.width_fill, contract::props::Fill::Width); }},
      {"fill", [](auto&) { return Row{}.fill().props; }, [](auto&) { return Stack{}.fill().props; },
       [](auto& t) { return Grid(t).fill().props; }, [](const auto& p, int) { EXPECT_EQ(p.width_fill, contract::props::Fill::Both); }},
      {"scroll", [](auto&) { return Row{}.scroll().props; }, [](auto&) { return Stack{}.scroll().props; },
       [](auto& t) { return Grid(t).scroll().props; },
       [](const auto& p, int) {
         ASSERT_TRUE(p.scroll);
         // Calling `scroll()` without arguments must give exactly this record: three lines,
         // vertical axis.
         EXPECT_EQ(*p.scroll, (container::Scroll{.kind = container::Scroll::Kind::Lines, .value = 3.0F, .axes = container::Axes::Vertical}));
       }},
      {"command scope", [](auto&) { return Row{}.command_scope("fonts").props; },
       [](auto&) { return Stack{}.command_scope("fonts").props; },
       [](auto& t) { return Grid(t).command_scope("fonts").props; },
       [](const auto& p, int) { EXPECT_EQ(p.instance_scope, std::optional<std::string_view>("fonts")); }},
      {"wrap: rows only", [](auto&) { return Row{}.wrap().props; }, [](auto&) { return Stack{}.wrap().props; },
       [](auto& t) { return Grid(t).wrap().props; },
       [&](const auto& p, int which) {
         if (which == 0) {
           EXPECT_TRUE(std::get<BodyLayout::Row>(p.layout.value).wrap);
           EXPECT_EQ(std::get<BodyLayout::Row>(p.layout.value).placement, RowPlacement::Start);
         } else {
           // The call compiles on every container so that chains look alike, but on a stack or
           // grid it has no effect: the props must still match the state as built.
           plain(p, which);
         }
       }},
      {"justify: rows only", [](auto&) { return Row{}.justify(RowPlacement::End).props; },
       [](auto&) { return Stack{}.justify(RowPlacement::End).props; },
       [](auto& t) { return Grid(t).justify(RowPlacement::End).props; },
       [&](const auto& p, int which) {
         if (which == 0) {
           // Justifying must not switch on wrapping; the entry above checks the reverse, that
           // wrapping leaves the placement at its start.
           EXPECT_FALSE(std::get<BodyLayout::Row>(p.layout.value).wrap);
           EXPECT_EQ(std::get<BodyLayout::Row>(p.layout.value).placement, RowPlacement::End);
         } else {
           plain(p, which);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.expect(c.row(one), 0);
    c.expect(c.stack(one), 1);
    // Held in a named value because `grid` below is a reference into its layout; taken from a
    // temporary, it would dangle.
    const container::ContainerProps g = c.grid(one);
    c.expect(g, 2);
    // The grid borrows the list: the same storage, not a copy.
    const auto& grid = std::get<BodyLayout::Grid>(g.layout.value);
    // Asserted first, as `std::get` on the wrong alternative would throw instead of reporting a
    // readable failure.
    ASSERT_TRUE(std::holds_alternative<std::span<const Track>>(grid.tracks));
    EXPECT_EQ(std::get<std::span<const Track>>(grid.tracks).data(), one.data());
    EXPECT_FALSE(grid.fit_columns);
    EXPECT_FALSE(grid.align_top);
  }
  // A label is the common one; the own fields start empty and the surface flag adds its sense.
  Row row = Row{}.label(contract::props::Label::text("Tools"));
  EXPECT_EQ(*row.common().label.static_text(), "Tools");
  EXPECT_EQ(row.sense(), lc::Sense{});
  // A row built without a step has the key of step 0, the one without padding.
  EXPECT_EQ(row.style_key(), lc::RowStyleKey{0});
  row.surface = true;
  row.senses = lc::Sense::HOVER;
  // `sense()` is worked out from both fields on each call: the row's own senses stay as set and
  // the surface bit is joined to them, so neither replaces the other.
  EXPECT_EQ(row.sense(), lc::Sense::HOVER | lc::Sense::SURFACE);
  // Pins the numeric bit, 1 shifted left by 12, so that a renumbering of the flags is noticed.
  EXPECT_EQ(lc::Sense::SURFACE.bits, 4096U);
}

// Names are compared as exact text, including the suffix on the stack's, so a changed spelling
// fails here.
TEST(LayoutRecords, TypeNamesAndRoles) {
  EXPECT_EQ(Row::FACTS.type_name, "tovrin_ui_widgets::layout_components::Row");
  EXPECT_EQ(Stack::FACTS.type_name, "tovrin_ui_widgets::layout_components::Stack<'_>");
  EXPECT_EQ(Grid::FACTS.type_name, "tovrin_ui_widgets::layout_components::Grid");
  // The three kinds must agree on their role facts: a group, with one extra role that stands for
  // having no node.
  for (const contract::TypeFacts& f : {Row::FACTS, Stack::FACTS, Grid::FACTS}) {
    EXPECT_EQ(f.role, gui::access::Role::Group);
    EXPECT_EQ(f.extra_role_count, 1);
    EXPECT_EQ(f.extra_roles[0], contract::role::NO_NODE);
    EXPECT_FALSE(f.always_has_node()) << "so it parents nothing it might not have a node for";
  }
}

TEST(LayoutRecords, GridLayoutsCompareByTheValuesTheirKindsCarry) {
  // Builds a layout that owns its tracks in a vector, the counterpart of the borrowed span a
  // `Grid` makes from an array.
  const auto layout = [](std::vector<Track> t) { return BodyLayout{BodyLayout::Grid{.tracks = std::move(t)}}; };
  struct Case {
    TrackKind kind;
    bool value_counts;
  };
  for (const Case c : {Case{CONTENT, false}, Case{FIXED, true}, Case{KIND2, true}, Case{KIND3, false}, Case{SHARE, true}}) {
    SCOPED_TRACE(std::to_underlying(c.kind));
    // The two layouts differ in one number, 1 against 7, beside the same kind. They must be equal
    // exactly when that kind ignores its number; the second track is the same in both and can't
    // affect the result.
    EXPECT_EQ(layout({{c.kind, 1.0F}, {SHARE, 1.0F}}) == layout({{c.kind, 7.0F}, {SHARE, 1.0F}}), !c.value_counts);
  }
  // A borrowed list equals an owned one of the same columns; lengths and options count.
  static constexpr std::array<Track, 2> borrowed{{{FIXED, 248.0F}, {SHARE, 1.0F}}};
  // One side holds a span and the other a vector, so equality has to go by the tracks themselves
  // and not by how they are stored.
  EXPECT_EQ(Grid(borrowed).props.layout, layout({{FIXED, 248.0F}, {SHARE, 1.0F}}));
  EXPECT_NE(Grid(borrowed).props.layout, layout({{FIXED, 248.0F}}));
  EXPECT_NE(Row{}.props.layout, Row{}.wrap().props.layout);
  EXPECT_NE(Row{}.props.layout, Row{}.justify(RowPlacement::Center).props.layout);
  // Different kinds of layout are unequal even when both are as built.
  EXPECT_NE(Row{}.props.layout, Stack{}.props.layout);
}

// ---- Style ----

tovrin_ui_contract::runtime::theme::tokens::UiTokens tokens_of(tovrin_theme::theme::Size size) {
  // One default set serves every call, so the tokens of two calls differ through `size` alone.
  static const tovrin_theme::app_sizes::AppSizes sizes{};
  return tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0],
                                                               {.size = size}, std::nullopt, sizes);
}

// The padding is the step times a unit set by the size: 12 for comfortable, 8 for compact. Step 2
// gives 24 and 16. The largest step, 255, gives 3060 and 2040, which shows that the product is
// neither capped nor wrapped to the eight bits of the step.
TEST(LayoutStyle, TheStepPadsTheLeadingSideOnly) {
  using tovrin_theme::theme::Size;
  struct Case {
    Size size;
    std::uint8_t step;
    float left;
  };
  for (const Case c : {Case{Size::Comfortable, 0, 0.0F}, Case{Size::Comfortable, 1, 12.0F},
                       Case{Size::Comfortable, 2, 24.0F}, Case{Size::Comfortable, 255, 3060.0F},
                       Case{Size::Compact, 0, 0.0F}, Case{Size::Compact, 1, 8.0F}, Case{Size::Compact, 2, 16.0F},
                       Case{Size::Compact, 255, 2040.0F}}) {
    // Converted because a `std::uint8_t` would print as a character.
    SCOPED_TRACE(static_cast<int>(c.step));
    const auto t = tokens_of(c.size);
    const tovrin_ui_contract::style::cx::StyleCx cx(t, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    const auto s = Row::style(lc::RowStyleKey{c.step}, cx);
    EXPECT_FALSE(s.variant_rejected);
    // Starts from default metrics and sets one side, so the comparison also fails if the step
    // changes any other measure.
    tovrin_ui_contract::style::look::StyleMetrics want;
    want.pad[0] = c.left;
    EXPECT_EQ(s.style.metrics(), want);
    EXPECT_EQ(s.style.surface(), nullptr);
    EXPECT_EQ(s.style.focus(), nullptr);
    EXPECT_TRUE(s.style.texts().empty());
    // The type-erased view must lead back to the very same object, hence the comparison of
    // addresses and not of contents.
    EXPECT_EQ(s.style.as_any().get<lc::LayoutStyle>(), &s.style);
  }
}

// A replacement style with a mark that is easy to spot: a minimum width of 99, where the plain
// style has 0. It ignores the step, so every row gets it.
cache::Styled<lc::LayoutStyle> wide_rows(const lc::RowStyleKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
  lc::LayoutStyle s;
  s.block.min_width = 99.0F;
  return {s, false};
}

// The framework builds a new fixture for each test, so each starts with its own harness and
// context, and the entry counts below begin at zero.
class LayoutStyleCache : public ::testing::Test {
 protected:
  // Every request is the same in context, tokens, environment, size and pass. Whatever differs
  // between two answers then comes from the widget type or the step. The pointers refer to fixture
  // members, which outlive the request.
  cache::Request request() {
    cache::Request r;
    r.ctx = &h.ctx();
    r.tokens = &tokens;
    r.env_key = {1};
    r.size = tovrin_ui_contract::style::cx::ControlSize::Medium;
    r.pass = 1;
    return r;
  }
  template <class W>
  std::shared_ptr<const lc::LayoutStyle> ask(std::uint8_t step) {
    // The key type is the widget's own, so a row and a stack asking with the same step number
    // still ask with different keys.
    return cache::resolve_style<typename W::StyleKey, lc::LayoutStyle>(request(), typename W::StyleKey{step}, &W::style);
  }
  // Reads the number of stored styles from the cache kept in the context, without resolving
  // anything.
  std::size_t entries() {
    return tovrin_ui_contract::runtime::pass_state::with<cache::StyleCache>(
        h.ctx(), [](cache::StyleCache& c) noexcept { return c.size(); });
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::runtime::theme::tokens::UiTokens tokens = tokens_of(tovrin_theme::theme::Size::Comfortable);
};

TEST_F(LayoutStyleCache, EachKindAndStepResolvesOnce) {
  // Holding the pointer keeps the first style alive, so a later style can't reuse its address and
  // make the comparisons below misleading.
  const auto row = ask<Row>(1);
  EXPECT_EQ(ask<Row>(1).get(), row.get()) << "two rows of one step share a style";
  EXPECT_EQ(entries(), 1U);
  const auto stack = ask<Stack>(1);
  EXPECT_NE(stack.get(), row.get()) << "a stack of the same step has its own";
  // The stack's style is a separate object but has the same values, since equal steps pad alike.
  EXPECT_EQ(stack->metrics(), row->metrics());
  EXPECT_NE(ask<Row>(2).get(), row.get());
  (void)ask<Grid>(1);
  // Four distinct requests so far: row 1, stack 1, row 2 and grid 1. The repeated row 1 added
  // nothing.
  EXPECT_EQ(entries(), 4U);
}

TEST_F(LayoutStyleCache, AReplacementForRowsRestylesRowsOnly) {
  // Registered under the row's key type and before any style has been resolved in this context;
  // the key type is what limits its reach to rows.
  tovrin_ui_contract::style::replacements::replace<lc::RowStyleKey>(h.ctx(), &wide_rows);
  EXPECT_FLOAT_EQ(ask<Row>(0)->metrics().min_width, 99.0F);
  EXPECT_FLOAT_EQ(ask<Stack>(0)->metrics().min_width, 0.0F);
  EXPECT_FLOAT_EQ(ask<Grid>(0)->metrics().min_width, 0.0F);
}

// ---- In the run pipeline ----

// Shows `f`'s containers in a 400 x 300 page at the left top.
void in_small_page(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&)>& f, std::vector<gui::Event> events = {}) {
  in_page(h, 400.0F, false, f, std::move(events));
}

// Runs three frames for each placement and looks at where the first child starts in each of them.
// The free room is 246, so centring gives 123 and the end gives all of it.
TEST(LayoutPipeline, JustifyOffsetsOnlyOnceTheRowsWidthIsKnown) {
  struct Case {
    RowPlacement placement;
    float offset;  // of the first child, once measured: free room 400 - 100 - 4 - 50
  };
  for (const Case c : {Case{RowPlacement::Start, 0.0F}, Case{RowPlacement::Center, 123.0F}, Case{RowPlacement::End, 246.0F}}) {
    SCOPED_TRACE(static_cast<int>(c.placement));
    tovrin_ui_testing::Harness h;
    // One entry per frame, to judge the way to the final place and not just the final place.
    std::vector<float> firsts;
    for (int i = 0; i < 3; ++i) {
      Rects r;
      in_small_page(h, [&](gui::Ui& ui) {
        (void)Row{}.fill_width().justify(c.placement).id(gui::Id::make("row")).show(ui, [&](gui::Ui& row, BodyCx&) {
          block(row, r, "a", {100, 20}, BLUE);
          block(row, r, "b", {50, 20}, GREEN);
        });
      });
      firsts.push_back(r.at("a").min.x);
      // Justifying moves the children as a group: the gap between them is 4 in each frame,
      // measured or not.
      EXPECT_FLOAT_EQ(r.at("b").min.x - r.at("a").max.x, 4.0F);
    }
    EXPECT_NEAR(firsts.back(), c.offset, 0.5F) << "after the width was measured";
    // Before the width is known the row may start at 0, and afterwards at the final offset.
    // Anything between would be a visible jump to a wrong place.
    for (float x : firsts) EXPECT_TRUE(x == 0.0F || std::abs(x - c.offset) < 0.5F) << x;
  }
}

// Compares rows and a stack that fill the width with a plain row. Filling must widen to the page's
// 400 while the height stays that of the content, 20 or 30.
TEST(LayoutPipeline, FillWidthTakesTheWidthAndTheContentsHeight) {
  tovrin_ui_testing::Harness h;
  // Declared outside the loop so that the second frame's rectangles are the ones checked.
  gui::Rect row{}, stack{}, plain{};
  for (int i = 0; i < 2; ++i) {
    in_small_page(h, [&](gui::Ui& ui) {
      Rects r;
      row = Row{}.fill_width().show(ui, [&](gui::Ui& b, BodyCx&) { block(b, r, "a", {60, 20}, BLUE); }).response.rect();
      stack = Stack{}.fill_width().show(ui, [&](gui::Ui& b, BodyCx&) { block(b, r, "b", {60, 30}, BLUE); }).response.rect();
      plain = Row{}.show(ui, [&](gui::Ui& b, BodyCx&) { block(b, r, "c", {60, 20}, BLUE); }).response.rect();
    });
  }
  EXPECT_FLOAT_EQ(row.width(), 400.0F);
  EXPECT_FLOAT_EQ(row.height(), 20.0F);
  EXPECT_FLOAT_EQ(stack.width(), 400.0F);
  EXPECT_FLOAT_EQ(stack.height(), 30.0F);
  EXPECT_FLOAT_EQ(plain.width(), 60.0F) << "unset: its measured size";
}

TEST(LayoutPipeline, OnlyAnUnwrappedRowTellsItsParentItsFirstLineIsARowLine) {
  const std::array<Track, 1> one{{{CONTENT, 0.0F}}};
  struct Case {
    const char* name;
    // Props are copied out of temporary containers. The grid's copy still points at `one`, which
    // lives longer than the table.
    container::ContainerProps props;
    bool row_line;
  };
  const std::vector<Case> cases{
      {"row", Row{}.props, true},
      {"justified row", Row{}.justify(RowPlacement::End).props, true},
      {"wrapping row", Row{}.wrap().props, false},
      {"stack", Stack{}.props, false},
      {"grid", Grid(one).props, false},
  };
  for (const Case& c : cases) {
    // The hooks are filled by hand and asked directly, without running a frame: the answer has to
    // follow from the props alone.
    contract::body::BodyHooks hooks;
    hooks.props = std::make_shared<const container::ContainerProps>(c.props);
    EXPECT_EQ(hooks.first_is_row_line(), c.row_line) << c.name;
  }
}

TEST(LayoutPipeline, TheScrollingStackIsSweptAtMostTwicePerMeasureOthersOnce) {
  tovrin_ui_testing::Harness h;
  Skeleton s;
  in_page(h, 1000.0F, false, [&](gui::Ui& ui) { skeleton(ui, s); });
  // A copy, because the counts are cleared below before the steady frames are measured.
  const std::map<std::string, int> first = s.sweeps;
  // Every container measured its body in the first frame; the scrolling stack, which drafts its
  // sweep, at most twice for each sweep of the grid that holds it.
  ASSERT_GT(first.at("body"), 0);
  // The bounds are relative to the grid's own sweeps, since each sweep of the grid sweeps what is
  // inside it. With 3 sweeps of the grid, the filters may have 6 and the main stack 3.
  EXPECT_LE(first.at("filters"), 2 * first.at("body"));
  EXPECT_LE(first.at("main"), first.at("body"));
  // Clears the counts of the first frame, so that the limits below cover the two steady frames
  // alone.
  s.sweeps.clear();
  for (int i = 0; i < 2; ++i) in_page(h, 1000.0F, false, [&](gui::Ui& ui) { skeleton(ui, s); });
  // Two steady frames: a plain sweep of each container per frame at most, two of the scrolling one.
  for (const auto& [name, n] : s.sweeps) EXPECT_LE(n, name == "filters" ? 4 : 2) << name;
}

// The engine tracks surface presses of a layout container only with its surface flag on; a
// container type without the switch keeps the engine's tracking.
struct Tracked : contract::Component<Tracked> {
  static constexpr contract::TypeFacts FACTS{.type_name = "layout_components_test::Tracked"};
  using Style = lc::LayoutStyle;
  using StyleKey = lc::RowStyleKey;
  // Shares the layout containers' style function, so that this type differs from them in its
  // switches and not in its look.
  static cache::Styled<lc::LayoutStyle> style(const lc::RowStyleKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return lc::layout_style(k.step, cx);
  }
  // The type declares neither a `surface` field nor a `sense()` of its own, and that absence is
  // what the test below relies on.
  container::ContainerProps props{};
  void header(gui::Ui&, BodyCx&) {}
};

// Wraps each container in the engine's adapter and asks it directly, so no frame or pointer is
// needed. The row and the grid must follow their flag both ways.
TEST(LayoutPipeline, TheSurfaceFlagSwitchesTheEnginesSurfacePressTracking) {
  const auto body = [](gui::Ui&, BodyCx&) {};
  for (const bool on : {false, true}) {
    Row row;
    row.surface = on;
    EXPECT_EQ(contract::body::ContainerAdapter<Row>(row, body).senses_surface(), on);
    Grid grid(TOP_BAR);
    grid.surface = on;
    EXPECT_EQ(contract::body::ContainerAdapter<Grid>(grid, body).senses_surface(), on);
    // The container's own answer must agree with the adapter's, or the two would disagree on who
    // handles a press.
    EXPECT_EQ(grid.sense().contains(lc::Sense::SURFACE), on);
  }
  Tracked other;
  EXPECT_TRUE(contract::body::ContainerAdapter<Tracked>(other, body).senses_surface());
}

TEST(LayoutPipeline, OnlyAScrollingOrNamedContainerKeepsItsNode) {
  tovrin_ui_testing::Harness h;
  // Switched on before the first frame, as the tree checked below is produced by the frames.
  h.set_accessibility(true);
  for (int i = 0; i < 2; ++i) {
    in_small_page(h, [&](gui::Ui& ui) {
      const auto kids = [](gui::Ui& b, BodyCx&) {
        Rects r;
        block(b, r, "k", {40, 20}, BLUE);
      };
      (void)Row{}.id(gui::Id::make("bare")).show(ui, kids);
      (void)Row{}.id(gui::Id::make("named")).label(contract::props::Label::text("Tools")).show(ui, kids);
      (void)Stack{}.id(gui::Id::make("scrolls")).scroll().show(ui, kids);
    });
  }
  ASSERT_TRUE(h.tree_update());
  // Gives the role of a widget's node, or nothing when the node is absent or hidden; the checks
  // treat those two alike.
  const auto role_of = [&](const char* name) -> std::optional<gui::access::Role> {
    const gui::access::Node* n = h.tree_update()->find(gui::access::node_id(gui::Id::make(name)));
    if (n == nullptr || n->hidden) return std::nullopt;
    return n->role;
  };
  // Passes whether the bare row has no node or one with another role: what matters is that it
  // isn't announced as a group.
  EXPECT_NE(role_of("bare"), std::optional(gui::access::Role::Group)) << h.tree();
  EXPECT_EQ(role_of("named"), std::optional(gui::access::Role::Group)) << h.tree();
  EXPECT_EQ(role_of("scrolls"), std::optional(gui::access::Role::Group)) << h.tree();
}

// ---- Filling children share the room their siblings leave ----

TEST(LayoutFill, AFillingChildOfAStackLeavesRoomForTheSiblingsAfterIt) {
  struct Case {
    const char* name;
    // Shows the filling child and returns its rectangle, so that one test body serves a leaf, a
    // stack and a grid.
    std::function<gui::Rect(gui::Ui&, Rects&)> filler;
  };
  const std::vector<Case> cases{
      {"leaf", [](gui::Ui& ui, Rects& r) {
         block(ui, r, "fill", {50, 10}, BLUE, contract::props::Fill::Both);
         return r.at("fill");
       }},
      {"stack", [](gui::Ui& ui, Rects& r) {
         return Stack{}.fill().id(gui::Id::make("inner")).show(ui, [&](gui::Ui& b, BodyCx&) {
           block(b, r, "in", {50, 10}, BLUE);
         }).response.rect();
       }},
      {"grid", [](gui::Ui& ui, Rects& r) {
         return Grid(TOP_BAR).fill().id(gui::Id::make("inner")).show(ui, [&](gui::Ui& b, BodyCx&) {
           block(b, r, "in", {50, 10}, BLUE);
         }).response.rect();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    Rects r;
    gui::Rect outer{}, filler{};
    for (int i = 0; i < 3; ++i) {
      in_page(h, 400.0F, false, [&](gui::Ui& ui) {
        outer = Stack{}.fill().id(gui::Id::make("outer")).show(ui, [&](gui::Ui& b, BodyCx&) {
          block(b, r, "above", {60, 20}, GREEN);
          // Placed between two fixed siblings on purpose: the room it may take depends on `below`,
          // which comes after it in the body.
          filler = c.filler(b, r);
          block(b, r, "below", {60, 24}, GREY);
        }).response.rect();
      });
    }
    const float gap = 4.0F;
    EXPECT_FLOAT_EQ(outer.height(), 560.0F);
    EXPECT_FLOAT_EQ(filler.min.y, r.at("above").max.y + gap);
    // 560 - 20 - 24 - 8 = 508. The filler then runs from 24 to 532 and the last block from 536 to
    // 560, exactly at the bottom of the stack.
    EXPECT_FLOAT_EQ(filler.height(), 560.0F - 20.0F - 24.0F - 2.0F * gap) << "the room the others leave";
    EXPECT_FLOAT_EQ(r.at("below").min.y, filler.max.y + gap);
    EXPECT_LE(r.at("below").max.y, outer.max.y) << "still in view";
  }
}

TEST(LayoutFill, AFillingChildOfAGridFillsItsCell) {
  static constexpr std::array<Track, 2> COLUMNS{{{FIXED, 150.0F}, {SHARE, 1.0F}}};
  struct Case {
    const char* name;
    contract::props::Fill grid_fill;
    contract::props::Fill cell_fill;
    bool scrolls;
    int items;      // 20 points each, one gap apart
    float grid_h;   // the grid's height
    float cell_h;   // the filling child's
  };
  const float page = 560.0F;
  // The neighbouring block is 120 high and a single item 20. In a grid of content height a cell
  // filling both axes is stretched to 120, while one filling the width keeps its 20. In the
  // scrolling case 40 items need 956 points, yet cell and grid must both stay at 560.
  for (const Case c : {Case{"in a row of content height", contract::props::Fill::Width, contract::props::Fill::Both, false, 1, 120.0F, 120.0F},
                       Case{"width only", contract::props::Fill::Width, contract::props::Fill::Width, false, 1, 120.0F, 20.0F},
                       Case{"in a filling grid", contract::props::Fill::Both, contract::props::Fill::Both, false, 1, page, page},
                       Case{"scrolling, taller than the grid", contract::props::Fill::Both, contract::props::Fill::Both, true, 40, page, page}}) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    Rects r;
    gui::Rect grid{}, cell{};
    for (int i = 0; i < 3; ++i) {
      in_page(h, 400.0F, false, [&](gui::Ui& ui) {
        // Fill and scrolling come from the table, so they are set on the props instead of through
        // the fixed builder calls.
        Grid g(COLUMNS);
        g.props.with_fill(c.grid_fill);
        grid = std::move(g).id(gui::Id::make("grid")).show(ui, [&](gui::Ui& in, BodyCx&) {
          Stack s;
          s.props.with_fill(c.cell_fill);
          if (c.scrolls) s.props.with_scroll(container::Scroll{});
          cell = std::move(s).id(gui::Id::make("cell")).show(in, [&](gui::Ui& b, BodyCx&) {
            for (int k = 0; k < c.items; ++k) block(b, r, "item" + std::to_string(k), {40, 20}, BLUE);
          }).response.rect();
          block(in, r, "other", {60, 120}, GREEN);
        }).response.rect();
      });
    }
    EXPECT_FLOAT_EQ(grid.height(), c.grid_h);
    // The items are 40 wide, so a cell sized by its content would be much narrower than the
    // column.
    EXPECT_FLOAT_EQ(cell.width(), 150.0F) << "the column's width, not its content's";
    EXPECT_FLOAT_EQ(cell.height(), c.cell_h);
    EXPECT_FLOAT_EQ(r.at("item0").min.y, cell.min.y);
    // The neighbour doesn't ask to fill, so it keeps its own height even where the row is 560
    // high.
    EXPECT_FLOAT_EQ(r.at("other").height(), 120.0F);
  }
}

TEST(LayoutSkeleton, TheFiltersStackScrollsWithTheWheelInsideItsCell) {
  tovrin_ui_testing::Harness h;
  Skeleton s;
  for (int i = 0; i < 3; ++i) in_page(h, 1000.0F, false, [&](gui::Ui& ui) { skeleton(ui, s); });
  // Copies taken before the wheel event, because later frames overwrite the rectangles in `s`.
  const gui::Rect filters = s.rects.at("filters");
  const float top = s.rects.at("filter0").min.y;
  ASSERT_LE(filters.max.y, 560.0F) << "the stack fills its cell, not its content";
  // A precondition: if all filters fitted there would be nothing to scroll, and the test would say
  // nothing about the wheel.
  ASSERT_GT(s.rects.at("filter29").max.y, filters.max.y) << "more filters than fit";
  const gui::Pos2 over{filters.center().x, filters.center().y};
  // The pointer moves first and the wheel turns after it in the same frame, so the turn is meant
  // for what lies under the pointer.
  in_page(h, 1000.0F, false, [&](gui::Ui& ui) { skeleton(ui, s); },
          {gui::event::PointerMoved{over}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -120.0F}}});
  // Two more frames give the scroll time to reach its final offset. The content is 424 points
  // taller than its cell, so the full 120 can be scrolled without reaching the end.
  for (int i = 0; i < 2; ++i) in_page(h, 1000.0F, false, [&](gui::Ui& ui) { skeleton(ui, s); });
  EXPECT_FLOAT_EQ(s.rects.at("filter0").min.y, top - 120.0F) << "the wheel moved the filters";
  EXPECT_FLOAT_EQ(s.rects.at("filters").min.y, filters.min.y) << "the stack itself stays";
  EXPECT_FLOAT_EQ(s.rects.at("card0").min.y, s.rects.at("main").min.y) << "the main column does not move";
}

// A press on a panel's background, where no area lies under the pointer, reaches the body on it.
TEST(LayoutPipeline, APressOnTheBareSurfaceIsRecordedOnlyWithTheSurfaceFlag) {
  namespace press = contract::body::press;
  // Fixed outside the frames because the same id names the row and finds its recorded press
  // afterwards.
  const gui::Id row_id = gui::Id::make("row");
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "flag on" : "flag off");
    tovrin_ui_testing::Harness h;
    std::vector<press::SurfacePress> seen;
    // What the passes of one frame recorded, together.
    const auto frame = [&](std::vector<gui::Event> events) {
      // Starts empty for every frame, so a press seen in one can't be carried into the next.
      press::SurfacePress any{};
      in_small_page(h, [&](gui::Ui& ui) {
        Row row = Row{}.fill_width();
        row.surface = on;
        (void)std::move(row).id(row_id).show(ui, [&](gui::Ui& b, BodyCx&) {
          Rects r;
          block(b, r, "a", {60, 30}, BLUE);
        });
        // Opened after the row has been shown in this pass, so that what the row recorded is there
        // to recall.
        auto stage = tovrin_ui_contract::runtime::memory::MemoryStage::open_after(ui.ctx(), row_id, row_id);
        const auto got = stage.recall<press::SurfacePress>(press::surface_press_key(row_id));
        // The body of a frame can run in several passes, and a press may show up in just one of
        // them. Joining the flags keeps it, where plain assignment would let a later pass erase
        // it.
        any = {any.pressed || got.pressed, any.double_ || got.double_, any.clicked || got.clicked};
        std::move(stage).write_back();
      }, std::move(events));
      seen.push_back(any);
    };
    frame({});
    // Brings the pointer over the row one frame before the button goes down. At (300, 15) it lies
    // inside the row, which is 400 wide and 30 high, but to the right of the 60 wide block.
    frame({gui::event::PointerMoved{{300, 15}}});
    frame({gui::event::PointerButton{{300, 15}, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{{300, 15}, gui::PointerButton::Primary, false, {}}});
    ASSERT_EQ(seen.size(), 4U);
    // With the flag on, the frame of the press reports a press and the frame of the release a
    // click, neither of them both. With it off, the same events leave no record.
    EXPECT_EQ(seen[2], (on ? press::SurfacePress{.pressed = true} : press::SurfacePress{}));
    EXPECT_EQ(seen[3], (on ? press::SurfacePress{.clicked = true} : press::SurfacePress{}));
  }
}

}  // namespace
}  // namespace layout_components_test
