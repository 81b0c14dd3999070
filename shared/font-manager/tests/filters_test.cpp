// The fonts panel's filter column: language rows and labels, origin counts, the Browse sections
// over an index in headless frames (counts, the kept language row, "Clear filters", the Source
// section, an unread index) and the store settings, a refused one read back from a real store.

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"
#include "panel/filters.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include "panel_frames.hpp"
#include "panel_probe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::app {
namespace filters_test {

namespace index_ns = tovrin_font_store::index;
namespace fs = std::filesystem;
using panel_frames::Role;
using tovrin_font_catalog::scan::Source;

// Row 0 is "Any language" and row n + 1 is language n. A selected language among the matches keeps
// its place there: 0 with matches 2, 0 gives rows 0, 3, 1. One that isn't matched is put first: 4
// with the same matches gives 0, 5, 3, 1. So the choice stays visible whatever the search text,
// and never appears twice.
TEST(LanguageRows, TheSelectedLanguageStaysAfterAnyLanguage) {
  const struct {
    const char* name;
    std::optional<std::size_t> selected;
    std::vector<std::size_t> matches;
    std::vector<std::size_t> rows;
  } cases[] = {
      {"nothing selected", std::nullopt, {2, 0, 1}, {0, 3, 1, 2}},
      {"selected among the matches", 0, {2, 0}, {0, 3, 1}},
      {"selected, not matched", 4, {2, 0}, {0, 5, 3, 1}},
      {"no matches", 1, {}, {0, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(language_rows(c.selected, c.matches), c.rows) << c.name;

  // The autonym is added after a dot only if there is one and it differs from the name; "French"
  // with the autonym "French" is shown once.
  const struct {
    index_ns::Language language;
    const char* label;
  } labels[] = {
      {{"de_Latn", "German", "Deutsch", "Latn", 1, false}, "German \u00B7 Deutsch"},
      {{"fr_Latn", "French", "French", "Latn", 1, false}, "French"},
      {{"la_Latn", "Latin", std::nullopt, "Latn", 1, true}, "Latin"},
  };
  for (const auto& c : labels) EXPECT_EQ(language_label(c.language), c.label) << c.label;
}

// The counts are all, store and system. With one system and two store families they are 3, 2 and
// 1, the last being 3 - 2.
TEST(OriginCounts, SystemIsAllLessTheStore) {
  // Only the source matters to the counts, so all families share one name and have no faces.
  const auto family = [](Source source) { return installed::InstalledFamily{"F", {}, source}; };
  const struct {
    std::vector<installed::InstalledFamily> families;
    OriginCounts counts;
  } cases[] = {
      {{}, {0, 0, 0}},
      {{family(Source::System), family(Source::Store), family(Source::Store)}, {3, 2, 1}},
      {{family(Source::System)}, {1, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_counts(c.families), c.counts);
}

// A store whose two settings the test sets, and which may refuse to change them.
class SettingsStore final : public store::NoStore {
 public:
  // Mutable because the store interface declares its setters const.
  mutable bool allowed = true;
  mutable bool apps_only = false;
  // While set, both setters fail with this text; clearing it lets changes through again.
  std::optional<std::string> refuse;
  bool downloads_allowed() const override { return allowed; }
  store::Result<> allow_downloads(bool on) const override {
    // Returns before the assignment, so a refused change leaves the old value for the panel to
    // read back.
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    allowed = on;
    return {};
  }
  bool tovrin_apps_only() const override { return apps_only; }
  store::Result<> set_tovrin_apps_only(bool on) const override {
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    apps_only = on;
    return {};
  }
};

// Makes a family with exactly one category and one script; the languages are positions in the list
// that index_of() fills.
index_ns::Family family_of(std::string name, std::string source, std::string category,
                           std::vector<std::uint64_t> languages, std::string script) {
  index_ns::Family f;
  f.family = std::move(name);
  f.source = std::move(source);
  f.categories = {std::move(category)};
  f.languages = std::move(languages);
  f.scripts = {std::move(script)};
  return f;
}

// Languages by name: English, French, German, Japanese; two sources when asked.
index_ns::Index index_of(bool two_sources) {
  // Three families, each in a category of its own, so that a category filter leaves exactly one.
  // With two sources the last family moves to the second one, which lets a source filter be
  // checked in the same way.
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  index.sources.push_back(lib);
  if (two_sources) {
    index_ns::FontSource open;
    open.key = "open";
    open.name = "Open Shelf";
    open.url = "https://shelf.example/fonts/index.json";
    index.sources.push_back(open);
  }
  // Deliberately not in name order: German is at position 1 and French at 2, so a row's place in
  // the sorted list differs from the position that the filter stores.
  index.languages = {{"en_Latn", "English", std::nullopt, "Latn", 9, false},
                     {"de_Latn", "German", "Deutsch", "Latn", 5, false},
                     {"fr_Latn", "French", "French", "Latn", 4, false},
                     {"ja_Jpan", "Japanese", "\u65E5\u672C\u8A9E", "Jpan", 3, false}};
  index.scripts = {{"Latn", "Latin"}, {"Jpan", "Japanese"}, {"Zzzz", "Unknown"}};
  index.families = {family_of("Alpha Sans", "lib", "SANS_SERIF", {0, 1}, "Latn"),
                    family_of("Beta Serif", "lib", "SERIF", {2}, "Latn"),
                    family_of("Gamma Mono", two_sources ? "open" : "lib", "MONOSPACE", {3}, "Jpan")};
  return index;
}

// The filter column of one panel, 260 points wide.
struct Column : panel_frames::Frames {
  // Shared with the panel, so a test that keeps its own pointer can change the settings while the
  // column is in use.
  std::shared_ptr<store::Installer> store;
  std::unique_ptr<FontsPanel> panel;
  const browse::FontsBrowseWords words = browse::FontsBrowseWords::english();
  const FontsPanelWords panel_words = FontsPanelWords::english();

  // An index or an error may be passed; both go to the panel unchanged. The store member is set
  // before the body runs, because the options made there read it.
  explicit Column(std::expected<index_ns::Index, std::string> index,
                  std::shared_ptr<store::Installer> s = std::make_shared<SettingsStore>(), bool dark = false)
      : Frames(260.0F, dark), store(std::move(s)) {
    panel = std::make_unique<FontsPanel>(Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        store, std::move(index)});
  }
  // The first label after the one given that differs from it: a radio's count.
  std::string after(std::string_view label) const {
    const auto all = all_labels();
    // Finds the first occurrence, and the loop then skips repeats right behind it, as a widget may
    // report its label more than once. For labels "Serif", "Serif", "1" the result is "1"; a label
    // that is missing or has nothing after it gives "(none)".
    auto at = std::ranges::find(all, label);
    while (at != all.end() && *at == label) ++at;
    return at == all.end() ? "(none)" : *at;
  }

 protected:
  // Prepares the panel's data, while draw() lays out the filter column alone. No results list or
  // details sheet is drawn, so the labels found by a test belong to the column.
  void before() override { panel->prepare(nullptr, true); }
  void draw(gui::Ui& ui) override { filter_column(ui, *panel, words, panel_words); }
};

// Follows one panel through a chain of clicks, so each step starts from the filters that the
// previous one left.
TEST(FilterColumn, BrowseSectionsShowThePanelsCountsAndWriteItsFilters) {
  Column c(index_of(false));
  // Marks one family as installed, under its lower-case name. That leaves two of the three for
  // "Not installed".
  TestProbe::installed_faces(*c.panel)["alpha sans"] = {};
  c.frames();
  // All categories, then one each; Installed and Not installed follow the installed families.
  const std::vector<std::pair<const char*, const char*>> counts{
      {"All categories", "3"}, {"Sans serif", "1"}, {"Serif", "1"},         {"Display", "0"},
      {"Handwriting", "0"},    {"Monospace", "1"},  {"All fonts", "3"},     {"Not installed", "2"}};
  for (const auto& [radio, count] : counts) EXPECT_EQ(c.after(radio), count) << radio;
  EXPECT_TRUE(c.has(Role::RadioButton, "Installed"));
  // The same numbers as the radios above, in their order: all first, then the five categories.
  EXPECT_EQ(c.panel->category_counts(), (std::array<std::uint64_t, 6>{3, 1, 1, 0, 0, 1}));
  // Languages by name; French's autonym is its name. No Source section for one source.
  EXPECT_EQ(c.labels(Role::ListItem),
            (std::vector<std::string>{"Any language", "English", "French", "German \u00B7 Deutsch",
                                      "Japanese \u00B7 \u65E5\u672C\u8A9E"}));
  EXPECT_FALSE(c.has(Role::Group, "Source"));
  EXPECT_TRUE(c.has(Role::Group, "Script"));
  EXPECT_FALSE(c.has(Role::Link, "Clear filters"));

  c.click(Role::RadioButton, "Serif");
  EXPECT_EQ(c.panel->query().category, filter::Category::Serif);
  // Position 1 is Beta Serif, the one family in this category. It isn't installed, which is why
  // the counts below are 1, 0 and 1.
  EXPECT_EQ(c.panel->results(), (std::vector<std::size_t>{1}));
  // The show counts are the category's now.
  EXPECT_EQ(c.panel->show_counts(), (std::array<std::uint64_t, 3>{1, 0, 1}));
  ASSERT_TRUE(c.has(Role::Link, "Clear filters"));

  c.click(Role::ListItem, "German \u00B7 Deutsch");
  // The filter holds the position in the index, 1, although German is the fourth row of the list.
  EXPECT_EQ(c.panel->query().language, 1U);
  // A query that misses German keeps its row right after "Any language".
  c.panel->search_languages("jap");
  // The search text was changed directly on the panel, so new frames are needed before the rows
  // follow it.
  c.frames(2);
  EXPECT_EQ(c.labels(Role::ListItem),
            (std::vector<std::string>{"Any language", "German \u00B7 Deutsch", "Japanese \u00B7 \u65E5\u672C\u8A9E"}));

  c.click(Role::ListItem, "Any language");
  EXPECT_EQ(c.panel->query().language, std::nullopt);
  // Chooses German again, so that the link below has a language to clear as well as a category and
  // a show filter.
  c.panel->filter_by_language(1);

  // Clearing keeps the search texts; the link goes once every filter is back.
  TestProbe::query(*c.panel).text = "a";
  c.panel->filter_by_show(Show::NotInstalled);
  c.frames(2);
  // Three filters are set at this point: Serif from the earlier click, German, and not installed.
  c.click(Role::Link, "Clear filters");
  EXPECT_EQ(c.panel->query().category, std::nullopt);
  EXPECT_EQ(c.panel->show_filter(), Show::All);
  EXPECT_EQ(c.panel->query().text, "a");
  EXPECT_EQ(c.panel->language_search(), "jap");
  EXPECT_FALSE(c.has(Role::Link, "Clear filters"));

  // A click on the choice already in force must leave the category unset rather than store a value
  // for "all".
  c.click(Role::RadioButton, "All categories");
  EXPECT_EQ(c.panel->query().category, std::nullopt);
}

// Checks the layout through the accessibility tree: each row has height, lies between the edges of
// its section, ends above the Script section and starts below the row before it.
TEST(FilterColumn, TheLanguageListStandsInsideItsSectionBelowItsSearch) {
  Column c(index_of(false));
  c.frames();
  const gui::access::Node* section = c.find(Role::Group, "Language");
  const gui::access::Node* script = c.find(Role::Group, "Script");
  // Bounds are optional in the tree, so both nodes and their bounds are checked before the loop
  // reads them.
  ASSERT_TRUE(section && section->bounds && script && script->bounds);
  // Starts above the screen, so the first row passes the order check.
  float last = -1.0F;
  for (const char* row : {"Any language", "English", "Japanese \u00B7 \u65E5\u672C\u8A9E"}) {
    const gui::access::Node* n = c.find(Role::ListItem, row);
    ASSERT_TRUE(n && n->bounds) << row;
    EXPECT_GT(n->bounds->height(), 0.0F) << row;
    EXPECT_GE(n->bounds->min.y, section->bounds->min.y) << row;
    // Half a point of tolerance allows for rounding at the lower edge.
    EXPECT_LE(n->bounds->max.y, section->bounds->max.y + 0.5F) << row << " lies inside the section";
    EXPECT_LE(n->bounds->max.y, script->bounds->min.y + 0.5F) << row << " lies above the next section";
    EXPECT_GT(n->bounds->min.y, last) << row;
    last = n->bounds->min.y;
  }
}

// Thirty languages, more than the list shows at once: the chosen one is brought into the list's
// view when it is chosen, the page's first language among them, and so is the next one chosen.
TEST(FilterColumn, TheChosenLanguageIsInTheListsView) {
  index_ns::Index index = index_of(false);
  // The families keep their language positions 0 to 3, which are still valid in the new list of
  // thirty.
  index.languages.clear();
  // Language p is named p + 10, so position 27 is "Language 37". Starting at 10 gives each name
  // two digits, which makes the order by name the same as the order by number.
  for (int i = 10; i < 40; ++i) index.languages.push_back({"l" + std::to_string(i), "Language " + std::to_string(i)});
  Column c(std::move(index));
  // A row is in view if it isn't hidden and lies within the section's bounds. A missing node or
  // missing bounds count as out of view, so the lambda can be used for rows that aren't drawn.
  const auto in_view = [&](const std::string& row) {
    const gui::access::Node* section = c.find(Role::Group, "Language");
    const gui::access::Node* n = c.find(Role::ListItem, row);
    return section && section->bounds && n && n->bounds && !n->hidden && n->bounds->min.y >= section->bounds->min.y &&
           n->bounds->max.y <= section->bounds->max.y + 0.5F;
  };
  // Chosen before the first frame, so the list has to scroll on its very first showing.
  c.panel->filter_by_language(27);
  c.frames(3);
  EXPECT_TRUE(in_view("Language 37")) << "the language chosen when the list first shows";
  // Shows that the list really scrolled: if all rows fitted, the check before would pass without
  // any scrolling.
  EXPECT_FALSE(in_view("Any language"));
  // From far down back to the top, which needs a scroll in the other direction.
  c.panel->filter_by_language(0);
  c.frames(3);
  EXPECT_TRUE(in_view("Language 10"));
}

TEST(FilterColumn, SourceSectionOnlyForSeveralSourcesAndNothingForAnUnreadIndex) {
  Column two(index_of(true));
  two.frames();
  EXPECT_TRUE(two.has(Role::Group, "Source"));
  // Filters by the source's key, not its shown name "Open Shelf"; the family at position 2 is the
  // one that has this key.
  two.panel->filter_by_source("open");
  two.frames(2);
  EXPECT_TRUE(two.has(Role::Link, "Clear filters"));
  EXPECT_EQ(two.panel->results(), (std::vector<std::size_t>{2}));

  // Filters set while there is no index must survive the frames, even though the column has no
  // widget to show them.
  Column unread(std::unexpected(std::string("The font indexes can't be read")));
  unread.panel->filter_by_category(filter::Category::Serif);
  unread.panel->filter_by_source("lib");
  unread.frames();
  EXPECT_FALSE(unread.has(Role::RadioGroup, "Category"));
  EXPECT_TRUE(unread.labels(Role::ListItem).empty());
  EXPECT_EQ(unread.panel->query().category, filter::Category::Serif);
  EXPECT_EQ(unread.panel->source_filter(), "lib");
  // The store settings still show.
  EXPECT_TRUE(unread.has(Role::CheckBox, "Allow downloads"));
  // The settings have a switch of their own, so hiding them doesn't depend on the index.
  unread.panel->show_store_settings(false);
  unread.frames(2);
  EXPECT_FALSE(unread.has(Role::CheckBox, "Allow downloads"));
}

TEST(FilterColumn, InstalledTabCountsItsOrigins) {
  Column c(index_of(false));
  c.panel->select_tab(Tab::Installed);
  // Set after the tab is selected and before the first frame, so that the counts drawn come from
  // these three families.
  TestProbe::installed(*c.panel) = {{"Alpha", {}, Source::System}, {"Beta", {}, Source::Store}, {"Gamma", {}, Source::Store}};
  c.frames();
  EXPECT_EQ(c.after("All sources"), "3");
  EXPECT_EQ(c.after("Font store"), "2");
  EXPECT_EQ(c.after("System"), "1");
  // The Browse sections must be gone: this tab filters by origin instead.
  EXPECT_FALSE(c.has(Role::RadioGroup, "Category"));
  c.click(Role::RadioButton, "Font store");
  EXPECT_EQ(c.panel->origin_filter(), Origin::Store);
}

TEST(FilterColumn, StoreSettingsWriteTheStoreAndShowWhatItHolds) {
  // The test keeps this pointer to compare what the store holds with what the checkbox shows.
  auto store = std::make_shared<SettingsStore>();
  Column c(index_of(false), store);
  // The short column keeps the settings on the harness's screen.
  c.panel->select_tab(Tab::Installed);
  c.frames();
  ASSERT_TRUE(c.find(Role::CheckBox, "Allow downloads"));
  EXPECT_EQ(c.find(Role::CheckBox, "Allow downloads")->toggled, gui::access::Toggled::True);
  // One click must change both sides: the store's value at once, and the checkbox in the frames
  // that follow.
  c.click(Role::CheckBox, "Allow downloads");
  EXPECT_FALSE(store->allowed);
  EXPECT_EQ(c.find(Role::CheckBox, "Allow downloads")->toggled, gui::access::Toggled::False);
  c.click(Role::CheckBox, "Keep fonts in Tovrin apps only");
  EXPECT_TRUE(store->apps_only);
  EXPECT_FALSE(c.panel->problem());

  // From here on both setters fail. The setting is on at this point, so the next click asks the
  // store to turn it off.
  store->refuse = "the store is locked";
  c.click(Role::CheckBox, "Keep fonts in Tovrin apps only");
  EXPECT_EQ(c.panel->problem(), (PanelProblem{PanelProblem::Kind::TovrinAppsOnlyFailed, "the store is locked"}));
  // The panel still reports the value that the store holds, not the one that was asked for.
  EXPECT_TRUE(c.panel->tovrin_apps_only());
  EXPECT_EQ(c.find(Role::CheckBox, "Keep fonts in Tovrin apps only")->toggled, gui::access::Toggled::True);
  c.click(Role::CheckBox, "Allow downloads");
  // The other setting reports a problem kind of its own, which replaces the earlier one; the text
  // comes from the store in both cases.
  EXPECT_EQ(c.panel->problem(), (PanelProblem{PanelProblem::Kind::SettingFailed, "the store is locked"}));
}

// A store folder that cannot be written refuses the change only to an ordinary user: as root the
// case runs again as nobody.
TEST(FilterColumn, AFailedAppsOnlyChangeShowsTheStoresValue) {
  // Root may write to a folder whatever its mode, so the change wouldn't be refused. The child
  // process runs with an ordinary user id and takes the other path, so it doesn't start a further
  // copy.
  if (::geteuid() == 0) {
    // The link leads to the running test binary, wherever it was started from.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The user and group ids are dropped before the binary starts, and the extra groups with them.
    // The filter spells out this test's own name, so the two must be renamed together.
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + self +
                                "' --gtest_filter=FilterColumn.AFailedAppsOnlyChangeShowsTheStoresValue >/dev/null 2>&1";
    // The child's output is discarded; its result reaches this process just through the exit
    // status.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  tovrin_test_support::TempDir dir;
  const fs::path root = dir / "store";
  fs::create_directories(root);
  // A lock wait of 50 milliseconds keeps the refused change from holding up the test for long.
  auto fonts = tovrin_font_store::store::FontStore::make(
      root, false, tovrin_font_store::store::StoreOptions{.http = {}, .lock_wait = std::chrono::milliseconds(50)});
  auto store = std::make_shared<store::SuiteStore>(std::move(fonts));
  // Read before the folder is locked and compared afterwards, so the test doesn't depend on which
  // value the store starts with.
  const bool before = store->tovrin_apps_only();
  ::chmod(root.c_str(), 0555);
  Column c(index_of(false), store);
  c.panel->select_tab(Tab::Installed);
  c.frames();
  c.click(Role::CheckBox, "Keep fonts in Tovrin apps only");
  ::chmod(root.c_str(), 0755);
  // The folder is writable again before the first fatal check, so an early return still leaves a
  // folder that can be removed.
  ASSERT_TRUE(c.panel->problem());
  EXPECT_EQ(c.panel->problem()->kind, PanelProblem::Kind::TovrinAppsOnlyFailed);
  EXPECT_FALSE(c.panel->problem()->error.empty());
  // Mode 0555 allowed reading but no writing, so the panel can still find the stored value and
  // must go back to it.
  EXPECT_EQ(c.panel->tovrin_apps_only(), before);
  EXPECT_EQ(c.find(Role::CheckBox, "Keep fonts in Tovrin apps only")->toggled,
            before ? gui::access::Toggled::True : gui::access::Toggled::False);
}

// The language list is one Tab stop, entered on its chosen row, where the arrows move among the
// rows and choose the language; Tab then leaves for the Script picker.
TEST(FilterColumn, TheLanguageListIsOneTabStopWithArrowsInside) {
  Column c(index_of(false));
  c.frames();
  // Describes the focused node as "Role:label". Without a tree or a focused node it returns
  // "(nothing)", so a lost focus shows up in the walk as an entry instead of ending the test.
  const auto focused = [&]() -> std::string {
    const auto& tree = c.h.tree_update();
    const auto* node = tree ? tree->find(tree->focus) : nullptr;
    if (node == nullptr) return "(nothing)";
    return std::string(gui::access::role_name(node->role)) + ":" + node->label.value_or("");
  };
  // More Tabs than the column has stops: the walk comes round.
  std::vector<std::string> walk;
  for (int i = 0; i < 16; ++i) {
    c.key(gui::Key::Tab);
    walk.push_back(focused());
  }
  // The search starts one entry in, because the first would match itself. The stops before the
  // next occurrence of the first stop make up exactly one lap, wherever the walk began.
  const auto lap_end = std::ranges::find(walk.begin() + 1, walk.end(), walk.front());
  ASSERT_NE(lap_end, walk.end()) << testing::PrintToString(walk);
  const std::vector<std::string> lap(walk.begin(), lap_end);
  // Five rows are shown but one may be a Tab stop, so a keyboard user passes the list with a
  // single key press.
  EXPECT_EQ(std::ranges::count_if(lap, [](const std::string& f) { return f.starts_with("ListItem:"); }), 1)
      << testing::PrintToString(lap);
  const auto row = std::ranges::find(lap, "ListItem:Any language");
  ASSERT_NE(row, lap.end()) << testing::PrintToString(lap);
  // The neighbours fix the order of the stops: the search field leads into the list, and the list
  // leads on to the script picker.
  EXPECT_EQ(*(row - 1), "TextInput:Find a language") << testing::PrintToString(lap);
  EXPECT_EQ(*(row + 1), "ComboBox:Script") << testing::PrintToString(lap);

  while (focused() != "ListItem:Any language") c.key(gui::Key::Tab);
  // The arrow moves the focus and chooses the language in one step, without Enter or Space.
  c.key(gui::Key::ArrowDown);
  EXPECT_EQ(focused(), "ListItem:English");
  // English is at position 0 in the index although it is the second row, after "Any language".
  EXPECT_EQ(c.panel->query().language, std::optional<std::size_t>(0));
  c.key(gui::Key::ArrowDown);
  // The rows follow the names, so French comes next even though German is stored before it.
  EXPECT_EQ(focused(), "ListItem:French");
  c.key(gui::Key::Tab);
  EXPECT_EQ(focused(), "ComboBox:Script") << "Tab leaves the list from any row";
}

}  // namespace filters_test
}  // namespace tovrin_font_manager::panel::app
