/*
 * Plays the consent and uninstall dialogs and the check-details popup of the developer-builds
 * page, with pointer and keys. Overlays::frame() lays out a small page with an opener and a
 * trigger, then runs the popup and the dialogs, applying queued actions after each. A test changes
 * state or queues input, calls frame(), and reads the outcome from the painted output, the
 * accessibility tree, the window's state or the commands the script received. Focus is often
 * checked only after one or two further frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/nightly.hpp>

#include "support/settings_hand.hpp"
#include "nightly/overlays.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace nightly_overlays_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace nightly = palevo_launcher_ui::nightly;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::model::AppEntry;

// Only dates the statuses' last attempts, which lie 90 s before it; no clock is set from it.
constexpr std::int64_t NOW = 1'750'000'000;

// Finds the first node whose label is exactly this text, whatever its role. The result points into
// out, so the output has to be kept for as long as the node is used.
const gui::access::Node* overlay_node(const gui::FullOutput& out, std::string_view label) {
  if (!out.platform_output.accessibility_update) return nullptr;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes)
    if (node.label && *node.label == label) return &node;
  return nullptr;
}

// The name of the control that has the focus, as the accessibility tree says.
std::optional<std::string> focused_name(const gui::FullOutput& out) {
  // A missing tree, a focus without a node and a node without a label all give nullopt.
  if (!out.platform_output.accessibility_update) return std::nullopt;
  const auto& update = *out.platform_output.accessibility_update;
  const auto* node = update.find(update.focus);
  return node != nullptr ? node->label : std::nullopt;
}

// Searches what is painted, on every layer, where overlay_node searches what is announced. The
// text may be part of a longer one but must lie within a single text shape.
bool overlay_text(const gui::FullOutput& out, std::string_view text) {
  for (const auto& layer : out.layers)
    for (const auto& s : layer.shapes)
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text.find(text) != std::string::npos)
        return true;
  return false;
}

// The window's frame as far as the overlays go: an opener button on the page, the footer's trigger
// near the bottom, the popup, then the dialogs (the confirmations among them) and the actions.
struct Overlays {
  // The order of these members matters: main's initialiser puts developer into the main script,
  // and w is then built from main.
  std::shared_ptr<Script> developer = std::make_shared<Script>();
  std::shared_ptr<Script> main = [this] {
    auto s = std::make_shared<Script>();
    s->developer = developer;
    return s;
  }();
  Window w{settings_on(), main};
  // Both are filled by frame(), so they are empty until it has run once; trigger is also empty
  // after a frame that hid it.
  std::optional<gui::Id> opener;
  std::optional<gui::Response> trigger;
  // Read by the next frame(), so a test can remove or move the trigger while the popup is open.
  bool show_trigger = true;
  float trigger_y = 600.0F;

  static palevo_launcher_ui::settings::Settings settings_on() {
    palevo_launcher_ui::settings::Settings s;
    s.nightly_enabled = true;
    return s;
  }
  // Without accessibility switched on there would be no tree for overlay_node and click() to
  // search. The channel flag is one of the conditions for the popup to stay open.
  Overlays() {
    gui::access::set_enabled(w.frames.ctx, true);
    w.ui.nightly.channel = true;
  }
  // The popup runs after the page because it needs this frame's trigger. The first flush lets the
  // dialogs see what the popup asked for, the second applies the dialogs' answers before the test
  // reads the state.
  gui::FullOutput frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    auto out = w.frames.frame([&](const gui::Context& c) {
      // Noted before the page's widgets run, as they could move the focus.
      w.ui.focus_returns.frame_start = c.focused();
      gui::UiBuilder b;
      b.max_rect = w.frames.screen();
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      opener = ui.button("Opener").id();
      // Fills the gap down to trigger_y, whatever height the opener took.
      ui.add_space(trigger_y - ui.cursor().min.y);
      // Without this, the response of an earlier frame would remain when show_trigger is off.
      trigger.reset();
      if (show_trigger) trigger = palevo_launcher_ui::nightly::check_details_trigger(ui);
      // A null trigger tells the popup that it has nothing to stand above in this frame.
      w.ui.rooms().nightly_overlays.check_details_popup(c, settings_of(w.ui), w.ui, w.ui, w.ui.nightly,
                                                        trigger ? &*trigger : nullptr,
                                                        w.ui.rooms().header.bell.panel_open);
      w.ui.flush_actions();
      w.ui.dialogs(c, w.host);
      w.ui.flush_actions();
    });
    return out;
  }
  bool focused(gui::Id id) const { return w.frames.ctx.has_focus(id); }
  bool popup_open() const { return gui::popup::is_open(w.frames.ctx, gui::Id::make("palevo-launcher-nightly-check-details")); }
  // `kind` asked for by the page's opener, which has the focus.
  void open_from_the_opener(Dialog kind) {
    // Needs an earlier frame(), since opener is dereferenced. The frame in between starts with the
    // opener focused, so that is the focus recorded before the dialog is asked for. The dialog is
    // only queued here; the caller runs the frame that shows it.
    w.frames.ctx.request_focus(*opener);
    frame();
    w.ui.queues().open(std::move(kind));
  }
  void open_consent(bool from_settings) {
    open_from_the_opener(Dialog{Dialog::DeveloperConsent{.from_settings = from_settings}});
  }
  bool consent_shown() const {
    return w.ui.dialog && std::holds_alternative<Dialog::DeveloperConsent>(w.ui.dialog->value);
  }
  // Takes the bounds from a new frame, so they match the current layout, clicks the centre and
  // runs one more frame for the click to act. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  void click(std::string_view label) {
    const auto out = frame();
    const auto* n = overlay_node(out, label);
    ASSERT_TRUE(n && n->bounds) << label;
    w.frames.click(n->bounds->center());
    frame();
  }
};

}  // namespace

// Each row gives where the question was asked, the answer, whether the settings dialog comes back,
// and whether developer builds end up on. Settings return only if the question came from there and
// was turned down; accepting closes the dialog from either place.
TEST(NightlyConsent, AnswersAsAStateTable) {
  enum class Answer { Cancel, Escape, Accept };
  const struct {
    bool from_settings;
    Answer answer;
    bool settings_back;
    bool enabled;
  } cases[] = {
      {true, Answer::Cancel, true, false},  {false, Answer::Cancel, false, false}, {true, Answer::Escape, true, false},
      {false, Answer::Escape, false, false}, {true, Answer::Accept, false, true},  {false, Answer::Accept, false, true},
  };
  for (const auto& c : cases) {
    Overlays o;
    settings_of(o.w.ui).nightly_enabled = false;
    o.w.ui.nightly.channel = false;
    o.frame();
    o.open_consent(c.from_settings);
    const auto out = o.frame();
    EXPECT_TRUE(overlay_text(out, "Enable developer builds?"));
    // The focus on Cancel is read one frame after the question first appears.
    const auto shown = o.frame();
    const auto* cancel = overlay_node(shown, "Cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(focused_name(shown), "Cancel");
    switch (c.answer) {
      case Answer::Cancel: o.click("Cancel"); break;
      case Answer::Escape:
        o.w.frames.key(gui::Key::Escape);
        o.frame();
        break;
      case Answer::Accept: o.click("Enable developer builds"); break;
    }
    // The row number for the messages. The subtraction works because c is a reference into cases;
    // with a copy the two addresses would be unrelated.
    const int at = static_cast<int>(&c - cases);
    EXPECT_FALSE(o.consent_shown()) << at;
    EXPECT_EQ(o.w.ui.settings().nightly_enabled, c.enabled) << at;
    EXPECT_EQ(o.w.ui.dialog, c.settings_back ? std::optional(Dialog{Dialog::Settings{}}) : std::nullopt) << at;
    EXPECT_EQ(o.w.ui.nightly.channel, c.enabled) << at;
    EXPECT_EQ(o.w.ui.nightly.focus_switch, c.enabled) << at;
    o.frame();
    o.frame();
    // Focus goes back to the opener unless the channel switch takes it.
    EXPECT_EQ(o.focused(*o.opener), !c.enabled) << at;
  }
}

TEST(NightlyConsent, ReturnOnTheFocusedCancelAnswersCancel) {
  Overlays o;
  settings_of(o.w.ui).nightly_enabled = false;
  o.frame();
  // Asked from the page, not from settings, so no dialog may be left once the question is
  // answered.
  o.open_consent(false);
  o.frame();
  o.frame();
  // The test never moves the focus itself after opening. Enter thus reaches the control that the
  // dialog focused, and developer builds must remain off.
  o.w.frames.key(gui::Key::Enter);
  o.frame();
  o.frame();
  EXPECT_FALSE(o.consent_shown());
  EXPECT_FALSE(o.w.ui.settings().nightly_enabled);
  EXPECT_FALSE(o.w.ui.dialog);
}

TEST(NightlyUninstall, CancelKeepsTheBuildConfirmSendsOneUninstall) {
  for (const bool confirm : {false, true}) {
    Overlays o;
    o.frame();
    o.open_from_the_opener(Dialog{Dialog::DeveloperUninstall{"lumetto"}});
    auto out = o.frame();
    EXPECT_TRUE(overlay_text(out, "Uninstall developer build?"));
    // Heard as a dialog by its title, its sentence read too.
    const auto& nodes = out.platform_output.accessibility_update->nodes;
    // Searched by role, because the dialog's name isn't read from its own label: labelled_by holds
    // the id of the title's node, which is followed below.
    const auto dialog = std::ranges::find_if(nodes, [](const auto& n) { return n.second.role == gui::access::Role::Dialog; });
    ASSERT_NE(dialog, nodes.end());
    EXPECT_TRUE(dialog->second.modal);
    ASSERT_EQ(dialog->second.labelled_by.size(), 1U);
    const auto* title = out.platform_output.accessibility_update->find(dialog->second.labelled_by.front());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->label, std::optional<std::string>("Uninstall developer build?"));
    EXPECT_TRUE(overlay_node(out, "Only this developer build will be removed. Stable copies and user data are kept."));
    // The button has the title's words without the question mark, so the exact match in
    // overlay_node can't confuse the two.
    o.click(confirm ? "Uninstall developer build" : "Cancel");
    EXPECT_FALSE(o.w.ui.dialog);
    // Compares the whole list of uninstalls sent, so a second command or one for another app would
    // fail as well.
    EXPECT_EQ(o.developer->sent_of<cmd::Uninstall>(),
              confirm ? std::vector<cmd::Uninstall>{{"lumetto"}} : std::vector<cmd::Uninstall>{});
    o.frame();
    o.frame();
    EXPECT_EQ(o.focused(*o.opener), !confirm) << "focus back to the opener after a cancel only";
  }
}

TEST(NightlyCheckDetails, PlaceAboveTheTriggerInsideTheWindow) {
  const gui::Rect window = gui::Rect::from_min_size({0, 0}, {960, 640});
  // The width stops at 560. The trigger starts at 900, where the popup would run out of the
  // window, so its right edge is held 6 points inside: left is 960 - 6 - 560 = 394. The height is
  // the trigger's top less 38, 600 - 38 = 562.
  const auto place = nightly::details_popup_place(window, gui::Rect::from_min_size({900, 600}, {100, 20}));
  ASSERT_TRUE(place);
  EXPECT_FLOAT_EQ(place->width, 560);
  EXPECT_FLOAT_EQ(place->max_height, 562);
  EXPECT_FLOAT_EQ(place->left, 960 - 6 - 560);
  // With 6 points kept free on both sides, a window 200 wide leaves 200 - 12 = 188.
  const auto narrow = nightly::details_popup_place(gui::Rect::from_min_size({0, 0}, {200, 640}),
                                                   gui::Rect::from_min_size({0, 600}, {100, 20}));
  ASSERT_TRUE(narrow);
  EXPECT_FLOAT_EQ(narrow->width, 188);
  EXPECT_FLOAT_EQ(narrow->left, 6);
  // The width left over must be more than 30: a window of 42 leaves exactly 30 and gets no place,
  // while 42.5 leaves 30.5 and does.
  EXPECT_FALSE(nightly::details_popup_place(gui::Rect::from_min_size({0, 0}, {42, 640}),
                                            gui::Rect::from_min_size({0, 600}, {20, 20})));
  EXPECT_TRUE(nightly::details_popup_place(gui::Rect::from_min_size({0, 0}, {42.5F, 640}),
                                           gui::Rect::from_min_size({0, 600}, {20, 20})));
  // A trigger whose top is at 38 leaves 38 - 38 = 0 points of height, so there is no place.
  EXPECT_FALSE(nightly::details_popup_place(window, gui::Rect::from_min_size({0, 38}, {20, 20})));
}

// Every round opens the popup through its trigger, breaks one condition and runs a single frame.
// The Nothing round breaks none and shows that the popup would otherwise have stayed open.
TEST(NightlyCheckDetails, ClosedWheneverAConditionFails) {
  enum class Spoil {
    Nothing,
    Dialog,
    Drawer,
    Bell,
    Consent,
    Uninstall,
    Alert,
    PageHidden,
    Off,
    Unavailable,
    NoTrigger,
    LowTrigger
  };
  for (const Spoil spoil :
       {Spoil::Nothing, Spoil::Dialog, Spoil::Drawer, Spoil::Bell, Spoil::Consent, Spoil::Uninstall, Spoil::Alert,
        Spoil::PageHidden, Spoil::Off, Spoil::Unavailable, Spoil::NoTrigger, Spoil::LowTrigger}) {
    Overlays o;
    o.click("Check details");
    ASSERT_TRUE(o.popup_open());
    switch (spoil) {
      case Spoil::Nothing: break;
      case Spoil::Dialog: o.w.ui.dialog = Dialog{Dialog::Settings{}}; break;
      case Spoil::Drawer: o.w.ui.details_app = "lumetto"; break;
      // frame() hands this flag to the popup, so an open bell panel counts in the very next frame.
      case Spoil::Bell: o.w.ui.rooms().header.bell.panel_open = true; break;
      case Spoil::Consent: o.w.ui.dialog = Dialog{Dialog::DeveloperConsent{}}; break;
      case Spoil::Uninstall: o.w.ui.dialog = Dialog{Dialog::DeveloperUninstall{"lumetto"}}; break;
      case Spoil::Alert: o.w.ui.alerts.push_back(core::notices::Notice{.id = "alert:x"}); break;
      case Spoil::PageHidden: o.w.ui.nightly.channel = false; break;
      case Spoil::Off: settings_of(o.w.ui).nightly_enabled = false; break;
      case Spoil::Unavailable: o.w.ui.nightly.available = false; break;
      case Spoil::NoTrigger: o.show_trigger = false; break;
      // This asks for a trigger so near the top that the 38 points the placement takes off aren't
      // there.
      case Spoil::LowTrigger: o.trigger_y = 30; break;
    }
    o.frame();
    EXPECT_EQ(o.popup_open(), spoil == Spoil::Nothing) << static_cast<int>(spoil);
  }
}

TEST(NightlyCheckDetails, TabClosesEscapeClosesAndFocusesTheTrigger) {
  Overlays o;
  o.click("Check details");
  auto out = o.frame();
  ASSERT_TRUE(o.popup_open());
  ASSERT_TRUE(o.trigger);
  const auto* node = out.platform_output.accessibility_update->find(gui::access::node_id(o.trigger->id()));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->expanded, std::optional<bool>(true));

  o.w.frames.key(gui::Key::Escape);
  out = o.frame();
  EXPECT_FALSE(o.popup_open());
  // The popup is gone in the frame that took Escape; the focus on the trigger is checked one frame
  // later.
  o.frame();
  EXPECT_TRUE(o.focused(o.trigger->id()));
  // Looked up again because out was assigned a new frame, and the earlier node pointed into the
  // old one.
  node = out.platform_output.accessibility_update->find(gui::access::node_id(o.trigger->id()));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->expanded, std::optional<bool>(false));

  // Escape closed the popup, so it is opened again for Tab.
  o.click("Check details");
  ASSERT_TRUE(o.popup_open());
  o.w.frames.key(gui::Key::Tab);
  o.frame();
  EXPECT_FALSE(o.popup_open());
}

TEST(NightlyCheckDetails, ListsNoticesFailureAndAppsWithProblems) {
  Overlays o;
  AppEntry* lumetto = nullptr;
  for (auto& e : o.w.ui.nightly.entries)
    if (e.app->id == "lumetto") lumetto = &e;
  ASSERT_TRUE(lumetto);
  // Lumetto now has two errors, a failed lookup here and the problem in its status below. The
  // popup is expected to show the status's text.
  lumetto->latest = proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}};
  proto::NightlyStatus status;
  status.last_attempt = NOW - 90;
  status.problem = "the build listing couldn't be read";
  o.w.ui.nightly.statuses["lumetto"] = status;
  // The first notice repeats Lumetto's status problem word for word and must not be listed again;
  // the second has no such status and must appear.
  o.w.ui.nightly.notices = {{"lumetto", "the build listing couldn't be read"}, {"cinvara", "the disk is full"}};
  // This id matches no app name, so the line is expected to show the id itself.
  o.w.ui.nightly.last_failure = std::pair<std::string, std::string>{"no-such-app", "it broke"};
  o.click("Check details");
  const auto out = o.frame();
  EXPECT_TRUE(overlay_text(out, "Cinvara developer build: the disk is full"));
  EXPECT_FALSE(overlay_text(out, "Lumetto developer build:")) << "a notice its status already reports is left out";
  EXPECT_TRUE(overlay_text(out, "no-such-app developer build: it broke"));
  EXPECT_TRUE(overlay_text(out, "the build listing couldn't be read")) << "the status's own error, not the verdict";
  EXPECT_FALSE(overlay_text(out, "Couldn\u2019t verify the latest build."));
  EXPECT_TRUE(overlay_text(out, "Last attempt:"));

  // The frame stands 6 points above the trigger, from its first shown frames on.
  std::optional<gui::Rect> frame;
  for (const auto& layer : out.layers) {
    if (layer.layer.id != gui::Id::make("palevo-launcher-nightly-check-details")) continue;
    for (const auto& shape : layer.shapes) {
      // The first Rect on the popup's layer filled with the light canvas colour is taken as its
      // frame.
      if (const auto* r = std::get_if<gui::shape::Rect>(&shape.shape.v); r && r->fill == palevo_launcher_ui::theme::Palette::LIGHT.canvas) {
        frame = r->rect;
        break;
      }
    }
  }
  ASSERT_TRUE(frame && o.trigger);
  EXPECT_NEAR(frame->max.y, o.trigger->rect().min.y - 6.0F, 0.5F);
  EXPECT_NEAR(frame->width(), 560.0F, 0.5F);
}

// With only the status row there is nothing to divide, so no line is expected. A notice adds a
// second part, and exactly one line goes between them.
TEST(NightlyCheckDetails, ASeparatorOnlyBetweenThingsShown) {
  for (const bool with_notice : {false, true}) {
    Overlays o;
    proto::NightlyStatus status;
    status.last_attempt = NOW - 90;
    status.problem = "offline";
    o.w.ui.nightly.statuses["lumetto"] = status;
    if (with_notice) o.w.ui.nightly.notices = {{"cinvara", "the disk is full"}};
    o.click("Check details");
    const auto out = o.frame();
    std::size_t lines = 0;
    for (const auto& layer : out.layers) {
      // Lines on other layers don't count.
      if (layer.layer.id != gui::Id::make("palevo-launcher-nightly-check-details")) continue;
      for (const auto& shape : layer.shapes) {
        if (std::holds_alternative<gui::shape::LineSegment>(shape.shape.v)) ++lines;
      }
    }
    EXPECT_EQ(lines, with_notice ? 1U : 0U);
    EXPECT_TRUE(overlay_text(out, "Last attempt:"));
  }
}

TEST(NightlyCheckDetails, ArrowsScrollTheFocusedListByARow) {
  Overlays o;
  // Giving every app a problem puts many rows into the list. It has to be longer than its view, or
  // the arrow would have nothing to scroll.
  for (const auto& e : o.w.ui.nightly.entries) {
    proto::NightlyStatus status;
    status.last_attempt = NOW - 90;
    status.problem = "offline";
    o.w.ui.nightly.statuses[std::string(e.app->id)] = status;
  }
  o.click("Check details");
  o.frame();
  const gui::LayerId popup{gui::Order::Foreground, gui::Id::make("palevo-launcher-nightly-check-details")};
  std::optional<gui::Id> list;
  const gui::WidgetRects widgets = o.w.frames.ctx.prev_pass_widget_rects();
  for (const auto& w : widgets.layer(popup)) {
    // The last focusable widget recorded on the popup's layer is taken as the list.
    if (w.sense.is_focusable()) list = w.id;
  }
  ASSERT_TRUE(list);
  o.w.frames.ctx.request_focus(*list);
  // The list's scroll position is read from where the first app's name is painted: scrolling down
  // moves it up, to a smaller y.
  const auto first_row_y = [&](const gui::FullOutput& out) {
    for (const auto& layer : out.layers) {
      if (layer.layer != popup) continue;
      for (const auto& shape : layer.shapes) {
        if (const auto* t = std::get_if<gui::shape::Text>(&shape.shape.v); t && t->galley->text == o.w.ui.nightly.entries[0].app->name) {
          return t->pos.y;
        }
      }
    }
    // Any comparison with NaN is false, so the test fails if the name isn't painted in either of
    // the frames it compares.
    return std::numeric_limits<float>::quiet_NaN();
  };
  const float before = first_row_y(o.frame());
  ASSERT_TRUE(o.w.frames.ctx.has_focus(*list));
  o.w.frames.key(gui::Key::ArrowDown);
  // One frame takes the key, and the position is read from the next.
  o.frame();
  const float after = first_row_y(o.frame());
  EXPECT_LT(after, before);
  EXPECT_TRUE(o.w.frames.ctx.has_focus(*list)) << "the arrows stay with the list";
  EXPECT_TRUE(o.popup_open());
}

TEST(NightlyCheckDetails, OpeningPutsTheKeysIntoThePopupAsAMenuDoes) {
  const gui::LayerId popup{gui::Order::Foreground, gui::Id::make("palevo-launcher-nightly-check-details")};
  for (const bool by_keys : {false, true}) {
    SCOPED_TRACE(by_keys ? "opened by Enter" : "opened by a click");
    Overlays o;
    // Enough rows that the list scrolls, so a scroll bar is there to pass over.
    for (const auto& e : o.w.ui.nightly.entries) {
      proto::NightlyStatus status;
      status.last_attempt = NOW - 90;
      status.problem = "offline";
      o.w.ui.nightly.statuses[std::string(e.app->id)] = status;
    }
    if (by_keys) {
      // The trigger exists only after a frame, and the focus gets a frame of its own before Enter
      // is pressed.
      o.frame();
      ASSERT_TRUE(o.trigger);
      o.w.frames.ctx.request_focus(o.trigger->id());
      o.frame();
      o.w.frames.key(gui::Key::Enter);
      o.frame();
    } else {
      o.click("Check details");
    }
    ASSERT_TRUE(o.popup_open());
    // Gives the Sense of the focused widget if it was recorded on the popup's layer, and nullopt
    // if nothing has the focus or it lies elsewhere.
    const auto inside = [&] {
      const auto focused = o.w.frames.ctx.focused();
      if (!focused) return std::optional<gui::Sense>{};
      const gui::WidgetRects widgets = o.w.frames.ctx.prev_pass_widget_rects();
      for (const auto& w : widgets.layer(popup))
        if (w.id == *focused) return std::optional<gui::Sense>{w.sense};
      return std::optional<gui::Sense>{};
    };
    // The lookup uses the previous pass's widgets, so the open popup is given another frame first.
    o.frame();
    const auto target = inside();
    ASSERT_TRUE(target) << "focus went into the popup";
    // A scroll bar senses drags, which is how it is told from the list.
    EXPECT_FALSE(target->senses_drag()) << "the list takes the keys, not its scroll bar";
    // Known to hold an id, since target was found through it. The loop then demands the very same
    // widget after each key, not just one inside the popup.
    const auto held = o.w.frames.ctx.focused();
    for (const gui::Key key : {gui::Key::ArrowDown, gui::Key::ArrowUp, gui::Key::PageDown}) {
      o.w.frames.key(key);
      o.frame();
      EXPECT_EQ(o.w.frames.ctx.focused(), held) << "the keys stay inside";
      EXPECT_TRUE(o.popup_open());
    }
    // Closing by the trigger leaves the keys with nothing in the popup.
    o.click("Check details");
    // The same trigger that opened the popup closes it on a second click.
    EXPECT_FALSE(o.popup_open());
    EXPECT_FALSE(inside());
  }
}

}  // namespace nightly_overlays_test
