// The container engine as the run driver's shape strategy: its slots, its content and extent steps,
// and containers shown end to end through `show_container`.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "label_support.hpp"
#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/contract/body/run_mode.hpp"
#include "tovrin_ui_contract/contract/body/scroll.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace body_hooks_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace container = contract::container;
namespace body = contract::body;
using contract::body::BodyHooks;
using contract::body::mount::Mount;
using container::ContainerProps;
using tovrin_ui_contract::layout::body::TrackKind;
using tovrin_ui_testing::Harness;

// ---- Test components: the design note's card and badge ----

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
// It has no fields, so any two keys compare equal and nothing about a component can reach its
// style through the key.
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};
// Ignores both arguments and hands back a default look, so the test components differ only in
// size, regions and what they record.
tovrin_ui_contract::style::cache::Styled<PlainStyle> plain_style(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
  return {PlainStyle{}, false};
}

// A count in a pill, a fixed 24 by 16.
struct Badge : contract::Component<Badge> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::Badge", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  explicit Badge(std::uint32_t n) : count(n) {}
  std::uint32_t count;

  // The size is constant and ignores the room offered, which lets tests check the shown badge
  // against exactly 24 wide and count on 16 of height.
  gui::Vec2 measure(contract::MeasureCx<Badge>&) const { return {24.0F, 16.0F}; }
  // Fills the whole rect the run gave the badge, so a badge placed or sized wrongly also shows in
  // the rendered image.
  void paint(gui::Ui& ui, contract::Cx<Badge>& cx) const {
    ui.painter_mut().rect_filled(cx.rect(), gui::CornerRadius::same(8.0F), gui::Color32{200, 60, 40, 255});
  }
};

// What a container's regions saw, in order.
struct Seen {
  std::vector<std::string> calls{};  // in shown passes
  std::vector<std::string> swept{};  // in measuring sweeps
};

// A block of `size` in a region, painted in `color`.
void block(gui::Ui& ui, gui::Vec2 size, gui::Color32 color) {
  // Allocating is what gives the region its size, in a measuring sweep as well as in a shown pass.
  // Sensing hover only means the block never reports a click.
  const gui::Response r = ui.allocate_response(size, gui::Sense::hover());
  ui.painter().rect_filled(r.rect(), gui::CornerRadius{}, color);
}

// A card: a column body with a title header, and optionally an end column and a footer.
struct Card : contract::Component<Card> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::Card", .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  // These defaults matter to the numbers in the tests: padding and row spacing add to the card's
  // extent. Tests that need an exact height assign a fresh ContainerProps instead, which drops the
  // padding, the spacing and the header together.
  ContainerProps props = ContainerProps{}.with_pad(2).with_spacing(container::GAP_ROW).with_header(container::HeaderRegion{});
  // Borrowed from the test and may be null, in which case the regions note nothing. When set, it
  // has to outlive the show call, since the regions write through it while the card runs.
  Seen* seen = nullptr;
  gui::Vec2 header_size{60.0F, 14.0F};

  // Sorts a region's name by the kind of run: measuring runs go to `swept`, shown ones to `calls`.
  // Without the split a frame that measures and then shows would list each region twice, and the
  // two orders could not be checked apart.
  void note(const char* what, const body::BodyCx& b) const {
    if (seen != nullptr) (!b.measuring ? seen->calls : seen->swept).emplace_back(what);
  }
  // Takes its height from `header_size`, 14 by default, which the tests use as the least distance
  // between the card's top and its body.
  void header(gui::Ui& ui, body::BodyCx& b) {
    note("header", b);
    block(ui, header_size, gui::Color32{40, 90, 200, 255});
  }
  // Having the method is not enough for it to run: a card whose settings ask for no footer never
  // notes "footer". The same goes for the end column below.
  void footer(gui::Ui& ui, body::BodyCx& b) {
    note("footer", b);
    block(ui, {50.0F, 10.0F}, gui::Color32{40, 160, 60, 255});
  }
  // At 30 points it is taller than the 16 point badge, so when both stand in one row the end
  // column decides how high that row is.
  void end(gui::Ui& ui, body::BodyCx& b) {
    note("end", b);
    block(ui, {20.0F, 30.0F}, gui::Color32{160, 40, 160, 255});
  }
};

// Runs `f` inside a central panel for one harness frame. A frame may run more than one pass, so
// `f` may be called again: callbacks that count, collect or ask for something once have to allow
// for that.
void in_frame(Harness& h, const std::function<void(gui::Ui&)>& f) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { f(ui); }); });
}

// Takes the mount by value and moves it into otherwise default settings, so a case built from it
// differs from the defaults in its mount alone.
ContainerProps props_with(Mount m) { return ContainerProps{}.with_mount(std::move(m)); }

// A layer at a fixed place, no taller than 100 points.
void overlay_props_fixed(ContainerProps& p) {
  // The 100 point height limit is what makes the popups scroll: a 900 point body cannot fit. The
  // settings are changed in place, so whatever else the card already had stays.
  contract::overlay::props::Overlay o;
  o.place.kind = contract::overlay::place_request::Fixed{gui::Pos2{20, 20}, contract::overlay::place_request::Align::Start,
                                                 contract::overlay::place_request::Align::Start};
  o.size_limits.max = gui::Vec2{200.0F, 100.0F};
  p.with_mount(Mount::layer(o));
}

// Builds hooks straight from settings, without a run driver. The settings are copied into a shared
// constant, so later changes to `p` do not reach the hooks. What a run would fill in, such as
// `open_wanted`, `fills_x`, `progress` or `ops`, is left at its default and has to be set by the
// test that needs it.
BodyHooks hooks_of(const ContainerProps& p) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  h.run_id = gui::Id::make("body_hooks_test.body");
  return h;
}

// ---- The slots ----

TEST(BodyHooksSlots, FlowFocusExpandedScrollsAndPadByMount) {
  container::Words5 focus{};
  // One word that differs from the defaults is enough for the settings to count as given. Left all
  // default, `focus()` would answer nothing for each mount and the check would not tell the mounts
  // apart.
  focus.w[0] = 1;
  tovrin_ui_contract::contract::overlay::props::Overlay scrolling{};
  scrolling.scroll = true;
  struct Case {
    const char* name;
    Mount mount;
    bool in_flow;
  };
  // The first three mounts stand in the surrounding flow and the last three do not. The same flag
  // serves as the expected answer for `focus()`, because only an in-flow body offers its focus
  // settings.
  const std::vector<Case> cases = {
      {"inline", Mount::inline_(), true},
      {"pane", Mount::pane({}), true},
      {"window content", Mount::window_content({}), true},
      {"layer", Mount::layer({}), false},
      {"full window", Mount::full_window(), false},
      {"window", Mount::window({}), false},
  };
  for (const Case& c : cases) {
    ContainerProps p = props_with(c.mount);
    p.focus = focus;
    BodyHooks h = hooks_of(p);
    EXPECT_EQ(h.in_flow(), c.in_flow) << c.name;
    EXPECT_EQ(h.focus().has_value(), c.in_flow) << c.name << ": only in-flow mounts offer their focus settings";
    EXPECT_EQ(h.expanded(), contract::Expansion::None) << c.name << ": not expandable whatever it wants";
    EXPECT_EQ(h.pad(nullptr), (gui::Vec2{})) << c.name;
    EXPECT_EQ(h.shape(), contract::Shape::Body) << c.name;
    EXPECT_TRUE(h.shows_label()) << c.name;
    EXPECT_TRUE(h.declares_parts()) << c.name;
  }
  // Inline again, but with no focus words set. It shows that the empty answer can come from the
  // settings as well as from the mount.
  BodyHooks defaults = hooks_of(props_with(Mount::inline_()));
  EXPECT_FALSE(defaults.focus().has_value()) << "settings equal to the defaults offer nothing";

  // Asking for an open setting, even an empty one, is what makes the body expandable. From then on
  // `expanded()` follows `open_wanted`, where the cases above answered None because they had no
  // such setting.
  ContainerProps openable = props_with(Mount::inline_()).with_open({});
  BodyHooks o = hooks_of(openable);
  o.open_wanted = false;
  EXPECT_EQ(o.expanded(), contract::Expansion::Closed);
  o.open_wanted = true;
  EXPECT_EQ(o.expanded(), contract::Expansion::Open);
}

// The wanted pair reads (vertical, horizontal): a horizontal axis alone gives {false, true}, and
// an empty scroll setting gives {true, false}. Scrolling can come from the container's own setting
// or from its overlay, and `without_scroll` overrules both.
TEST(BodyHooksSlots, ScrollsFromTheSettingTheOverlayAndNoScroll) {
  tovrin_ui_contract::contract::overlay::props::Overlay asks{};
  asks.scroll = true;
  struct Case {
    const char* name;
    ContainerProps props;
    std::pair<bool, bool> want;
  };
  const std::vector<Case> cases = {
      {"inline without a setting", props_with(Mount::inline_()), {false, false}},
      {"overlay that asks", props_with(Mount::layer(asks)), {true, false}},
      {"overlay that does not ask", props_with(Mount::layer({})), {false, false}},
      {"window that asks", props_with(Mount::window(asks)), {true, false}},
      {"inline overlay flag means nothing", props_with(Mount::inline_()).with_scroll({}), {true, false}},
      {"axes 1", props_with(Mount::inline_()).with_scroll({.axes = container::Axes::Horizontal}), {false, true}},
      {"axes 2", props_with(Mount::inline_()).with_scroll({.axes = container::Axes::Both}), {true, true}},
      {"no scroll over a setting", props_with(Mount::inline_()).with_scroll({}).without_scroll(), {false, false}},
      {"no scroll over the overlay", props_with(Mount::layer(asks)).without_scroll(), {false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(hooks_of(c.props).scrolls(), c.want) << c.name;
}

// Each position word holds its value plus one, so that zero can mean unset. Words {1, 4} give
// index 0 of 3, and {3, 0, 2, 5} give index 2, no size, level 1 and 4 columns. A setting with all
// words zero still answers a position with nothing in it, unlike no setting at all.
TEST(BodyHooksSlots, PlaceInASetFromThePositionWords) {
  using tovrin_ui_contract::runtime::access::SetPosition;
  // Fills the words from the front and leaves the rest zero, that is unset. The list must not be
  // longer than the array, as the index is not checked.
  const auto words = [](std::initializer_list<std::uint64_t> w) {
    container::Words7 out{};
    std::size_t i = 0;
    for (const std::uint64_t v : w) out.w[i++] = v;
    return out;
  };
  struct Case {
    const char* name;
    std::optional<container::Words7> position;
    std::optional<SetPosition> want;
  };
  const std::vector<Case> cases = {
      {"no setting", std::nullopt, std::nullopt},
      {"all unset", words({}), SetPosition{}},
      {"first of three", words({1, 4}), SetPosition{.size = 3, .index = 0}},
      {"level and columns", words({3, 0, 2, 5}), SetPosition{.size = std::nullopt, .index = 2, .level = 1, .columns = 4}},
  };
  for (const Case& c : cases) {
    ContainerProps p = props_with(Mount::inline_());
    p.position = c.position;
    EXPECT_EQ(hooks_of(p).position(), c.want) << c.name;
  }
  // The live setting is passed on as it stands, with no mount or position needed.
  ContainerProps live = props_with(Mount::inline_());
  live.live = runtime::access::Live::Assertive;
  EXPECT_EQ(hooks_of(live).live(), runtime::access::Live::Assertive);
}

// `fills_mount` is set by hand here, as no run has worked it out. When it is true the width is
// filled whatever the fill setting says: the full window with a fill of None answers true, and the
// layer turns from false to true. The third answer is true only where the width is filled and the
// height is not.
TEST(BodyHooksSlots, FillAnswersByMountAndWidthFill) {
  struct Case {
    const char* name;
    ContainerProps props;
    bool fills_mount;
    bool fills_width;
    bool only;
  };
  body::mount::Pane side{};
  side.own_ui = true;
  side.side = body::mount::Pane::Side::Start;
  // Copied from the side pane so that only the side differs. A pane along the top fills its width,
  // while one at the start side keeps its natural width.
  body::mount::Pane top = side;
  top.side = body::mount::Pane::Side::Top;
  const std::vector<Case> cases = {
      {"inline natural", props_with(Mount::inline_()), false, false, false},
      {"inline width", props_with(Mount::inline_()).with_fill(contract::props::Fill::Width), false, true, true},
      {"inline both", props_with(Mount::inline_()).with_fill(contract::props::Fill::Both), false, true, false},
      {"side pane of its own", props_with(Mount::pane(side)), false, false, false},
      {"top pane of its own", props_with(Mount::pane(top)), false, true, true},
      {"central pane", props_with(Mount::pane({})), false, true, false},
      {"window content", props_with(Mount::window_content({})), false, true, false},
      {"full window filling", props_with(Mount::full_window()).with_fill(contract::props::Fill::None), true, true, false},
      {"full window by width fill", props_with(Mount::full_window()).with_fill(contract::props::Fill::Width), false, true, true},
      {"layer", props_with(Mount::layer({})), false, false, false},
      {"layer filling", props_with(Mount::layer({})), true, true, false},
  };
  for (const Case& c : cases) {
    BodyHooks h = hooks_of(c.props);
    h.fills_mount = c.fills_mount;
    EXPECT_EQ(h.fills_width(contract::props::Fill::Both), c.fills_width) << c.name;
    EXPECT_EQ(h.fills_width_only(contract::props::Fill::Both), c.only) << c.name;
  }
}

TEST(BodyHooksSlots, SizedKeepsNaturalSizesAndFillsTheRowHeight) {
  Harness h;
  const gui::Vec2 natural{40.0F, 20.0F};
  in_frame(h, [&](gui::Ui& ui) {
    const gui::Id id = gui::Id::make("sized");
    BodyHooks keeps = hooks_of(props_with(Mount::inline_()).with_fill(contract::props::Fill::None));
    // Both axes are marked as filling, so the room would allow growth either way and only the
    // body's own fill setting can hold it at 40 by 20.
    keeps.fills_x = true;
    keeps.fills_y = true;
    EXPECT_EQ(keeps.sized(ui, id, natural, contract::props::Fill::Both), natural) << "a natural fill keeps its natural size in a filling row";

    BodyHooks tall = hooks_of(props_with(Mount::inline_()).with_fill(contract::props::Fill::Height));
    tall.fills_x = true;
    tall.fills_y = true;
    const gui::Vec2 got = tall.sized(ui, id, natural, contract::props::Fill::Both);
    EXPECT_EQ(got.x, natural.x) << "a height fill keeps its natural width";
    // Compared with greater-than, not with a number, because the height on offer depends on the
    // harness's window and panel. The width is checked exactly, as it must stay at 40.
    EXPECT_GT(got.y, natural.y) << "and takes the room's height";
  });
}

TEST(BodyHooksSlots, TheHostFollowsTheMount) {
  Harness h;
  body::mount::Pane fixed{};
  // The pane is given its place outright, so finding a host for it does not depend on any pane
  // around it.
  fixed.fixed_rect = gui::Rect{{0, 0}, {100, 100}};
  fixed.own_ui = true;
  struct Case {
    const char* name;
    Mount mount;
    bool open;
    std::size_t host;  // the index in `run::Host`
  };
  using Host = contract::run::Host;
  // Each expected index is taken from a Host built with the wanted alternative. The table
  // therefore stays right if the variant's order changes.
  const std::vector<Case> cases = {
      {"inline", Mount::inline_(), true, Host(body::mount::Inline{}).index()},
      {"window content", Mount::window_content({}), true, Host(body::mount::WindowContentHost{}).index()},
      {"pane", Mount::pane(fixed), true, Host(body::mount::PaneHost{}).index()},
      {"open layer", Mount::layer({}), true, Host(body::mount::LayerHost{}).index()},
  };
  for (const Case& c : cases) {
    BodyHooks hk = hooks_of(props_with(c.mount));
    hk.open_wanted = c.open;
    // No alternative has this index, so a callback that never ran fails the comparison instead of
    // passing by chance.
    std::size_t got = 99;
    in_frame(h, [&](gui::Ui& ui) {
      const runtime::env::Env env = runtime::env::Env::of(ui);
      got = hk.host(ui, env, gui::Id::make("hosted"), "", {10.0F, 10.0F}).index();
    });
    EXPECT_EQ(got, c.host) << c.name;
  }
}

// Only a header that reorders gives the section a key role. A header that moves the window is set
// up the same way but answers None, so having a header is not what decides it.
TEST(BodyHooksSlots, KeyRoleMarksASectionMovedByKeys) {
  ContainerProps p = props_with(Mount::inline_()).with_header({.role = container::HeaderRole::Reorder});
  EXPECT_EQ(hooks_of(p).key_role(), (std::pair{runtime::focus::registration::KeyRole::Reorder, std::uint8_t{0}}));
  EXPECT_EQ(hooks_of(props_with(Mount::inline_()).with_header({.role = container::HeaderRole::MoveWindow})).key_role().first, runtime::focus::registration::KeyRole::None);
}

TEST(BodyHooksSlots, FirstLineIsARowLineOnlyWithoutAHeader) {
  ContainerProps labelled = props_with(Mount::inline_());
  labelled.side_label = contract::label::props::SideLabel{};
  using tovrin_ui_contract::layout::body::BodyLayout;
  ContainerProps row = props_with(Mount::inline_()).with_layout(BodyLayout{BodyLayout::Row{}});
  struct Case {
    const char* name;
    ContainerProps props;
    bool want;
  };
  // `with_header` changes the settings it is called on, so the header goes onto a copy. Otherwise
  // the plain "side label" case would gain a header as well and expect the wrong answer. The row
  // case below copies for the same reason.
  ContainerProps labelled_header = labelled;
  labelled_header.with_header({});
  const std::vector<Case> cases = {
      {"side label", labelled, true},
      {"side label and header", labelled_header, false},
      {"plain column", props_with(Mount::inline_()), false},
      {"single-line row", row, true},
      {"row with a header", ContainerProps(row).with_header({}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(hooks_of(c.props).first_is_row_line(), c.want) << c.name;
}

// ---- Content and extent ----

// The engine's extent for a room, with the last pass's measures given.
gui::Vec2 extent_in(Harness& h, BodyHooks& hk) {
  gui::Vec2 out{};
  in_frame(h, [&](gui::Ui& ui) {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    // The inputs hold the addresses of `ui` and `env`, so both have to live until `extent_of`
    // returns; that is why `env` is a named local. The fields are filled by position, and those
    // left empty stand for a run with nothing further to go on.
    contract::run::MeasuringInputs in{gui::Id::make("extent"), &ui, &env, {}, nullptr, std::nullopt, std::nullopt};
    // The call may write to the hooks as well as answer: the overflow test reads `overflow_width`
    // from them afterwards. That is why they are passed by non-const reference.
    out = hk.extent_of(ui, in);
  });
  return out;
}

// The header's 20 points are the base and stay whole, while the body's 80 are scaled by the
// progress: half way gives 20 + 0.5 * 80 = 60. The width stays at 100, the wider of body and
// header, however far the body has closed.
TEST(BodyHooksExtent, ACollapsingBodyAsksItsBasePlusItsOpenShare) {
  Harness h;
  struct Case {
    const char* name;
    float progress;
    float want_height;
  };
  const std::vector<Case> cases = {
      {"open", 1.0F, 20.0F + 80.0F},
      {"half way", 0.5F, 20.0F + 40.0F},
      {"closed", 0.0F, 20.0F},
  };
  for (const Case& c : cases) {
    BodyHooks hk = hooks_of(props_with(Mount::inline_()).with_open({true, true}).with_header({}));
    // With no earlier frame to draw on, the test supplies what one would have left behind: that
    // the body was shown, how far it is open and the sizes last measured.
    hk.shown = true;
    hk.progress = c.progress;
    hk.last_content = gui::Vec2{100.0F, 80.0F};
    hk.last_header = gui::Vec2{50.0F, 20.0F};
    EXPECT_EQ(extent_in(h, hk), (gui::Vec2{100.0F, c.want_height})) << c.name;
  }
}

// The pad applies on both sides of each axis, so two and a half roomy pads a side add five to the
// width and five to the height. The token is read from the running environment, so the check holds
// under whichever theme is in use.
TEST(BodyHooksExtent, PadSixIsTwoAndAHalfRoomyPads) {
  Harness h;
  float roomy = 0.0F;
  in_frame(h, [&](gui::Ui& ui) { roomy = runtime::env::Env::of(ui).inherited().tokens->tokens->space.pad.roomy; });
  // With a roomy pad of zero the two expectations below would hold even if no padding were added,
  // so the test stops here in that case.
  ASSERT_GT(roomy, 0.0F);
  BodyHooks hk = hooks_of(props_with(Mount::inline_()).with_pad(6));
  hk.last_content = gui::Vec2{100.0F, 30.0F};
  const gui::Vec2 got = extent_in(h, hk);
  EXPECT_FLOAT_EQ(got.x, 100.0F + 5.0F * roomy);
  EXPECT_FLOAT_EQ(got.y, 30.0F + 5.0F * roomy);
}

// The extent is cut down to the room, and what was cut off is kept in `overflow_width`. The two
// together give back the 100000 points the content asked for, and `overflow()` then answers 1 for
// the body.
TEST(BodyHooksExtent, WiderThanTheRoomIsCappedAndRecordsItsOverflow) {
  Harness h;
  BodyHooks hk = hooks_of(props_with(Mount::inline_()));
  hk.last_content = gui::Vec2{100000.0F, 10.0F};
  const gui::Vec2 got = extent_in(h, hk);
  EXPECT_LT(got.x, 100000.0F);
  EXPECT_FLOAT_EQ(hk.overflow_width, 100000.0F - got.x);
  EXPECT_EQ(hk.overflow(), 1);
}

// A closed layer body takes no room, so running its content just to measure it would be wasted
// work. The open case uses the same setup and proves that the counter does see a measuring run.
TEST(BodyHooksExtent, AClosedOverlayBodyAtRestIsNotMeasured) {
  Harness h;
  struct Case {
    const char* name;
    bool open;
    bool measured;
  };
  const std::vector<Case> cases = {{"closed and at rest", false, false}, {"open", true, true}};
  for (const Case& c : cases) {
    int bodies = 0;
    std::optional<Card> slot(Card{});
    slot->props.with_mount(Mount::layer({}));
    // Counts runs of the body. The check asks only whether there were any, as the number of sweeps
    // in a measure is not what this test is about.
    const auto count = [&](gui::Ui&, body::BodyCx&) { ++bodies; };
    body::ContainerAdapter<Card> adapter(*slot, count);
    BodyHooks hk = hooks_of(adapter.props());
    // The hooks keep a plain pointer to the adapter, through which they reach the component's
    // regions and body. The adapter, and the card and callback it was made from, have to stay
    // alive while the hooks are used.
    hk.ops = &adapter;
    hk.open_wanted = c.open;
    in_frame(h, [&](gui::Ui& ui) {
      const runtime::env::Env env = runtime::env::Env::of(ui);
      const gui::Id id = gui::Id::make("closed_popup");
      runtime::memory::MemoryStage stage(ui.ctx(), id, id, true);
      contract::run::MeasuringInputs in{id, &ui, &env, {}, nullptr, std::nullopt, std::nullopt};
      (void)hk.pass_extent_of(in, stage);
    });
    EXPECT_EQ(bodies > 0, c.measured) << c.name;
  }
}

TEST(BodyHooksContentDeath, TheBodyNeedsTheLabelStep) {
  // The threadsafe style starts the test program anew for the death check instead of only forking
  // it, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const body::plan::PlanBox plan = body::plan::take_plan();
        (void)body::plan::label_ran(*plan);
      },
      "the label step ran");
}

// ---- The body-run mode ----

TEST(BodyHooksContent, TheBodyRunModeByMountSettingsAndRow) {
  using tovrin_ui_contract::layout::body::BodyLayout;
  using body::RunMode;
  using body::RunModeFacts;
  // Takes the settings by value, changes the copy and returns it. The shared bases `plain`,
  // `grid`, `row` and `layer` therefore stay as they were for the other cases, and calls can be
  // nested to combine two changes.
  const auto with = [](ContainerProps p, const std::function<void(ContainerProps&)>& f) {
    f(p);
    return p;
  };
  const ContainerProps plain = props_with(Mount::inline_());
  const ContainerProps grid = ContainerProps(plain).with_layout(BodyLayout{BodyLayout::Grid{}});
  const ContainerProps row = ContainerProps(plain).with_layout(BodyLayout{BodyLayout::Row{}});
  const auto labelled = [](ContainerProps& p) { p.side_label = contract::label::props::SideLabel{}; };
  const auto settling = [](ContainerProps& p) { p.settles = true; };
  const auto scrolled = [](ContainerProps& p) { p.with_scroll({}); };
  const ContainerProps layer = props_with(Mount::layer({}));
  struct Case {
    const char* name;
    ContainerProps props;
    RunModeFacts facts;
    RunMode want;
  };
  // The cases fix which reason wins when several apply. Settling comes before everything, even
  // scrolling or a layer. Next come the reasons for Mounted: a grid, scrolling, roving or a mount
  // out of line, even with a label. Then a side label gives Labelled, then any one of the facts
  // gives Fitted, and a body with none of these is Natural.
  const std::vector<Case> cases = {
      {"inline at its own size", plain, {}, RunMode::Natural},
      {"fills its width", plain, {.fills_x = true}, RunMode::Fitted},
      {"stretches to its row", plain, {.stretches = true}, RunMode::Fitted},
      {"lines up first lines", plain, {.aligns_first_line = true}, RunMode::Fitted},
      {"inline in a row line", plain, {.inline_in_row = true}, RunMode::Fitted},
      {"settles", with(plain, settling), {.fills_x = true}, RunMode::Settling},
      {"grid", grid, {}, RunMode::Mounted},
      {"labelled grid", with(grid, labelled), {}, RunMode::Mounted},
      {"labelled column", with(plain, labelled), {.fills_x = true}, RunMode::Labelled},
      {"labelled row", with(row, labelled), {}, RunMode::Labelled},
      {"scrolled", with(plain, scrolled), {}, RunMode::Mounted},
      {"scrolled and settling", with(with(plain, scrolled), settling), {}, RunMode::Settling},
      {"roving", with(plain, [](ContainerProps& p) { p.roving = container::Words7{}; }), {}, RunMode::Mounted},
      {"layer", layer, {}, RunMode::Mounted},
      {"labelled layer", with(layer, labelled), {}, RunMode::Mounted},
      {"settling layer", with(layer, settling), {}, RunMode::Settling},
      {"pane", props_with(Mount::pane({})), {.fills_x = true}, RunMode::Mounted},
  };
  for (const Case& c : cases) {
    // Compared as integers so that a failure prints readable mode numbers.
    EXPECT_EQ(static_cast<int>(body::run_mode(c.props, c.facts)), static_cast<int>(c.want)) << c.name;
  }
}

// ---- End to end through the run driver ----

TEST(ShowContainer, ACardWithABadgeRunsItsHeaderAndBodyAndAnswersTheBodysResult) {
  Harness h;
  Seen seen;
  // The second type is what the body callback returns, here whether the badge was clicked. It sits
  // in an optional, because a body that did not run has no result to give.
  std::optional<contract::ContainerOutput<contract::Response, bool>> out;
  gui::Rect badge{};
  for (int i = 0; i < 3; ++i) {
    // Cleared before each frame, so the checks after the loop see the calls of the last frame
    // alone.
    seen = {};
    in_frame(h, [&](gui::Ui& ui) {
      // A new card is made for each frame, because showing one consumes it. What has to last
      // between frames, such as the kept measure, lives in the context's memory and not in the
      // component.
      Card card;
      card.seen = &seen;
      out = std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx&) {
        const contract::Response r = Badge(3).show(body_ui);
        badge = r.rect();
        return r.clicked;
      });
    });
  }
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->ran());
  ASSERT_TRUE(out->inner.has_value()) << "the body ran";
  // No input is sent to the harness, so the badge cannot have been clicked. The value shows that
  // the body's own result comes back through `show`, apart from the card's response.
  EXPECT_FALSE(*out->inner);
  ASSERT_TRUE(out->context.has_value()) << "the body ran in a shown pass";
  EXPECT_EQ(out->context->id, out->response.id());
  // Only the header is noted, once: the card has end and footer methods too, but these settings do
  // not ask for them.
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"header"}));
  const gui::Rect card = out->response.rect();
  EXPECT_GE(badge.min.y, card.min.y + 14.0F) << "the badge sits below the header";
  // The half point leaves room for rounding of the layout to pixels.
  EXPECT_LE(badge.max.y, card.max.y + 0.5F) << "the card holds its badge";
  EXPECT_FLOAT_EQ(badge.width(), 24.0F);
  // A floor of 30 and not an exact height, as the card's padding and spacing come on top.
  EXPECT_GE(card.height(), 14.0F + 16.0F) << "the card asks for its header and body";
}

// A measuring sweep and a shown pass visit the regions in different orders. The sweep takes the
// end column before the body, and a docked footer before it too, while a footer below comes after
// the body. Shown passes use one order for both footers: header, body, end, footer.
TEST(ShowContainer, RegionsRunInOrderAndADockedFooterBeforeTheBodyWhileMeasuring) {
  struct Case {
    const char* name;
    container::FooterPlace footer_place;
    std::vector<std::string> swept;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"footer below", container::FooterPlace::Below, {"header", "end", "body", "footer"}, {"header", "body", "end", "footer"}},
      {"docked footer", container::FooterPlace::Docked, {"header", "end", "footer", "body"}, {"header", "body", "end", "footer"}},
  };
  for (const Case& c : cases) {
    Harness h;
    // `swept` is kept over both frames, so a second sweep in the later frame would repeat the
    // names and fail the comparison. That makes this a check of the kept measure as well as of the
    // order.
    Seen seen;
    for (int i = 0; i < 2; ++i) {
      seen.calls.clear();  // the second frame reuses the first one's measure and sweeps nothing
      in_frame(h, [&](gui::Ui& ui) {
        Card card;
        // Adds both regions to the card's default settings, so the header stays and all four names
        // can appear.
        card.props.with_end({}).with_footer({.place = c.footer_place});
        card.seen = &seen;
        (void)std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx& b) {
          (b.measuring ? seen.swept : seen.calls).emplace_back("body");
          block(body_ui, {40.0F, 20.0F}, gui::Color32{90, 90, 90, 255});
        });
      });
    }
    EXPECT_EQ(seen.swept, c.swept) << c.name << ": one sweep, the end column and a docked footer first";
    EXPECT_EQ(seen.calls, c.shown) << c.name;
  }
}

// A run borrows its component's settings, and the next frame's component sits at the same place on
// the stack: the kept measure must hold settings of its own to see that they changed.
TEST(ShowContainer, AKeptMeasureServesUntilTheSettingsChange) {
  struct Frame {
    std::uint8_t pad;
    bool measures;
  };
  // Each pad value is shown twice: the first frame with it measures, the next one reuses that
  // measure. The fifth frame goes back to pad 0 and has to measure again, although the first two
  // frames had that very setting.
  const Frame frames[] = {{0, true}, {0, false}, {4, true}, {4, false}, {0, true}, {0, false}};
  Harness h;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    int sweeps = 0;
    in_frame(h, [&](gui::Ui& ui) {
      Card card;
      card.props.with_pad(frames[i].pad);
      (void)std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx& b) {
        if (b.measuring) ++sweeps;
        block(body_ui, {40.0F, 20.0F}, gui::Color32{90, 90, 90, 255});
      });
    });
    EXPECT_EQ(sweeps > 0, frames[i].measures) << "frame " << i << " swept " << sweeps;
  }
}

// A grid borrows its caller's column list; the kept measure must not read it once the caller has
// freed it (the sanitizer catches a borrowed copy), and equal columns in a new list keep the measure.
TEST(ShowContainer, AKeptGridMeasureOwnsItsColumnsPastTheCallersList) {
  using layout_body = tovrin_ui_contract::layout::body::BodyLayout;
  using tovrin_ui_contract::layout::body::Track;
  Harness h;
  // The first frame has nothing kept yet. The second and third bring equal columns in a new list
  // and reuse the measure, and the fourth widens the second column from 40 to 60, which forces a
  // new one.
  const bool measures[] = {true, false, false, true};
  const float second_width[] = {40.0F, 40.0F, 40.0F, 60.0F};
  for (std::size_t i = 0; i < std::size(measures); ++i) {
    // Put on the heap so that the list can be freed at a chosen moment and each frame brings a
    // list of its own.
    auto columns = std::make_unique<std::vector<Track>>(std::vector<Track>{{TrackKind::Exact, 30.0F}, {TrackKind::Exact, second_width[i]}});
    int sweeps = 0;
    in_frame(h, [&](gui::Ui& ui) {
      Card card;
      // The grid only views the columns and does not own them, so the list has to live for the
      // whole frame that shows the card.
      card.props.with_layout(layout_body{layout_body::Grid{std::span<const Track>(*columns)}});
      (void)std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx& b) {
        if (b.measuring) ++sweeps;
        block(body_ui, {20.0F, 10.0F}, gui::Color32{90, 90, 90, 255});
      });
    });
    // Freed after its frame and before the next one. When the next frame compares its settings
    // with the kept ones, a kept view into this list would read freed memory.
    columns.reset();
    EXPECT_EQ(sweeps > 0, measures[i]) << "frame " << i << " swept " << sweeps;
  }
}

// A leaf that notes whether it stood in a menu when measured and when shown.
struct MenuProbe : contract::Component<MenuProbe> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::MenuProbe", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  // Must be set before the probe is shown: both `measure` and `update` write through it without a
  // null check.
  std::vector<std::pair<bool, bool>>* seen = nullptr;  // (measuring, in a menu)

  // Measuring reads the environment from the measuring context and `update` reads it from the Ui.
  // Noting both lets a test see whether the container's values arrive by each route.
  gui::Vec2 measure(contract::MeasureCx<MenuProbe>& m) const {
    seen->emplace_back(true, container::in_menu(m.env()));
    return {30.0F, 10.0F};
  }
  void update(gui::Ui& ui, contract::Cx<MenuProbe>&) const {
    seen->emplace_back(false, container::in_menu(runtime::env::Env::of(ui)));
  }
  contract::Response finish(contract::Cx<MenuProbe>&& cx) && { return std::move(cx).response(); }
};

// A menu-like card: its content stands in a menu and its children sit `gap` apart.
struct MenuCard : contract::Component<MenuCard> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::MenuCard", .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  // Starts from empty settings, so there is no header or padding. The content gap given here is
  // only the starting point, which `content_plan` replaces with the card's own `gap`.
  ContainerProps props = [] {
    ContainerProps p;
    p.content_gap = container::GAP_ROW;
    return p;
  }();
  float gap = 0.0F;
  int* env_runs = nullptr;

  // Called before the content runs, to add values to the environment that the content will see. It
  // counts its calls through `env_runs`, which must be set, and checks that it is given an
  // environment to build on.
  void content_env(body::BodyCx& b, runtime::env::app_values::AppValues& values) {
    ++*env_runs;
    EXPECT_NE(b.env, nullptr);
    values.set(container::InMenu{true});
  }
  void header(gui::Ui&, body::BodyCx&) {}
  // Writes the gap to both axes of the plan. In the column shown here only the vertical one can be
  // seen, as the distance between one child and the next.
  void content_plan(body::plan::ContentPlan& c) const { c.spacing = {gap, gap}; }
  contract::Response finish(contract::Cx<MenuCard>&& cx) && { return std::move(cx).response(); }
};

TEST(ShowContainer, ATypesContentValuesAndPlanReachItsChildrenMeasuredAndShown) {
  Harness h;
  std::vector<std::pair<bool, bool>> inside;
  std::vector<std::pair<bool, bool>> outside;
  std::vector<gui::Rect> rects;
  // Lives outside the frame because the card is consumed by `show`, so the count could not be read
  // from the card afterwards.
  int env_runs = 0;
  in_frame(h, [&](gui::Ui& ui) {
    MenuCard card;
    card.gap = 12.0F;
    card.env_runs = &env_runs;
    (void)std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx& b) {
      EXPECT_TRUE(container::in_menu(*b.env));
      if (!b.measuring) rects.clear();  // a pass run again shows them again
      for (int i = 0; i < 2; ++i) {
        MenuProbe probe;
        probe.seen = &inside;
        const auto r = std::move(probe).show(body_ui);
        if (!b.measuring) rects.push_back(r.rect());
      }
    });
    // Shown in the same Ui right after the card. It has to find itself outside a menu, which
    // proves that the values set for the content end with the content.
    MenuProbe after;
    after.seen = &outside;
    (void)std::move(after).show(ui);
  });
  EXPECT_GE(env_runs, 2) << "the measuring run and the shown pass each ask the type";
  ASSERT_FALSE(inside.empty());
  // Without at least one measuring entry the loop below would pass while checking shown passes
  // alone.
  EXPECT_TRUE(std::ranges::any_of(inside, [](const auto& s) { return s.first; })) << "measured at all";
  for (const auto& [measuring, in_menu] : inside) EXPECT_TRUE(in_menu) << "measuring " << measuring;
  ASSERT_FALSE(outside.empty());
  for (const auto& [measuring, in_menu] : outside) EXPECT_FALSE(in_menu) << "a sibling after the menu";
  ASSERT_EQ(rects.size(), 2U);
  // Measured from the bottom of the first probe to the top of the second, so the probes' own 10
  // point height does not enter. The answer has to be 12, the value from `content_plan`.
  EXPECT_FLOAT_EQ(rects[1].min.y - rects[0].max.y, 12.0F) << "the type's own gap";
}

// Values a test container installs for its content: a round number that changes every frame and
// a styling shade.
struct RoundValue {
  // Zero is also what a probe reads when no container has set a round, so the test's rounds start
  // at 1 to keep the two apart.
  int round = 0;
};
// Offers its shade as a style hash, which the round value does not have. The two kinds together
// cover a value that takes part in styling and one that changes without being announced there.
struct ShadeValue {
  std::uint64_t shade = 0;
  static std::optional<std::uint64_t> style_hash(const ShadeValue& v) { return v.shade; }
};

// A leaf that notes the round and shade its environment holds, measured and shown.
struct RoundProbe : contract::Component<RoundProbe> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::RoundProbe", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  std::vector<std::pair<int, std::uint64_t>>* seen = nullptr;

  // The size is the same whatever values are read, so a change of round or shade cannot be noticed
  // from the layout. Only the recorded pairs show which values reached the probe.
  gui::Vec2 measure(contract::MeasureCx<RoundProbe>& m) const {
    seen->emplace_back(m.env().get<RoundValue>().round, m.env().get<ShadeValue>().shade);
    return {30.0F, 10.0F};
  }
  void update(gui::Ui& ui, contract::Cx<RoundProbe>&) const {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    seen->emplace_back(env.get<RoundValue>().round, env.get<ShadeValue>().shade);
  }
  contract::Response finish(contract::Cx<RoundProbe>&& cx) && { return std::move(cx).response(); }
};

struct RoundCard : contract::Component<RoundCard> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_hooks_test::RoundCard", .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey& k, const tovrin_ui_contract::style::cx::StyleCx& cx) { return plain_style(k, cx); }
  ContainerProps props{};
  std::optional<int> round;
  std::optional<std::uint64_t> shade;

  // A value is set only when the frame has one. With an empty optional nothing is set, and the
  // content must then read the type's default and not what an earlier frame had set.
  void content_env(body::BodyCx&, runtime::env::app_values::AppValues& values) const {
    if (round) values.set(RoundValue{*round});
    if (shade) values.set(ShadeValue{*shade});
  }
  void header(gui::Ui&, body::BodyCx&) {}
  contract::Response finish(contract::Cx<RoundCard>&& cx) && { return std::move(cx).response(); }
};

// The container's values are set anew each frame, however the values before them went: its
// children, measured or shown, read this frame's values and never an earlier frame's.
TEST(ShowContainer, ItsChildrenReadTheValuesOfEveryFrameAsTheTypeSetsThem) {
  struct Frame {
    std::optional<int> round;
    std::optional<std::uint64_t> shade;
  };
  // The sequence covers the changes that could leave an old value behind. The round changes with
  // no shade, the shade appears, stays at 7 while the round moves from 3 to 4, changes to 9 and
  // goes away. Then both are missing, the round returns alone, and finally both are set.
  const Frame frames[] = {{1, std::nullopt}, {2, std::nullopt}, {3, 7}, {4, 7}, {5, 9},
                          {6, std::nullopt}, {std::nullopt, std::nullopt}, {8, std::nullopt}, {9, 9}};
  Harness h;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const Frame& f = frames[i];
    SCOPED_TRACE(i);
    // Made anew for each frame, so any stale value found in it was read in this frame and was not
    // left over from an earlier one.
    std::vector<std::pair<int, std::uint64_t>> seen;
    in_frame(h, [&](gui::Ui& ui) {
      RoundCard card;
      card.round = f.round;
      card.shade = f.shade;
      (void)std::move(card).show(ui, [&](gui::Ui& body_ui, body::BodyCx&) {
        RoundProbe probe;
        probe.seen = &seen;
        (void)std::move(probe).show(body_ui);
      });
    });
    ASSERT_FALSE(seen.empty());
    for (const auto& [round, shade] : seen) {
      // A value the frame did not set is expected to read as 0, the default of its type.
      EXPECT_EQ(round, f.round.value_or(0));
      EXPECT_EQ(shade, f.shade.value_or(0));
    }
  }
}

TEST(ShowContainer, AClosedBodyStillShowsItsHeader) {
  Harness h;
  Seen seen;
  // The body callback returns nothing, which the output carries as a monostate. The optional
  // around it still tells a body that ran from one that did not.
  std::optional<contract::ContainerOutput<contract::Response, std::monostate>> out;
  int bodies = 0;
  for (int i = 0; i < 2; ++i) {
    seen = {};
    in_frame(h, [&](gui::Ui& ui) {
      Card card;
      // Closed and in the flow: the header has to stay visible, as it is what remains of a closed
      // section. The next test closes a layer instead, where nothing at all is run.
      card.props.with_open({false, false});
      card.seen = &seen;
      out = std::move(card).show(ui, [&](gui::Ui&, body::BodyCx&) { ++bodies; });
    });
  }
  // Counts measuring runs as well as shown ones, so a closed body is not even run to find its
  // size.
  EXPECT_EQ(bodies, 0);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"header"}));
  ASSERT_TRUE(out && out->ran());
  EXPECT_FALSE(out->inner.has_value()) << "no result from a body that never ran";
  EXPECT_FALSE(out->context.has_value());
}

TEST(ShowContainer, AClosedPopupIsNeverRunAndItsIdIsStillClaimed) {
  Harness h;
  int bodies = 0;
  std::vector<contract::ContainerOutput<contract::Response, std::monostate>> outs;
  in_frame(h, [&](gui::Ui& ui) {
    for (int i = 0; i < 2; ++i) {
      Card card;
      card.props.with_mount(Mount::layer({})).with_open({false, false});
      // Both popups are given the same id on purpose. Neither runs its content, so the second one
      // can be noticed as a duplicate only if a closed popup still claims its id.
      outs.push_back(std::move(card).id(gui::Id::make("popup")).show(ui, [&](gui::Ui&, body::BodyCx&) { ++bodies; }));
    }
  });
  EXPECT_EQ(bodies, 0);
  // One entry for each popup. It also means the frame ran a single pass, so the duplicate report
  // cannot come from one popup met again in a later pass.
  ASSERT_EQ(outs.size(), 2U);
  EXPECT_FALSE(outs[0].ran()) << "the caller gets the inert response";
  EXPECT_EQ(outs[0].response.rect().width(), 0.0F);
  bool duplicate = false;
  for (const std::string& line : h.logs("tovrin_ui_contract::contract::steps::id")) {
    if (line.find("shown twice") != std::string::npos) duplicate = true;
  }
  EXPECT_TRUE(duplicate) << "two closed popups with one id are reported";
}

TEST(ShowContainer, ACollapsingSectionReportsItsBasePlusItsShareOfTheMeasure) {
  Harness h;
  bool open = true;
  const gui::Id id = gui::Id::make("section");
  // Filled only after the close has been asked, so each entry comes from the collapsing section or
  // from its rest afterwards.
  std::vector<std::pair<float, float>> frames;  // (progress, height)
  for (int i = 0; i < 40; ++i) {
    in_frame(h, [&](gui::Ui& ui) {
      Card card;
      // Replaces the card's default settings, leaving no padding or spacing. The height is then
      // just the 20 point header plus the open share of the 80 point body: a progress of 0.25
      // gives 40.
      card.props = ContainerProps{}.with_header({}).with_open({true, true});
      card.header_size = {60.0F, 20.0F};
      const auto out = std::move(card).id(id).show(ui, [&](gui::Ui& b, body::BodyCx&) {
        block(b, {60.0F, 80.0F}, gui::Color32{90, 90, 90, 255});
      });
      // Looks up the collapse animation in the context's memory, under a key derived from the
      // section's id. If no tween is found there, `frames` stays empty and the last check fails,
      // so a changed key cannot pass unnoticed.
      const auto tween = runtime::toolkit::memory::peek_clone<runtime::motion::Tween<float>>(
          ui.ctx(), runtime::memory::sub(id, {"anim", "collapse"}));
      if (tween && i > 3) frames.emplace_back(tween->value, out.response.rect().height());
    });
    // The harness clock moves only when told to. Without these steps of a sixtieth of a second the
    // collapse would never get under way.
    h.advance(1.0 / 60.0);
    if (i == 3) {
      // Close it the way a disclosure does: through its open slot.
      in_frame(h, [&](gui::Ui& ui) {
        runtime::memory::MemoryStage stage(ui.ctx(), id, id, false);
        runtime::memory::open_state::open_slot(stage, id, nullptr) = runtime::memory::open_state::OpenState::closed();
        // Changes made in the stage reach the context's memory only when it is written back, which
        // also uses the stage up.
        std::move(stage).write_back();
      });
      open = false;
    }
  }
  static_cast<void>(open);
  bool between = false;
  for (const auto& [progress, height] : frames) {
    // The resting states at 0 and 1 would satisfy the formula without any animation. They are
    // skipped, and `between` then demands that at least one frame was caught on the way.
    if (progress <= 0.0F || progress >= 1.0F) continue;
    between = true;
    EXPECT_NEAR(height, 20.0F + progress * 80.0F, 1.0F) << "at progress " << progress;
  }
  EXPECT_TRUE(between) << "some frame caught the body collapsing";
}

// The popup the next two tests open and close: a scrolled layer body taller than it may be.
Card scrolled_popup() {
  Card card;
  overlay_props_fixed(card.props);
  // Asks for scrolling through the container's own setting, while the fixed overlay limits the
  // height. Bodies shorter than 100 points fit and need no scrolling, as in the closing test.
  card.props.with_scroll({.axes = container::Axes::Vertical});
  return card;
}

// Runs a frame of its own that shows nothing and only writes to memory, so the next frame that
// shows the popup starts from this state. Without a `scroll_y` the kept scroll position is left
// alone.
void set_open(Harness& h, gui::Id id, runtime::memory::open_state::OpenState state, std::optional<double> scroll_y = std::nullopt) {
  h.frame([&](const gui::Context& ctx) {
    runtime::memory::MemoryStage stage(ctx, id, id, false);
    runtime::memory::open_state::open_slot(stage, id, nullptr) = state;
    if (scroll_y) stage.slot<runtime::memory::KEPT, body::scroll::ScrollState>(body::scroll::scroll_state_key(id)).y = *scroll_y;
    std::move(stage).write_back();
  });
}

// Returns a copy of the kept scroll state, as the stage it is read from ends with the function.
std::optional<body::scroll::ScrollState> scroll_of(const gui::Context& ctx, gui::Id id) {
  runtime::memory::MemoryStage stage(ctx, id, id, true);
  return stage.slot<runtime::memory::KEPT, body::scroll::ScrollState>(body::scroll::scroll_state_key(id));
}

// The pass whose host opens the popup keeps it open through a close asked in that pass, and the
// popup starts at the top whatever its scroll state held.
TEST(ShowContainer, APopupOpenedThisPassStaysOpenAndStartsAtTheTop) {
  Harness h;
  const gui::Id id = gui::Id::make("opened-popup");
  // The results are overwritten in each pass, so the returned pair describes the frame's last one.
  // The scroll state is read after `show`, once the popup has had its chance to reset it.
  const auto show = [&](bool close_now) {
    bool ran = false;
    bool asked = false;
    std::optional<body::scroll::ScrollState> scroll;
    in_frame(h, [&](gui::Ui& ui) {
      // Asked once per frame, however many passes the frame runs.
      if (close_now && !asked) runtime::overlay::request_close(ui.ctx(), id, runtime::overlay::CloseReason::PressOutside);
      asked = true;
      const auto out = scrolled_popup().id(id).show(ui, [&](gui::Ui& b, body::BodyCx&) {
        block(b, {60.0F, 900.0F}, gui::Color32{90, 90, 90, 255});
      });
      ran = out.ran();
      scroll = scroll_of(ui.ctx(), id);
    });
    return std::pair{ran, scroll};
  };
  // The popup starts closed with a scroll position of 40 already kept. The 0 found after opening
  // can therefore only come from a reset, not from a state that was never touched.
  set_open(h, id, runtime::memory::open_state::OpenState::closed(), 40.0);
  EXPECT_FALSE(show(false).first) << "closed";

  const auto open_state = [&] {
    runtime::memory::open_state::OpenState state = runtime::memory::open_state::OpenState::undecided();
    h.frame([&](const gui::Context& ctx) {
      runtime::memory::MemoryStage stage(ctx, id, id, true);
      state = runtime::memory::open_state::open_slot(stage, id, nullptr);
    });
    return state;
  };
  set_open(h, id, runtime::memory::open_state::OpenState::open());
  // The first frame that finds the popup open is also the one in which a close is asked. The popup
  // has to run all the same, and its open state has to outlast the request.
  const auto [ran, scroll] = show(true);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(scroll.has_value());
  EXPECT_EQ(scroll->y, 0.0) << "a popup opened this pass starts at the top";
  EXPECT_EQ(open_state(), runtime::memory::open_state::OpenState::open()) << "the close asked in the pass that opened it was dropped";

  // Once shown, a close asked closes it.
  h.advance(0.05);
  (void)show(true);
  // The same request is honoured now, because the popup was already open before this pass.
  EXPECT_EQ(open_state(), runtime::memory::open_state::OpenState::closed());
}

// A popup closed for good ends the memory its id kept while shown at once; one whose memory
// belongs to an owner of its own leaves it to that owner.
TEST(ShowContainer, AClosedPopupEndsItsShownMemory) {
  struct Case {
    const char* name;
    std::uint64_t owner;
    bool ended;
  };
  // An owner of 0 means that the popup's memory belongs to its own id. Any other value names
  // another owner, whose memory the closing popup must leave alone.
  const Case cases[] = {{"its own memory", 0, true}, {"an owner's memory", gui::Id::make("popup-owner").value(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const gui::Id id = gui::Id::make("closing-popup");
    std::optional<bool> ran;
    std::optional<std::uint64_t> owned;
    const auto show = [&] {
      in_frame(h, [&](gui::Ui& ui) {
        Card card = scrolled_popup();
        card.props.memory_owner = c.owner;
        ran = std::move(card).id(id).show(ui, [&](gui::Ui& b, body::BodyCx&) {
          block(b, {60.0F, 40.0F}, gui::Color32{90, 90, 90, 255});
        }).ran();
        // Read after the popup has been shown in the same pass, so in the frame where it first no
        // longer runs this already tells whether its memory has ended.
        owned = runtime::memory::owner_pass(ui.ctx(), id);
      });
      h.advance(1.0 / 60.0);
    };
    // Lets the popup open and settle before it is closed, and the two checks below confirm that it
    // ran and owned memory. Otherwise a popup that never owned any would look like one whose
    // memory had ended.
    for (int i = 0; i < 3; ++i) show();
    ASSERT_TRUE(ran && *ran);
    ASSERT_TRUE(owned.has_value()) << "a shown popup owns memory";
    set_open(h, id, runtime::memory::open_state::OpenState::closed());
    // The popup goes on running while its closing animation plays. The limit of 120 frames is two
    // seconds of harness time and keeps an animation that never ends from hanging the test. The
    // loop stops at the first frame in which the popup did not run.
    for (int i = 0; i < 120 && *ran; ++i) show();
    ASSERT_FALSE(*ran) << "the closing animation ended";
    EXPECT_EQ(!owned.has_value(), c.ended);
  }
}

// The body-run mode is how a body's children meet the column groups around them: an inline body
// lets them reach the enclosing group, a labelled or scrolled one keeps them out, and a settling
// body groups them itself and sweeps again with the widths they reported.
TEST(ShowContainer, TheBodyRunModeDecidesWhichColumnGroupTheChildrenReach) {
  namespace cg = tovrin_ui_contract::layout::column_group;
  const cg::ColumnKey labels = cg::ColumnKey::named("labels");
  struct Case {
    const char* name;
    std::function<void(ContainerProps&)> set;
    bool reaches_outer;
  };
  const std::vector<Case> cases = {
      {"inline", [](ContainerProps&) {}, true},
      {"scrolled", [](ContainerProps& p) { p.with_scroll({}); }, false},
      {"labelled", [](ContainerProps& p) {
         p.label = contract::props::Label::text("Name");
         p.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Above{}}};
       }, false},
  };
  for (const Case& c : cases) {
    label_support::Harness h;
    // Stays empty when the children cannot reach a group with this column, which is what the
    // scrolled and labelled cases expect.
    std::optional<float> seen;
    in_frame(h, [&](gui::Ui& ui) {
      cg::Widths kept;
      kept[labels] = 80.0F;
      // The outer group already knows a width of 80 for the column. A child that can see the group
      // reads that number, so the test can tell this group from any other. The scope has to stay
      // open until the card has been shown and is closed afterwards.
      auto outer = cg::ColumnGroup::open_scope(ui.ctx(), gui::Id::make("outer"), std::move(kept));
      Card card;
      c.set(card.props);
      (void)std::move(card).show(ui, [&](gui::Ui& b, body::BodyCx& bcx) {
        // Only the shown pass is looked at, so the answer describes the children as they finally
        // stand and not how they were measured.
        if (!bcx.measuring) seen = cg::ambient_width(b.ctx(), labels, 0.0F);
      });
      (void)cg::ColumnGroup::close_scope(std::move(outer));
    });
    EXPECT_EQ(seen.has_value(), c.reaches_outer) << c.name;
    if (c.reaches_outer && seen) {
      EXPECT_EQ(*seen, 80.0F) << c.name;
    }
  }

  // A settling body: the first sweep's reports become the widths of the second.
  Harness h;
  // Gathers the sweeps of both frames. Each measure adds a pair of entries, so even positions are
  // first sweeps and odd ones are second sweeps.
  std::vector<std::optional<float>> swept;
  for (int i = 0; i < 2; ++i) {
    in_frame(h, [&](gui::Ui& ui) {
      Card card;
      card.props.settles = true;
      (void)std::move(card).show(ui, [&](gui::Ui& b, body::BodyCx& bcx) {
        if (!bcx.measuring) return;
        const auto open = cg::report_beyond(b.ctx(), std::span<const cg::ColumnKey>(&labels, 1));
        // The width is read before this sweep reports its own, so what it sees can only come from
        // an earlier sweep. If no group is open for the column, an empty entry is added and the
        // check below fails.
        swept.push_back(open ? cg::ambient_width(b.ctx(), labels, 0.0F) : std::nullopt);
        if (open) cg::report(b.ctx(), open->first, cg::Report::one(labels, 64.0F));
      });
    });
  }
  ASSERT_GE(swept.size(), 2U);
  ASSERT_EQ(swept.size() % 2, 0U) << "every measure sweeps twice";
  for (std::size_t i = 0; i < swept.size(); ++i) {
    ASSERT_TRUE(swept[i].has_value()) << "the body groups its children's columns, sweep " << i;
    // First sweeps are only required to find a group, as no report of this measure has reached
    // them yet. The second sweep has to see the 64 reported by the first.
    if (i % 2 == 1) {
      EXPECT_EQ(*swept[i], 64.0F) << "the second sweep sees what the first reported";
    }
  }
}

// An inline body passes what its children report for column spans through to the group around it.
// Its measuring run reports each span on from where the body stands: the span's end plus what the
// body adds around its content (its padding here), the same in either reading direction.
TEST(ShowContainer, AnInlineBodyReportsItsChildrensSpansOnToTheGroupAroundIt) {
  namespace cg = tovrin_ui_contract::layout::column_group;
  // The span covers both columns. The list also serves as the key under which the group files the
  // span, so the same list is used to report it and to look it up.
  const std::vector<cg::ColumnKey> keys{cg::ColumnKey::named("labels"), cg::ColumnKey::named("values")};
  const gui::Id group = gui::Id::make("body_hooks_test.span_group");
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Harness h;
    std::optional<float> reached;
    float width = 0.0F;
    in_frame(h, [&](gui::Ui& ui) {
      const auto run = [&](gui::Ui& in) {
        auto outer = cg::ColumnGroup::open_scope(in.ctx(), group, std::nullopt);
        Card card;
        // The padding is what sets the body's content apart from the group around it. The card's
        // 60 point header is narrower than the 120 point content, so it does not affect the width.
        card.props.with_pad(2);
        const auto out = std::move(card).show(in, [&](gui::Ui& b, body::BodyCx& bcx) {
          // The content is 120 wide; the columns the span covers end 50 from its reading start.
          block(b, {120.0F, 20.0F}, gui::Color32{90, 90, 90, 255});
          // Only measuring runs report, so the value found in the outer group must have been
          // passed on by the body's measure.
          if (!bcx.measuring) return;
          if (const auto open = cg::report_beyond(b.ctx(), keys)) cg::report(b.ctx(), open->second, cg::Report::span(keys, 50.0F));
        });
        width = out.response.rect().width();
        // The group's spans are read while its scope is still open and before `close_scope` takes
        // it away. The search goes by group id, since other groups may be open at the same time.
        runtime::pass_state::with<cg::Open>(in.ctx(), [&](cg::Open& o) noexcept {
          for (const cg::Frame& f : o.frames) {
            const auto* g = std::get_if<cg::GroupFrame>(&f);
            if (g == nullptr || g->id != group) continue;
            if (const auto it = g->spans.find(keys); it != g->spans.end()) reached = it->second;
          }
        });
        (void)cg::ColumnGroup::close_scope(std::move(outer));
      };
      if (!rtl) {
        run(ui);
        return;
      }
      // Copies the current environment before changing the reading direction, so the Ui's own one
      // stays as it was. The key is worked out again after the change, so that it describes the
      // changed values, and the whole card then runs inside the new environment.
      auto scoped = std::make_shared<runtime::env::Scoped>(*runtime::env::Env::of(ui));
      tovrin_ui_contract::layout::facts::set_right_to_left(*scoped, true);
      scoped->recompute_key();
      runtime::env::Env::run_in(ui, runtime::env::Env(std::move(scoped)), run);
    });
    ASSERT_TRUE(reached.has_value()) << "the span reached the group around the body";
    EXPECT_GT(width, 120.0F) << "the padding adds to the content";
    // The difference between the card's width and its 120 points of content is all that the body
    // adds around it. If that were 16, the span ending at 50 inside would have to reach the group
    // as 66, in either direction.
    EXPECT_FLOAT_EQ(*reached, 50.0F + width - 120.0F);
  }
}

// The float of a container's further settings is the floor a row body's line starts from while it
// is measured: a row body no taller than its child stands that high; no floor, not a number or a
// floor below the child leave the child's height.
TEST(ShowContainer, TheExtentFloatIsTheFloorOfARowBodysLine) {
  // The line's height is the larger of the floor and the 20 point child: a floor of 40 gives 40
  // and one of 10 gives 20. A floor that is not a number must not spread into the height, so that
  // case also ends at 20.
  struct Case {
    const char* name;
    std::optional<float> floor;
    float height;
  } cases[] = {
      {"no floor", std::nullopt, 20.0F},
      {"a floor above the child", 40.0F, 40.0F},
      {"a floor below the child", 10.0F, 20.0F},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 20.0F},
  };
  for (const Case& c : cases) {
    Harness h;
    gui::Rect rect{};
    for (int i = 0; i < 2; ++i) {
      in_frame(h, [&](gui::Ui& ui) {
        Card card;
        // Replaces the card's defaults, so no header or padding adds to the height and the row's
        // line can be compared exactly.
        card.props = ContainerProps{}.with_layout(tovrin_ui_contract::layout::body::BodyLayout{
            tovrin_ui_contract::layout::body::BodyLayout::Row{}});
        card.props.extent_float = c.floor;
        rect = std::move(card).show(ui, [&](gui::Ui& b, body::BodyCx&) {
                                 block(b, {30.0F, 20.0F}, gui::Color32{90, 90, 90, 255});
                               }).response.rect();
      });
    }
    EXPECT_FLOAT_EQ(rect.height(), c.height) << c.name;
  }
}

// A section as a settings page shows one: a ruled header, a label in the label column, the body,
// an end column beside it and a ruled footer below.
TEST(ShowContainer, ASectionWithHeaderSideLabelEndColumnAndFooterRenders) {
  constexpr float W = 240.0F;
  constexpr float H = 120.0F;
  // Creating a surface can fail. The test then stops with the reason, instead of going on to
  // render without one.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
  ASSERT_TRUE(surface) << surface.error();
  label_support::Harness h;  // with fonts: the label has a width
  // The label's place is read from the accessibility tree further down, so the tree has to be
  // switched on before the first frame.
  h.set_accessibility(true);
  gui::ColorImage image;
  gui::Rect shown{};
  gui::Rect badge{};
  // Three frames give measures and label widths time to settle. Each frame is rendered, but only
  // the image of the last one is kept for the comparison.
  for (int i = 0; i < 3; ++i) {
    const auto out = h.frame([&](const gui::Context& c) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
        gui::UiBuilder in;
        // Leaves a margin of 8 points on each side of the picture, so the section has 224 by 104
        // points. The panel is shown without a frame, so no further margin is added.
        in.max_rect = gui::Rect{{8.0F, 8.0F}, {W - 8.0F, H - 8.0F}};
        gui::Ui ui = page.new_child(std::move(in));
        Card card;
        // The section fills the width given to it, so its end column and rules stretch out to the
        // picture's margins whatever its contents measure.
        card.props.with_fill(contract::props::Fill::Width).with_header({.rule = true}).with_end({.rule = true, .gap = container::GAP_ITEM}).with_footer({.rule = true});
        card.props.label = contract::props::Label::text("Name");
        card.props.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Before{}}};
        const auto r = std::move(card).show(ui, [&](gui::Ui& b, body::BodyCx&) { badge = Badge(7).show(b).rect(); });
        shown = r.response.rect();
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  // At least 44 points: 14 for the header and 30 for the end column, which is taller than the
  // badge. The footer, the rules and the padding come on top.
  EXPECT_GT(shown.height(), 14.0F + 30.0F) << "header and the end column's height at least";
  // The label leads the row with its text; the badge sits after it, inside the card.
  std::optional<gui::Rect> label;
  ASSERT_TRUE(h.tree_update().has_value());
  for (const auto& [node_id, node] : h.tree_update()->nodes) {
    // The role is checked as well as the text, since another node, such as the section's own
    // group, may carry the same name. Nodes without bounds are passed over, as they give no place
    // to compare.
    if (node.label && node.label->starts_with("Name") && node.bounds && node.role == gui::access::Role::Label) label = *node.bounds;
  }
  ASSERT_TRUE(label.has_value()) << h.tree();
  // Accepts a label that starts between 0 and 12 points from the card's left edge, which leaves
  // the exact padding to the golden image.
  EXPECT_NEAR(label->min.x, shown.min.x + 6.0F, 6.0F) << "at the leading side";
  EXPECT_GT(label->width(), 20.0F) << "wide enough for its text";
  EXPECT_LE(label->max.x, badge.min.x);
  EXPECT_FLOAT_EQ(badge.width(), 24.0F);
  // Comes last, so a broken layout is first reported by the checks above, in numbers, before the
  // picture is compared.
  golden::expect_matches_golden(image, "body_hooks_section");
}

}  // namespace
}  // namespace body_hooks_test
