// The fonts panel view: its command sets, the filter column's width, the rows whose previews are
// considered, the consent prompt's texts and host, the tab it adopts, and whole frames of the
// panel over a small index (source problems, an unread index, Ctrl+F, the Installed tab's targets,
// the prompt).

#include "tovrin_font_manager/command_sets.hpp"
#include "glyphs.hpp"
#include "tovrin_font_manager/panel/view.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_keymap/keymap.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/commands/board/keymap.hpp>

#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include "golden.hpp"
#include "panel_frames.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::app {
namespace view_test {

namespace index_ns = tovrin_font_store::index;
namespace registry = tovrin_ui_contract::runtime::commands::registry;
using panel_frames::Role;
using tovrin_font_catalog::scan::Source;

// Before any harness loads the registry.
const bool ENTERED = (tovrin_font_manager::register_command_sets(), true);

// The id is compared as a whole: another case, a trailing space, the bare scope name and an empty
// id all give no command.
TEST(FontsCommands, FromRefTakesTheExactIdOnly) {
  const struct {
    const char* id;
    bool find;
  } cases[] = {{"fonts.find", true}, {"Fonts.find", false}, {"fonts.find ", false}, {"fonts", false}, {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(FontsCommand::from_ref(registry::CommandRef{c.id, nullptr}).has_value(), c.find) << '"' << c.id << '"';
}

TEST(FontsCommands, EachSetDefinesOneCommandAndTheRegistryListsBoth) {
  // ENTERED is set by the comma expression while the file's globals are initialised, so the sets
  // are registered before a test body runs.
  ASSERT_TRUE(ENTERED);
  const auto fonts = FontsCommand::defs();
  const auto glyphs_defs = glyphs::GlyphsCommand::defs();
  ASSERT_TRUE(fonts.has_value());
  ASSERT_TRUE(glyphs_defs.has_value());
  ASSERT_EQ(fonts->size(), 1U);
  ASSERT_EQ(glyphs_defs->size(), 1U);
  const auto& find = fonts->front();
  EXPECT_EQ(find.reference.id, "fonts.find");
  EXPECT_EQ(find.label, "Find");
  EXPECT_EQ(find.scope.name(), "fonts");
  EXPECT_EQ(find.icon, "search");
  // One default chord for "fonts.find" here and none for "glyphs.alternates" below; the override
  // test further down builds on that second fact.
  ASSERT_EQ(find.defaults.size(), 1U);
  EXPECT_TRUE(find.aliases.empty());
  const auto& alternates = glyphs_defs->front();
  EXPECT_EQ(alternates.reference.id, "glyphs.alternates");
  EXPECT_EQ(alternates.label, "Show Alternates");
  EXPECT_EQ(alternates.scope.name(), "glyphs");
  EXPECT_TRUE(alternates.defaults.empty());

  std::vector<std::string_view> names;
  // Sets of other libraries may be registered too, so the list is cut down to this library's
  // namespace. The comparison that follows is ordered: the glyphs set must come before the
  // panel's.
  for (const auto* set : registry::sets())
    if (set->type_name().starts_with("tovrin_font_manager::")) names.push_back(set->type_name());
  EXPECT_EQ(names, (std::vector<std::string_view>{"tovrin_font_manager::glyphs::GlyphsCommand",
                                                  "tovrin_font_manager::panel::app::FontsCommand"}));
  // Loading gives an error instead of a registry when it fails, so the result is asserted before
  // the lookups go through it.
  const auto loaded = registry::Registry::load_selected();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  ASSERT_NE(loaded->get("fonts.find"), nullptr);
  ASSERT_NE(loaded->get("glyphs.alternates"), nullptr);
  EXPECT_TRUE(loaded->get("glyphs.alternates")->defaults.empty());
}

// The limit itself belongs to the wide side: 860 gives 248, while 859.99 still gives 212, so the
// width isn't rounded before it is compared.
TEST(FontsPanelLayout, TheFilterColumnNarrowsBelow860Points) {
  const struct {
    float available;
    float column;
  } cases[] = {{859.0F, 212.0F}, {859.99F, 212.0F}, {860.0F, 248.0F}, {1280.0F, 248.0F}, {0.0F, 212.0F}};
  for (const auto& c : cases) EXPECT_EQ(filter_column_width(c.available), c.column) << c.available;
}

// With n visible rows the span starts n rows above the first and ends 2n below the last, cut to 0
// and to the count. Rows 20 to 30 of 100 give 10 to 50. The last row is cut to the count before n
// is taken: 90 to 120 of 100 has 10 visible rows, so the span starts at 80 and not at 60.
TEST(FontsPanelPreviews, OneScreenAboveAndTwoBelowAreConsidered) {
  const struct {
    // The last row is exclusive, so first equal to last means no visible rows and gives an empty
    // span at that place.
    std::size_t first, last, count;
    RowSpan rows;
  } cases[] = {
      {0, 10, 100, {0, 30}},
      {20, 30, 100, {10, 50}},
      {20, 30, 35, {10, 35}},  // the results end earlier
      {5, 10, 100, {0, 20}},
      {3, 3, 100, {3, 3}},     // nothing visible
      {90, 120, 100, {80, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(preview_rows(c.first, c.last, c.count), c.rows) << c.first << "-" << c.last;
}

// The host ends at the first "/", "?" or "#", and what stands before "@" is user info, so the
// fourth address names other.example. A port stays part of the answer. Any scheme but a lower-case
// "https" gives no host, and so does an address with nothing after the scheme.
TEST(FontsPanelConsent, TheHostIsWhatTheUrlParserReads) {
  const struct {
    const char* address;
    std::optional<std::string> host;
  } cases[] = {
      {"https://fonts.example/files/a.ttf", "fonts.example"},
      {"https://fonts.example?x=1", "fonts.example"},
      {"https://fonts.example#top", "fonts.example"},
      {"https://trusted.example@other.example/a.ttf", "other.example"},
      {"https://user:pw@other.example:8443/a.ttf", "other.example:8443"},
      {"http://fonts.example/a.ttf", std::nullopt},
      {"ftp://fonts.example/a.ttf", std::nullopt},
      {"HTTPS://fonts.example/a.ttf", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(download_host(c.address), c.host) << c.address;
}

// Every file gets weight 400, the bold one too; the tests tell files apart by path and size.
index_ns::FontFile file_of(std::string path, std::uint64_t size) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.size = size;
  f.weight = 400;
  return f;
}

// Two sources: a curated library and a source the user added. Families: Inter and Beta Serif
// from the library, Gamma Mono from the user's source.
index_ns::Index small_index(std::size_t problems = 0) {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  // "{path}" is a placeholder in the address, to be filled with a file's path.
  lib.file_urls = {"https://lib.example/{path}"};
  index_ns::FontSource user;
  user.key = "user";
  user.name = "My Shelf";
  // The address carries user info and a port on purpose: the consent text must drop "owner@" and
  // keep ":8443".
  user.file_urls = {"https://owner@shelf.example:8443/fonts/{path}"};
  index.sources = {lib, user};
  const auto family = [](std::string name, std::string source, std::string category,
                         std::vector<index_ns::FontFile> files) {
    index_ns::Family f;
    f.family = std::move(name);
    f.source = std::move(source);
    f.categories = {std::move(category)};
    f.files = std::move(files);
    // The field is compared and not the parameter, because the parameter was moved from three
    // lines above and its value is no longer known.
    f.mirrored = f.source == "lib";
    return f;
  };
  // The order fixes the positions the tests use in targets and requests: Inter is 0, Beta Serif 1
  // and Gamma Mono 2. Inter's two files add up to 3072 bytes, which the consent text shows as 3.0
  // KB.
  index.families = {family("Inter", "lib", "SANS_SERIF", {file_of("Inter-Regular.ttf", 1024), file_of("Inter-Bold.ttf", 2048)}),
                    family("Beta Serif", "lib", "SERIF", {file_of("Beta.ttf", 512)}),
                    family("Gamma Mono", "user", "MONOSPACE", {file_of("Gamma-Regular.ttf", 3 * 1024 * 1024)})};
  // Problem i has the name "Source i" and the message "timed out", which a notice joins to "Source
  // 0: timed out" and so on.
  for (std::size_t i = 0; i < problems; ++i)
    index.problems.push_back({"s" + std::to_string(i), "Source " + std::to_string(i), "timed out"});
  return index;
}

// A store that remembers the downloads switch and leaves the rest to NoStore.
class SettingsStore final : public store::NoStore {
 public:
  // Mutable because the interface's setter is const. It is public so that a test can set it before
  // the panel is built and read it after a click.
  mutable bool allowed = true;
  bool downloads_allowed() const override { return allowed; }
  store::Result<> allow_downloads(bool on) const override {
    allowed = on;
    return {};
  }
};

// Takes an index or the error text of one that couldn't be read, so the same helper builds both
// kinds of panel.
std::unique_ptr<FontsPanel> panel_of(std::expected<index_ns::Index, std::string> index,
                                     std::shared_ptr<store::Installer> store) {
  return std::make_unique<FontsPanel>(Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::move(store), std::move(index)});
}

TEST(FontsPanelConsent, TheTextsNameTheSourceTheSizeAndAUserSourcesHost) {
  auto panel = panel_of(small_index(), std::make_shared<SettingsStore>());
  // No view is drawn in this test, so it prepares the panel itself before it asks for the texts.
  panel->prepare(nullptr, true);
  const auto words = FontsPanelWords::english();
  const tovrin_i18n::format::Format format(tovrin_i18n::region::Region{}, true, nullptr);
  const tovrin_i18n::words::Words english;
  const auto title = [&](std::string_view source) {
    return tovrin_i18n::message::fill(words.consent_title, {{"source", source}}, true, false);
  };
  // The size follows the request: the whole family counts 1024 + 2048 bytes as 3.0 KB, the single
  // bold file 2048 bytes as 2.0 KB, and Gamma's one file of 3 * 1024 * 1024 bytes reads 3.0 MB.
  // The curated library uses the text without a host, the user's source the one with it.
  const struct {
    const char* name;
    DownloadRequest request;
    std::string title;
    std::string message;
  } cases[] = {
      {"a curated source names no host", DownloadFamily{0},
       title("The Library"),
       tovrin_i18n::message::fill(words.consent_text, {{"family", "Inter"}, {"size", "3.0 KB"}, {"source", "The Library"}},
                                  true, false)},
      {"one file of a family", DownloadFile{"Inter-Bold.ttf", 0}, title("The Library"),
       tovrin_i18n::message::fill(words.consent_text, {{"family", "Inter"}, {"size", "2.0 KB"}, {"source", "The Library"}},
                                  true, false)},
      {"a user source names its host without user info", DownloadPreview{2}, title("My Shelf"),
       tovrin_i18n::message::fill(words.consent_text_host,
                                  {{"family", "Gamma Mono"},
                                   {"size", "3.0 MB"},
                                   {"source", "My Shelf"},
                                   {"host", "shelf.example:8443"}},
                                  true, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto texts = consent_texts(*panel, words, c.request, format, english);
    // The texts are optional, so they are asserted before the two dereferences below.
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->title, c.title);
    EXPECT_EQ(texts->message, c.message);
  }
  // The index has three families, so position 7 finds none, and there is no text instead of a
  // prompt with gaps.
  EXPECT_FALSE(consent_texts(*panel, words, DownloadFamily{7}, format, english).has_value()) << "gone from the index";
}

TEST(FontsPanelTabs, TheStripsLastSelectionOrAnOverflowPickBecomesTheTab) {
  namespace strip = tovrin_ui_widgets::tabs::strip;
  using Event = strip::StripEvent<Tab>;
  // Wraps a list of tabs in the event the strip sends when its selection changes.
  const auto selection = [](std::vector<Tab> keys) {
    tovrin_behavior::selection::Selection<Tab> s;
    s.keys = std::move(keys);
    return Event{typename Event::SelectionChanged{std::move(s), std::nullopt}};
  };
  // The last key of a selection counts: Browse followed by Installed gives Installed. An empty
  // selection gives no tab, so the panel can keep the one it has.
  const struct {
    const char* name;
    std::vector<Event> events;
    std::optional<Tab> picked;
    std::optional<Tab> tab;
  } cases[] = {
      {"nothing", {}, std::nullopt, std::nullopt},
      {"an empty selection", {selection({})}, std::nullopt, std::nullopt},
      {"the last value", {selection({Tab::Browse, Tab::Installed})}, std::nullopt, Tab::Installed},
      {"an overflow menu pick", {}, Tab::Installed, Tab::Installed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adopted_tab(c.events, c.picked), c.tab) << c.name;
  }
}

// The whole panel in a window of the given width.
struct View : panel_frames::Frames {
  // The store is shared with the panel, so a test sees in it what the panel's controls changed.
  std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
  std::unique_ptr<FontsPanel> panel;

  explicit View(std::expected<index_ns::Index, std::string> index, float width = 1280.0F, bool allowed = true)
      : Frames(width) {
    // The switch is set before the panel exists, so a panel built with downloads off doesn't meet
    // them on at first. That is why the panel is made here in the body and not in the initialiser
    // list.
    store->allowed = allowed;
    panel = panel_of(std::move(index), store);
    // The system is fixed so that the Ctrl chords below mean the same on whatever machine the
    // tests run.
    h.command_input().os = tovrin_host::target::Os::Linux;
  }

  // Notices are groups, which `shows` leaves out: their texts are looked for in the whole tree.
  bool in_tree(std::string_view text) const { return h.tree().find(text) != std::string::npos; }

 protected:
  // The view object is made anew for each frame, so what must last from one frame to the next
  // lives in the panel or in the GUI's own memory.
  void draw(gui::Ui& ui) override { (void)FontsPanelView(*panel).show(ui); }
};

TEST(FontsPanelView, SourceProblemsShowAtMostFourAndTheFirstTitleCountsAll) {
  // Six problems are two more than the notices shown, so the count in the title and the number of
  // notices differ and can't be confused.
  View v(small_index(6));
  v.frames();
  EXPECT_TRUE(v.in_tree("6 font sources couldn't be loaded")) << v.h.tree();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(v.in_tree("Source " + std::to_string(i) + ": timed out")) << i;
  EXPECT_FALSE(v.in_tree("Source 4: timed out"));
  // The closing quote ties the match to the end of a quoted text in the tree dump. This is the
  // singular title, which a notice counting just its own problem would carry.
  EXPECT_FALSE(v.in_tree("font source couldn't be loaded\"")) << "one title only";
  EXPECT_EQ(std::ranges::count(v.labels(Role::Link), "Try again"), 4);
}

TEST(FontsPanelView, TryAgainIsAbsentWhileDownloadsAreOffOrAFetchRuns) {
  const struct {
    const char* name;
    bool allowed;
    bool fetching;
    bool retry;
  } cases[] = {{"allowed, idle", true, false, true}, {"off", false, false, false}, {"fetching", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    View v(small_index(1), 1280.0F, c.allowed);
    if (c.fetching) {
      // The sender stays in scope while the frames run and sends nothing, so the panel holds a
      // fetch that is still open.
      auto [sender, receiver] = SourcesChannel::make();
      app::TestProbe::sources_fetch(*v.panel) = std::move(receiver);
      v.frames();
      EXPECT_EQ(v.has(Role::Link, "Try again"), c.retry);
      continue;
    }
    // The problem's text is there with downloads on or off; the switch takes away the link and not
    // the notice.
    v.frames();
    EXPECT_TRUE(v.in_tree("Source 0: timed out"));
    EXPECT_EQ(v.has(Role::Link, "Try again"), c.retry);
  }
}

TEST(FontsPanelView, AnUnreadIndexShowsItsNoticeOnlyAndCountsNone) {
  // The error takes the place of the whole index, and its text must reach the reader inside the
  // notice.
  View v(std::unexpected(std::string("bad gzip")));
  v.frames();
  EXPECT_TRUE(v.in_tree("The font indexes can't be read: bad gzip"));
  EXPECT_TRUE(v.nodes(Role::List).empty()) << "no cards";
  // The stem "famil" covers both "1 family" and "0 families", so neither form of the count line
  // can slip through.
  EXPECT_FALSE(v.in_tree("famil")) << "no count line";
  // The tab keeps its count even here, as 0.
  const auto* browse = v.find(Role::Tab, "Browse, 0");
  EXPECT_NE(browse, nullptr) << testing::PrintToString(v.labels(Role::Tab));
}

TEST(FontsPanelView, TheFilterColumnIs212WideAt859PointsAnd248At860) {
  for (const float width : {859.0F, 860.0F}) {
    View v(small_index(), width);
    v.frames();
    const auto* filters = v.find(Role::Group, "Filters");
    ASSERT_NE(filters, nullptr) << width;
    ASSERT_TRUE(filters->bounds);
    // The same limit as in the layout test, measured this time on the drawn column. Half a point
    // is allowed for rounding in the layout.
    EXPECT_NEAR(filters->bounds->width(), width < 860.0F ? 212.0F : 248.0F, 0.5F) << width;
  }
}

// The filter column's controls, its language search field among them, keep the page's section gap
// from the main column, in the narrow panel and in the wide one.
TEST(FontsPanelView, TheFilterColumnKeepsASectionsGapFromTheMainColumn) {
  for (const float width : {859.0F, 1280.0F}) {
    SCOPED_TRACE(width);
    View v(small_index(), width);
    v.frames();
    const auto* filters = v.find(Role::Group, "Filters");
    const auto* field = v.find(Role::TextInput, "Find a language");
    const gui::access::Node* cards = nullptr;
    // Other lists may be on the page, so the card list is known by its label, which ends in the
    // family count, such as "3 families".
    for (const auto* list : v.nodes(Role::List))
      if (list->label && list->label->ends_with("families")) cards = list;
    ASSERT_TRUE(filters && field && cards) << testing::PrintToString(v.labels(Role::List));
    ASSERT_TRUE(filters->bounds && field->bounds && cards->bounds);
    // The field must end inside its column. If it stuck out, the gap measured below from the
    // column's edge would not be the gap a reader sees.
    EXPECT_LE(field->bounds->max.x, filters->bounds->max.x);
    // The comfortable density's section gap.
    EXPECT_GE(cards->bounds->min.x - filters->bounds->max.x, 16.0F);
  }
}

// The chord reaches the panel's scope from inside it: a radio of the filter column is focused first.
TEST(FontsPanelView, CtrlFFocusesTheSearchFieldAndTypingFilters) {
  View v(small_index());
  v.frames();
  // The first click narrows the category and the second takes that back, so a radio is left with
  // the focus while no category filter is left to affect the count at the end.
  v.click(Role::RadioButton, "Serif");
  v.click(Role::RadioButton, "All categories");
  const auto radio = v.h.ctx().focused();
  ASSERT_NE(radio, std::nullopt);
  // Both flags are set because on Linux the command key of a chord is Ctrl.
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  // The press and the release arrive in one frame, and the field's focus is read after two more.
  v.frame({gui::event::Key{gui::Key::F, std::nullopt, true, false, ctrl},
           gui::event::Key{gui::Key::F, std::nullopt, false, false, ctrl}});
  v.frames(2);
  EXPECT_NE(v.h.ctx().focused(), radio);
  // The text lands in the search field.
  v.frame({gui::event::Text{"inter"}});
  v.frames(2);
  EXPECT_EQ(v.panel->query().text, "inter");
  EXPECT_TRUE(v.shows("1 family")) << testing::PrintToString(v.all_labels());
}

// On a fresh page nothing has focus: the panel's scope stands for the window and takes the chord.
TEST(FontsPanelView, CtrlFWithNothingFocusedFocusesTheSearchField) {
  View v(small_index());
  v.frames();
  // This precondition is the point of the test: with a focus somewhere in the panel it would
  // repeat the one before.
  ASSERT_EQ(v.h.ctx().focused(), std::nullopt);
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  v.frame({gui::event::Key{gui::Key::F, std::nullopt, true, false, ctrl},
           gui::event::Key{gui::Key::F, std::nullopt, false, false, ctrl}});
  v.frames(2);
  ASSERT_NE(v.h.ctx().focused(), std::nullopt);
  v.frame({gui::event::Text{"inter"}});
  v.frames(2);
  EXPECT_EQ(v.panel->query().text, "inter");
}

// Tab walks the whole panel with something focused at every stop, the notice's action and the card
// list among them, and the tab strip once, on its current tab; from the list's first card Enter
// opens the family's details.
TEST(FontsPanelView, TabFocusesSomethingAtEveryStopAndReachesTheNoticeAndTheCards) {
  // Downloads are off so that the notice with "Allow downloads" is on the page and becomes a stop
  // of the walk.
  View v(small_index(), 1280.0F, false);
  v.frames();
  // A focus without a node, a node without a label and an empty label all read "(nothing)", so one
  // count over the walk finds each of them.
  const auto focused = [&]() -> std::string {
    const auto& tree = v.h.tree_update();
    const auto* node = tree ? tree->find(tree->focus) : nullptr;
    return node != nullptr && node->label && !node->label->empty() ? *node->label : "(nothing)";
  };
  // More Tabs than the panel has stops: the walk comes round.
  std::vector<std::string> walk;
  for (int i = 0; i < 26; ++i) {
    v.key(gui::Key::Tab);
    walk.push_back(focused());
  }
  EXPECT_EQ(std::ranges::count(walk, "(nothing)"), 0) << testing::PrintToString(walk);
  // This gives the first stop with that label. Positions in the walk can then be compared, which
  // is how the order of the notice and the card is checked.
  const auto at = [&](std::string_view label) { return std::ranges::find(walk, label); };
  // A card's label goes on after the family's name, so it is matched by its start.
  const auto card = std::ranges::find_if(walk, [](const std::string& l) { return l.starts_with("Inter, "); });
  ASSERT_NE(at("Allow downloads"), walk.end()) << testing::PrintToString(walk);
  ASSERT_NE(card, walk.end()) << testing::PrintToString(walk);
  EXPECT_LT(at("Allow downloads"), card) << "the notice comes before the list it stands over";
  EXPECT_EQ(std::ranges::count_if(walk, [](const std::string& l) { return l == "Preview" || l == "Install"; }), 0)
      << "the cards' ends are reached from their card, not by Tab: " << testing::PrintToString(walk);
  // The tab strip is one stop, its current tab: each lap meets "Browse" once and the strip never.
  const auto lap_end = std::ranges::find(walk.begin() + 1, walk.end(), walk.front());
  // A lap ends where the first stop's label comes again; the search starts one further on because
  // the first stop would find itself. If it isn't found, the walk was shorter than a lap and the
  // counts below would mean nothing.
  ASSERT_NE(lap_end, walk.end()) << testing::PrintToString(walk);
  // Counts within one lap. Over the whole walk a stop could be met twice just because the walk
  // came round.
  const auto starting = [&](std::string_view text) {
    return std::count_if(walk.begin(), lap_end, [&](const std::string& l) { return l.starts_with(text); });
  };
  EXPECT_EQ(starting("Browse, "), 1) << testing::PrintToString(walk);
  EXPECT_EQ(starting("Installed, "), 0) << testing::PrintToString(walk);
  EXPECT_EQ(std::count(walk.begin(), lap_end, "Fonts"), 0) << "the strip " << testing::PrintToString(walk);
  EXPECT_EQ(std::count(walk.begin(), lap_end, "Any language"), 1) << "the language list " << testing::PrintToString(walk);

  while (!focused().starts_with("Inter, ")) v.key(gui::Key::Tab);
  // The loop above has tabbed on to Inter's card, which the walk showed to be reachable. Enter
  // must then open position 0 of the index, Inter's place in it.
  v.key(gui::Key::Enter);
  EXPECT_EQ(v.panel->details().open(), DetailsTarget{IndexTarget{0}});
}

// "glyphs.alternates" has no chord of its own; an override binds one. Pressing that chord in the
// panel changes nothing: no part of it takes the command.
TEST(FontsPanelView, TheAlternatesCommandIsBoundOnlyByAnOverrideAndChangesNothing) {
  const auto loaded = registry::Registry::load_selected();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  auto overrides = std::make_shared<tovrin_keymap::keymap::Overrides>();
  // An override maps a command's id to its list of chords. "Cmd" in a chord stands for Ctrl on
  // Linux, which is why Ctrl+Shift+G is pressed below.
  overrides->map = {{"glyphs.alternates", {"Cmd+Shift+G"}}};
  const registry::CommandRef alternates{"glyphs.alternates", nullptr};
  // Builds a keymap with the given overrides, or none for null, and counts the chords it binds to
  // the command.
  const auto bound = [&](std::shared_ptr<const tovrin_keymap::keymap::Overrides> o) {
    return tovrin_ui_contract::runtime::commands::board::build_keymap(*loaded, nullptr, tovrin_host::target::Os::Linux,
                                                                      o, false)
        .keymap->bindings(alternates)
        .size();
  };
  EXPECT_EQ(bound(nullptr), 0U);
  // Without this check an unbound chord would pass the rest of the test too, since pressing it
  // would change nothing either.
  EXPECT_EQ(bound(overrides), 1U);

  const gui::Modifiers ctrl_shift{.ctrl = true, .shift = true, .command = true};
  View v(small_index());
  // The harness gets the same overrides before its first frame, so the chord is bound when it is
  // pressed.
  v.h.command_input().overrides = overrides;
  v.frames();
  // Focus and tree are copied before the press. Comparing the whole dump afterwards catches
  // changes that the single checks below don't name.
  const auto focused = v.h.ctx().focused();
  const auto tree = v.h.tree();
  v.frame({gui::event::Key{gui::Key::G, std::nullopt, true, false, ctrl_shift},
           gui::event::Key{gui::Key::G, std::nullopt, false, false, ctrl_shift}});
  v.frames(3);
  EXPECT_EQ(v.h.ctx().focused(), focused);
  EXPECT_EQ(v.h.tree(), tree);
  EXPECT_EQ(v.panel->tab(), Tab::Browse);
  EXPECT_FALSE(v.panel->details().open().has_value());
  EXPECT_FALSE(v.panel->consent_pending().has_value());
}

// Dismissed, the downloads-off notice stays away for the panel's life, also after downloads were
// allowed and turned off again; "Allow downloads" on it allows them.
TEST(FontsPanelView, TheDownloadsOffNoticeAllowsAndOnceDismissedStaysAway) {
  // A press and release at the middle of the notice's control, whichever role it reports.
  const auto press = [](View& v, std::string_view label) {
    const gui::access::Node* node = v.find(Role::Button, label);
    if (node == nullptr) node = v.find(Role::Link, label);
    // A failed assertion here leaves the lambda and not the test, so the caller goes on to its own
    // checks.
    ASSERT_NE(node, nullptr) << label << "\n" << v.h.tree();
    ASSERT_TRUE(node->bounds);
    const gui::Pos2 at = node->bounds->center();
    // The pointer arrives and presses in one frame and lets go in the next, at the same place,
    // which makes it a click.
    v.frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    v.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    v.frames(10);
  };
  {
    View v(small_index(), 1280.0F, false);
    // The notice's controls sit at the right end: the screen must reach them.
    v.h.screen_size() = {1280.0F, 800.0F};
    v.frames();
    ASSERT_TRUE(v.in_tree("Downloads are off"));
    press(v, "Allow downloads");
    // The panel writes the switch through to the shared store, so the click is checked where the
    // setting is kept and not just by the notice going away.
    EXPECT_TRUE(v.store->allowed) << v.h.tree();
    EXPECT_FALSE(v.in_tree("Downloads are off"));
  }
  // A second panel is needed: in the first one downloads are on by now, so there is no notice left
  // to dismiss.
  View v(small_index(), 1280.0F, false);
  v.h.screen_size() = {1280.0F, 800.0F};
  v.frames();
  press(v, "Dismiss");
  EXPECT_TRUE(v.panel->options().hide_download_note);
  EXPECT_FALSE(v.in_tree("Downloads are off"));
  // Turning downloads on and off again is the case that counts: a notice that followed the switch
  // alone would be back in the last frames.
  ASSERT_TRUE(v.panel->set_downloads_allowed(true));
  v.frames();
  ASSERT_TRUE(v.panel->set_downloads_allowed(false));
  v.frames();
  EXPECT_FALSE(v.in_tree("Downloads are off"));
}

// A tab strip that first ran in the compact density (a window's first frame, before the settings'
// density came) widens its tabs to the comfortable texts: each is as wide as in a panel that ran
// comfortable from the start, so no caption is cut.
TEST(FontsPanelView, TabsMeasuredInAnotherDensityWidenToTheirTexts) {
  // A missing tab gives -1 instead of stopping the test. The check that the first wanted width is
  // above 0 then reports it for the Browse tab.
  const auto widths = [](View& v) {
    std::vector<float> out;
    for (const char* name : {"Browse, 3", "Installed, 0"}) {
      const auto* tab = v.find(Role::Tab, name);
      out.push_back(tab != nullptr && tab->bounds ? tab->bounds->width() : -1.0F);
    }
    return out;
  };
  View comfortable(small_index());
  comfortable.frames();
  View changed(small_index());
  // The density must be set before the first frame, because the test is about widths the strip has
  // already measured and kept.
  changed.h.frame_input().root.comfortable = false;
  changed.frame();
  // The compact widths are read before the density changes; later frames would replace them.
  const std::vector<float> compact = widths(changed);
  changed.h.frame_input().root.comfortable = true;
  changed.frames();
  const std::vector<float> want = widths(comfortable);
  ASSERT_GT(want[0], 0.0F) << testing::PrintToString(comfortable.labels(Role::Tab));
  EXPECT_LT(compact[0], want[0]) << "the compact tabs are narrower, or this shows nothing";
  const std::vector<float> got = widths(changed);
  // The wanted widths come from the other panel and not from fixed numbers, so a new font or
  // caption doesn't break the test.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.5F) << i;
}

// Each tab edits its own search text.
TEST(FontsPanelView, EachTabKeepsItsSearchText) {
  View v(small_index());
  v.frames();
  // Both tabs use the same field id, so which text the typing changes depends on the current tab
  // alone.
  v.focus(FontsPanelView::search_field_id());
  v.frame({gui::event::Text{"inter"}});
  v.frames(2);
  v.click(Role::Tab, "Installed, 0");
  // Asserted before typing: if the click hadn't switched the tab, "lora" would go into the Browse
  // search and the later checks would mislead.
  ASSERT_EQ(v.panel->tab(), Tab::Installed) << testing::PrintToString(v.labels(Role::Tab));
  v.focus(FontsPanelView::search_field_id());
  v.frame({gui::event::Text{"lora"}});
  v.frames(2);
  EXPECT_EQ(v.panel->installed_search(), "lora");
  EXPECT_EQ(v.panel->query().text, "inter");
  // The tab still counts 3 although "inter" leaves one family: its number is that of the index and
  // not of the results.
  v.click(Role::Tab, "Browse, 3");
  ASSERT_EQ(v.panel->tab(), Tab::Browse);
  EXPECT_EQ(v.panel->query().text, "inter");
  EXPECT_EQ(v.panel->installed_search(), "lora");
  EXPECT_TRUE(v.shows("1 family")) << testing::PrintToString(v.all_labels());
}

// Two things must hold for the index's page to open: the family comes from the store, and its name
// is in the index whatever its case, as "INTER" finds Inter at 0. A system font of the same name
// keeps a page of its own, and so does a store family the index lacks.
TEST(FontsPanelView, AnInstalledCardOpensTheIndexFamilyOfAStoreFamilyElseItself) {
  auto panel = panel_of(small_index(), std::make_shared<SettingsStore>());
  panel->prepare(nullptr, true);
  const struct {
    const char* name;
    installed::InstalledFamily family;
    DetailsTarget target;
  } cases[] = {
      {"a store family in the index", {"INTER", {}, Source::Store}, IndexTarget{0}},
      {"a system family of an index name", {"Inter", {}, Source::System}, InstalledTarget{"Inter", Source::System}},
      {"a store family not in the index", {"Delta", {}, Source::Store}, InstalledTarget{"Delta", Source::Store}},
  };
  for (const auto& c : cases) EXPECT_EQ(installed_target(*panel, c.family), c.target) << c.name;
}

// The prompt lies over a card: the press on Cancel must not open the card's sheet behind it.
TEST(FontsPanelView, InstallWhileDownloadsAreOffAsksAndCancelForgetsTheRequest) {
  View v(small_index(), 1280.0F, false);
  v.frames();
  // The request is handed to the panel directly, without a click on a card. Family 2 is Gamma
  // Mono, so the prompt's title names its source, My Shelf.
  v.panel->await_consent(DownloadFamily{2});
  v.frames();
  const auto* dialog = v.find(Role::Dialog, "Download from My Shelf?");
  ASSERT_NE(dialog, nullptr) << testing::PrintToString(v.labels(Role::Dialog));
  v.click(Role::Button, "Cancel");
  EXPECT_FALSE(v.panel->details().open().has_value()) << "the press went through the prompt";
  // Cancel must clear the request as well as close the dialog; a request left pending would bring
  // the prompt up again in a later frame.
  EXPECT_FALSE(v.panel->consent_pending().has_value());
  EXPECT_FALSE(v.store->allowed);
  EXPECT_FALSE(v.has(Role::Dialog, "Download from My Shelf?"));

  // Escape answers as Cancel does.
  v.panel->await_consent(DownloadFamily{2});
  // The second prompt starts from the state Cancel left behind, so this also shows that asking
  // again works.
  v.frames(10);
  ASSERT_TRUE(v.has(Role::Dialog, "Download from My Shelf?"));
  v.key(gui::Key::Escape);
  EXPECT_FALSE(v.panel->consent_pending().has_value());
  EXPECT_FALSE(v.store->allowed);
  EXPECT_FALSE(v.has(Role::Dialog, "Download from My Shelf?"));

  // A request whose family left the index waits without a prompt.
  v.panel->await_consent(DownloadFamily{9});
  v.frames();
  EXPECT_TRUE(v.labels(Role::Dialog).empty());
  // Position 9 is past the three families, so there are no texts to show. The request is kept all
  // the same and not taken as refused.
  EXPECT_TRUE(v.panel->consent_pending().has_value());
}

TEST(FontsPanelView, AKeyOutsideTheResultsGetsAPlaceholderCard) {
  View v(small_index());
  v.frames();
  // Position 0 is Inter, while 42 is past the three families, as a result is whose family has
  // gone.
  app::TestProbe::results(*v.panel) = {0, 42};
  // The key describes the filters the results belong to. It is built from the panel's present
  // state so that the next frame takes these results as current; with another key the panel would
  // work out its own and 42 would be gone.
  app::TestProbe::results_key(*v.panel) = ResultsKey{v.panel->query(), v.panel->show_filter(), v.panel->source_filter(), v.panel->installed_stamp()};
  v.frames();
  EXPECT_EQ(v.nodes(Role::ListItem).size() >= 2, true) << testing::PrintToString(v.labels(Role::ListItem));
}

}  // namespace view_test
}  // namespace tovrin_font_manager::panel::app

namespace tovrin_font_manager::panel::app {
namespace view_test {

// The panel at 800 by 600 points (the 212-point filter column) and at 1280 by 800: the tabs and
// search field, the toolbar, a source problem, and the cards. Every frame is drawn, so the glyph
// atlas the first frames upload is there for the last.
TEST(FontsPanelRender, TheNarrowAndTheWidePanel) {
  const struct {
    int w, h;
    const char* name;
  } cases[] = {{800, 600, "fonts_panel_narrow"}, {1280, 800, "fonts_panel_wide"}};
  for (const auto& c : cases) {
    // A new view for each size, so the wide picture takes over no layout or scroll state from the
    // narrow one. The one source problem puts a single notice on the page.
    View v(small_index(1));
    v.h.screen_size() = {static_cast<float>(c.w), static_cast<float>(c.h)};
    auto surface = gui::headless::Surface::create(c.w, c.h);
    ASSERT_TRUE(surface) << surface.error();
    gui::ColorImage image;
    // Five frames 0.1 seconds apart; each overwrites the image, so the comparison sees the last
    // one.
    for (int i = 0; i < 5; ++i) {
      v.h.advance(0.1);
      // The harness is called directly because the renderer needs the frame's output. The lambda
      // therefore draws the view itself, and View's own draw isn't used here.
      image = surface->render(v.h.frame([&](const gui::Context& ctx) {
                                gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
                                  // The root area is pinned to the size of the image, so the
                                  // panel's layout and the picture have the same edges.
                                  ui.set_max_rect({{0.0F, 0.0F}, {static_cast<float>(c.w), static_cast<float>(c.h)}});
                                  (void)FontsPanelView(*v.panel).show(ui);
                                });
                              }),
                              gui::Color32{255, 255, 255, 255});
    }
    (void)gui::png::write_file(std::string("/tmp/") + c.name + ".png", image);
    // The case's name picks the golden, so each size is compared with a picture of its own.
    golden::expect_matches_golden(image, c.name);
  }
}

}  // namespace view_test
}  // namespace tovrin_font_manager::panel::app

namespace tovrin_font_manager::panel::app {
namespace view_test {

TEST(FontsPanelView, AClickOnACardOpensItsFamily) {
  View v(small_index());
  v.frames();
  const gui::access::Node* card = nullptr;
  for (const auto* node : v.nodes(Role::ListItem))
    if (node->label && node->label->starts_with("Beta Serif")) card = node;
  ASSERT_NE(card, nullptr) << testing::PrintToString(v.labels(Role::ListItem));
  ASSERT_TRUE(card->bounds);
  // The point is near the lower left corner, 20 points in and 10 up, and not in the middle: the
  // card must take the press there too.
  const gui::Pos2 at{card->bounds->min.x + 20.0F, card->bounds->max.y - 10.0F};
  v.frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  v.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  v.frames(2);
  // Beta Serif is second in the index, hence position 1. A click taken by the neighbouring card
  // would show as 0 or 2.
  EXPECT_EQ(v.panel->details().open(), DetailsTarget{IndexTarget{1}});
}

// A screen reader opens a family from its row: the card row offers a click, and the click opens the
// family's details.
TEST(FontsPanelView, ACardRowOffersTheClickThatOpensItsFamily) {
  View v(small_index());
  v.frames();
  // Id and node are copied out of the tree, so they don't depend on it once the later frames bring
  // a new one.
  std::optional<std::pair<gui::access::NodeId, gui::access::Node>> row;
  for (const auto& [id, node] : v.h.tree_update()->nodes)
    if (node.role == Role::ListItem && !node.hidden && node.label && node.label->starts_with("Beta Serif")) row = {id, node};
  ASSERT_TRUE(row) << testing::PrintToString(v.labels(Role::ListItem));
  EXPECT_NE(std::ranges::find(row->second.actions, gui::access::Action::Click), row->second.actions.end());
  // The request names the node and carries no pointer position, so the row itself must answer it;
  // a press found by its place on the screen wouldn't be enough.
  v.frame({gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click, row->first, {}}}});
  v.frames(2);
  EXPECT_EQ(v.panel->details().open(), DetailsTarget{IndexTarget{1}});
}

TEST(FontsPanelView, NoMatchOffersToClearTheSearchAndFilters) {
  View v(small_index());
  // Two filters are set, a text that matches no family and the Installed view, so that the button
  // has to clear both to bring the families back.
  app::TestProbe::query(*v.panel).text = "zzz";
  v.panel->filter_by_show(Show::Installed);
  v.frames();
  EXPECT_TRUE(v.in_tree("No fonts match"));
  // The count line stays at zero and uses the plural, unlike the page whose index couldn't be
  // read, which has no such line.
  EXPECT_TRUE(v.in_tree("0 families"));
  // The empty view draws its action as a button.
  v.click(Role::Button, "Clear search and filters");
  EXPECT_EQ(v.panel->query().text, "");
  EXPECT_EQ(v.panel->show_filter(), Show::All);
  // The results are worked out again as well: with text and view reset, all three families of the
  // small index are back.
  EXPECT_TRUE(v.in_tree("3 families"));
}

}  // namespace view_test
}  // namespace tovrin_font_manager::panel::app
