// The apps page drawn headless: the card grid's arithmetic, the card groups with their captions and
// the empty state, one card's header, icon, status and summary, the toolbar's wide and compact rows
// with their buttons, and the end of a pinned app's drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/headless.hpp>
#include <gui/style.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "support/settings_hand.hpp"
#include "apps_page/cards.hpp"
#include "apps_page/toolbar.hpp"
#include "artwork/icons.hpp"
#include "golden.hpp"
#include "look_harness.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace apps_page_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
using launcher_ui_support::Seen;
using palevo_launcher_ui::app::LauncherUi;
using palevo_launcher_ui::app::UiAction;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::settings::Filter;
using palevo_launcher_ui::settings::SortKey;
using palevo_launcher_ui::settings::ViewMode;

struct Node {
  std::string label;
  gui::Rect rect;
  gui::access::Role role;
  bool disabled = false;
  std::optional<std::string> value{};
};

// Every labelled node of a frame's accessibility tree.
std::vector<Node> nodes(const gui::FullOutput& out) {
  std::vector<Node> found;
  if (const auto& tree = out.platform_output.accessibility_update) {
    for (const auto& [id, node] : tree->nodes) {
      if (node.label && node.bounds) found.push_back({*node.label, *node.bounds, node.role, node.disabled, node.value});
    }
  }
  return found;
}

// The window over a scripted back end, drawing the central area (or what `draw` asks) into a page
// `width` points wide.
struct Page {
  look_harness::Frames frames;
  std::shared_ptr<launcher_ui_support::Script> script = std::make_shared<launcher_ui_support::Script>();
  LauncherUi ui;
  float width;

  explicit Page(float w = 1100, float height = 900,
                palevo_launcher_ui::theme::ThemeChoice look = palevo_launcher_ui::theme::ThemeChoice::Light)
      : frames({w, height}, std::nullopt, look),
        ui(frames.ctx, std::make_unique<launcher_ui_support::FakeBackend>(script), {},
           launcher_ui_support::english_here()),
        width(w) {
    gui::access::set_enabled(frames.ctx, true);
  }

  // Keeps these apps, in this order, none installed and each with a release.
  void apps(std::initializer_list<std::string_view> ids) {
    std::vector<AppEntry> kept;
    for (std::string_view id : ids) {
      AppEntry e = *ui.entry(id);
      launcher_ui_support::report(e, std::nullopt, launcher_ui_support::latest_mac(id, "2.0.1"));
      kept.push_back(std::move(e));
    }
    ui.entries = std::move(kept);
  }
  AppEntry& e(std::string_view id) { return *ui.entry(id); }
  void install(std::string_view id, const std::string& version) {
    launcher_ui_support::report(e(id), version, launcher_ui_support::latest_mac(id, "2.0.1"));
  }

  gui::FullOutput frame(const std::function<void(gui::Ui&)>& draw) {
    ui.begin_actions_frame(++frame_nr);
    auto out = frames.frame(draw);
    ui.flush_actions();
    return out;
  }
  gui::FullOutput central() {
    return frame([&](gui::Ui& page) { ui.central_area(page, false); });
  }
  std::uint64_t frame_nr = 0;
};

const Node* find(const std::vector<Node>& all, std::string_view label) {
  const auto it = std::ranges::find(all, label, &Node::label);
  return it == all.end() ? nullptr : &*it;
}

// Shapes of the page's layer.
template <class S>
std::vector<S> shapes_of(const gui::FullOutput& out) {
  std::vector<S> found;
  for (const gui::Shape& s : look_harness::Frames::page_shapes(out)) {
    if (const auto* x = std::get_if<S>(&s.v)) found.push_back(*x);
  }
  return found;
}

// The colours of a painted text's sections, by its (upper-cased) text.
std::vector<gui::Color32> text_colours(const gui::FullOutput& out, std::string_view text) {
  for (const auto& t : shapes_of<gui::shape::Text>(out)) {
    if (t.galley->text != text || !t.galley->job) continue;
    std::vector<gui::Color32> colours;
    for (const auto& section : t.galley->job->sections) colours.push_back(section.format.color);
    return colours;
  }
  ADD_FAILURE() << "no text " << text;
  return {};
}

gui::Color32 blend(gui::Color32 a, gui::Color32 b, float t) {
  const auto mix = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround((1.0F - t) * static_cast<float>(x) + t * static_cast<float>(y)));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

TEST(CardGrid, ColumnsOfAtLeast320PointsFillTheWidthAndRowsStep313) {
  struct Case {
    float width;
    std::size_t cards;
    std::size_t columns;
    std::size_t rows;
    float height;
  };
  const std::vector<Case> cases{
      {319, 3, 1, 3, 3 * 313 + 1}, {639, 3, 1, 3, 940}, {640, 3, 2, 2, 627},
      {960, 3, 3, 1, 314},         {960, 0, 3, 0, 0},   {0, 2, 1, 2, 627},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const auto g = palevo_launcher_ui::apps_page::grid_geometry(c.width, c.cards);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_FLOAT_EQ(g.height, c.height);
    // Neighbours share a border line, and the last column ends at the right edge.
    const auto n = static_cast<float>(g.columns);
    EXPECT_NEAR((n - 1.0F) * (g.card_width - 1.0F) + g.card_width, c.width, 1e-3);
  }
}

TEST(AppsPage, CardsOfAGroupOverlapByOnePointAndANewRowStartsAtTheLeft) {
  Page page(700);
  page.apps({"lumetto", "nodric", "cinvara"});
  const auto all = nodes(page.central());
  // The cards view lists by name.
  const Node* a = find(all, "Cinvara details");
  const Node* b = find(all, "Lumetto details");
  const Node* c = find(all, "Nodric details");
  ASSERT_TRUE(a && b && c);
  EXPECT_FLOAT_EQ(a->rect.height(), 314);
  EXPECT_FLOAT_EQ(b->rect.min.x, a->rect.max.x - 1);
  EXPECT_FLOAT_EQ(b->rect.min.y, a->rect.min.y);
  EXPECT_FLOAT_EQ(c->rect.min.x, a->rect.min.x);
  EXPECT_FLOAT_EQ(c->rect.min.y, a->rect.min.y + 313);
  EXPECT_FLOAT_EQ(b->rect.width(), a->rect.width());
}

TEST(AppsPage, CardsScrolledOutOfSightKeepOnlyTheirDetailsTarget) {
  Page page(400, 700);
  page.apps({"cinvara", "fexlo", "folivo", "glimmar", "lumetto", "nodric", "omnivo"});
  page.central();
  const auto all = nodes(page.central());
  // One column: the first two cards show, the last is far below the window; the keyboard and
  // assistive technology still reach it.
  EXPECT_TRUE(find(all, "Pin Cinvara to top") && find(all, "Pin Fexlo to top"));
  EXPECT_FALSE(find(all, "Pin Omnivo to top"));
  const Node* hidden = find(all, "Omnivo details");
  ASSERT_TRUE(hidden);
  EXPECT_FLOAT_EQ(hidden->rect.min.y, find(all, "Cinvara details")->rect.min.y + 6 * 313);
  // Its room is kept: the page scrolls down to it.
  page.frames.hover({200, 400});
  page.frames.events.push_back(gui::event::MouseWheel{.delta = {0, -5000}});
  page.central();
  page.central();
  const auto scrolled = nodes(page.central());
  EXPECT_TRUE(find(scrolled, "Pin Omnivo to top"));
  EXPECT_FALSE(find(scrolled, "Pin Cinvara to top"));
}

TEST(AppsPage, GroupCaptionsStandOnlyBetweenGroupsThatAreThere) {
  struct Case {
    std::string name;
    std::vector<std::string> pinned;
    std::vector<std::string> installed;
    bool pinned_caption;
    bool not_installed_caption;
  };
  const std::vector<Case> cases{
      {"nothing pinned or installed", {}, {}, false, false},
      {"installed and not installed", {}, {"nodric"}, false, true},
      {"everything installed", {}, {"lumetto", "nodric", "cinvara"}, false, false},
      {"a pin and nothing installed", {"cinvara"}, {}, true, false},
      {"all three groups", {"cinvara"}, {"nodric"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.apps({"lumetto", "nodric", "cinvara"});
    settings_of(page.ui).pinned = c.pinned;
    for (const auto& id : c.installed) page.install(id, "2.0.1");
    page.central();
    const auto all = nodes(page.central());
    EXPECT_EQ(find(all, "Pinned") != nullptr, c.pinned_caption);
    EXPECT_EQ(find(all, "Not installed") != nullptr, c.not_installed_caption);
  }

  // The gaps: a caption 28 points under the block above it, its cards 12 points under it, on top
  // of the item spacing.
  Page page;
  page.apps({"lumetto", "nodric", "cinvara"});
  settings_of(page.ui).pinned = {"cinvara"};
  page.install("nodric", "2.0.1");
  page.central();
  const auto all = nodes(page.central());
  const float s = gui::style(page.frames.ctx)->spacing.item_spacing.y;
  const Node* pinned = find(all, "Pinned");
  const Node* caption = find(all, "Not installed");
  ASSERT_TRUE(pinned && caption);
  const gui::Rect pin_card = find(all, "Cinvara details")->rect;
  const gui::Rect installed = find(all, "Nodric details")->rect;
  const gui::Rect rest = find(all, "Lumetto details")->rect;
  EXPECT_FLOAT_EQ(pin_card.min.y, pinned->rect.max.y + s + 12);
  EXPECT_FLOAT_EQ(installed.min.y, pin_card.max.y + s + 28);
  EXPECT_FLOAT_EQ(caption->rect.min.y, installed.max.y + s + 28);
  EXPECT_FLOAT_EQ(rest.min.y, caption->rect.max.y + s + 12);
}

TEST(AppsPage, NoMatchShowsOnlyTheEmptyState40PointsDownInEitherView) {
  Page page;
  page.apps({"lumetto", "nodric"});
  page.central();
  const float top = find(nodes(page.central()), "Lumetto details")->rect.min.y;
  for (const ViewMode view : {ViewMode::Grid, ViewMode::Table}) {
    SCOPED_TRACE(static_cast<int>(view));
    settings_of(page.ui).view = view;
    page.ui.search = "zzz";
    const auto all = nodes(page.central());
    const Node* empty = find(all, "No apps match");
    ASSERT_TRUE(empty);
    EXPECT_FLOAT_EQ(empty->rect.min.y, top + 40);
    EXPECT_NEAR(empty->rect.center().x, find(all, "Apps")->rect.min.x + (1100 - 40) * 0.5F, 8.0F);
    EXPECT_FALSE(find(all, "Lumetto details"));
    EXPECT_FALSE(find(all, "App"));
  }
  // Spaces alone are no search: every app shows.
  settings_of(page.ui).view = ViewMode::Grid;
  page.ui.search = "   ";
  const auto all = nodes(page.central());
  EXPECT_TRUE(find(all, "Lumetto details") && find(all, "Nodric details"));
  EXPECT_FALSE(find(all, "No apps match"));
  // An empty catalog draws the empty state too.
  page.ui.entries.clear();
  page.ui.search.clear();
  EXPECT_TRUE(find(nodes(page.central()), "No apps match"));
}

TEST(AppCard, TheHeaderReadsTheVersionsAndEmphasisesInTheAppsInk) {
  const auto p = palevo_launcher_ui::theme::Palette::LIGHT;
  Page page;
  page.apps({"lumetto", "nodric", "cinvara", "glimmar"});
  page.install("lumetto", "1.9.0");  // update available
  page.install("nodric", "2.0.1");   // up to date
  page.e("glimmar").latest.reset();  // nothing known
  page.central();
  const auto out = page.central();
  const auto all = nodes(out);
  EXPECT_TRUE(find(all, "1.9.0 \u2192 2.0.1"));
  EXPECT_TRUE(find(all, "v2.0.1"));
  const auto& lumetto = *page.e("lumetto").app;
  const auto& nodric = *page.e("nodric").app;
  EXPECT_EQ(text_colours(out, "1.9.0 \u2192 2.0.1"),
            (std::vector<gui::Color32>{p.ink_muted, palevo_launcher_ui::model::app_ink(lumetto, p)}));
  // Installed: the app's ink at rest; not installed: muted until the pointer comes.
  std::vector<std::vector<gui::Color32>> versions;
  for (const auto& t : shapes_of<gui::shape::Text>(out)) {
    if (t.galley->text == "V2.0.1") versions.push_back({t.galley->job->sections.at(0).format.color});
  }
  EXPECT_EQ(versions,
            (std::vector<std::vector<gui::Color32>>{{palevo_launcher_ui::model::app_ink(nodric, p)}, {p.ink_muted}}));
  // The status badge only where something is to say.
  EXPECT_TRUE(find(all, "Update available"));
  EXPECT_TRUE(find(all, "Available to install"));
  EXPECT_EQ(std::ranges::count(all, std::string("Installed"), &Node::label), 0);
  // Without any version the header has no spans; the link and the body's version line still show.
  EXPECT_EQ(std::ranges::count(all, std::string("GitHub"), &Node::label), 4);
}

TEST(AppCard, APinnedVersionNarrowsTheHeadersVersionTextByTheLock) {
  Page page(700);
  page.apps({"lumetto"});
  page.install("lumetto", "1.0.0-averyveryverylongprereleasethatwillneverfitintoacardheader");
  page.e("lumetto").latest.reset();
  page.central();
  const auto plain = nodes(page.central());
  const auto spans = std::ranges::find_if(plain, [](const Node& n) { return n.label.starts_with("v1.0.0-"); });
  ASSERT_NE(spans, plain.end());
  settings_of(page.ui).versions.insert_or_assign("lumetto", core::protocol::Pinned{"v1.0.0"});
  const auto locked = nodes(page.central());
  const auto narrowed = std::ranges::find_if(locked, [](const Node& n) { return n.label.starts_with("v1.0.0-"); });
  ASSERT_NE(narrowed, locked.end());
  const float s = gui::style(page.frames.ctx)->spacing.item_spacing.x;
  // Cut, never wrapped: one row, 20 points plus the spacing narrower (within a glyph).
  EXPECT_FLOAT_EQ(narrowed->rect.height(), spans->rect.height());
  EXPECT_NEAR(spans->rect.width() - narrowed->rect.width(), 20 + s, 8.0F);
  EXPECT_TRUE(std::ranges::any_of(locked, [](const Node& n) { return n.label.starts_with("Version pinned to"); }));
}

TEST(AppCard, AClickOnACardWithDetailsAsksForTheDrawer) {
  Page page;
  page.apps({"lumetto"});
  page.central();
  const gui::Rect card = find(nodes(page.central()), "Lumetto details")->rect;
  // Beside the summary, away from every control.
  page.frames.click({card.max.x - 30, card.min.y + 250});
  page.central();
  page.central();
  EXPECT_EQ(page.ui.details_app, std::optional<std::string>("lumetto"));
  // From the keyboard too.
  page.ui.details_app.reset();
  page.frames.ctx.request_focus(gui::Id::make("card-open").with("lumetto"));
  page.central();
  gui::event::Key enter;
  enter.key = gui::Key::Enter;
  page.frames.events.push_back(enter);
  page.central();
  EXPECT_EQ(page.ui.details_app, std::optional<std::string>("lumetto"));

  const palevo_launcher_core::catalog::TovrinApp* without = nullptr;
  for (const auto& app : palevo_launcher_core::catalog::TovrinApp::all()) {
    if (palevo_launcher_core::details::AppDetails::by_id(app.id) == nullptr) without = &app;
  }
  if (without == nullptr) return;
  Page bare;
  bare.apps({without->id});
  bare.central();
  const auto all = nodes(bare.central());
  EXPECT_FALSE(find(all, std::string(without->name) + " details"));
  EXPECT_TRUE(find(all, std::string(without->name) + " icon"));
}

TEST(AppCard, HoverLiftsTheIconTintsTheFillAndGrowsTheBar) {
  const auto p = palevo_launcher_ui::theme::Palette::LIGHT;
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    Page page;
    page.ui.reduce_motion = reduced;
    page.apps({"lumetto"});
    page.central();
    const gui::Rect card = find(nodes(page.central()), "Lumetto details")->rect;
    const gui::Rect box = find(nodes(page.central()), "Lumetto icon")->rect;
    // Frames are a quarter second apart: one frame into the 0.3-second animation.
    page.frames.hover({card.max.x - 30, card.min.y + 250});
    page.central();
    const auto out = page.central();
    const float t = reduced ? 1.0F : 0.25F / 0.3F;
    const gui::Color32 app = palevo_launcher_ui::model::app_color(*page.e("lumetto").app);
    const gui::Color32 accent = blend(p.ink_muted, app, t);
    bool card_seen = false;
    bool bar_seen = false;
    std::optional<float> shadow_top;
    for (const auto& r : shapes_of<gui::shape::Rect>(out)) {
      if (r.rect == card && r.stroke.color == p.line) {
        card_seen = true;
        EXPECT_EQ(r.fill, blend(p.canvas, accent, t * 0.05F));
      }
      if (r.rect.height() == 2.0F && r.rect.min == gui::Pos2{card.min.x + 1, card.min.y + 1}) {
        bar_seen = true;
        EXPECT_EQ(r.fill, accent);
        EXPECT_NEAR(r.rect.width(), t * (card.width() - 2), 1e-3);
      }
      if (r.blur_width == 14.0F) shadow_top = r.rect.min.y;
    }
    EXPECT_TRUE(card_seen);
    EXPECT_TRUE(bar_seen);
    ASSERT_TRUE(shadow_top);
    // The 56-point icon centred in its box, lifted by 4 × t; the shadow 4 in and 6 lower.
    EXPECT_NEAR(*shadow_top, box.center().y - 28 - 4 * t + 4 + 6, 1e-3);
  }
}

TEST(AppCard, TheIconIsGreyUntilTheAppIsInstalledOrHovered) {
  Page page;
  page.apps({"lumetto", "nodric"});
  page.install("nodric", "2.0.1");
  page.central();
  const auto out = page.central();
  const auto grey = palevo_launcher_ui::icons::app_image(page.frames.ctx, "lumetto", false);
  ASSERT_TRUE(grey && grey->texture);
  std::vector<gui::TextureId> textures;
  for (const auto& r : shapes_of<gui::shape::Rect>(out)) {
    if (r.brush) textures.push_back(r.brush->texture);
  }
  EXPECT_EQ(std::ranges::count(textures, grey->texture->id), 1);
  const auto nodric_grey = palevo_launcher_ui::icons::app_image(page.frames.ctx, "nodric", false);
  ASSERT_TRUE(nodric_grey && nodric_grey->texture);
  EXPECT_EQ(std::ranges::count(textures, nodric_grey->texture->id), 0);
}

TEST(AppCard, DownloadSizeShowsOnlyForAFetchWithKnownSizes) {
  Page page;
  page.apps({"lumetto", "nodric", "cinvara"});
  page.script->sizes["lumetto"] = {core::platform::PackageKind::Dmg, 52'428'800};
  page.script->sizes["nodric"] = {core::platform::PackageKind::Dmg, 0};
  page.script->sizes["cinvara"] = {core::platform::PackageKind::Dmg, 52'428'800};
  page.e("cinvara").job = core::protocol::JobPhase{core::protocol::JobPhase::Installing{}};
  page.central();
  const auto all = nodes(page.central());
  EXPECT_EQ(std::ranges::count(all, std::string("Download size: 50 MB"), &Node::label), 1);
  EXPECT_FALSE(std::ranges::any_of(all, [](const Node& n) { return n.label.starts_with("Download size: 0"); }));
}

TEST(AppCard, LongNamesAndTaglinesAreCutInsideTheCard) {
  Page page(660);
  page.apps({"lumetto"});
  auto record = *page.e("lumetto").app;
  static const std::string NAME(120, 'W');
  static const std::string TAGLINE = "A tagline that goes on " + std::string(300, 'x');
  record.name = NAME;
  record.tagline = TAGLINE;
  page.e("lumetto").app = std::make_shared<const palevo_launcher_core::catalog::TovrinApp>(record);
  page.central();
  const auto all = nodes(page.central());
  const Node* card = find(all, NAME + " details");
  const Node* tagline = find(all, TAGLINE);
  ASSERT_TRUE(card && tagline);
  EXPECT_LE(tagline->rect.max.x, card->rect.max.x - 20 + 0.5F);
  EXPECT_LT(tagline->rect.height(), 20.0F);
}

// ---- the toolbar ----

// The toolbar alone in a page `width` points wide.
struct Bar : Page {
  explicit Bar(float w) : Page(w, 200) {}
  gui::FullOutput toolbar() {
    return frame(
        [&](gui::Ui& page) { palevo_launcher_ui::apps_page::toolbar(page, ui, settings_of(ui), ui, ui, ui, false); });
  }
  std::vector<Node> seen() {
    toolbar();
    return nodes(toolbar());
  }
};

// Where the check button ends: the room left after it decides the narrow row.
float check_end(bool hidden) {
  Bar b(1200);
  b.apps({"lumetto"});
  if (hidden) settings_of(b.ui).hidden.insert("nodric");
  return find(b.seen(), hidden ? "Hidden Apps 1" : "Check for updates")->rect.max.x;
}

TEST(Toolbar, UnderSixHundredFortyPointsTheSortAndUpdateAllMoveToTheCompactRow) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    const float end = check_end(hidden);
    for (const float left : {639.9F, 640.0F}) {
      SCOPED_TRACE(left);
      Bar b(end + 8 + left);
      b.apps({"lumetto", "nodric"});
      b.install("lumetto", "1.9.0");
      if (hidden) settings_of(b.ui).hidden.insert("nodric");
      const auto all = b.seen();
      const Node* sort = find(all, "Sort");
      const Node* update = find(all, "Update 1 app");
      ASSERT_TRUE(sort && update);
      const float first_row = find(all, "Apps")->rect.min.y;
      const float s = gui::style(b.frames.ctx)->spacing.item_spacing.y;
      if (left < 640) {
        // 6 points under the first row, past the item spacing.
        EXPECT_FLOAT_EQ(update->rect.min.y, first_row + 34 + s + 6);
        EXPECT_FLOAT_EQ(sort->rect.center().y, first_row + 34 + s + 6 + 17);
      } else {
        EXPECT_FLOAT_EQ(sort->rect.center().y, first_row + 17);
        EXPECT_FLOAT_EQ(update->rect.min.y, first_row);
        // Read left to right: update all, "Sort", the picker, the search, cards, table.
        EXPECT_LT(update->rect.max.x, sort->rect.min.x);
        EXPECT_LT(sort->rect.max.x, find(all, "Search apps")->rect.min.x);
        EXPECT_LT(find(all, "Search apps")->rect.max.x, find(all, "Show apps as cards")->rect.min.x);
        EXPECT_FLOAT_EQ(find(all, "Show apps as cards")->rect.max.x, find(all, "Show apps as a table")->rect.min.x);
      }
    }
  }
}

TEST(Toolbar, TheCompactRowHoldsWhatTheViewNeeds) {
  struct Case {
    ViewMode view;
    bool update;
    std::vector<std::string> second_row;
  };
  const std::vector<Case> cases{
      {ViewMode::Grid, true, {"Sort", "Sort", "Update 1 app"}},
      {ViewMode::Table, true, {"Update 1 app"}},
      {ViewMode::Table, false, {}},
  };
  for (const Case& c : cases) {
    Bar b(500);
    b.apps({"lumetto"});
    if (c.update) b.install("lumetto", "1.9.0");
    settings_of(b.ui).view = c.view;
    const auto all = b.seen();
    const float first_row = find(all, "Apps")->rect.min.y;
    std::vector<Node> below;
    for (const Node& n : all) {
      if (n.rect.min.y > first_row + 34) below.push_back(n);
    }
    std::ranges::sort(below, {}, [](const Node& n) { return n.rect.min.x; });
    std::vector<std::string> labels;
    for (const Node& n : below) labels.push_back(n.label);
    EXPECT_EQ(labels, c.second_row);
  }
  // The Fonts page: the page switch alone, however narrow.
  Bar fonts(300);
  fonts.apps({"lumetto"});
  fonts.install("lumetto", "1.9.0");
  fonts.ui.page = palevo_launcher_ui::app::Page::Fonts;
  const auto all = fonts.seen();
  EXPECT_TRUE(find(all, "Apps") && find(all, "Fonts"));
  EXPECT_FALSE(find(all, "Check for updates"));
  EXPECT_FALSE(find(all, "Update 1 app"));
  EXPECT_FALSE(find(all, "Sort"));
}

TEST(Toolbar, TheViewToggleKeepsCardsLeftOfTableInEitherDirection) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    Bar b(400);
    const std::array<palevo_launcher_ui::bar::ViewEntry, 2> entries{
        {{ViewMode::Grid, "Show apps as cards"}, {ViewMode::Table, "Show apps as a table"}}};
    ViewMode view = ViewMode::Grid;
    bool changed = false;
    const auto draw = [&](gui::Ui& ui) {
      ui.with_layout(
          rtl ? gui::Layout::right_to_left(gui::Align::Center) : gui::Layout::left_to_right(gui::Align::Center),
          [&](gui::Ui& row) {
            changed =
                palevo_launcher_ui::bar::view_toggle(row, view, entries, palevo_launcher_ui::theme::Palette::LIGHT);
          });
    };
    b.frame(draw);
    const auto all = nodes(b.frame(draw));
    const Node* cards = find(all, "Show apps as cards");
    const Node* table = find(all, "Show apps as a table");
    ASSERT_TRUE(cards && table);
    EXPECT_FLOAT_EQ(cards->rect.max.x, table->rect.min.x);
    EXPECT_FLOAT_EQ(table->rect.width(), 34);
    b.frames.click(table->rect.center());
    b.frame(draw);
    EXPECT_TRUE(changed);
    EXPECT_EQ(view, ViewMode::Table);
  }
}

TEST(Toolbar, TheHiddenAppsToggleComesAndGoesWithTheHiddenApps) {
  Bar b(1100);
  b.apps({"lumetto", "nodric"});
  EXPECT_FALSE(find(b.seen(), "Hidden Apps 0"));
  settings_of(b.ui).hidden = {"nodric"};
  const auto shown = b.seen();
  const Node* toggle = find(shown, "Hidden Apps 1");
  ASSERT_TRUE(toggle);
  b.frames.click(toggle->rect.center());
  b.toolbar();
  EXPECT_EQ(b.ui.settings().filter, Filter::Hidden);
  b.frames.click(toggle->rect.center());
  b.toolbar();
  EXPECT_EQ(b.ui.settings().filter, Filter::All);
  // The last hidden app unhidden while the filter is on: back to all, and no toggle.
  settings_of(b.ui).filter = Filter::Hidden;
  settings_of(b.ui).hidden.clear();
  const auto all = b.seen();
  EXPECT_EQ(b.ui.settings().filter, Filter::All);
  EXPECT_FALSE(std::ranges::any_of(all, [](const Node& n) { return n.label.starts_with("Hidden Apps"); }));
}

TEST(Toolbar, TheSortPickerShowsTheEntryOfTheStoredKey) {
  struct Case {
    SortKey key;
    bool descending;
    std::string shown;
  };
  const std::vector<Case> cases{
      {SortKey::Suite, false, "Name (A\u2013Z)"},    {SortKey::Name, false, "Name (A\u2013Z)"},
      {SortKey::Name, true, "Name (Z\u2013A)"},      {SortKey::Status, true, "Name (A\u2013Z)"},
      {SortKey::Installed, true, "Name (A\u2013Z)"}, {SortKey::Released, true, "Recently updated"},
      {SortKey::Frequent, false, "Frequently used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Bar b(1100);
    b.apps({"lumetto"});
    settings_of(b.ui).sort = c.key;
    settings_of(b.ui).sort_descending = c.descending;
    b.toolbar();
    const gui::FullOutput out = b.toolbar();
    EXPECT_TRUE(Seen(out).has_text(c.shown));
    // The picker reports the entry it shows as its value.
    const auto all = nodes(out);
    const auto picker = std::ranges::find_if(
        all, [](const Node& n) { return n.label == "Sort" && n.role == gui::access::Role::ComboBox; });
    ASSERT_NE(picker, all.end());
    EXPECT_EQ(picker->value, std::optional<std::string>(c.shown));
  }
  // Status from the table header reads as "Name (A–Z)"; choosing it stores name ascending.
  Bar b(1100);
  b.apps({"lumetto"});
  settings_of(b.ui).sort = SortKey::Status;
  settings_of(b.ui).sort_descending = true;
  // The picker, not its "Sort" caption.
  const auto shut = b.seen();
  const auto picker =
      std::ranges::find_if(shut, [](const Node& n) { return n.label == "Sort" && n.rect.width() > 100; });
  ASSERT_NE(picker, shut.end());
  b.frames.click(picker->rect.center());
  const auto open = nodes(b.toolbar());
  const auto entry =
      std::ranges::find_if(open, [](const Node& n) { return n.label == "Name (A\u2013Z)" && n.rect.min.y > 34; });
  ASSERT_NE(entry, open.end());
  b.frames.click(entry->rect.center());
  b.toolbar();
  EXPECT_EQ(b.ui.settings().sort, SortKey::Name);
  EXPECT_FALSE(b.ui.settings().sort_descending);
}

TEST(Toolbar, UpdateAllUpdatesEveryAppWithAnUpdateThatIsNotBusy) {
  EXPECT_EQ(palevo_launcher_ui::bar::update_all_label(1), "Update 1 app");
  EXPECT_EQ(palevo_launcher_ui::bar::update_all_label(2), "Update all (2)");
  struct Case {
    bool batch;
    bool all_busy;
    std::vector<std::string> installs;
    std::optional<std::vector<std::string>> batch_ids;
  };
  const std::vector<Case> cases{
      {false, false, {"lumetto", "cinvara"}, std::nullopt},
      {true, false, {}, std::vector<std::string>{"lumetto", "cinvara"}},
      {false, true, {}, std::nullopt},
      {true, true, {}, std::vector<std::string>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    SCOPED_TRACE(c.all_busy);
    Bar b(1400);
    b.apps({"lumetto", "nodric", "cinvara", "glimmar"});
    for (const auto* id : {"lumetto", "nodric", "cinvara", "glimmar"}) b.install(id, "1.9.0");
    // Hidden apps are neither counted nor updated.
    settings_of(b.ui).hidden = {"glimmar"};
    settings_of(b.ui).batch_updates = c.batch;
    b.e("nodric").job = core::protocol::JobPhase{core::protocol::JobPhase::Installing{}};
    if (c.all_busy) {
      b.e("lumetto").job = b.e("nodric").job;
      b.e("cinvara").job = b.e("nodric").job;
    }
    const auto shown = b.seen();
    const Node* button = find(shown, "Update all (3)");
    ASSERT_TRUE(button);
    b.script->sent.clear();
    b.frames.click(button->rect.center());
    b.toolbar();
    std::vector<std::string> installs;
    for (const auto& i : b.script->sent_of<cmd::Install>()) installs.push_back(i.app);
    EXPECT_EQ(installs, c.installs);
    const auto batches = b.script->sent_of<cmd::UpdateApps>();
    if (c.batch_ids) {
      ASSERT_EQ(batches.size(), 1U);
      EXPECT_EQ(batches[0].apps, *c.batch_ids);
    } else {
      EXPECT_TRUE(batches.empty());
    }
  }
}

TEST(Toolbar, TheCheckButtonTakesNoClickWhileACheckRuns) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running);
    Bar b(1100);
    b.apps({"lumetto"});
    b.ui.check_running = running;
    const auto shown = b.seen();
    const Node* check = find(shown, "Check for updates");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->disabled, running);
    b.frames.click(check->rect.center());
    b.toolbar();
    auto out = b.toolbar();
    for (int i = 0; i < 4; ++i) {
      b.frames.hover(check->rect.center());
      out = b.toolbar();
    }
    EXPECT_EQ(b.script->count<cmd::Check>(), running ? 0U : 1U);
    EXPECT_EQ(b.script->count<cmd::DetectAll>(), running ? 0U : 1U);
    EXPECT_TRUE(Seen(out).tooltips == std::vector<std::string>{"Check for updates"});
    EXPECT_EQ(out.platform_output.cursor_icon == gui::CursorIcon::PointingHand, !running);
  }
}

// ---- pin drags ----

TEST(AppsPage, EscapePutsThePinsBackAndAReleaseKeepsTheirOrder) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    Page page;
    page.apps({"lumetto", "nodric", "cinvara"});
    settings_of(page.ui).pinned = {"lumetto", "nodric", "cinvara"};
    page.central();
    const auto all = nodes(page.central());
    const gui::Rect first = find(all, "Lumetto details")->rect;
    // A drag of Cinvara under way: dropped live on the left half of Lumetto's card.
    page.ui.pin_drag = palevo_launcher_ui::app::PinDrag{"cinvara", page.ui.settings().pinned};
    const gui::Pos2 at{first.min.x + 30, first.min.y + 250};
    page.frames.events.push_back(gui::event::PointerMoved{at});
    page.frames.events.push_back(gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}});
    page.central();
    EXPECT_EQ(page.ui.settings().pinned, (std::vector<std::string>{"cinvara", "lumetto", "nodric"}));
    ASSERT_TRUE(page.ui.pin_drag);
    if (escape) {
      gui::event::Key press;
      press.key = gui::Key::Escape;
      page.frames.events.push_back(press);
    } else {
      page.frames.events.push_back(gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}});
    }
    page.central();
    EXPECT_FALSE(page.ui.pin_drag);
    EXPECT_EQ(page.ui.settings().pinned, escape ? (std::vector<std::string>{"lumetto", "nodric", "cinvara"})
                                                : (std::vector<std::string>{"cinvara", "lumetto", "nodric"}));
  }
}

// ---- the look ----

// The page's frames rendered; the last one is kept.
gui::ColorImage render(Page& page, int width, int height, const std::function<void(gui::Ui&)>& draw,
                       std::optional<gui::Pos2> hover = std::nullopt) {
  auto surface = gui::headless::Surface::create(width, height);
  EXPECT_TRUE(surface.has_value()) << surface.error();
  if (!surface) return {};
  gui::ColorImage image;
  const gui::Color32 canvas = palevo_launcher_ui::theme::palette(page.frames.ctx).canvas;
  for (int i = 0; i < 3; ++i) {
    // The pointer arrives a frame before the last: the last is one frame into the hover animation.
    if (hover && i == 1) page.frames.hover(*hover);
    image = surface->render(page.frame(draw), canvas);
  }
  return image;
}

TEST(AppsPage, CardsLookAsTheyShouldInTheDarkWithOneHovered) {
  Page page(760, 400, palevo_launcher_ui::theme::ThemeChoice::Dark);
  page.apps({"lumetto", "nodric", "glimmar"});
  page.install("lumetto", "1.9.0");
  page.install("nodric", "2.0.1");
  settings_of(page.ui).pinned = {"nodric"};
  const auto image = render(
      page, 760, 400,
      [&](gui::Ui& ui) {
        ui.add_space(16);
        ui.horizontal_top([&](gui::Ui& row) {
          row.add_space(20);
          row.vertical([&](gui::Ui& col) {
            col.set_max_width(720);
            palevo_launcher_ui::apps_page::grid_block(col, page.ui.records(), settings_of(page.ui), page.ui,
                                                      std::vector<std::string>{"glimmar", "lumetto"});
          });
        });
      },
      gui::Pos2{330, 230});
  golden::expect_matches_golden(image, "apps_cards_dark");
}

TEST(AppsPage, TheToolbarLooksAsItShouldWideAndCompact) {
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact);
    const float width = compact ? 560 : 1100;
    const float height = compact ? 100 : 56;
    Page page(width, height);
    page.apps({"lumetto", "nodric"});
    page.install("lumetto", "1.9.0");
    settings_of(page.ui).hidden = {"nodric"};
    page.ui.check_running = compact;
    const auto image = render(page, static_cast<int>(width), static_cast<int>(height),
                              [&](gui::Ui& ui) { page.ui.central_area(ui, false); });
    golden::expect_matches_golden(image, compact ? "apps_toolbar_compact" : "apps_toolbar_wide");
  }
}

}  // namespace

}  // namespace apps_page_test
