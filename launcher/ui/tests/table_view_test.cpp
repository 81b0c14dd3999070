// The apps table drawn headless: column widths and the pin gap, row heights, the header's sort
// clicks and arrows, the cells' texts, dashes and cut labels, the rules between rows and the App
// cell that opens the details.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gui/headless.hpp>
#include <gui/style.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "support/settings_hand.hpp"
#include "golden.hpp"
#include "look_harness.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "models/views.hpp"
#include "window/rooms.hpp"

namespace table_view_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
using launcher_ui_support::latest_of;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using launcher_ui_support::Seen;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::settings::SortKey;

core::protocol::LatestRelease mac(std::string_view app, const std::string& version) {
  return latest_of(release_of("v" + version, {{mac_dmg(app, version), 52'428'800}}));
}

// The table of a few apps in a page `width` points wide.
struct Table {
  launcher_ui_support::Window w;
  std::vector<std::string> ids{"lumetto", "nodric", "cinvara"};
  std::optional<SortKey> clicked;

  explicit Table(float width = 1400, float height = 900,
                 std::initializer_list<std::string_view> kept = {"lumetto", "nodric", "cinvara", "glimmar", "omnivo"})
      : w({}, {}, launcher_ui_support::english_here(), gui::Vec2{width, height}) {
    gui::access::set_enabled(w.frames.ctx, true);
    // None named keeps the whole suite.
    if (kept.size() > 0) w.keep_only(kept);
    for (auto& e : w.ui.entries) launcher_ui_support::report(e, std::nullopt, mac(e.app->id, "2.0.1"));
  }
  float spacing() { return gui::style(w.frames.ctx)->spacing.item_spacing.x; }
  AppEntry& e(std::string_view id) { return w.entry(id); }

  Seen frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    Seen seen(w.frames.page([&](gui::Ui& ui) {
      const float slot = 34.0F + ui.spacing().item_spacing.x;
      palevo_launcher_ui::apps_page::TableFrame frame;
      frame.name_line = 20;
      frame.tagline_line = 16;
      frame.left = ui.max_rect().min.x;
      frame.right = ui.max_rect().max.x;
      frame.clip = ui.clip_rect();
      frame.now = w.script->now;
      frame.slot = slot;
      const auto& pinned = settings_of(w.ui).pinned;
      frame.pin_gap = !ids.empty() && std::ranges::find(pinned, ids.front()) != pinned.end() ? slot : 0.0F;
      clicked = w.ui.rooms().apps.table.ui(ui, w.ui.records(), settings_of(w.ui), w.ui, ids,
                                           palevo_launcher_ui::theme::palette(ui.ctx()), frame);
    }));
    return seen;
  }
  Seen click(gui::Pos2 at) {
    frame();
    w.frames.click(at);
    Seen after = frame();
    w.ui.flush_actions();
    return after;
  }
  Seen hover(gui::Pos2 at) {
    Seen d = frame();
    for (int i = 0; i < 4; ++i) {
      w.frames.hover(at);
      d = frame();
    }
    return d;
  }
};

// The 1-point horizontal lines of the page's layer: the rules.
std::vector<std::pair<gui::Pos2, gui::Pos2>> rules(const Seen& seen, gui::Color32 color) {
  std::vector<std::pair<gui::Pos2, gui::Pos2>> out;
  for (const auto& layer : seen.out.layers) {
    for (const auto& s : layer.shapes) {
      const auto* line = std::get_if<gui::shape::LineSegment>(&s.shape.v);
      if (line != nullptr && line->stroke.color == color && line->from.y == line->to.y) out.emplace_back(line->from, line->to);
    }
  }
  return out;
}

// Whether a text is drawn cut with "…".
bool drawn_cut(const Seen& seen, std::string_view text) {
  for (const auto& layer : seen.out.layers) {
    for (const auto& s : layer.shapes) {
      const auto* t = std::get_if<gui::shape::Text>(&s.shape.v);
      if (t != nullptr && t->galley->text == text && t->galley->elided) return true;
    }
  }
  return false;
}

// The framed controls whose border the clip they are drawn under cuts, with the clip.
std::vector<std::pair<gui::Rect, gui::Rect>> cut_borders(const Seen& seen) {
  std::vector<std::pair<gui::Rect, gui::Rect>> out;
  for (const auto& layer : seen.out.layers) {
    for (const auto& s : layer.shapes) {
      const auto* box = std::get_if<gui::shape::Rect>(&s.shape.v);
      if (box == nullptr || !(box->stroke.width > 0.0F) || box->stroke.color.a == 0) continue;
      const gui::Rect& r = box->rect;
      const gui::Rect& c = s.clip_rect;
      const bool inside = c.min.x <= r.min.x && c.min.y <= r.min.y && r.max.x <= c.max.x && r.max.y <= c.max.y;
      const gui::Rect shown = r.intersect(c);
      if (!inside && shown.width() > 0.0F && shown.height() > 0.0F) out.emplace_back(r, c);
    }
  }
  return out;
}

TEST(TableView, TheAppColumnTakesWhatTheFixedColumnsLeaveAndTheActionsColumnMakesRoomForPins) {
  Table t;
  const float s = t.spacing();
  const float slot = 34 + s;
  const float fixed = 176 + 150 + 132 + 104 + 206 + slot;
  Seen plain = t.frame();
  EXPECT_FLOAT_EQ(plain.named("App").rect.width(), 1400 - fixed - 5 * s);
  EXPECT_FLOAT_EQ(plain.named("Status").rect.width(), 176);
  EXPECT_FLOAT_EQ(plain.named("Released").rect.width(), 132);
  // The first listed app pinned: the actions column is a slot wider, the App column a slot narrower.
  settings_of(t.w.ui).pinned = {"lumetto"};
  Seen pinned = t.frame();
  EXPECT_FLOAT_EQ(pinned.named("App").rect.width(), 1400 - fixed - slot - 5 * s);
  // Unpinned rows keep their controls where the pinned row has them.
  const float menu_x = pinned.named("More actions for Lumetto").rect.min.x;
  EXPECT_FLOAT_EQ(pinned.named("More actions for Nodric").rect.min.x, menu_x);
  EXPECT_FLOAT_EQ(pinned.named("Install").rect.min.x, pinned.named("Reorder Lumetto").rect.max.x + s);

  // Too narrow for all of them: the App column keeps its icon and a few letters.
  Table narrow(700);
  EXPECT_FLOAT_EQ(narrow.frame().named("App").rect.width(), 96);
}

// The width the page gives the table in a window of its own size, 1120 points: less the window
// body's and the page's insets (2 × 20 each), the page's scroll bar (12) and the table frame's
// margins (2 × 16). There the columns take what they hold, the App column the longest name of the
// suite, and every row's controls stay inside the frame's 16-point margin round the table. Where
// even that does not fit, the App column gives way with its name cut, whole on hover.
TEST(TableView, AtTheWindowsOwnSizeEveryRowsControlsStayOnThePage) {
  constexpr float PAGE = 1120 - 80 - 12 - 32;
  for (const bool pinned : {false, true}) {
    Table t(PAGE);
    t.ids = {"lumetto", "nodric", "cinvara", "glimmar", "omnivo"};
    if (pinned) settings_of(t.w.ui).pinned = {"lumetto"};
    const Seen seen = t.frame();
    const float s = t.spacing();
    float columns = 5 * s;
    for (const std::string title : {"App", "Status", "Released"}) columns += seen.named(title).rect.width();
    EXPECT_LE(columns, PAGE) << pinned;
    for (const std::string name : {"Lumetto", "Nodric", "Cinvara", "Glimmar", "Omnivo"}) {
      EXPECT_LE(seen.named("More actions for " + name).rect.max.x, PAGE + 16) << name << (pinned ? ", one pinned" : "");
      EXPECT_FALSE(drawn_cut(seen, name)) << name << (pinned ? ", one pinned" : "");
    }
  }
  Table narrow(700);
  settings_of(narrow.w.ui).pinned = {"lumetto"};
  const Seen seen = narrow.frame();
  ASSERT_TRUE(drawn_cut(seen, "Lumetto"));
  const gui::Rect cell = seen.named("Lumetto details").rect;
  const Seen hovered = narrow.hover({cell.min.x + 50, cell.center().y - 8});
  EXPECT_EQ(hovered.tooltips, std::vector<std::string>{"Lumetto"});
}

// A control is drawn whole: the strip counts every button it places at the width it is drawn, so
// no cell cuts a border, in either look, at the window's own width or a wide one, pinned or not.
TEST(TableView, EveryControlsBorderLiesInsideItsClip) {
  for (const auto theme : {gui::ThemePreference::Light, gui::ThemePreference::Dark}) {
    for (const float width : {996.0F, 1400.0F}) {
      for (const bool pinned : {false, true}) {
        Table t(width);
        gui::set_theme_preference(t.w.frames.ctx, theme);
        t.ids = {"lumetto", "nodric", "cinvara", "glimmar", "omnivo"};
        if (pinned) settings_of(t.w.ui).pinned = {"lumetto"};
        launcher_ui_support::report(t.e("nodric"), "1.9.0", mac("nodric", "2.0.1"));
        t.frame();
        const Seen seen = t.frame();
        const auto cut = cut_borders(seen);
        if (!cut.empty()) {
          ADD_FAILURE() << width << (pinned ? " pinned" : "") << (theme == gui::ThemePreference::Dark ? " dark" : "")
                        << ": " << cut.size() << " cut, the first ending at " << cut.front().first.max.x
                        << " past its clip's " << cut.front().second.max.x;
        }
        EXPECT_FLOAT_EQ(seen.named("More actions for Lumetto").rect.width(), 34);
      }
    }
  }
}

// The columns take room by what they hold: at the window's own size no name of the built-in suite
// is cut, pinned or not, in any of the window's languages, the longest status whole beside them.
TEST(TableView, AtTheWindowsOwnSizeNoNameOfTheSuiteIsCutInAnyLanguage) {
  constexpr float PAGE = 1120 - 80 - 12 - 32;
  namespace lang = palevo_launcher_ui::i18n::lang;
  const auto& suite = core::catalog::builtin_apps();
  for (const lang::Lang& language : lang::Lang::for_picker()) {
    palevo_launcher_ui::i18n::translate::set_current(language);
    for (const bool pinned : {false, true}) {
      Table t(PAGE, 2400, {});
      t.ids.clear();
      for (const auto& app : suite) t.ids.emplace_back(app.id);
      if (pinned) settings_of(t.w.ui).pinned = {t.ids.front()};
      launcher_ui_support::report(t.e(t.ids[1]), "1.9.0", mac(t.ids[1], "2.0.1"));
      t.frame();
      const Seen seen = t.frame();
      for (const auto& app : suite) {
        EXPECT_FALSE(drawn_cut(seen, app.name))
            << app.name << " in " << language->code << (pinned ? ", one pinned" : "");
      }
      EXPECT_TRUE(cut_borders(seen).empty()) << language->code << (pinned ? ", one pinned" : "");
      namespace translate = palevo_launcher_ui::i18n::translate;
      for (const auto& e : t.w.ui.entries) {
        const auto* menu = seen.find(translate::fmt(translate::t("More actions for {name}"), {{"name", e.app->name}}));
        ASSERT_NE(menu, nullptr) << e.app->name << " in " << language->code;
        EXPECT_LE(menu->rect.max.x, PAGE + 16) << e.app->name << " in " << language->code;
      }
    }
  }
  palevo_launcher_ui::i18n::translate::set_current({});
}

TEST(TableView, RowsAre62PointsHighOr83WhenTheUpdateAndOpenButtonsStack) {
  // In German even "Öffnen" and "Aktualisieren" can't share the row's 170 points.
  palevo_launcher_ui::i18n::translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  Table t;
  t.ids = {"lumetto", "nodric", "cinvara"};
  // Nodric stacks its open and update parts; Cinvara would too, but it is busy.
  launcher_ui_support::report(t.e("nodric"), "1.9.0", mac("nodric", "2.0.1"));
  launcher_ui_support::report(t.e("cinvara"), "1.9.0", mac("cinvara", "2.0.1"));
  t.e("cinvara").job = core::protocol::JobPhase{core::protocol::JobPhase::Installing{}};
  const Seen seen = t.frame();
  EXPECT_FLOAT_EQ(seen.named("Lumetto-Details").rect.height(), 62);
  EXPECT_FLOAT_EQ(seen.named("Nodric-Details").rect.height(), 83);
  EXPECT_FLOAT_EQ(seen.named("Cinvara-Details").rect.height(), 62);
  EXPECT_FLOAT_EQ(seen.named("Nodric-Details").rect.min.y, seen.named("Lumetto-Details").rect.max.y);
  EXPECT_FLOAT_EQ(seen.named("App").rect.height(), 42);
  palevo_launcher_ui::i18n::translate::set_current({});
  // The same in English: the short labels fit side by side.
  EXPECT_FLOAT_EQ(t.frame().named("Nodric details").rect.height(), 62);
}

TEST(TableView, HeaderClicksReportTheirKeyAndTheArrowShowsTheDirection) {
  struct Case {
    SortKey sort;
    bool descending;
    std::string column;
    std::optional<SortKey> reported;
    std::string hover;
  };
  const std::vector<Case> cases{
      {SortKey::Name, false, "App", SortKey::Name, "Click to reverse the order"},
      {SortKey::Name, false, "Released", SortKey::Released, "Click to sort by this column"},
      {SortKey::Released, true, "Status", SortKey::Status, "Click to sort by this column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Table t;
    settings_of(t.w.ui).sort = c.sort;
    settings_of(t.w.ui).sort_descending = c.descending;
    const gui::Pos2 at = t.frame().named(c.column).rect.center();
    const Seen hovered = t.hover(at);
    EXPECT_NE(std::ranges::find(hovered.tooltips, c.hover), hovered.tooltips.end());
    t.click(at);
    EXPECT_EQ(t.clicked, c.reported);
  }
  // Columns without a key neither react nor explain.
  Table t;
  const Seen seen = t.frame();
  EXPECT_FALSE(seen.find("Version"));
  EXPECT_FALSE(seen.find("Author"));
  EXPECT_TRUE(seen.has_text("VERSION"));
  EXPECT_EQ(std::ranges::count(seen.texts, "AUTHOR"), 1);
}

// The filled triangles of the header: (colour, whether it points down).
std::vector<std::pair<gui::Color32, bool>> arrows(const Seen& seen) {
  std::vector<std::pair<gui::Color32, bool>> out;
  for (const auto& layer : seen.out.layers) {
    for (const auto& s : layer.shapes) {
      const auto* path = std::get_if<gui::shape::Path>(&s.shape.v);
      if (path == nullptr || path->points.size() != 3) continue;
      out.emplace_back(path->fill, path->points[2].y > path->points[0].y);
    }
  }
  return out;
}

TEST(TableView, TheCurrentColumnsArrowIsAccentedAndAHoveredOneShowsItsNaturalWay) {
  const auto p = palevo_launcher_ui::theme::Palette::LIGHT;
  Table t;
  settings_of(t.w.ui).sort = SortKey::Name;
  settings_of(t.w.ui).sort_descending = false;
  Seen seen = t.frame();
  EXPECT_EQ(arrows(seen), (std::vector<std::pair<gui::Color32, bool>>{{p.accent_text, false}}));
  seen = t.hover(seen.named("Released").rect.center());
  EXPECT_EQ(arrows(seen), (std::vector<std::pair<gui::Color32, bool>>{{p.accent_text, false}, {p.ink_faint, true}}));

  settings_of(t.w.ui).sort = SortKey::Released;
  settings_of(t.w.ui).sort_descending = true;
  seen = t.hover(seen.named("App").rect.center());
  EXPECT_EQ(arrows(seen), (std::vector<std::pair<gui::Color32, bool>>{{p.ink_faint, false}, {p.accent_text, true}}));
  EXPECT_TRUE(palevo_launcher_ui::views::sorts_descending_by_nature(SortKey::Installed));
  EXPECT_FALSE(palevo_launcher_ui::views::sorts_descending_by_nature(SortKey::Status));
}

TEST(TableView, CellsShowStatusVersionsDatesAndDashes) {
  Table t;
  t.ids = {"lumetto", "nodric", "cinvara", "glimmar"};
  launcher_ui_support::report(t.e("lumetto"), "2.0.1", mac("lumetto", "2.0.1"));
  launcher_ui_support::report(t.e("nodric"), "1.9.0", mac("nodric", "2.0.1"));
  t.e("cinvara").latest.reset();
  t.e("glimmar").latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
  const Seen seen = t.frame();
  // Up to date reads "Installed"; the update's versions read old → new.
  EXPECT_TRUE(seen.has_text("INSTALLED"));
  EXPECT_TRUE(seen.has_text("UPDATE AVAILABLE"));
  EXPECT_TRUE(seen.has_text("1.9.0 → 2.0.1"));
  EXPECT_TRUE(seen.has_text("Mar 1, 2025"));
  // Nothing known of Cinvara and Glimmar: a dash for the version and the date of each.
  EXPECT_EQ(std::ranges::count(seen.texts, "—"), 4);

  const Seen hovered = t.hover(seen.named("Glimmar details").rect.center() + gui::Vec2{seen.named("App").rect.width() / 2 + 40, 0});
  EXPECT_NE(std::ranges::find(hovered.tooltips, "Couldn't check for updates: offline"), hovered.tooltips.end());
}

TEST(TableView, ACutTaglineShowsItselfOnHover) {
  Table t(820);  // too narrow for the whole tagline
  t.ids = {"omnivo"};
  t.ids = {"omnivo", "lumetto"};
  const Seen seen = t.frame();
  const std::string full = "Find out how any software works, then tovrin your own";
  // The tagline is the lower of the two lines, right of the icon.
  const gui::Rect cell = seen.named("Omnivo details").rect;
  const Seen hovered = t.hover({cell.min.x + 120, cell.center().y + 10});
  EXPECT_EQ(hovered.tooltips, std::vector<std::string>{full});
  // A tagline that fits has no tooltip.
  const gui::Rect short_cell = seen.named("Lumetto details").rect;
  EXPECT_TRUE(t.hover({short_cell.min.x + 60, short_cell.center().y + 10}).tooltips.empty());
}

TEST(TableView, RulesRunBetweenRowsAcrossThePage) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{3}}) {
    Table t;
    t.ids.resize(n);
    const auto p = palevo_launcher_ui::theme::Palette::LIGHT;
    const Seen seen = t.frame();
    const auto lines = rules(seen, p.line);
    // The header's rule and one between each two rows.
    ASSERT_EQ(lines.size(), n) << n;
    for (const auto& [from, to] : lines) {
      EXPECT_EQ(from.x, 0.0F);
      EXPECT_EQ(to.x, 1400.0F);
    }
    if (n == 3) {
      EXPECT_FLOAT_EQ(lines[1].first.y, seen.named("Lumetto details").rect.max.y);
    }
  }
}

TEST(TableView, TheAppCellOpensTheDetailsAndNoOtherCellDoes) {
  Table t;
  const Seen seen = t.frame();
  const gui::Rect cell = seen.named("Nodric details").rect;
  t.click({cell.max.x + 60, cell.center().y});
  EXPECT_FALSE(t.w.ui.details_app);
  t.click(cell.center());
  EXPECT_EQ(t.w.ui.details_app, "nodric");

  // An app without details has no click target.
  auto record = std::make_shared<core::catalog::TovrinApp>(*core::catalog::builtin_app("lumetto"));
  record->id = "lumetto-nightly-preview";
  AppEntry extra(record);
  extra.detected = true;
  t.w.ui.entries.push_back(extra);
  t.ids = {"lumetto-nightly-preview"};
  EXPECT_EQ(t.frame().find("Lumetto details"), nullptr);
}


// Rows far out of the window's sight are not built in full, yet a screen reader reads every row as
// in a table drawn whole: its details target and its status, in the same places.
TEST(TableView, RowsFarOutOfSightKeepWhatAScreenReaderReadsOfThem) {
  const std::vector<std::string> apps{"lumetto", "nodric",  "cinvara", "glimmar", "folivo",  "fexlo",
                                      "motrel",  "plandor", "diagrel", "scribbo", "sonvel",  "slidra"};
  const auto read = [&](float height) {
    Table t(1400, height,
            {"lumetto", "nodric", "cinvara", "glimmar", "folivo", "fexlo", "motrel", "plandor", "diagrel", "scribbo",
             "sonvel", "slidra"});
    launcher_ui_support::report(t.e("slidra"), "1.9.0", mac("slidra", "2.0.1"));
    t.e("sonvel").latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
    t.ids = apps;
    t.frame();
    const Seen seen = t.frame();
    std::vector<std::tuple<std::string, gui::access::Role, gui::Rect>> rows;
    for (const auto& [id, node] : seen.out.platform_output.accessibility_update->nodes) {
      const bool details = node.label && node.label->ends_with(" details");
      if (node.label && node.bounds && (details || node.role == gui::access::Role::Label)) {
        rows.emplace_back(*node.label, node.role, *node.bounds);
      }
    }
    std::ranges::sort(rows, {}, [](const auto& r) { return std::pair{std::get<2>(r).min.y, std::get<2>(r).min.x}; });
    return std::pair{rows, seen.find("More actions for Sonvel") != nullptr};
  };
  const auto [whole, whole_actions] = read(1200);
  const auto [cut, cut_actions] = read(300);
  EXPECT_TRUE(whole_actions);
  EXPECT_FALSE(cut_actions) << "the last rows are far out of sight";
  EXPECT_EQ(cut, whole);
  // Each of the twelve rows: its details, its name, tagline, status, version, date and author (the
  // two column titles besides).
  EXPECT_EQ(whole.size(), 7 * apps.size() + 2);
  EXPECT_EQ(std::ranges::count(whole, "Sonvel details", [](const auto& r) { return std::get<0>(r); }), 1);
  EXPECT_EQ(std::ranges::count(whole, "Update available", [](const auto& r) { return std::get<0>(r); }), 1);
}

// What a screen reader hears of each row, in the order the row shows it: every text whole, a cut
// tagline too, and what the date's and a failed check's tooltips show as descriptions. A date heard
// once: a release of the last month is described by how long ago it was, an older one by nothing,
// as its relative text would be the date again.
TEST(TableView, EveryTextARowShowsIsHeardWholeInTheRowsOrder) {
  constexpr float PAGE = 1120 - 80 - 12 - 32;
  Table t(PAGE);
  t.ids = {"omnivo", "nodric", "glimmar"};
  settings_of(t.w.ui).pinned = {"omnivo"};
  constexpr std::int64_t DAY = 86'400;
  launcher_ui_support::report(
      t.e("nodric"), "1.9.0",
      latest_of(release_of("v2.0.1", {{mac_dmg("nodric", "2.0.1"), 52'428'800}}, false, t.w.script->now - 3 * DAY)));
  t.e("glimmar").latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
  t.frame();
  const Seen seen = t.frame();
  // The nodes from a row's details target to the next row's, as (role, name, description).
  using Heard = std::tuple<std::string, std::string, std::string>;
  std::vector<std::vector<Heard>> rows;
  for (const auto& [id, node] : seen.out.platform_output.accessibility_update->nodes) {
    if (!node.label) continue;
    if (node.label->ends_with(" details")) rows.emplace_back();
    if (rows.empty()) continue;
    rows.back().emplace_back(std::string(gui::access::role_name(node.role)), *node.label,
                             node.description.value_or(""));
  }
  ASSERT_EQ(rows.size(), 3U);
  const auto* omnivo = core::catalog::builtin_app("omnivo");
  const auto* nodric = core::catalog::builtin_app("nodric");
  const std::string date = palevo_launcher_ui::views::date_text(*t.e("omnivo").latest_release()->published_at);
  const std::string recent = palevo_launcher_ui::views::date_text(*t.e("nodric").latest_release()->published_at);
  EXPECT_EQ(rows[0], (std::vector<Heard>{{"Button", "Omnivo details", ""},
                                         {"Label", "Omnivo", ""},
                                         {"Label", std::string(omnivo->tagline), ""},
                                         {"Label", "Available to install", ""},
                                         {"Label", "2.0.1", ""},
                                         {"Label", date, ""},
                                         {"Label", std::string(omnivo->publisher), ""},
                                         {"Button", "Reorder Omnivo", ""},
                                         {"Button", "Install", ""},
                                         {"Button", "Unpin Omnivo", ""},
                                         {"Button", "More actions for Omnivo", ""}}));
  // The tagline is cut on the screen, not on the bus.
  EXPECT_TRUE(drawn_cut(seen, omnivo->tagline));
  ASSERT_GE(rows[1].size(), 7U);
  EXPECT_EQ(rows[1][3], (Heard{"Label", "Update available", ""}));
  EXPECT_EQ(rows[1][4], (Heard{"Label", "1.9.0 → 2.0.1", ""}));
  EXPECT_EQ(rows[1][5], (Heard{"Label", recent, "3 days ago"}));
  EXPECT_EQ(rows[1][6], (Heard{"Label", std::string(nodric->publisher), ""}));
  ASSERT_GE(rows[2].size(), 6U);
  EXPECT_EQ(std::get<2>(rows[2][3]), "Couldn't check for updates: offline");
  EXPECT_EQ(rows[2][4], (Heard{"Label", "—", ""}));
  EXPECT_EQ(rows[2][5], (Heard{"Label", "—", ""}));
}

// Six rows in the light look, one per status, a download, a paused one and an update whose
// buttons stack (German labels are too long to share the row).
TEST(TableView, LooksAsItShould) {
  palevo_launcher_ui::i18n::translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  look_harness::Frames frames({1240, 540});
  auto script = std::make_shared<launcher_ui_support::Script>();
  palevo_launcher_ui::app::LauncherUi ui(frames.ctx, std::make_unique<launcher_ui_support::FakeBackend>(script), {},
                                         launcher_ui_support::english_here());
  std::erase_if(ui.entries, [](const AppEntry& e) {
    return e.app->id != "lumetto" && e.app->id != "nodric" && e.app->id != "cinvara" && e.app->id != "glimmar" &&
           e.app->id != "folivo" && e.app->id != "fexlo";
  });
  for (auto& e : ui.entries) launcher_ui_support::report(e, std::nullopt, mac(e.app->id, "2.0.1"));
  launcher_ui_support::report(*ui.entry("nodric"), "2.0.1", mac("nodric", "2.0.1"));
  launcher_ui_support::report(*ui.entry("cinvara"), "1.9.0", mac("cinvara", "2.0.1"));
  ui.entry("glimmar")->latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
  launcher_ui_support::report(*ui.entry("folivo"), "1.0.0", mac("folivo", "2.0.1"));
  ui.entry("folivo")->job = core::protocol::JobPhase{core::protocol::JobPhase::Downloading{579'820'585, 1'288'490'189}};
  ui.entry("fexlo")->paused = palevo_launcher_ui::model::Paused{524'288, 1'048'576};
  settings_of(ui).view = palevo_launcher_ui::settings::ViewMode::Table;
  settings_of(ui).pinned = {"lumetto"};
  const std::vector<std::string> ids{"lumetto", "nodric", "cinvara", "glimmar", "folivo", "fexlo"};

  auto surface = gui::headless::Surface::create(1240, 540);
  ASSERT_TRUE(surface.has_value()) << surface.error();
  gui::ColorImage image;
  for (int i = 0; i < 3; ++i) {
    const auto out = frames.frame([&](gui::Ui& page) {
      const float slot = 34.0F + page.spacing().item_spacing.x;
      palevo_launcher_ui::apps_page::TableFrame frame;
      frame.name_line = 20;
      frame.tagline_line = 15;
      frame.left = 0;
      frame.right = 1240;
      frame.clip = page.clip_rect();
      frame.now = script->now;
      frame.slot = slot;
      frame.pin_gap = slot;
      page.add_space(16);
      ui.rooms().apps.table.ui(page, ui.records(), settings_of(ui), ui, ids, palevo_launcher_ui::theme::Palette::LIGHT,
                               frame);
    });
    image = surface->render(out, palevo_launcher_ui::theme::Palette::LIGHT.canvas);
  }
  palevo_launcher_ui::i18n::translate::set_current({});
  golden::expect_matches_golden(image, "apps_table_light");
}

}  // namespace

}  // namespace table_view_test
