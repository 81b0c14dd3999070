// The launcher by keyboard alone, headless: Tab's order over the apps page, the settings dialog and the install dialog, the focus ring each
// stop paints and that a pointer's click paints none, the dialogs' trap, Escape's way back to the
// opener, and the ring's contrast in both palettes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <tovrin_theme/color.hpp>
#include <tovrin_theme/contrast.hpp>

#include "support/settings_hand.hpp"
#include "support/window_kit.hpp"
#include "widgets/focus.hpp"

namespace keyboard_test {

using launcher_ui_support::settings_of;

namespace {

namespace app = palevo_launcher_ui::app;
namespace theme = palevo_launcher_ui::theme;
namespace widgets = palevo_launcher_ui::widgets;

constexpr gui::Vec2 SCREEN{1100, 760};

// The window's frames as the program runs them: raw input through the window's hook, every frame
// drawn whole. The framework's own Tab, which follows the toolkit's order, runs in the program's
// window test.
struct Keys {
  // The four apps of the card tests, or the first `apps` of the catalog (none installed).
  explicit Keys(bool framework = false, gui::Vec2 size = SCREEN, std::optional<std::size_t> apps = std::nullopt)
      : w({}, {}, launcher_ui_support::english_here(), size), screen(size) {
    if (framework) {
      EXPECT_TRUE(palevo_launcher_ui::framework::install(w.frames.ctx, "ai.brevant.palevo-launcher"));
    }
    w.ui.attach(w.frames.ctx);
    gui::access::set_enabled(w.frames.ctx, true);
    w.host.bar = app::TitleBar::Custom;
    if (apps) {
      w.ui.entries.erase(w.ui.entries.begin() + static_cast<std::ptrdiff_t>(std::min(*apps, w.ui.entries.size())),
                         w.ui.entries.end());
    } else {
      w.keep_only({"lumetto", "nodric", "motrel", "scribbo"});
    }
    for (std::size_t i = 0; i < w.ui.entries.size(); ++i) {
      auto& e = w.ui.entries[i];
      launcher_ui_support::report(e, i == 1 ? std::optional<std::string>("1.9.0") : std::nullopt,
                                  launcher_ui_support::latest_mac(e.app->id, "2.0.1"));
    }
  }

  launcher_ui_support::Window w;
  gui::Vec2 screen;
  std::vector<gui::Event> events;
  gui::FullOutput out;
  double time = 0.0;

  const gui::Context& ctx() const { return w.frames.ctx; }

  void frame() {
    time += 0.25;
    gui::RawInput in;
    in.time = time;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, screen);
    in.events = std::exchange(events, {});
    gui::ViewportInfo window;
    window.title = "Palevo Launcher";
    window.native_pixels_per_point = 1.0F;
    window.inner_rect = in.screen_rect;
    window.focused = true;
    in.viewports[gui::ViewportId::ROOT] = window;
    w.ui.raw_input(w.frames.ctx, in);
    out = w.frames.ctx.run(std::move(in), [&](const gui::Context& c) { w.ui.ui(c, w.host); });
  }
  // A few frames for what a press set off: a dialog lays out, focus lands, a scroll follows it.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  void key(gui::Key k, gui::Modifiers m = {}) {
    events.push_back(gui::event::Key{k, k, true, false, m});
    events.push_back(gui::event::Key{k, k, false, false, m});
    frame();
    settle();
  }
  void click(gui::Pos2 p) {
    events.push_back(gui::event::PointerMoved{p});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
    frame();
    settle();
  }

  // The focused control's accessible name from the last frame's tree (a control labelled by
  // another node goes by that node's name); "" without focus.
  std::string focused() const {
    const auto& tree = out.platform_output.accessibility_update;
    const auto id = ctx().focused();
    if (!tree || !id) return "";
    const gui::access::Node* node = tree->find(gui::access::node_id(*id));
    if (node == nullptr) return "(no node)";
    if (node->label) return *node->label;
    for (const auto by : node->labelled_by) {
      if (const gui::access::Node* label = tree->find(by); label != nullptr && label->label) return *label->label;
    }
    return "(unnamed)";
  }
  std::optional<gui::Rect> place(const std::string& label) const {
    const auto& tree = out.platform_output.accessibility_update;
    if (!tree) return std::nullopt;
    for (const auto& [id, node] : tree->nodes) {
      if (node.label && *node.label == label && node.bounds) return *node.bounds;
    }
    return std::nullopt;
  }

  // The rings painted in the last frame: 2-point accent outlines without fill, with their layers.
  std::vector<std::pair<gui::LayerId, gui::Rect>> rings() const {
    const gui::Color32 accent = widgets::focus_ring_color(theme::palette(ctx()));
    std::vector<std::pair<gui::LayerId, gui::Rect>> found;
    for (const auto& layer : out.layers) {
      for (const auto& s : layer.shapes) {
        const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v);
        if (r != nullptr && r->stroke.width == widgets::FOCUS_RING_WIDTH && r->stroke.color == accent && r->fill.a == 0) {
          found.emplace_back(layer.layer, r->rect);
        }
      }
    }
    return found;
  }
  // Exactly one ring, around the focused control on its own layer.
  void expect_ring_on_focus() const {
    const auto id = ctx().focused();
    ASSERT_TRUE(id);
    const auto widget = ctx().widget_rect(*id);
    ASSERT_TRUE(widget);
    const auto seen = rings();
    ASSERT_EQ(seen.size(), 1U) << focused();
    EXPECT_EQ(seen[0].first, widget->layer_id) << focused();
    // Kept inside the window, and inside the header or the footer for a control drawn in one.
    const gui::Rect window = gui::Rect::from_min_size({0, 0}, screen);
    const gui::Rect bands[] = {gui::Rect::from_min_size({0, 0}, {screen.x, 48.0F}),
                               gui::Rect::from_min_size({0, screen.y - 34.0F}, {screen.x, 34.0F})};
    gui::Rect room = window;
    const gui::Rect frame = widget->interact_rect;
    for (const gui::Rect& band : bands) {
      if (widget->layer_id == gui::LayerId::background() && band.min.y <= frame.min.y && frame.max.y <= band.max.y)
        room = room.intersect(band);
    }
    EXPECT_EQ(seen[0].second, widgets::focus_ring_rect(frame, room)) << focused();
  }

  // Tab `n` times: the names focused, each stop's ring checked.
  std::vector<std::string> tab(std::size_t n, bool back = false) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
      key(gui::Key::Tab, {.shift = back});
      names.push_back(focused());
      expect_ring_on_focus();
    }
    return names;
  }
};

// Tab from `first` (the name focused once the view opened) until focus comes round to it again.
std::vector<std::string> round_from(Keys& k, const std::string& first, std::size_t limit = 60) {
  std::vector<std::string> seen{first};
  for (std::size_t i = 0; i < limit; ++i) {
    const auto next = k.tab(1);
    if (next.front() == first) return seen;
    seen.push_back(next.front());
  }
  ADD_FAILURE() << "Tab never came back to " << first;
  return seen;
}

// Tab until `name` is focused; false when it never is.
bool tab_to(Keys& k, const std::string& name, std::size_t limit = 60) {
  for (std::size_t i = 0; i < limit; ++i) {
    if (k.tab(1).front() == name) return true;
  }
  return false;
}

TEST(Keyboard, TabGoesInReadingOrderWithARingAtEveryStop) {
  struct Case {
    const char* name;
    // How the view opens from the apps page: the control Enter activates; none for the page itself.
    std::optional<std::string> opener;
    std::vector<std::string> order;  // from the stop focused first
  };
  // Each app's card: the card, its top band, then its actions.
  const auto card = [](const std::string& app, std::vector<std::string> actions) {
    std::vector<std::string> stops{app + " details", "GitHub"};
    stops.insert(stops.end(), actions.begin(), actions.end());
    stops.push_back("Pin " + app + " to top");
    stops.push_back("More actions for " + app);
    return stops;
  };
  // Header, page tabs and toolbar, the cards row by row, the footer.
  std::vector<std::string> apps{"Announcements", "Settings", "Minimize", "Maximize", "Close",
                                "Apps", "Fonts", "Check for updates", "Update 1 app", "Sort", "Search apps",
                                "Show apps as cards", "Show apps as a table"};
  for (const auto& stops : {card("Nodric", {"Open 1.9.0 without updating. 2.0.1 stays available.", "Update to 2.0.1"}),
                            card("Lumetto", {"Install"}), card("Motrel", {"Install"}), card("Scribbo", {"Install"})}) {
    apps.insert(apps.end(), stops.begin(), stops.end());
  }
  for (const char* link : {"Website", "GitHub", "Discord", "X", "Instagram", "LinkedIn", "YouTube", "TikTok"}) {
    apps.emplace_back(link);
  }
  const std::vector<Case> cases{
      {"apps page", std::nullopt, apps},
      // Both columns, each top to bottom, then the footer; Tab comes round inside the dialog.
      {"settings dialog",
       "Settings",
       {"Language",
        "Check for updates",
        "Automatically download and install updates",
        "Ask for permission once when updating all apps",
        "Simultaneous downloads",
        "Notify me when an installed app has an update",
        "Include pre-releases (betas and release candidates)",
        "Launcher version",
        "Match system",
        "Dark",
        "Light",
        "Hide community apps",
        "Discover nightly builds (Developer Builds page)",
        "Join the Discord",
        "Website",
        "GitHub",
        "X",
        "Instagram",
        "LinkedIn",
        "YouTube",
        "TikTok",
        "Install folder",
        "Browse…",
        "Use default",
        "Allow font downloads",
        "Show font previews",
        "Advanced",
        "Font sources",
        "Index address",
        "(unnamed)",
        "Keep running in the tray when the window is closed",
        "Start Palevo Launcher when I log in",
        "Quit Palevo Launcher",
        "Done"}},
      {"install dialog", "Install", {"Install folder", "Browse…", "Use default", "Cancel", "Install"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    k.settle();
    std::vector<std::string> seen;
    if (c.opener) {
      ASSERT_TRUE(tab_to(k, *c.opener));
      k.key(gui::Key::Enter);
      // The dialog opens on its first control, ringed: focus came from the keyboard.
      ASSERT_TRUE(k.w.ui.dialog);
      k.expect_ring_on_focus();
      seen = round_from(k, k.focused());
    } else {
      seen = round_from(k, k.tab(1).front());
    }
    EXPECT_EQ(seen, c.order);
    // Shift+Tab goes the same way back.
    if (seen.size() > 2) {
      EXPECT_EQ(k.tab(2, true), (std::vector<std::string>{seen.back(), seen[seen.size() - 2]}));
    }
  }
}

// The table builds in full only the rows near the window's sight: Tab and Shift+Tab go through a
// long table in a short window, stop for stop, as through one drawn whole in a tall window, each
// stop scrolled into sight with its ring.
TEST(Keyboard, TabGoesThroughATableTallerThanTheWindowAsThroughOneDrawnWhole) {
  const auto rounds = [](gui::Vec2 size) {
    Keys k(false, size, 12);
    settings_of(k.w.ui).view = palevo_launcher_ui::settings::ViewMode::Table;
    k.settle();
    auto forth = round_from(k, k.tab(1).front(), 120);
    return std::pair{forth, k.tab(forth.size(), true)};
  };
  const auto [whole, whole_back] = rounds({1100, 1600});
  ASSERT_NE(std::ranges::find(whole, "More actions for Slidra"), whole.end());
  const auto [tall, tall_back] = rounds(SCREEN);
  EXPECT_EQ(tall, whole);
  EXPECT_EQ(tall_back, whole_back);
}

// A control keeps focus however far the page scrolls away from it, and the keyboard goes on
// from it.
TEST(Keyboard, AControlOfTheTableKeepsFocusScrolledFarOutOfSight) {
  Keys k(false, SCREEN, 20);
  settings_of(k.w.ui).view = palevo_launcher_ui::settings::ViewMode::Table;
  k.settle();
  ASSERT_TRUE(tab_to(k, "More actions for Lumetto"));
  const auto focused = k.ctx().focused();
  const auto at = k.place("More actions for Lumetto");
  ASSERT_TRUE(at);
  k.events.push_back(gui::event::PointerMoved{{550, 400}});
  k.events.push_back(gui::event::MouseWheel{.delta = {0, -5000}});
  k.settle();
  EXPECT_EQ(k.ctx().focused(), focused);
  EXPECT_EQ(k.focused(), "More actions for Lumetto");
  // Scrolled: the row is far above the window now.
  ASSERT_TRUE(k.place("More actions for Lumetto"));
  EXPECT_LT(k.place("More actions for Lumetto")->max.y, at->min.y - 600);
  // Tab goes on to the next row's details, brought back into sight.
  EXPECT_EQ(k.tab(1), std::vector<std::string>{"Nodric details"});
}

// The window's controls are all the toolkit's: with the framework installed, whose focus finds no
// stop of its own, Tab still goes from control to control.
TEST(Keyboard, WithTheFrameworkInstalledTabStillMovesAlongTheToolkitsControls) {
  Keys k(true);
  k.settle();
  EXPECT_EQ(k.tab(3), (std::vector<std::string>{"Announcements", "Settings", "Minimize"}));
  EXPECT_EQ(k.tab(1, true), (std::vector<std::string>{"Settings"}));
}

TEST(Keyboard, EscapeClosesTheOverlayAndFocusGoesBackToItsOpener) {
  struct Case {
    const char* name;
    std::string opener;
    bool dialog;  // else the details drawer
  };
  const std::vector<Case> cases{
      {"settings dialog", "Settings", true},
      {"install dialog", "Install", true},
      {"details drawer", "Lumetto details", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    k.settle();
    ASSERT_TRUE(tab_to(k, c.opener));
    k.key(gui::Key::Enter);
    EXPECT_EQ(k.w.ui.dialog.has_value(), c.dialog);
    EXPECT_EQ(k.w.ui.details_app.has_value(), !c.dialog);
    EXPECT_NE(k.focused(), c.opener) << "focus moved into the overlay";
    k.expect_ring_on_focus();
    k.key(gui::Key::Escape);
    EXPECT_FALSE(k.w.ui.dialog);
    EXPECT_FALSE(k.w.ui.details_app);
    EXPECT_EQ(k.focused(), c.opener);
    k.expect_ring_on_focus();
  }
}

TEST(Keyboard, APointersClickShowsNoRingAndTabStartsAtTheDialogsFirstControl) {
  Keys k;
  k.settle();
  const auto settings = k.place("Settings");
  ASSERT_TRUE(settings);
  k.click(settings->center());
  ASSERT_TRUE(k.w.ui.dialog);
  EXPECT_EQ(k.focused(), "") << "nothing in the dialog looks pressed, and the opener let go";
  EXPECT_TRUE(k.rings().empty());
  EXPECT_EQ(k.tab(1).front(), "Language");  // ringed, as the keyboard moved it
  k.key(gui::Key::Escape);
  EXPECT_EQ(k.focused(), "Settings");
  k.expect_ring_on_focus();
}

// The developer builds' consent, asked for by the settings dialog's switch and declined by Cancel or
// by Escape, gives the dialog back with the focus on the switch and the switch wholly in the body's
// view, however the switch was pressed: by the pointer, by the keyboard, or by a screen reader's
// action, which leaves the focus where it was (the dialog's first control) and the switch out of view.
TEST(Keyboard, ADeclinedConsentGivesTheSettingsDialogBackOnTheSwitchThatAskedForIt) {
  const std::string asked = "Discover nightly builds (Developer Builds page)";
  enum class Press { Pointer, Keyboard, Reader };
  for (const Press press : {Press::Pointer, Press::Keyboard, Press::Reader}) {
    for (const bool escape : {false, true}) {
      SCOPED_TRACE(std::string(press == Press::Pointer    ? "pointer"
                               : press == Press::Keyboard ? "keyboard"
                                                          : "reader") +
                   (escape ? ", Escape" : ", Cancel"));
      Keys k;
      k.settle();
      ASSERT_TRUE(tab_to(k, "Settings"));
      k.key(gui::Key::Enter);
      ASSERT_EQ(k.focused(), "Language");
      const auto node_of = [&](const std::string& label) -> std::optional<gui::access::NodeId> {
        for (const auto& [id, node] : k.out.platform_output.accessibility_update->nodes)
          if (node.label == label) return id;
        return std::nullopt;
      };
      // The switch wholly in the body's view, as its widget's interaction shows.
      const auto in_view = [&] {
        const auto id = node_of(asked);
        const auto widget = id ? k.ctx().widget_rect(gui::Id::from_hash(id->value)) : std::nullopt;
        return widget && widget->interact_rect.height() >= widget->rect.height() - 0.5F &&
               widget->interact_rect.width() >= widget->rect.width() - 0.5F;
      };
      ASSERT_FALSE(in_view()) << "the switch starts below the body's view";
      switch (press) {
        case Press::Pointer: {
          const auto done = k.place("Done");
          ASSERT_TRUE(done);
          for (int i = 0; i < 20 && !in_view(); ++i) {
            k.events.push_back(gui::event::PointerMoved{{done->center().x, done->min.y - 150.0F}});
            k.events.push_back(gui::event::MouseWheel{.delta = {0, -60}});
            k.settle();
          }
          ASSERT_TRUE(in_view());
          k.click(k.place(asked)->center());
          break;
        }
        case Press::Keyboard:
          ASSERT_TRUE(tab_to(k, asked));
          k.key(gui::Key::Space);
          break;
        case Press::Reader: {
          const auto id = node_of(asked);
          ASSERT_TRUE(id);
          k.events.push_back(gui::event::AccessibilityAction{{gui::access::Action::Click, *id, std::nullopt}});
          k.frame();
          k.settle();
          break;
        }
      }
      ASSERT_TRUE(k.w.ui.dialog && std::holds_alternative<app::Dialog::DeveloperConsent>(k.w.ui.dialog->value));
      if (escape) {
        k.key(gui::Key::Escape);
      } else {
        const auto cancel = k.place("Cancel");
        ASSERT_TRUE(cancel);
        k.click(cancel->center());
      }
      ASSERT_TRUE(k.w.ui.dialog && std::holds_alternative<app::Dialog::Settings>(k.w.ui.dialog->value));
      EXPECT_EQ(k.focused(), asked);
      EXPECT_TRUE(in_view()) << k.place(asked)->min.y;
    }
  }
}

TEST(Keyboard, TheRingStandsOutFromBothPalettesAndStaysOnTheScreen) {
  const auto rgb = [](gui::Color32 c) { return tovrin_theme::color::Rgba::rgb(c.r, c.g, c.b); };
  for (const theme::Palette* p : {&theme::Palette::LIGHT, &theme::Palette::DARK}) {
    SCOPED_TRACE(p->dark ? "dark" : "light");
    // Pages, dialogs, popups and the drawer's sheet all lie on the canvas.
    EXPECT_GE(tovrin_theme::contrast::contrast_ratio(rgb(widgets::focus_ring_color(*p)), rgb(p->canvas)), 3.0);
  }
  struct Case {
    const char* name;
    gui::Rect frame;
    gui::Rect room;  // the window, or the panel the control is drawn in
    gui::Rect ring;  // the stroke's centre line
  };
  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {400, 300});
  const gui::Rect header = gui::Rect::from_min_size({0, 0}, {400, 48});
  const std::vector<Case> cases{
      {"inside: just outside the frame", {{10, 10}, {50, 40}}, screen, {{9, 9}, {51, 41}}},
      {"in the top right corner: pulled in", {{352, 0}, {400, 30}}, screen, {{351, 1}, {399, 31}}},
      {"wider than the screen", {{-20, 100}, {420, 134}}, screen, {{1, 99}, {399, 135}}},
      {"as tall as its panel: the bottom edge kept inside it", {{352, 0}, {400, 48}}, header, {{351, 1}, {399, 47}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widgets::focus_ring_rect(c.frame, c.room), c.ring) << c.name;
  }
}

// The window as a screen reader meets it over the settings dialog, on the program's road (the
// framework in the window) and on the toolkit's alone: what the reader sends in one batch, and
// the title bar's buttons that the dialog's window covers.
struct Reader {
  explicit Reader(bool framework) : k(framework, {1120, 760}) { k.settle(); }
  Keys k;

  std::optional<gui::access::NodeId> node_of(const std::string& label) const {
    for (const auto& [id, node] : k.out.platform_output.accessibility_update->nodes)
      if (node.label == label) return id;
    return std::nullopt;
  }
  const gui::access::Node* node(const std::string& label) const {
    const auto id = node_of(label);
    return id ? k.out.platform_output.accessibility_update->find(*id) : nullptr;
  }
  static gui::Event press(gui::access::NodeId id) {
    return gui::event::AccessibilityAction{{gui::access::Action::Click, id, std::nullopt}};
  }
  // The title bar's commands (minimize, maximize, close) of the frames that take these events and
  // settle after them.
  std::vector<gui::ViewportCommand> run(std::vector<gui::Event> events) {
    std::vector<gui::ViewportCommand> sent;
    k.events = std::move(events);
    for (int i = 0; i < 5; ++i) {
      k.frame();
      for (const auto& [viewport, o] : k.out.viewport_output) {
        for (const auto& c : o.commands) {
          if (std::holds_alternative<gui::viewport_command::Minimized>(c) ||
              std::holds_alternative<gui::viewport_command::Maximized>(c) ||
              std::holds_alternative<gui::viewport_command::Close>(c)) {
            sent.push_back(c);
          }
        }
      }
    }
    return sent;
  }
};

// "Settings" and, in the same batch, a page control the settings dialog then covers: the dialog
// opens and the press behind it never acts.
TEST(ReaderOverDialogs, APressBatchedAfterSettingsNeverReachesThePageBehindTheDialog) {
  for (const bool framework : {true, false}) {
    SCOPED_TRACE(framework ? "with the framework" : "the toolkit alone");
    Reader r(framework);
    const auto settings = r.node_of("Settings");
    const auto pin = r.node_of("Pin Nodric to top");
    ASSERT_TRUE(settings && pin);
    r.run({Reader::press(*settings), Reader::press(*pin)});
    ASSERT_TRUE(r.k.w.ui.dialog && std::holds_alternative<app::Dialog::Settings>(r.k.w.ui.dialog->value));
    EXPECT_TRUE(r.k.w.ui.settings().pinned.empty());
    const gui::access::Node* behind = r.node("Pin Nodric to top");
    ASSERT_NE(behind, nullptr);
    EXPECT_TRUE(behind->inert);
  }
}

// The settings dialog (1000 points wide in a window of 1120 by 760, and nearly as tall) and the
// details drawer cover Minimize and most of Maximize, their centres included: like the page, they
// are inert and take no press, the reader's nor the pointer's. Close, which the pointer reaches,
// stays live and acts.
TEST(ReaderOverDialogs, TheTitleBarsButtonsUnderAModalActOnlyWhereThePointerReachesThem) {
  struct Over {
    const char* opener;
    const char* name;
    bool (*open)(const app::LauncherUi&);
  };
  const Over overs[] = {
      {"Settings", "the settings dialog",
       [](const app::LauncherUi& ui) {
         return ui.dialog && std::holds_alternative<app::Dialog::Settings>(ui.dialog->value);
       }},
      {"Nodric details", "the details drawer",
       [](const app::LauncherUi& ui) { return ui.view().details_app == std::optional<std::string>("nodric"); }},
  };
  for (const Over& over : overs) {
    for (const bool framework : {true, false}) {
      SCOPED_TRACE(std::string(over.name) + (framework ? ", with the framework" : ", the toolkit alone"));
      Reader r(framework);
      r.run({Reader::press(*r.node_of(over.opener))});
      ASSERT_TRUE(over.open(r.k.w.ui));
      struct Button {
        const char* name;
        bool live;
      };
      for (const Button b : {Button{"Minimize", false}, Button{"Maximize", false}, Button{"Close", true}}) {
        SCOPED_TRACE(b.name);
        const gui::access::Node* n = r.node(b.name);
        ASSERT_TRUE(n && n->bounds);
        EXPECT_EQ(n->inert, !b.live);
        const gui::Pos2 centre = n->bounds->center();
        const auto by_reader = r.run({Reader::press(*r.node_of(b.name))});
        EXPECT_EQ(by_reader.size(), b.live ? 1U : 0U);
        r.k.events = {gui::event::PointerMoved{centre},
                      gui::event::PointerButton{centre, gui::PointerButton::Primary, true, {}},
                      gui::event::PointerButton{centre, gui::PointerButton::Primary, false, {}}};
        const auto by_pointer = r.run(std::move(r.k.events));
        EXPECT_EQ(by_pointer.size(), b.live ? 1U : 0U);
        ASSERT_TRUE(over.open(r.k.w.ui)) << "it stays open";
      }
    }
  }
}

}  // namespace

}  // namespace keyboard_test
