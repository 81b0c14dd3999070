// The window's header, dialog title row, footer and announcements bell, drawn headless on a
// scripted back end and read back from the accessibility tree, the painted texts and the viewport
// commands.

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/images.hpp>
#include <gui/output.hpp>
#include <palevo_launcher_ui/nightly.hpp>
#include <tovrin_log/log.hpp>

#include "support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "chrome/bell.hpp"
#include "chrome/footer.hpp"
#include "chrome/header.hpp"
#include "dialogs/kit.hpp"
#include "models/local_time.hpp"
#include "support/window_kit.hpp"
#include "widgets/caps.hpp"
#include "window/rooms.hpp"

namespace chrome_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace app = palevo_launcher_ui::app;
namespace bell = palevo_launcher_ui::bell;
namespace footer = palevo_launcher_ui::footer;
namespace header = palevo_launcher_ui::header;
namespace nightly = palevo_launcher_ui::nightly;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_core::notices::Notice;
using palevo_launcher_ui::model::AppEntry;
using app::TitleBar;

// 15 June 2025, 15:06:40 UTC. Scripted back ends report it as the current time, and the expected
// ages and expiries below are offsets from it.
constexpr std::int64_t NOW = 1'750'000'000;

// Both lists are filled in the same pass, so entry i of one is the same text as entry i of the
// other, in paint order.
struct Painted {
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, gui::Rect>> placed;
};

// Collects only shapes that are themselves text. The rectangle comes from the paint position and
// the laid-out size, so it measures the text and not the widget around it.
Painted painted(const gui::FullOutput& out) {
  Painted p;
  for (const auto& layer : out.layers)
    for (const auto& s : layer.shapes)
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) {
        p.texts.push_back(t->galley->text);
        p.placed.emplace_back(t->galley->text, gui::Rect::from_min_size(t->pos, t->galley->rect.size()));
      }
  return p;
}

// Whole-text match, needed for short strings such as the badge "2", which a substring search would
// also find inside a longer text.
bool has_exact(const gui::FullOutput& out, std::string_view text) {
  for (const auto& t : painted(out).texts)
    if (t == text) return true;
  return false;
}

// Substring match on a single painted text; words split over two text shapes are not found. Case
// counts, so captions painted in capitals must be searched for in capitals.
bool has_text(const gui::FullOutput& out, std::string_view text) {
  for (const auto& t : painted(out).texts)
    if (t.find(text) != std::string::npos) return true;
  return false;
}

// Returns the first node whose label matches exactly, or null when there is no tree or no match.
// The pointer points into the given output, so that output must outlive it and must not be
// reassigned while the pointer is in use.
const gui::access::Node* node_named(const gui::FullOutput& out, std::string_view label) {
  if (!out.platform_output.accessibility_update) return nullptr;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes)
    if (node.label && *node.label == label) return &node;
  return nullptr;
}

// Gives nothing in three cases: no accessibility tree, a focus id with no node in the tree, or a
// focused node without a label. Tests that expect no focus accept each of them.
std::optional<std::string> focused_label(const gui::FullOutput& out) {
  const auto& tree = out.platform_output.accessibility_update;
  if (!tree) return std::nullopt;
  const gui::access::Node* node = tree->find(tree->focus);
  if (node == nullptr || !node->label) return std::nullopt;
  return *node->label;
}

// Counts commands of one type over all viewports of a single frame. A test spanning several frames
// has to add the results up.
template <class C>
std::size_t commands_of(const gui::FullOutput& out) {
  std::size_t n = 0;
  for (const auto& [id, v] : out.viewport_output)
    for (const auto& c : v.commands)
      if (std::holds_alternative<C>(c)) ++n;
  return n;
}

// Returns the state asked for by the first maximise command, or nothing when the frame sent none,
// which keeps "asked to restore" (false) apart from "did not ask".
std::optional<bool> maximize_asked(const gui::FullOutput& out) {
  for (const auto& [id, v] : out.viewport_output)
    for (const auto& c : v.commands)
      if (const auto* m = std::get_if<gui::viewport_command::Maximized>(&c)) return m->maximized;
  return std::nullopt;
}

// By default the notice is undated and has no link. The expiry isn't set here; tests that need one
// assign it afterwards.
Notice notice(std::string id, std::optional<std::int64_t> published = std::nullopt, std::string title = "Title",
              std::optional<std::string> link = std::nullopt) {
  Notice n;
  n.id = std::move(id);
  n.title = std::move(title);
  n.body = "Body text";
  n.link = std::move(link);
  n.published = published;
  return n;
}

// A window of a given size drawing the header (and the footer at the bottom) each frame.
struct Chrome {
  // Accessibility must be on before the first frame, since node_named and focused_label read the
  // tree that a frame emits. The native title bar is the starting point; tests of the other bars
  // change it before they draw.
  explicit Chrome(gui::Vec2 screen = {960, 640}) : w({}, nullptr, launcher_ui_support::english_here(), screen) {
    gui::access::set_enabled(w.frames.ctx, true);
    w.host.bar = TitleBar::Native;
    w.script->now = NOW;
  }
  Window w;
  // What the latest footer_frame returned: empty when the footer drew no trigger. Each footer
  // frame overwrites it.
  std::optional<gui::Response> trigger;

  // Runs one full frame with the header alone. Tests usually draw twice and read the second frame,
  // so that whatever the first one measured or stored has taken effect.
  gui::FullOutput header_frame() {
    return w.frames.page(
        [&](gui::Ui& ui) { w.ui.rooms().header.ui(ui, settings_of(w.ui), w.ui, w.ui, w.ui, w.ui.nightly, w.host); });
  }
  gui::FullOutput footer_frame() {
    return w.frames.page([&](gui::Ui& ui) {
      gui::UiBuilder b;
      const gui::Rect s = w.frames.screen();
      // The footer gets the bottom 34 points of the screen: with the default height of 640 that is
      // y = 606 to 640.
      b.max_rect = gui::Rect{{s.min.x, s.max.y - 34}, s.max};
      gui::Ui bottom = ui.new_child(std::move(b));
      trigger = w.ui.rooms().footer.ui(bottom, w.ui, settings_of(w.ui), w.ui, w.ui, w.ui.nightly);
    });
  }
};

// ---------------------------------------------------------------------------------------------
// Header

TEST(Header, CompactThresholdCountsEachPartOfTheRow) {
  // One title bar kind and the width it adds to the row, on top of the parts that are the same for
  // all three.
  struct Case {
    TitleBar bar;
    float extra;  // beyond the switch, the two buttons with their gaps and the logo slot
  };
  const float sw = 230.0F;
  for (const Case c : {Case{TitleBar::Native, 0.0F}, Case{TitleBar::Inset, 72.0F}, Case{TitleBar::Custom, 139.0F}}) {
    // With a switch of 230 the sums are about 524.56 for the native bar, 596.56 for the inset one
    // and 663.56 for the custom one. A row of exactly that width is still full size; half a point
    // less turns it compact.
    const float needed = sw + 96.0F + 24.0F + 174.56204F + c.extra;
    EXPECT_FLOAT_EQ(header::needed_width(c.bar, sw), needed);
    EXPECT_FALSE(header::compact(c.bar, sw, needed)) << static_cast<int>(c.bar);
    EXPECT_TRUE(header::compact(c.bar, sw, needed - 0.5F)) << static_cast<int>(c.bar);
    EXPECT_FALSE(header::compact(c.bar, std::nullopt, 10.0F)) << "never compact without the switch";
  }
  // The first argument is the room available and the second the caption's own width: a caption of
  // 100 needs 117, which is 17 points of clearance, and 116.9 is refused.
  EXPECT_TRUE(header::caption_fits(117.0F, 100.0F));
  EXPECT_FALSE(header::caption_fits(116.9F, 100.0F));
}

// The brand slot's width: 48 for the mark, 174.56 for the logo.
float brand_width(const gui::FullOutput& out) {
  // A missing node or missing bounds gives -1, which equals none of the expected widths, so the
  // calling check fails instead of reading through a null pointer.
  const auto* brand = node_named(out, "Palevo");
  return brand != nullptr && brand->bounds ? brand->bounds->width() : -1.0F;
}

// The three windows separate the two conditions for the small mark: too little width and a visible
// switch. At 400 with the switch the mark shows, at 960 with developer builds enabled the logo
// fits, and at 300 without the switch the logo stays.
TEST(Header, NarrowWindowWithTheSwitchShowsTheMarkAndWideningBringsTheLogoBack) {
  Chrome narrow({400, 300});
  settings_of(narrow.w.ui).nightly_enabled = true;
  narrow.w.ui.nightly.available = true;
  narrow.header_frame();
  EXPECT_FLOAT_EQ(brand_width(narrow.header_frame()), 48.0F);

  Chrome wide({960, 300});
  settings_of(wide.w.ui).nightly_enabled = true;
  wide.header_frame();
  EXPECT_NEAR(brand_width(wide.header_frame()), 174.56204F, 0.01F);

  // Without the switch, however narrow, the logo stays.
  Chrome plain({300, 300});
  plain.header_frame();
  EXPECT_NEAR(brand_width(plain.header_frame()), 174.56204F, 0.01F);
}

TEST(Header, SuiteCaptionNeedsItsWidthAndSeventeenPoints) {
  float caption = 0.0F;
  {
    Chrome probe;
    // Measures the caption with the same helper, font size and letter spacing that the test
    // expects of the header, so the threshold follows the font instead of being a fixed number.
    caption = palevo_launcher_ui::widgets::caps(probe.w.frames.ctx, "Tovrin App Suite", "mono", gui::BLACK, 11.0F, 1.65F)
                  ->rect.width();
  }
  // Native: the logo slot, Settings and the bell are all that is drawn beside the caption.
  const float exact = 174.56204F + 96.0F + caption + 17.0F;
  // One point to either side of the computed width, so that float rounding at the exact threshold
  // can't decide the result.
  for (const auto& [width, shown] : {std::pair{exact + 1.0F, true}, std::pair{exact - 1.0F, false}}) {
    Chrome c({width, 200});
    c.header_frame();
    EXPECT_EQ(has_text(c.header_frame(), "TOVRIN APP SUITE"), shown) << width;
  }
}

// Drawing the header is what resets this state: with no switch to show, it clears both the open
// developer page and the pending request to focus the switch. Otherwise the window could stay on a
// page with no control to leave it.
TEST(Header, HiddenSwitchClosesTheDeveloperPage) {
  Chrome c;
  auto& n = c.w.ui.nightly;
  n.channel = true;
  n.focus_switch = true;
  c.header_frame();
  EXPECT_FALSE(n.channel);
  EXPECT_FALSE(n.focus_switch);
  EXPECT_EQ(node_named(c.header_frame(), "Developer Builds"), nullptr);

  // An installed developer build keeps the switch, developer builds off or not.
  n.channel = true;
  // Only the first entry is given an installed build, so one installation is enough to keep the
  // switch and the page. The setting itself stays as it was in the first half.
  n.entries.front().installed = app_fixture::installed("1.0.0");
  c.header_frame();
  EXPECT_TRUE(n.channel);
  EXPECT_NE(node_named(c.header_frame(), "Developer Builds"), nullptr);
}

TEST(Header, LogoFollowsTheTheme) {
  for (const auto choice : {palevo_launcher_ui::theme::ThemeChoice::Light, palevo_launcher_ui::theme::ThemeChoice::Dark}) {
    Chrome c;
    palevo_launcher_ui::theme::apply(c.w.frames.ctx, choice);
    c.header_frame();
    const gui::FullOutput out = c.header_frame();
    const bool dark = choice == palevo_launcher_ui::theme::ThemeChoice::Dark;
    // The light-ink logo belongs on the dark theme and the ordinary one on the light theme.
    // Drawing is recognised by texture id, so the load here has to ask for the image at the
    // header's size to get the same texture.
    const auto logo = gui::images::load(c.w.frames.ctx, dark ? palevo_launcher_ui::icons::LOGO_LIGHT_INK : palevo_launcher_ui::icons::LOGO,
                                        {134.56204F, 14.0F});
    const auto other = gui::images::load(c.w.frames.ctx, dark ? palevo_launcher_ui::icons::LOGO : palevo_launcher_ui::icons::LOGO_LIGHT_INK,
                                         {134.56204F, 14.0F});
    // Both images must load before their textures are compared below; an empty result would be
    // dereferenced there.
    ASSERT_TRUE(logo && other);
    bool drawn = false;
    bool wrong = false;
    // Looks at every textured rectangle and keeps two flags, because finding the right logo
    // doesn't rule out that the other one was painted as well.
    for (const auto& s : out.flat_shapes()) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v); r && r->brush) {
        drawn = drawn || r->brush->texture == (*logo)->texture.id();
        wrong = wrong || r->brush->texture == (*other)->texture.id();
      }
    }
    EXPECT_TRUE(drawn) << dark;
    EXPECT_FALSE(wrong) << dark;
  }
}

TEST(Header, SettingsButtonOpensTheSettingsDialogOverAnyOther) {
  Chrome c;
  c.w.ui.dialog = app::Dialog{app::Dialog::Notes{"lumetto"}};
  const auto first = c.header_frame();
  const auto* settings = node_named(first, "Settings");
  ASSERT_TRUE(settings && settings->bounds);
  // The click is consumed by the next frame drawn. That frame only requests the dialog;
  // flush_actions then carries the request out, so the dialog is checked after both steps.
  c.w.frames.click(settings->bounds->center());
  c.header_frame();
  c.w.ui.flush_actions();
  ASSERT_TRUE(c.w.ui.dialog);
  EXPECT_EQ(c.w.ui.dialog->kind_word(), "settings");
}

TEST(Header, ModalBlocksSettingsAndTheBellButNotTheWindowButtons) {
  Chrome c;
  c.w.host.bar = TitleBar::Custom;
  c.w.ui.dialog = app::Dialog{app::Dialog::Notes{"lumetto"}};
  // One frame in the window's order: a new action frame, the header, then the dialogs over it. The
  // header has to come first so the test covers what the dialog's backdrop does to controls that
  // are already laid out.
  const auto draw = [&] {
    c.w.ui.begin_actions_frame(++c.w.frame_nr);
    return c.w.frames.frame([&](const gui::Context& ctx) {
      gui::UiBuilder b;
      b.max_rect = c.w.frames.screen();
      gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      c.w.ui.rooms().header.ui(ui, settings_of(c.w.ui), c.w.ui, c.w.ui, c.w.ui, c.w.ui.nightly, c.w.host);
      // Supplies a one-label body for the notes dialog, enough for it to be drawn as a modal
      // without the real notes page.
      c.w.ui.dialogs(ctx, c.w.host,
                     app::DialogBodies{[](gui::Ui& ui, bool&, app::LauncherUi&, palevo_launcher_ui::settings::Settings&,
                                          app::Dialog&, app::Host&) { ui.label("Release notes"); }});
    });
  };
  draw();
  // This output is kept to the end of the test, because the node pointers taken from it are used
  // for the later clicks, after many more frames.
  const auto out = draw();
  const auto* settings = node_named(out, "Settings");
  const auto* bell_node = node_named(out, "Announcements");
  const auto* minimize = node_named(out, "Minimize");
  ASSERT_TRUE(settings && bell_node && minimize && settings->bounds && bell_node->bounds && minimize->bounds);
  // The header's controls are the same nodes with the dialog open as without it: the window
  // buttons, drawn above the backdrop from another ui, leave the ids after them as they were.
  {
    const auto id_of = [](const gui::FullOutput& o, std::string_view label) -> std::optional<gui::access::NodeId> {
      for (const auto& [id, node] : o.platform_output.accessibility_update->nodes)
        if (node.label && *node.label == label) return id;
      return std::nullopt;
    };
    const auto open = id_of(out, "Settings");
    // Takes the dialog away for two frames and then puts the same one back, so both id sets come
    // from the same window and differ only in whether the modal is open.
    const auto dialog = std::exchange(c.w.ui.dialog, std::nullopt);
    draw();
    const auto closed = draw();
    c.w.ui.dialog = dialog;
    draw();
    draw();
    // The open frame is already known to contain both buttons, so a button missing from the closed
    // frame fails here too; two empty results can't pass as equal.
    EXPECT_EQ(open, id_of(closed, "Settings"));
    EXPECT_EQ(id_of(out, "Announcements"), id_of(closed, "Announcements"));
  }
  // A click on the backdrop may close the dialog; it never reaches the controls under it.
  const auto reopen = [&] {
    c.w.ui.dialog = app::Dialog{app::Dialog::Notes{"lumetto"}};
    draw();
    draw();
  };
  c.w.frames.click(settings->bounds->center());
  draw();
  // Two outcomes are accepted: the dialog was closed by the backdrop click, or the notes are still
  // open. A "settings" dialog would mean that the click got through to the button.
  EXPECT_TRUE(!c.w.ui.dialog || c.w.ui.dialog->kind_word() == "notes");
  reopen();
  c.w.frames.click(bell_node->bounds->center());
  draw();
  EXPECT_FALSE(c.w.ui.rooms().header.bell.panel_open);
  reopen();
  c.w.frames.click(minimize->bounds->center());
  EXPECT_EQ(commands_of<gui::viewport_command::Minimized>(draw()), 1U);
  EXPECT_TRUE(c.w.ui.dialog.has_value()) << "the window buttons sit above the backdrop";
}

// Frames whose raw input the test writes: pointer presses held over several frames, and the
// window's maximised state as the platform reports it.
struct DragFrames {
  Chrome c;
  double time = 0.0;
  std::optional<bool> maximized;

  gui::FullOutput run(std::vector<gui::Event> events) {
    // Each frame is 50 ms after the last. Two clicks in neighbouring frames are thus close enough
    // to count as a double click.
    time += 0.05;
    gui::RawInput in;
    in.time = time;
    in.screen_rect = c.w.frames.screen();
    in.events = std::move(events);
    // Viewport information is added only when a test sets the state, which leaves "the platform
    // reported nothing" as a case of its own beside true and false.
    if (maximized) {
      gui::ViewportInfo info;
      info.maximized = *maximized;
      in.viewports[gui::ViewportId::ROOT] = info;
    }
    return c.w.frames.ctx.run(std::move(in), [&](const gui::Context& ctx) {
      gui::UiBuilder b;
      b.max_rect = in.screen_rect;
      gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      c.w.ui.rooms().header.ui(ui, settings_of(c.w.ui), c.w.ui, c.w.ui, c.w.ui, c.w.ui.nightly, c.w.host);
    });
  }
  static gui::Event move(gui::Pos2 p) { return gui::event::PointerMoved{p}; }
  // A press or release of the primary button without modifiers. It carries its own position, so a
  // press can follow a release at the same place without a move event.
  static gui::Event button(gui::Pos2 p, bool down) { return gui::event::PointerButton{p, gui::PointerButton::Primary, down, {}}; }
};

// The sum covers the press and every move after it, so the test doesn't depend on which of these
// frames starts the move, only on there being exactly one for each press.
TEST(Header, OnePressAndDragStartsOneSystemMove) {
  for (const TitleBar bar : {TitleBar::Custom, TitleBar::Inset}) {
    DragFrames d;
    d.c.w.host.bar = bar;
    // An empty frame first lays out the header, so that the press in the next frame has a title
    // bar to land on.
    d.run({});
    std::size_t moves = 0;
    const gui::Pos2 at{300, 24};
    moves += commands_of<gui::viewport_command::StartDrag>(d.run({DragFrames::move(at), DragFrames::button(at, true)}));
    // Six steps of 8 points, from x = 308 to x = 348, with the button held. Sending the command on
    // every dragged frame would give up to six here instead of one.
    for (int i = 1; i <= 6; ++i) moves += commands_of<gui::viewport_command::StartDrag>(d.run({DragFrames::move({300.0F + 8.0F * i, 26})}));
    EXPECT_EQ(moves, 1U) << static_cast<int>(bar);
    // Releasing must send nothing either; the total is checked again only after the second drag,
    // where it has to be exactly 2.
    moves += commands_of<gui::viewport_command::StartDrag>(d.run({DragFrames::button({348, 26}, false)}));
    // Another press, another move.
    moves += commands_of<gui::viewport_command::StartDrag>(d.run({DragFrames::button({348, 26}, true)}));
    for (int i = 1; i <= 4; ++i) moves += commands_of<gui::viewport_command::StartDrag>(d.run({DragFrames::move({348.0F - 8.0F * i, 26})}));
    EXPECT_EQ(moves, 2U) << static_cast<int>(bar);
  }

  // A system title bar does the moving itself.
  DragFrames native;
  native.run({});
  std::size_t moves = commands_of<gui::viewport_command::StartDrag>(native.run({DragFrames::move({300, 24}), DragFrames::button({300, 24}, true)}));
  for (int i = 1; i <= 4; ++i) moves += commands_of<gui::viewport_command::StartDrag>(native.run({DragFrames::move({300.0F + 8.0F * i, 24})}));
  EXPECT_EQ(moves, 0U);
}

// An unreported state is treated as not maximised: nothing and false both ask for true, while true
// asks for false. The header must follow what the platform reports and not what it last asked for.
TEST(Header, DoubleClickTogglesTheReportedMaximisedState) {
  for (const std::optional<bool> reported : {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}}) {
    DragFrames d;
    d.c.w.host.bar = TitleBar::Custom;
    d.maximized = reported;
    d.run({});
    const gui::Pos2 at{300, 24};
    std::optional<bool> asked;
    // Two full clicks in two frames. The request may come in either frame, so the loop keeps the
    // last one it sees.
    for (const auto& events : {std::vector<gui::Event>{DragFrames::move(at), DragFrames::button(at, true), DragFrames::button(at, false)},
                               std::vector<gui::Event>{DragFrames::button(at, true), DragFrames::button(at, false)}}) {
      if (auto m = maximize_asked(d.run(events))) asked = m;
    }
    ASSERT_TRUE(asked) << reported.value_or(false);
    EXPECT_EQ(*asked, !reported.value_or(false));
  }
}

// ---------------------------------------------------------------------------------------------
// Dialog title row

TEST(TitleRow, IconGapTitleAndCaption) {
  struct Case {
    bool icon;
    std::string caption;
    float title_x;  // where the title starts from the row's left
  };
  // The icon shifts the title by its width of 40: from x = 4 to x = 44. The caption has no effect
  // on where the title starts.
  for (const Case& k : {Case{false, "", 4.0F}, Case{false, "Version 2.0", 4.0F}, Case{true, "", 44.0F}, Case{true, "Caption", 44.0F}}) {
    Chrome c;
    const auto draw = [&](gui::Ui& ui) {
      // With the style's spacing at zero, the horizontal gaps measured below are those of the row
      // itself.
      ui.spacing_mut().item_spacing.x = 0.0F;
      gui::Image image{std::string(palevo_launcher_ui::icons::BRAND_MARK)};
      palevo_launcher_ui::dialog_kit::title_row(ui, k.icon ? &image : nullptr, "Install Lumetto", k.caption);
      // A marker placed after the row; its top edge shows how much space the row leaves beneath
      // it.
      ui.label("after");
    };
    c.w.frames.page(draw);
    const Painted p = painted(c.w.frames.page(draw));
    std::optional<gui::Rect> title;
    std::optional<gui::Rect> caption;
    std::optional<gui::Rect> after;
    for (const auto& [text, rect] : p.placed) {
      if (text == "Install Lumetto") title = rect;
      // The caption is painted in capitals, so the text searched for is converted in the same way.
      // The check for an empty caption avoids taking an empty text shape for a caption.
      if (!k.caption.empty() && text == palevo_launcher_ui::widgets::upper(k.caption)) caption = rect;
      if (text == "after") after = rect;
    }
    ASSERT_TRUE(title && after);
    EXPECT_NEAR(title->min.x, k.title_x, 0.5F) << k.icon;
    EXPECT_EQ(caption.has_value(), !k.caption.empty());
    // Title and marker make two texts, a caption makes three. An empty caption must not even
    // produce an empty text shape.
    EXPECT_EQ(p.placed.size(), k.caption.empty() ? 2U : 3U) << "an empty caption draws nothing";
    // The row ends at the lower of its text and its 40-point icon. At least 14 points must remain
    // between that edge and whatever follows.
    const float row_bottom = std::max(caption ? caption->max.y : title->max.y, k.icon ? 40.0F : 0.0F);
    EXPECT_GE(after->min.y - row_bottom, 14.0F);
  }
}

// ---------------------------------------------------------------------------------------------
// Footer, update side

AppEntry answered(std::string_view id, proto::Source source, bool failed = false) {
  // An entry that has had an answer from the given source. A failed answer still records its
  // source, which lets a test check that failures are not credited in the status line.
  AppEntry e = app_fixture::entry(id);
  e.latest = failed ? proto::LatestRelease{proto::LatestRelease::Failed{"offline"}} : launcher_ui_support::latest_mac(id, "1.0.0");
  e.source = source;
  return e;
}

TEST(FooterUpdate, StatusLineAndSources) {
  struct Case {
    std::string name;
    bool checking;
    std::optional<std::int64_t> last;
    std::vector<AppEntry> entries;
    std::string text;
  };
  std::vector<Case> cases;
  // A running check wins over everything else: the last check was 10 s ago and has a source, yet
  // neither is mentioned.
  cases.push_back({"running", true, NOW - 10, {answered("lumetto", proto::Source::CodeHost)}, "Checking for updates\u2026"});
  cases.push_back({"never", false, std::nullopt, {answered("lumetto", proto::Source::CodeHost)}, "Not checked yet"});
  // An entry with no answer names no source, so the line stops after the age: 120 s gives "2 min
  // ago".
  cases.push_back({"no answer", false, NOW - 120, {app_fixture::entry("lumetto")}, "Checked 2 min ago"});
  // Only one of the two answers succeeded. The failed one from the maker's API is left out, so
  // GitHub is named alone.
  cases.push_back({"code host", false, NOW - 120,
                   {answered("lumetto", proto::Source::CodeHost), answered("cinvara", proto::Source::MakerApi, true)},
                   "Checked 2 min ago \u00b7 using GitHub"});
  cases.push_back({"catalog", false, NOW - 7'200, {answered("lumetto", proto::Source::MakerApi)}, "Checked 2 h ago \u00b7 using Palevo API"});
  // With both sources present the names come in a fixed order, API first, although the entry
  // answered by GitHub stands first in the list.
  cases.push_back({"both", false, NOW, {answered("lumetto", proto::Source::CodeHost), answered("cinvara", proto::Source::MakerApi)},
                   "Checked just now \u00b7 using Palevo API and GitHub"});
  cases.push_back({"other only", false, NOW, {answered("lumetto", proto::Source::Other)}, "Checked just now"});
  // A last check one day in the future is not shown as a negative age; it reads the same as a
  // check made this moment.
  cases.push_back({"clock went back", false, NOW + 86'400, {}, "Checked just now"});
  for (const Case& c : cases) EXPECT_EQ(footer::update_status(c.checking, c.last, c.entries, NOW), c.text) << c.name;
}

TEST(FooterUpdate, NextCheckNoteOnlyAhead) {
  EXPECT_FALSE(footer::next_check_note(std::nullopt, NOW));
  EXPECT_FALSE(footer::next_check_note(NOW - 1, NOW));
  EXPECT_FALSE(footer::next_check_note(NOW, NOW)) << "at exactly now there is nothing to wait for";
  const auto note = footer::next_check_note(NOW + 1, NOW);
  ASSERT_TRUE(note);
  // The expected time is built with the same clock function, so the check holds in whatever zone
  // the test runs.
  const std::string time = footer::clock_text(NOW + 1);
  EXPECT_EQ(note->long_text, "\u00b7 Next GitHub check at " + time);
  EXPECT_EQ(note->short_text, "\u00b7 Next check at " + time);
}

TEST(FooterUpdate, NoteFitsLongThenShortAndStatusKeepsThirtyPercent) {
  // The row's width, the widths of the long and the short note, and the expected result: whether
  // the long form is used and how much width is left for the status.
  struct Case {
    float row;
    std::optional<float> long_width;
    float short_width;
    footer::NoteFit fit;
  };
  // The note may take at most 70 % of the row. For 500 that is 350: a long note of 350 leaves 150,
  // one of 351 gives way to the short form, and a short form of 420 is cut to 350. For 200 the
  // limit is 140, so 100 fits.
  for (const Case& c : {Case{500, std::nullopt, 0, {true, 500}},  // no note: the whole row
                        Case{500, 350, 200, {true, 150}},         // 70 % exactly: still long
                        Case{500, 351, 200, {false, 300}},        // beyond: the short form
                        Case{500, 351, 420, {false, 150}},        // the status keeps 30 %
                        Case{200, 100, 60, {true, 100}}}) {
    EXPECT_EQ(footer::fit_note(c.row, c.long_width, c.short_width), c.fit) << c.row << " " << c.long_width.value_or(-1);
  }
}

TEST(FooterUpdate, ClockIsTwentyFourHourLocalTime) {
  // Instant and offset are in seconds. 23:00 plus an hour wraps to 00:00, and -60 is the last
  // minute of the day before, so the division must round down and not toward zero. At the ends of
  // the range the offset can't be added without overflow: the largest instant stays at 15:30
  // instead of moving to 16:30.
  for (const auto& [instant, offset, text] : {std::tuple{std::int64_t{0}, 0, "00:00"}, std::tuple{std::int64_t{13 * 3600 + 5 * 60 + 59}, 0, "13:05"},
                                              std::tuple{std::int64_t{23 * 3600}, 3600, "00:00"},
                                              std::tuple{std::int64_t{30 * 60}, -3600, "23:30"},
                                              std::tuple{std::int64_t{-60}, 0, "23:59"},
                                              std::tuple{std::int64_t{0}, 5 * 3600 + 30 * 60, "05:30"},
                                              // Instants at the ends of the range stay there.
                                              std::tuple{std::numeric_limits<std::int64_t>::max(), 3600, "15:30"},
                                              std::tuple{std::numeric_limits<std::int64_t>::min(), -3600, "08:29"}}) {
    EXPECT_EQ(footer::clock_text(instant, offset), text) << instant << " " << offset;
  }

  // The system's zone from TZ, read in a child process so this process's zone stays as it is.
  int fds[2];
  // The pipe has to exist before the fork so that both processes share it: the child writes the
  // clock text and the parent reads it.
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::setenv("TZ", "XST-5:30", 1);
    // A new cache, made after TZ is set, so no offset remembered from the parent's zone is used.
    // In TZ the sign is reversed: "-5:30" means five and a half hours ahead of UTC, so 15:06
    // becomes 20:36.
    palevo_launcher_ui::local_time::system_zone::Cache fresh;
    const std::int64_t t = 1'750'000'000;  // 15:06:40 UTC
    const std::string out = footer::clock_text(t, fresh.offset(t));
    // The child then leaves through _exit, so it runs neither the rest of the tests nor the exit
    // handlers it inherited from the parent.
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now. While that end stayed open, the read loop
  // below would never see the end of the data and would wait forever.
  std::string out;
  char buffer[64];
  ssize_t got = 0;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  // Waiting for the child collects its exit status, so no finished process is left behind for the
  // rest of the run.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(out, "20:36");
}

TEST(FooterUpdate, DrawnWithTheNoteAndTheLinks) {
  Chrome c;
  settings_of(c.w.ui).last_check = NOW - 120;
  c.w.ui.entries = {answered("lumetto", proto::Source::CodeHost)};
  c.w.ui.next_check = NOW + 3'600;
  c.footer_frame();
  const auto out = c.footer_frame();
  // With the developer page closed, the footer shows the update side, which returns no trigger.
  EXPECT_FALSE(c.trigger);
  // The status line is painted in capitals, while the note beside it keeps its case; hence the
  // different spelling of the two searches.
  EXPECT_TRUE(has_text(out, "CHECKED 2 MIN AGO \u00b7 USING GITHUB"));
  EXPECT_TRUE(has_text(out, "\u00b7 Next GitHub check at " + footer::clock_text(NOW + 3'600)));
  for (const char* link : {"Website", "GitHub", "Discord", "X", "Instagram", "LinkedIn", "YouTube", "TikTok"})
    EXPECT_NE(node_named(out, link), nullptr) << link;

  // Narrow: the short note.
  Chrome narrow({420, 300});
  settings_of(narrow.w.ui).last_check = NOW - 120;
  narrow.w.ui.next_check = NOW + 3'600;
  narrow.footer_frame();
  const auto small = narrow.footer_frame();
  EXPECT_FALSE(has_text(small, "Next GitHub check"));
  EXPECT_TRUE(has_text(small, "Next check at"));
}

// ---------------------------------------------------------------------------------------------
// Footer, nightly side

struct Developer {
  std::shared_ptr<Script> clock = std::make_shared<Script>();
  launcher_ui_support::FakeBackend backend{clock};
  nightly::NightlyState state;
  Developer() {
    clock->now = NOW;
    state.backend = palevo_launcher_ui::app::BackendView(&backend);
    for (const char* id : {"lumetto", "cinvara"}) state.entries.emplace_back(app_fixture::app(id));
  }
  // A fresh, verified status of an app whose build was found and can be installed.
  void good(std::size_t i, std::int64_t verified_ago = 60) {
    // The index follows the constructor's order: 0 is lumetto, 1 is cinvara. latest_verified_at
    // takes the value of the last call, not the newest of all, so the order of calls matters when
    // the ages differ.
    AppEntry& e = state.entries[i];
    e.latest = launcher_ui_support::latest_mac(e.app->id, "2.0.0-nightly.20250601.1.1.gabcdefabcdef");
    e.downloadable = true;
    proto::NightlyStatus s;
    s.last_verified = NOW - verified_ago;
    s.last_attempt = NOW - verified_ago;
    state.statuses[std::string(e.app->id)] = s;
    state.latest_verified_at = s.last_verified;
  }
};

TEST(FooterDeveloper, StatusLadder) {
  const auto& p = palevo_launcher_ui::theme::Palette::LIGHT;
  // The expected line is a flag and a text. The flag is true in the cases with a recorded failure,
  // a reported notice, a check problem or a status that is too old. Only the "off" case changes
  // enabled from its default.
  struct Case {
    std::string name;
    std::function<void(Developer&)> set;
    footer::NightlyStatusLine want;
    bool enabled = true;
  };
  const std::vector<Case> cases{
      {"off", [](Developer& d) { d.good(0); d.good(1); }, {false, ""}, false},
      {"not offered", [](Developer& d) { d.state.available = false; }, {false, ""}},
      {"checking", [](Developer& d) { d.state.checking = true; d.good(0); d.good(1); }, {false, "Checking for updates\u2026"}},
      {"problem with a retry in 150 s",
       [](Developer& d) {
         // Both apps are first made good, so the failure added next is the only reason for the
         // result. The remaining wait of 150 s is two and a half minutes and is rounded up to 3.
         d.good(0);
         d.good(1);
         d.state.last_failure.emplace("lumetto", "offline");
         d.state.statuses["cinvara"].retry_at = NOW + 150;
       },
       {true, "Developer builds need attention. Retry available in 3 min"}},
      {"reported notice, no wait",
       [](Developer& d) { d.good(0); d.good(1); d.state.notices.emplace_back("lumetto", "disk full"); },
       {true, "Developer builds need attention."}},
      {"check problem alone",
       [](Developer& d) {
         // A problem in a status raises the flag but gives no text, unlike a recorded failure or a
         // reported notice, which bring the "need attention" sentence.
         d.good(0);
         d.good(1);
         d.state.statuses["cinvara"].problem = "listing unreadable";
       },
       {true, ""}},
      {"next check ahead",
       [](Developer& d) { d.good(0); d.good(1); d.state.next_auto_check_at = NOW + 600; },
       {false, "Next check at " + footer::clock_text(NOW + 600)}},
      {"next check passed", [](Developer& d) { d.good(0); d.good(1); d.state.next_auto_check_at = NOW; }, {false, "Checked 1 min ago"}},
      {"21 599 s still qualifies", [](Developer& d) { d.good(0, 21'599); d.good(1, 120); }, {false, "Checked 5 h ago"}},
      {"21 600 s does not", [](Developer& d) { d.good(0, 21'600); d.good(1, 120); }, {true, ""}},
      {"one of two qualifies", [](Developer& d) { d.good(0); }, {false, ""}},
      {"nothing found",
       [](Developer& d) {
         // good() stores a found build in each entry, so it has to run before the loop replaces
         // those with "no release". The statuses it wrote stay, and from them comes "checked 1 min
         // ago".
         d.good(0);
         d.good(1);
         for (auto& e : d.state.entries) e.latest = proto::LatestRelease{proto::LatestRelease::NoRelease{}};
       },
       {false, "No developer builds available \u00b7 checked 1 min ago"}},
      {"never checked", [](Developer& d) { d.state.latest_verified_at.reset(); }, {false, "Not checked yet"}},
      {"no back end",
       [](Developer& d) {
         // Detaches the back end and also removes every trace of an earlier check, so the line
         // falls back to "Not checked yet" without raising the flag.
         d.good(0);
         d.good(1);
         d.state.backend = {};
         d.state.latest_verified_at.reset();
         d.state.statuses.clear();
       },
       {false, "Not checked yet"}},
  };
  // Each case starts from a new Developer, so no failure, notice or status carries over. In the
  // 21'599 s case the older of two ages is shown: 5 h, rounded down from just under 6, not the 2
  // min of the other app. One second more and the status no longer counts.
  for (const Case& c : cases) {
    Developer d;
    c.set(d);
    EXPECT_EQ(footer::nightly_status_line(d.state, c.enabled, p), c.want) << c.name;
  }
}

TEST(FooterDeveloper, TriggerOnlyWhenAttentionIsNeededAndTheStatusIsALiveRegion) {
  Chrome c;
  settings_of(c.w.ui).nightly_enabled = true;
  auto& n = c.w.ui.nightly;
  // Opens the developer page; this and the enabled setting make the footer show its developer side
  // instead of the update side.
  n.channel = true;
  // Shares the window's script, so this back end and the window agree on the time.
  launcher_ui_support::FakeBackend developer(c.w.script);
  n.backend = palevo_launcher_ui::app::BackendView(&developer);
  n.checking = true;
  c.footer_frame();
  auto out = c.footer_frame();
  EXPECT_FALSE(c.trigger);
  // The pointer belongs to the current output and is last used before that output is replaced
  // further down.
  const auto* status = node_named(out, "Checking for updates\u2026");
  ASSERT_NE(status, nullptr);
  // A polite live region lets a screen reader announce a changed status without interrupting what
  // it is saying.
  EXPECT_EQ(status->live, gui::access::Live::Polite);

  n.checking = false;
  // No retry time is set, so the expected sentence ends without the "Retry available" part.
  n.last_failure.emplace("lumetto", "offline");
  c.footer_frame();
  out = c.footer_frame();
  ASSERT_TRUE(c.trigger);
  EXPECT_NE(node_named(out, "Check details"), nullptr);
  EXPECT_NE(node_named(out, "Developer builds need attention."), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bell

TEST(Bell, CountBadgeAndExpiry) {
  palevo_launcher_ui::settings::Settings s;
  std::vector<Notice> list;
  // Nine notices with different ids, the largest count the badge shows as a number.
  for (int i = 0; i < 9; ++i) list.push_back(notice("announcement:" + std::to_string(i), NOW - i));
  EXPECT_EQ(bell::unread_count(list, s, NOW), 9U);
  EXPECT_EQ(bell::badge_text(9), "9");
  // The tenth is undated and still counts as unread. From ten upward the badge reads "9+",
  // whatever the number.
  list.push_back(notice("announcement:9"));
  EXPECT_EQ(bell::badge_text(bell::unread_count(list, s, NOW)), "9+");
  EXPECT_EQ(bell::badge_text(250), "9+");

  Notice ending = notice("announcement:ending");
  // An expiry is the first moment at which a notice is gone: equal to now it is dropped, one
  // second later it is still listed. The count and the list must use the same rule, or the badge
  // would promise notices that the panel doesn't show.
  ending.expires = NOW;
  Notice later = notice("announcement:later");
  later.expires = NOW + 1;
  const std::vector<Notice> two{ending, later};
  EXPECT_EQ(bell::unread_count(two, s, NOW), 1U) << "an expiry equal to now is no longer listed";
  EXPECT_EQ(bell::shown(two, s, NOW).size(), 1U);

  // The one notice still listed is now read, so the count falls to 0 while the notice itself would
  // remain in the list.
  s.read_notices.insert("announcement:later");
  EXPECT_EQ(bell::unread_count(two, s, NOW), 0U);
}

TEST(Bell, ShownNewestFirstUndatedLastWithoutDismissed) {
  palevo_launcher_ui::settings::Settings s;
  s.dismissed_notices.insert("d");
  s.read_notices.insert("b");
  // The expected order follows from the ages: b at -10 comes first, then a and c, which share -50
  // and keep their list order, then the undated u1 and u2 in theirs. d is the newest but
  // dismissed, so it is left out; b has been read and stays.
  const std::vector<Notice> list{notice("u1"), notice("a", NOW - 50), notice("d", NOW), notice("b", NOW - 10),
                                 notice("u2"), notice("c", NOW - 50)};
  std::vector<std::string> ids;
  for (const Notice& n : bell::shown(list, s, NOW)) ids.push_back(n.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "c", "u1", "u2"}));
}

// The header's bell alone in a frame, with the window's notices.
struct BellFrames {
  Chrome c;
  explicit BellFrames(std::vector<Notice> list) { c.w.ui.notices = std::move(list); }
  // Draws the bell from the right edge, in a row 48 points high, without the rest of the header,
  // so fewer widgets compete for focus and clicks.
  gui::FullOutput frame() {
    return c.w.frames.page([&](gui::Ui& ui) {
      ui.with_layout(gui::Layout::right_to_left(gui::Align::Min), [&](gui::Ui& row) {
        c.w.ui.rooms().header.bell.ui(row, settings_of(c.w.ui), c.w.ui, c.w.ui, 48.0F);
      });
    });
  }
  // Draws a frame to find out where the bell is. It matches the start of the label because the
  // unread count is part of it. Without a bell it records a failure and returns the default
  // position.
  gui::Pos2 bell_at() {
    const auto out = frame();
    for (const auto& [id, node] : out.platform_output.accessibility_update->nodes)
      if (node.label && node.label->starts_with("Announcements") && node.bounds) return node.bounds->center();
    ADD_FAILURE() << "no bell";
    return {};
  }
};

TEST(Bell, OpeningMarksReadKeepsTheMarksAndDropsTheBadgeNextFrame) {
  BellFrames b({notice("announcement:1", NOW - 100, "First"), notice("announcement:2", NOW - 50, "Second"),
                notice("announcement:3", NOW - 10, "Third", "https://example.org/three")});
  // One of the three is read beforehand, so the badge must say 2 and only the other two may get a
  // mark.
  settings_of(b.c.w.ui).read_notices.insert("announcement:2");
  // A leftover mark from an earlier opening. The comparison after the click fails unless opening
  // replaces the set instead of adding to it.
  b.c.w.ui.rooms().header.bell.unread_marks = {"stale"};
  const gui::Pos2 at = b.bell_at();
  auto out = b.frame();
  const auto* bell_node = node_named(out, "Announcements, 2 unread");
  ASSERT_NE(bell_node, nullptr);
  EXPECT_EQ(bell_node->live, gui::access::Live::Polite);
  // The closed bell must state that it is collapsed; a missing value would not equal false, and a
  // screen reader could then not tell that the button opens something.
  EXPECT_EQ(bell_node->expanded, false);
  EXPECT_TRUE(has_exact(out, "2"));

  // The next frame handles this click. In that one frame the panel opens, the marks are taken and
  // the notices become read, but the old badge is still painted.
  b.c.w.frames.click(at);
  out = b.frame();
  EXPECT_TRUE(b.c.w.ui.rooms().header.bell.panel_open);
  EXPECT_TRUE(has_exact(out, "2")) << "the opening frame keeps the badge";
  EXPECT_EQ(b.c.w.ui.rooms().header.bell.unread_marks,
            (std::set<std::string, std::less<>>{"announcement:1", "announcement:3"}));
  // The one read beforehand plus the two read by opening. The marks have to be taken before this
  // set is filled, or there would be nothing unread left to mark.
  EXPECT_EQ(b.c.w.ui.settings().read_notices.size(), 3U);

  out = b.frame();
  EXPECT_NE(node_named(out, "Announcements"), nullptr);
  EXPECT_EQ(node_named(out, "Announcements")->expanded, true);
  EXPECT_FALSE(has_exact(out, "2")) << "no badge once read";
  EXPECT_EQ(focused_label(out), "Learn more") << "the first notice's link takes focus";

  // Accent marks: one 6 × 6 square per notice unread at opening, none for the read one.
  std::size_t marks = 0;
  for (const auto& s : out.flat_shapes())
    if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v); r && r->rect.width() == 6.0F && r->rect.height() == 6.0F &&
                                                                    r->fill == palevo_launcher_ui::theme::Palette::LIGHT.accent)
      ++marks;
  EXPECT_EQ(marks, 2U);

  // A notice arriving while open is read at once and carries no mark.
  b.c.w.ui.notices.push_back(notice("announcement:4", NOW, "Fourth"));
  b.frame();
  EXPECT_TRUE(b.c.w.ui.settings().read_notices.contains("announcement:4"));
  EXPECT_FALSE(b.c.w.ui.rooms().header.bell.unread_marks.contains("announcement:4"));

  // Escape closes it and gives the bell its focus back.
  b.c.w.frames.key(gui::Key::Escape);
  b.frame();
  EXPECT_FALSE(b.c.w.ui.rooms().header.bell.panel_open);
  out = b.frame();
  EXPECT_EQ(focused_label(out), "Announcements");
}

TEST(Bell, DismissLeavesNextFrameAndIsNeverMarkedRead) {
  BellFrames b({notice("announcement:1", NOW - 100, "Only")});
  // Opens the panel through its state and not through the bell, so the step that moves focus on
  // opening doesn't run.
  b.c.w.ui.rooms().header.bell.panel_open = true;
  b.frame();
  auto out = b.frame();
  const auto* dismiss = node_named(out, "Dismiss");
  ASSERT_TRUE(dismiss && dismiss->bounds);
  EXPECT_EQ(focused_label(out), std::nullopt) << "focus moves only when the panel opens";
  // Both sets are changed by hand between frames: the read set is emptied so that a new entry
  // would show, and the notice is dismissed. Drawing the open panel must not add it back as read.
  settings_of(b.c.w.ui).read_notices.clear();
  settings_of(b.c.w.ui).dismissed_notices.insert("announcement:1");
  b.frame();
  EXPECT_FALSE(b.c.w.ui.settings().read_notices.contains("announcement:1"))
      << "a dismissed notice is never marked read";
  // Brings the notice back, so that its Dismiss button is there for the real click that follows.
  settings_of(b.c.w.ui).dismissed_notices.clear();
  b.frame();

  // The position comes from the output of an earlier frame, which is still held; the notice has
  // returned to the same place since then.
  b.c.w.frames.click(dismiss->bounds->center());
  b.frame();
  EXPECT_TRUE(b.c.w.ui.settings().dismissed_notices.contains("announcement:1"));
  // Dismissing the last notice leaves the panel open, and in the following frame it shows the
  // empty text.
  EXPECT_TRUE(b.c.w.ui.rooms().header.bell.panel_open);
  out = b.frame();
  EXPECT_TRUE(has_text(out, "No announcements"));
}

TEST(Bell, ClickOutsideClosesWithoutMovingFocus) {
  BellFrames b({notice("announcement:1", NOW, "Only")});
  b.c.w.ui.rooms().header.bell.panel_open = true;
  b.frame();
  b.frame();
  // A point near the lower left corner of the 960 by 640 window, far from the bell at the right
  // edge of the header.
  b.c.w.frames.click({20, 600});
  b.frame();
  EXPECT_FALSE(b.c.w.ui.rooms().header.bell.panel_open);
  // Unlike Escape, a click elsewhere must not pull the focus back to the bell, since the user has
  // just pointed at something else.
  EXPECT_EQ(focused_label(b.frame()), std::nullopt);
}

TEST(Bell, OddNoticesGiveThePanelsTexts) {
  // Neither title nor body; the panel still has to draw the other notices around it.
  Notice empty = notice("announcement:empty", std::nullopt, "");
  empty.body.clear();
  // The first second of year 1 in UTC; the next notice has the last second of year 9999. They test
  // the date text at both ends of the four-digit years.
  Notice ancient = notice("announcement:ancient", -62'135'596'800, "Ancient");
  Notice future = notice("announcement:future", 253'402'300'799, "Future");
  Notice unsafe = notice("announcement:unsafe", NOW, "Unsafe", "javascript:alert(1)");
  BellFrames b({empty, ancient, future, unsafe});
  const gui::Pos2 at = b.bell_at();
  b.c.w.frames.click(at);
  b.frame();
  auto out = b.frame();
  EXPECT_TRUE(has_text(out, "Ancient"));
  EXPECT_TRUE(has_text(out, "DEC 31, 9999"));
  EXPECT_TRUE(has_text(out, "Future"));
  EXPECT_EQ(node_named(out, "Dismiss") != nullptr, true);

  // The unsafe link: refused by the gate and logged; the panel stays open.
  const auto* more = node_named(out, "Learn more");
  ASSERT_TRUE(more && more->bounds);
  std::vector<std::string> warnings;
  {
    // The capture covers just the click and the frame that handles it, so the single warning
    // expected below must come from following this link.
    tovrin_test_support::LogCapture log;
    b.c.w.frames.click(more->bounds->center());
    out = b.frame();
    warnings = log.messages(tovrin_log::Level::Warn);
  }
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_NE(warnings.front().find("javascript:alert(1)"), std::string::npos);
  EXPECT_TRUE(b.c.w.ui.rooms().header.bell.panel_open);
  // The log alone would not show that the link was refused; the frame's commands must also hold no
  // request to open a URL.
  for (const auto& c : out.platform_output.commands) EXPECT_FALSE(std::holds_alternative<gui::command::OpenUrl>(c));
}

TEST(Bell, EmptyPanel) {
  Notice gone = notice("announcement:gone");
  // Expired one second ago. The bell's label therefore has no count, and the panel shows the empty
  // text although the window's list still holds the notice.
  gone.expires = NOW - 1;
  BellFrames b({gone});
  const gui::Pos2 at = b.bell_at();
  const auto closed = b.frame();
  EXPECT_NE(node_named(closed, "Announcements"), nullptr);
  b.c.w.frames.click(at);
  b.frame();
  EXPECT_TRUE(has_text(b.frame(), "No announcements"));
}

}  // namespace

}  // namespace chrome_test
