// The font sources view's asks carried out on the panel: adding a trimmed address with and without
// downloads, refusals, a full list the store answers with success, duplicates, and removals; and the
// view in headless frames: its rows, badges and problems, and its Add, Update and Remove buttons.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/sources.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <tovrin_host/host.hpp>

#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include "panel_frames.hpp"

#include <optional>
#include <string>
#include <vector>
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::sources {
namespace sources_test {

// A store whose sources list and answers the test sets; it records what it was asked.
class SourcesStore final : public store::NoStore {
 public:
  bool allowed = false;
  // When set, adding and removing both fail with this text and leave the list as it was.
  std::optional<std::string> refuse;
  // An add then answers success without storing the address, so a caller can find out only by
  // looking at user_sources() afterwards.
  bool full = false;
  // Mutable, because the store's add and remove are const members and still have to change the
  // list and the records.
  mutable std::vector<tovrin_font_store::UserSource> list;
  mutable std::vector<std::string> added, removed;

  bool downloads_allowed() const override { return allowed; }
  std::vector<tovrin_font_store::UserSource> user_sources() const override { return list; }
  store::Result<> add_user_source(std::string_view address) const override {
    // Recorded ahead of the refusal, so a refused ask counts in added as well. The address is
    // copied as given, which lets a test see whether it came trimmed.
    added.emplace_back(address);
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    // An address already in the list gets the same success and no second entry, so the answer
    // doesn't tell a new source from a duplicate.
    if (!full && std::ranges::none_of(list, [&](const auto& s) { return s.url == address; }))
      list.push_back({std::string(address), std::nullopt, 0});
    return {};
  }
  store::Result<> remove_user_source(std::string_view address) const override {
    removed.emplace_back(address);
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    // Removing an address that isn't listed erases nothing and still succeeds.
    std::erase_if(list, [&](const auto& s) { return s.url == address; });
    return {};
  }
  tovrin_font_store::index::Index index;
  store::Result<tovrin_font_store::index::Index> indexes() const override { return index; }
};

struct Panel {
  // Declared before panel, whose options take a copy of this pointer: members are initialised in
  // the order they are declared. The tests keep changing the store through it after the panel is
  // built.
  std::shared_ptr<SourcesStore> store = std::make_shared<SourcesStore>();
  // A real panel over the test's store and a catalog made from a default FontEnv. It starts with
  // an error in place of an index, so a test that needs sources in the view has to call set_index
  // itself.
  app::FontsPanel panel{app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      store, std::unexpected(std::string("no index"))}};
  const FontSourcesWords words = FontSourcesWords::english();
  // Carries out the asks directly, with no frame drawn and no host, so what a test sees afterwards
  // is their effect on the panel and the store.
  void ask(Asked asked) { carry_out(panel, nullptr, words, asked); }
};

TEST(FontSources, TrimmedAddresses) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {{"  https://a.example/fonts/index.json \t", "https://a.example/fonts/index.json"},
               {"https://b.example/i.json", "https://b.example/i.json"},
               {"   ", ""},
               {"", ""}};
  // Spaces and tabs go from both ends. Text of white space alone becomes empty, which is what lets
  // an add of it be dropped before the store is asked.
  for (const auto& c : cases) EXPECT_EQ(trimmed_address(c.text), c.trimmed) << c.text;
}

TEST(FontSources, AddingAnAddress) {
  using Status = std::optional<app::SourcesStatus>;
  const std::string address = "https://a.example/fonts/index.json";
  // Two cases turn on the list, not on the store's answer. With full set and already unset, the
  // add succeeds but the address is missing afterwards, so it has to be reported as an error and
  // kept in the field. With both set, the same answer finds the address listed and counts as
  // added.
  const struct {
    const char* name;
    std::string typed;
    bool allowed;
    std::optional<std::string> refuse;
    bool full;
    bool already;
    // What is left afterwards.
    std::string field;
    Status status;
    bool fetching;
    bool reads_index;  // the cached indexes again, off the UI thread
  } cases[] = {
      {"downloads off: stored trimmed, not fetched", "  " + address + " ", false, {}, false, false, "",
       app::SourcesStatus{false, "Added. It downloads once downloads are allowed."}, false, true},
      {"downloads on: no notice, fetched", address, true, {}, false, false, "", std::nullopt, true, true},
      {"refused by the store: its text, the address kept", "http://a.example/i.json", true, "only https addresses",
       false, false, "http://a.example/i.json",
       app::SourcesStatus{true, "The source couldn't be added: only https addresses"}, false, false},
      {"a full list that answers success", address, true, {}, true, false, address,
       app::SourcesStatus{true, "The source couldn't be added: there are already 64 font sources"}, false, false},
      {"a duplicate still counts as added", address, true, {}, true, true, "", std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    Panel p;
    p.store->allowed = c.allowed;
    p.store->refuse = c.refuse;
    p.store->full = c.full;
    // Put in the list directly and not through add_user_source, so that added holds just the ask
    // under test.
    if (c.already) p.store->list.push_back({address, std::nullopt, 0});
    p.panel.sources_form().type_address(c.typed);
    p.ask({.add = true});
    // An assert and not an expectation, because front() on an empty vector on the next line would
    // be undefined.
    ASSERT_EQ(p.store->added.size(), 1U) << c.name;
    EXPECT_EQ(p.store->added.front(), trimmed_address(c.typed)) << c.name;
    EXPECT_EQ(p.panel.sources_form().address(), c.field) << c.name;
    EXPECT_EQ(p.panel.sources_form().status(), c.status) << c.name;
    EXPECT_EQ(p.panel.fetching_sources(), c.fetching) << c.name;
    EXPECT_EQ(p.panel.reading_index(), c.reads_index) << c.name;
  }

  // An address of white space asks the store nothing.
  Panel blank;
  blank.panel.sources_form().type_address(" \t ");
  blank.ask({.add = true});
  EXPECT_TRUE(blank.store->added.empty());
  EXPECT_FALSE(blank.panel.sources_form().status());
}

TEST(FontSources, RemovingAndUpdating) {
  Panel p;
  p.store->list = {{"https://a.example/i.json", std::nullopt, 0}};
  // An old message is planted first, so that an empty status afterwards shows the removal cleared
  // it.
  p.panel.sources_form().tell(app::SourcesStatus{true, "an old message"});
  p.ask({.remove = "https://a.example/i.json"});
  EXPECT_TRUE(p.store->list.empty());
  EXPECT_FALSE(p.panel.sources_form().status());
  EXPECT_TRUE(p.panel.reading_index());

  // Drops the read that the first removal began; otherwise reading_index() would still be true
  // below and say nothing about the refused removal.
  app::TestProbe::index_read(p.panel).reset();
  p.store->refuse = "the store is locked";
  p.ask({.remove = "https://b.example/i.json"});
  EXPECT_EQ(p.panel.sources_form().status(), (app::SourcesStatus{true, "The source couldn't be removed: the store is locked"}));
  EXPECT_FALSE(p.panel.reading_index());

  // Update, add and remove in one frame run in that order; an update with downloads off fetches nothing.
  Panel all;
  all.panel.sources_form().type_address("https://c.example/i.json");
  all.store->list = {{"https://d.example/i.json", std::nullopt, 0}};
  // Downloads are off by default, so an add that ran last would leave its notice that the source
  // waits. The empty status at the end therefore tells the order apart as well as the result.
  all.ask({.update = true, .add = true, .remove = "https://d.example/i.json"});
  EXPECT_FALSE(all.panel.fetching_sources());
  EXPECT_EQ(all.store->added, std::vector<std::string>{"https://c.example/i.json"});
  EXPECT_EQ(all.store->removed, std::vector<std::string>{"https://d.example/i.json"});
  // The remove that came last cleared the add's notice.
  EXPECT_FALSE(all.panel.sources_form().status());
}

using panel_frames::Role;

using tovrin_host_testing::HeldJobs;

// The view over a panel in headless frames.
struct View : Panel, panel_frames::Frames {
  // Jobs queue up here and are not run by the view's tests, so a fetch once started stays in
  // progress while the labels are checked, and names() tells what was asked for. Declared before
  // host, which is built from it.
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  tovrin_host::Host host = tovrin_host::HostBuilder{.jobs = jobs}.build();

  View() : Frames(560.0F) {}
  void enter() { key(gui::Key::Enter); }

 protected:
  void draw(gui::Ui& ui) override { (void)FontSources::show(panel, ui, &host); }
};

tovrin_font_store::index::Index listed_index() {
  tovrin_font_store::index::Index index;
  tovrin_font_store::index::FontSource library;
  // A curated source without an address: it matches none of the user's sources in the store.
  library.key = "lib";
  library.name = "The Library";
  library.family_count = 12;
  library.curated = true;
  tovrin_font_store::index::FontSource shelf;
  shelf.key = "shelf";
  shelf.name = "Open Shelf";
  // The address is what ties this source to the user's entry in the store, so the test has to list
  // the same text there.
  shelf.url = "https://shelf.example/fonts/index.json";
  shelf.family_count = 1;
  shelf.changed = true;
  index.sources = {library, shelf};
  // Neither address belongs to a source in the index, so these rows are made from the user's list
  // and the problem's text alone.
  index.problems = {{"https://new.example/fonts/index.json", "https://new.example/fonts/index.json", "not downloaded yet"},
                    {"https://gone.example/fonts/index.json", "https://gone.example/fonts/index.json", "HTTP 404"}};
  return index;
}

TEST(FontSourcesView, ListsTheSourcesWithTheirStateAndProblems) {
  View v;
  for (const char* url : {"https://shelf.example/fonts/index.json", "https://new.example/fonts/index.json",
                          "https://gone.example/fonts/index.json"})
    v.store->list.push_back({url, std::nullopt, 0});
  // The index is set directly, since a read of the store's would stay in the held queue.
  v.panel.set_index(listed_index());
  v.frames();
  const auto labels = v.all_labels();
  const auto after = [&](std::string_view label, std::vector<std::string> next) {
    // Compares as many labels as next holds, starting after the first match. The bound keeps the
    // range inside labels; when fewer are left, the shorter list fails the comparison.
    const auto at = std::ranges::find(labels, label);
    ASSERT_NE(at, labels.end()) << label;
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + std::min<std::ptrdiff_t>(labels.end() - at - 1,
                                                                            static_cast<std::ptrdiff_t>(next.size()))),
              next)
        << label;
  };
  // The curated library shows just its count: no Remove button, no badge and no address. The
  // counts cover both the plural and the singular.
  after("The Library", {"12 families", "Open Shelf", "Remove", "Not curated", "Changed since added",
                        "https://shelf.example/fonts/index.json", "1 family"});
  // Without a matched source the address stands for the name; "not downloaded yet" is plain.
  after("1 family", {"https://new.example/fonts/index.json", "Remove", "Not curated",
                     "https://new.example/fonts/index.json", "not downloaded yet"});
  after("not downloaded yet", {"https://gone.example/fonts/index.json", "Remove", "Not curated",
                               "https://gone.example/fonts/index.json", "HTTP 404"});
  // Buttons are counted from 0, and the library has none, so 1 is the second user source, the one
  // not downloaded yet.
  v.click(Role::Button, "Remove", 1);
  EXPECT_EQ(v.store->removed, std::vector<std::string>{"https://new.example/fonts/index.json"});
  EXPECT_EQ(v.jobs->names(), std::vector<std::string>{"font-indexes"});
}

TEST(FontSourcesView, AddAndUpdateFollowTheAddressAndTheDownloadSetting) {
  View v;
  v.store->allowed = false;
  v.frames();
  const auto disabled = [&](std::string_view label) {
    // A missing button gives nullopt, which equals neither true nor false, so both kinds of
    // expectation fail when the button isn't drawn.
    const auto* n = v.find(Role::Button, label);
    return n ? std::optional(n->disabled) : std::nullopt;
  };
  EXPECT_EQ(disabled("Add"), true);
  EXPECT_EQ(disabled("Update sources"), true);
  EXPECT_TRUE(v.shows("Allow downloads to update"));

  // Spaces keep Add disabled, and Enter in the field adds nothing.
  v.panel.sources_form().type_address("   ");
  v.frames(2);
  EXPECT_EQ(disabled("Add"), true);
  // The click puts the focus in the field, so that the Enter that follows goes to it.
  v.click(Role::TextInput, "Index address");
  v.enter();
  EXPECT_TRUE(v.store->added.empty());

  v.panel.sources_form().type_address("  https://new.example/fonts/index.json ");
  v.frames(2);
  EXPECT_EQ(disabled("Add"), false);
  v.click(Role::Button, "Add");
  EXPECT_EQ(v.store->added, std::vector<std::string>{"https://new.example/fonts/index.json"});
  EXPECT_EQ(v.panel.sources_form().address(), "");
  EXPECT_FALSE(v.panel.fetching_sources());
  EXPECT_TRUE(v.shows("Added. It downloads once downloads are allowed."));

  // A refused address stays in the field, with the store's text.
  v.store->refuse = "only https addresses are accepted";
  v.panel.sources_form().type_address("http://new.example/i.json");
  v.frames(2);
  v.click(Role::TextInput, "Index address");
  v.enter();
  EXPECT_EQ(v.panel.sources_form().address(), "http://new.example/i.json");
  EXPECT_TRUE(v.shows("The source couldn't be added: only https addresses are accepted"));

  // With downloads on, Update starts the fetch and the spinner line replaces the button.
  v.store->allowed = true;
  // The setting changed in the store behind the panel, so the panel is made to look at it again
  // before the frames that should enable the button.
  v.panel.recheck_downloads();
  v.frames(2);
  EXPECT_EQ(disabled("Update sources"), false);
  v.click(Role::Button, "Update sources");
  // Its job is held, so the fetch can't end between here and the checks below. Of the two adds,
  // the refused one queued nothing, which is why font-indexes appears once.
  EXPECT_TRUE(v.panel.fetching_sources());
  // The add read the cached indexes again.
  EXPECT_EQ(v.jobs->names(), (std::vector<std::string>{"font-indexes", "font-sources"}));
  EXPECT_FALSE(v.find(Role::Button, "Update sources"));
  EXPECT_TRUE(v.shows("Downloading the sources\u2026"));
}

}  // namespace sources_test
}  // namespace tovrin_font_manager::panel::sources
