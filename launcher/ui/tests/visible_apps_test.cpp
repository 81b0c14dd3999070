/*
 * Checks which apps the launcher lists and in what order, and how pins are changed by dragging and
 * by the pin button. The listing tests write settings and search text into a Window, then compare
 * the ids from visible_ids. The pin tests simulate pointer input, run a frame so that the widget
 * code reacts, and read the pins back from the same settings. Input has to come before the frame
 * that handles it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "support/settings_hand.hpp"
#include "app_actions/pins.hpp"
#include "support/window_kit.hpp"

namespace visible_apps_test {

using launcher_ui_support::settings_of;

namespace {

namespace app_actions = palevo_launcher_ui::app_actions;
using launcher_ui_support::latest_mac;
using launcher_ui_support::report;
using launcher_ui_support::Window;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::settings::Filter;
using palevo_launcher_ui::settings::Settings;
using palevo_launcher_ui::settings::SortKey;
using palevo_launcher_ui::settings::ViewMode;
using Ids = std::vector<std::string>;

// Lumetto has an update, Nodric is available, Cinvara up to date, Glimmar offered only as a
// developer build, and the community app Brontel not yet looked up.
void five_apps(Window& w) {
  w.keep_only({"lumetto", "nodric", "cinvara", "glimmar", "brontel"});
  report(w.entry("lumetto"), "1.0.0", latest_mac("lumetto", "1.2.0", "2025-03-01T10:00:00Z"));
  report(w.entry("nodric"), std::nullopt, latest_mac("nodric", "2.0.0", "2025-05-01T10:00:00Z"));
  report(w.entry("cinvara"), "3.0.0", latest_mac("cinvara", "3.0.0", "2025-01-01T10:00:00Z"));
  // NoRelease is an answer saying that nothing is published, unlike the nullopt for Brontel below,
  // which leaves the release unknown. The two are listed differently: Brontel shows up under the
  // All filter, Glimmar does not.
  report(w.entry("glimmar"), std::nullopt,
         palevo_launcher_core::protocol::LatestRelease{palevo_launcher_core::protocol::LatestRelease::NoRelease{}});
  report(w.entry("brontel"), std::nullopt, std::nullopt);
  // Cinvara and Brontel get no count, so they tie at the low end of the Frequent sort.
  settings_of(w.ui).launches = {{"nodric", 5}, {"lumetto", 2}};
}

}  // namespace

TEST(VisibleApps, FilterSortAndPins) {
  struct Case {
    const char* name;
    ViewMode view = ViewMode::Table;
    Filter filter = Filter::All;
    SortKey sort = SortKey::Suite;
    bool descending = false;
    Ids pinned{};
    Ids hidden{};
    bool hide_community = false;
    Ids expected{};
  };
  // Rows name only what differs from the defaults. Cards put installed apps first: by release date
  // that gives Lumetto (March) and Cinvara (January), then Nodric, although May is newer.
  // Descending order does not simply reverse the list: Brontel, with no known version, stays last,
  // and Cinvara stays ahead of Brontel when their launch counts tie. Pins move to the front of the
  // sorted list, but only if they pass the filter.
  const Case cases[] = {
      {.name = "catalog order", .expected = {"lumetto", "nodric", "cinvara", "brontel"}},
      {.name = "status ranks", .sort = SortKey::Status, .expected = {"lumetto", "cinvara", "nodric", "brontel"}},
      {.name = "cards by name, installed first", .view = ViewMode::Grid, .sort = SortKey::Status,
       .expected = {"cinvara", "lumetto", "brontel", "nodric"}},
      {.name = "name descending", .sort = SortKey::Name, .descending = true,
       .expected = {"nodric", "lumetto", "cinvara", "brontel"}},
      {.name = "latest, unknown last", .sort = SortKey::Latest, .expected = {"lumetto", "nodric", "cinvara", "brontel"}},
      {.name = "latest descending, unknown still last", .sort = SortKey::Latest, .descending = true,
       .expected = {"cinvara", "nodric", "lumetto", "brontel"}},
      {.name = "installed version", .sort = SortKey::Installed, .descending = true,
       .expected = {"cinvara", "lumetto", "nodric", "brontel"}},
      {.name = "released descending", .sort = SortKey::Released, .descending = true,
       .expected = {"nodric", "lumetto", "cinvara", "brontel"}},
      {.name = "cards always newest first", .view = ViewMode::Grid, .sort = SortKey::Released,
       .expected = {"lumetto", "cinvara", "nodric", "brontel"}},
      {.name = "frequent, ties in catalog order", .sort = SortKey::Frequent,
       .expected = {"cinvara", "brontel", "lumetto", "nodric"}},
      {.name = "frequent descending, ties in catalog order", .sort = SortKey::Frequent, .descending = true,
       .expected = {"nodric", "lumetto", "cinvara", "brontel"}},
      {.name = "installed", .filter = Filter::Installed, .expected = {"lumetto", "cinvara"}},
      {.name = "updates", .filter = Filter::Updates, .expected = {"lumetto"}},
      {.name = "not installed", .filter = Filter::NotInstalled, .expected = {"nodric", "brontel"}},
      {.name = "a hidden update stays hidden", .filter = Filter::Updates, .hidden = {"lumetto"}, .expected = {}},
      {.name = "hidden lists only hidden apps, developer-only ones too", .filter = Filter::Hidden,
       .hidden = {"glimmar", "lumetto"}, .expected = {"lumetto", "glimmar"}},
      {.name = "community apps left out", .hide_community = true, .expected = {"lumetto", "nodric", "cinvara"}},
      {.name = "pins first in their order, whatever the sort", .sort = SortKey::Name, .descending = true,
       .pinned = {"cinvara", "brontel"}, .expected = {"cinvara", "brontel", "nodric", "lumetto"}},
      {.name = "pins obey the filter", .filter = Filter::Installed, .pinned = {"nodric", "cinvara"},
       .expected = {"cinvara", "lumetto"}},
      {.name = "pins lead cards too", .view = ViewMode::Grid, .pinned = {"brontel"},
       .expected = {"brontel", "cinvara", "lumetto", "nodric"}},
  };
  // The window is shared by all rows, so the loop must assign each setting that a row can vary;
  // one left out would carry over into the next row. The launch counts stay as five_apps set them.
  Window w;
  five_apps(w);
  for (const Case& c : cases) {
    Settings& s = settings_of(w.ui);
    s.view = c.view;
    s.filter = c.filter;
    s.sort = c.sort;
    s.sort_descending = c.descending;
    s.pinned = c.pinned;
    s.hidden = {c.hidden.begin(), c.hidden.end()};
    s.hide_community_apps = c.hide_community;
    EXPECT_EQ(palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()), c.expected) << c.name;
  }
}

TEST(VisibleApps, SearchLowerCasesBothSidesInFull) {
  // The accented and Greek capitals need more than ASCII lower-casing to match. The twins share a
  // name, so only their position among the entries can order them.
  static const TovrinApp ECLAT{.id = "eclat", .name = "Éclat", .tagline = "Ölmalerei für ΣΟΦΙΑ"};
  static const TovrinApp TWIN_A{.id = "twin-a", .name = "Twin", .tagline = "First"};
  static const TovrinApp TWIN_B{.id = "twin-b", .name = "Twin", .tagline = "Second"};
  Window w;
  w.keep_only({"lumetto", "cinvara"});
  for (const TovrinApp* app : {&ECLAT, &TWIN_A, &TWIN_B}) {
    w.ui.entries.emplace_back(std::make_shared<const TovrinApp>(*app));
    w.ui.entries.back().detected = true;
  }
  for (auto& e : w.ui.entries) e.detected = true;
  // Cards would be ordered by name; the table keeps the order of the entries, which the expected
  // lists follow.
  settings_of(w.ui).view = ViewMode::Table;
  // Spaces around a query are ignored, so a blank one lists everything and "  VIDEO " still finds
  // Cinvara. The query éCLAT matches the name Éclat only if both sides are lower-cased.
  const struct {
    std::string_view query;
    Ids expected;
  } cases[] = {
      {"", {"lumetto", "cinvara", "eclat", "twin-a", "twin-b"}},
      {"   ", {"lumetto", "cinvara", "eclat", "twin-a", "twin-b"}},
      {"  VIDEO ", {"cinvara"}},  // the tagline
      {"LUM", {"lumetto"}},
      {"éCLAT", {"eclat"}},
      {"ΣΟΦ", {"eclat"}},  // the Greek capitals of the tagline
      {"ÖLMAL", {"eclat"}},
      {"twin", {"twin-a", "twin-b"}},
      {"nothing like it", {}},
  };
  for (const auto& c : cases) {
    w.ui.search = std::string(c.query);
    EXPECT_EQ(palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()), c.expected) << c.query;
  }
  // Equal names keep the entries' order in both directions.
  w.ui.search = "twin";
  settings_of(w.ui).sort = SortKey::Name;
  // Sorting ascending and then reversing the list would put twin-b first in the second pass.
  for (bool descending : {false, true}) {
    settings_of(w.ui).sort_descending = descending;
    EXPECT_EQ(palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()),
              (Ids{"twin-a", "twin-b"}))
        << descending;
  }
}

TEST(VisibleApps, UnknownIdsChangeNothing) {
  Window w;
  five_apps(w);
  settings_of(w.ui).view = ViewMode::Table;
  const Ids before = palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view());
  settings_of(w.ui).pinned = {"no-such-app", "cinvara"};
  settings_of(w.ui).hidden = {"no-such-app"};
  settings_of(w.ui).launches["no-such-app"] = 9;
  EXPECT_EQ(palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()),
            (Ids{"cinvara", "lumetto", "nodric", "brontel"}));
  // Only the pins are cleared; the unknown hidden id and launch count remain, so equality with
  // before shows that they have no effect on this list.
  settings_of(w.ui).pinned.clear();
  EXPECT_EQ(palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()), before);
}

TEST(PinDropTarget, InsertsBeforeOrAfterByHalves) {
  const gui::Rect card = gui::Rect::from_min_size({100, 100}, {200, 100});
  const gui::Rect clip = gui::Rect::from_min_size({0, 0}, {960, 640});
  // The card spans x 100 to 300 and y 100 to 200, so its centre is (200, 150). Cards compare x
  // with 200 and rows compare y with 150: (150, 190) is in the left half, so cinvara goes before
  // nodric. The left edge counts as inside. In the clipped case only the part up to 120 is
  // visible, so a pointer at 150 misses.
  const struct {
    const char* name;
    gui::Pos2 pointer;
    bool vertical;
    std::string target;
    gui::Rect clip;
    Ids expected;
  } cases[] = {
      {"left half of a card", {150, 190}, false, "nodric", clip, {"lumetto", "cinvara", "nodric"}},
      {"right half of a card", {250, 110}, false, "nodric", clip, {"lumetto", "nodric", "cinvara"}},
      {"on the first card's left edge", {100, 150}, false, "lumetto", clip, {"cinvara", "lumetto", "nodric"}},
      {"upper half of a row", {290, 120}, true, "lumetto", clip, {"cinvara", "lumetto", "nodric"}},
      {"lower half of a row", {110, 180}, true, "lumetto", clip, {"lumetto", "cinvara", "nodric"}},
      {"outside the card", {350, 150}, false, "lumetto", clip, {"lumetto", "nodric", "cinvara"}},
      {"clipped away", {150, 150}, false, "lumetto", gui::Rect::from_min_size({0, 0}, {120, 120}),
       {"lumetto", "nodric", "cinvara"}},
      {"over itself", {150, 150}, false, "cinvara", clip, {"lumetto", "nodric", "cinvara"}},
      {"over an app not pinned", {150, 150}, false, "brontel", clip, {"lumetto", "nodric", "cinvara"}},
  };
  for (const auto& c : cases) {
    // A fresh window per case keeps the moved pins, the drag and the pointer from reaching the
    // next one.
    Window w;
    settings_of(w.ui).pinned = {"lumetto", "nodric", "cinvara"};
    // The drag is given the pin list as it stands at the start, so the pins must be set first.
    w.ui.pin_drag = palevo_launcher_ui::app::PinDrag{"cinvara", w.ui.settings().pinned};
    w.frames.hover(c.pointer);
    w.frames.frame([&](const gui::Context& ctx) {
      app_actions::pin_drop_target(ctx, settings_of(w.ui), w.ui, c.target, card, c.clip, c.vertical);
    });
    EXPECT_EQ(w.ui.settings().pinned, c.expected) << c.name;
  }
}

TEST(PinToggle, ClicksPinAndUnpin) {
  Window w;
  // Without this the frame output has no accessibility nodes, and label would return an empty
  // string.
  gui::access::set_enabled(w.frames.ctx, true);
  const TovrinApp& lumetto = *w.entry("lumetto").app;
  auto draw = [&] {
    return w.frames.page([&](gui::Ui& ui) { app_actions::pin_toggle_button(ui, settings_of(w.ui), w.ui, lumetto); });
  };
  auto label = [](const gui::FullOutput& out) -> std::string {
    if (!out.platform_output.accessibility_update) return {};
    for (const auto& [id, node] : out.platform_output.accessibility_update->nodes)
      if (node.role == gui::access::Role::Button && node.label) return *node.label;
    return {};
  };
  settings_of(w.ui).pinned = {"nodric"};
  EXPECT_EQ(label(draw()), "Pin Lumetto to top");
  // The point lies on the button, the only widget drawn on the page. The click takes effect in the
  // draw that follows, and the new label is read from a further one.
  w.frames.click({17, 17});
  draw();
  // A new pin goes to the end of the list.
  EXPECT_EQ(w.ui.settings().pinned, (Ids{"nodric", "lumetto"}));
  EXPECT_EQ(label(draw()), "Unpin Lumetto");

  // Unpinning the dragged app ends the drag; unpinning another leaves it.
  w.ui.pin_drag = palevo_launcher_ui::app::PinDrag{"lumetto", w.ui.settings().pinned};
  w.frames.click({17, 17});
  draw();
  EXPECT_EQ(w.ui.settings().pinned, (Ids{"nodric"}));
  EXPECT_FALSE(w.ui.pin_drag);
  // Pins Lumetto again, so that the next click unpins it while the drag belongs to Nodric.
  w.frames.click({17, 17});
  draw();
  w.ui.pin_drag = palevo_launcher_ui::app::PinDrag{"nodric", w.ui.settings().pinned};
  w.frames.click({17, 17});
  draw();
  EXPECT_EQ(w.ui.settings().pinned, (Ids{"nodric"}));
  // Stops the test here if the drag is gone, because the next line dereferences it.
  ASSERT_TRUE(w.ui.pin_drag);
  EXPECT_EQ(w.ui.pin_drag->app, "nodric");
}

}  // namespace visible_apps_test
