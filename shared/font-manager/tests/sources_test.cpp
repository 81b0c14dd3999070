// The font sources view's asks carried out on the panel: adding a trimmed address with and without
// downloads, refusals, a full list the store answers with success, duplicates, and removals.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/sources.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::sources {
namespace sources_test {

// A store whose sources list and answers the test sets; it records what it was asked.
class SourcesStore final : public store::NoStore {
 public:
  bool allowed = false;
  std::optional<std::string> refuse;
  bool full = false;
  mutable std::vector<tovrin_font_store::UserSource> list;
  mutable std::vector<std::string> added, removed;
  mutable int indexes_read = 0;

  bool downloads_allowed() const override { return allowed; }
  std::vector<tovrin_font_store::UserSource> user_sources() const override { return list; }
  store::Result<> add_user_source(std::string_view address) const override {
    added.emplace_back(address);
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    if (!full && std::ranges::none_of(list, [&](const auto& s) { return s.url == address; }))
      list.push_back({std::string(address), std::nullopt, 0});
    return {};
  }
  store::Result<> remove_user_source(std::string_view address) const override {
    removed.emplace_back(address);
    if (refuse) return std::unexpected(store::StoreError{*refuse});
    std::erase_if(list, [&](const auto& s) { return s.url == address; });
    return {};
  }
  store::Result<tovrin_font_store::index::Index> indexes() const override {
    ++indexes_read;
    return tovrin_font_store::index::Index{};
  }
};

struct Panel {
  std::shared_ptr<SourcesStore> store = std::make_shared<SourcesStore>();
  app::FontsPanel panel{app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      store, std::unexpected(std::string("no index"))}};
  const FontSourcesWords words = FontSourcesWords::english();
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
  for (const auto& c : cases) EXPECT_EQ(trimmed_address(c.text), c.trimmed) << c.text;
}

TEST(FontSources, AddingAnAddress) {
  using Status = std::optional<app::SourcesStatus>;
  const std::string address = "https://a.example/fonts/index.json";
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
    int indexes_read;
  } cases[] = {
      {"downloads off: stored trimmed, not fetched", "  " + address + " ", false, {}, false, false, "",
       app::SourcesStatus{false, "Added. It downloads once downloads are allowed."}, false, 1},
      {"downloads on: no notice, fetched", address, true, {}, false, false, "", std::nullopt, true, 1},
      {"refused by the store: its text, the address kept", "http://a.example/i.json", true, "only https addresses",
       false, false, "http://a.example/i.json",
       app::SourcesStatus{true, "The source couldn't be added: only https addresses"}, false, 0},
      {"a full list that answers success", address, true, {}, true, false, address,
       app::SourcesStatus{true, "The source couldn't be added: there are already 64 font sources"}, false, 0},
      {"a duplicate still counts as added", address, true, {}, true, true, "", std::nullopt, true, 1},
  };
  for (const auto& c : cases) {
    Panel p;
    p.store->allowed = c.allowed;
    p.store->refuse = c.refuse;
    p.store->full = c.full;
    if (c.already) p.store->list.push_back({address, std::nullopt, 0});
    p.panel.source_address = c.typed;
    p.ask({.add = true});
    ASSERT_EQ(p.store->added.size(), 1U) << c.name;
    EXPECT_EQ(p.store->added.front(), trimmed_address(c.typed)) << c.name;
    EXPECT_EQ(p.panel.source_address, c.field) << c.name;
    EXPECT_EQ(p.panel.sources_status, c.status) << c.name;
    EXPECT_EQ(p.panel.sources_fetch.has_value(), c.fetching) << c.name;
    EXPECT_EQ(p.store->indexes_read, c.indexes_read) << c.name;
  }

  // An address of white space asks the store nothing.
  Panel blank;
  blank.panel.source_address = " \t ";
  blank.ask({.add = true});
  EXPECT_TRUE(blank.store->added.empty());
  EXPECT_FALSE(blank.panel.sources_status);
}

TEST(FontSources, RemovingAndUpdating) {
  Panel p;
  p.store->list = {{"https://a.example/i.json", std::nullopt, 0}};
  p.panel.sources_status = app::SourcesStatus{true, "an old message"};
  p.ask({.remove = "https://a.example/i.json"});
  EXPECT_TRUE(p.store->list.empty());
  EXPECT_FALSE(p.panel.sources_status);
  EXPECT_EQ(p.store->indexes_read, 1);

  p.store->refuse = "the store is locked";
  p.ask({.remove = "https://b.example/i.json"});
  EXPECT_EQ(p.panel.sources_status, (app::SourcesStatus{true, "The source couldn't be removed: the store is locked"}));
  EXPECT_EQ(p.store->indexes_read, 1);

  // Update, add and remove in one frame run in that order; an update with downloads off fetches nothing.
  Panel all;
  all.panel.source_address = "https://c.example/i.json";
  all.store->list = {{"https://d.example/i.json", std::nullopt, 0}};
  all.ask({.update = true, .add = true, .remove = "https://d.example/i.json"});
  EXPECT_FALSE(all.panel.sources_fetch);
  EXPECT_EQ(all.store->added, std::vector<std::string>{"https://c.example/i.json"});
  EXPECT_EQ(all.store->removed, std::vector<std::string>{"https://d.example/i.json"});
  // The remove that came last cleared the add's notice.
  EXPECT_FALSE(all.panel.sources_status);
}

}  // namespace sources_test
}  // namespace tovrin_font_manager::panel::sources
