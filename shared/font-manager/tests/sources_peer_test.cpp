// The font sources view over the user's suite store in a temporary home, adding, fetching and
// removing a user index served over HTTPS on the loopback interface.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/sources.hpp"

#include <tovrin_host/host.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "panel_frames.hpp"
#include "pinned_store.hpp"

namespace tovrin_font_manager::panel::sources {
namespace sources_peer_test {

using namespace std::chrono_literals;
using panel_frames::Role;
using tovrin_font_manager_tests::COMMIT;
using tovrin_font_manager_tests::SuiteHome;
using tovrin_loopback_https::TestCa;

// A user index of one family, under the source name it gives itself.
std::string user_index(const std::string& family) {
  // The JSON is assembled from raw string pieces around COMMIT, the family and 64 letters a, the
  // length of a SHA-256 written in hexadecimal. The family's language 0 is the index of the single
  // entry in languages.
  return R"({"version": "1.2", "source": "shelf/fonts", "commit": ")" + COMMIT + R"(",
    "source_info": {"id": "shelf/fonts", "name": "Open Shelf", "curated": false,
                    "file_urls": ["https://files.example/{path}"]},
    "languages": [{"id": "en_Latn", "name": "English", "script": "Latn"}],
    "scripts": [{"id": "Latn", "name": "Latin"}],
    "families": [{"family": ")" + family + R"(", "license": "OFL", "languages": [0], "categories": ["SERIF"],
      "files": [{"path": "fonts/Shelf-Regular.ttf", "size": 1000, "sha256": ")" +
         std::string(64, 'a') + R"(", "weight": 400, "postscript": ["Shelf-Regular"]}]}]})";
}

class SourcesPeer : public ::testing::Test, public panel_frames::Frames {
 protected:
  // The fixture's suite_ member is built from *ca_, so the pointer has to be set before gtest
  // constructs a test; SetUpTestSuite runs ahead of the first one, and its single TestCa serves
  // the whole suite.
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  SourcesPeer() : Frames(560.0F) {}

  void SetUp() override { ASSERT_TRUE(ca_->ok); }

  void open_panel(bool downloads) {
    ASSERT_TRUE(suite_.store->allow_downloads(downloads));
    auto index = suite_.store->indexes();
    ASSERT_TRUE(index) << index.error().message();
    // The index read above is moved into the panel's options, so index is not to be used after
    // this line.
    panel_ = std::make_unique<app::FontsPanel>(app::Options{suite_.catalog, suite_.store, std::move(*index)});
    frames();
  }

  // Frames until the view's background work has ended, as the window would draw them: the fetch it
  // started, or the reading of the cached indexes an add or a removal asked for.
  template <class Running>
  bool ended(Running running) {
    // Real servers and threads do the work, so the wait is bounded by time, 60 seconds, and not by
    // a count of frames. The steady clock ignores changes to the system's time.
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      frame();
      if (!running()) {
        // Two more frames let the view draw the state the finished work left, before a test reads
        // its labels.
        frames(2);
        return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  bool fetched() { return ended([&] { return panel_->fetching_sources(); }); }
  bool reread() { return ended([&] { return panel_->reading_index(); }); }

  void type_address(const std::string& text) {
    // The text goes straight into the form, without key events; the frames that follow let the
    // view draw with it, so that Add can be clicked.
    panel_->sources_form().type_address(text);
    frames(2);
  }

  // The labels that follow `label` in the tree, as many as `n`.
  std::vector<std::string> after(std::string_view label, std::size_t n) const {
    const auto labels = all_labels();
    const auto at = std::ranges::find(labels, label);
    // A label that isn't there gives an empty list, which fails the caller's comparison without
    // reading past the end.
    if (at == labels.end()) return {};
    // The label itself isn't counted: with 10 labels and a match at index 7, rest is 2, so asking
    // for 4 gives 2.
    const auto rest = static_cast<std::size_t>(labels.end() - at - 1);
    return {at + 1, at + 1 + static_cast<std::ptrdiff_t>(std::min(n, rest))};
  }

  bool disabled(std::string_view button) const {
    // A missing button answers false, so a test that expects a disabled button fails on an absent
    // one too.
    const auto* n = find(Role::Button, button);
    return n != nullptr && n->disabled;
  }

  void draw(gui::Ui& ui) override {
    if (panel_) (void)FontSources::show(*panel_, ui, &host_);
  }

  static inline TestCa* ca_ = nullptr;
  // Members are destroyed in reverse order, so panel_ goes before the suite_ whose catalog and
  // store it was given.
  SuiteHome suite_{*ca_};
  tovrin_host::Host host_ = tovrin_host::HostBuilder{}.build();
  std::unique_ptr<app::FontsPanel> panel_;
};

TEST_F(SourcesPeer, AnAddedAddressIsStoredTrimmedFetchedAndListedUntilRemoved) {
  suite_.servers.serve("/shelf/index.json", user_index("Shelf Serif"));
  const std::string address = suite_.servers.url("/shelf/index.json");
  open_panel(true);

  type_address("  " + address + " \t");
  click(Role::Button, "Add");
  ASSERT_TRUE(fetched());
  ASSERT_EQ(suite_.store->user_sources().size(), 1U);
  EXPECT_EQ(suite_.store->user_sources()[0].url, address);
  EXPECT_EQ(panel_->sources_form().address(), "");
  EXPECT_EQ(after("Open Shelf", 4), (std::vector<std::string>{"Remove", "Not curated", address, "1 family"}));
  EXPECT_FALSE(shows("Changed since added"));

  // The index changes behind the address: the next update marks it, with the note as its tooltip.
  suite_.servers.serve("/shelf/index.json", user_index("Shelf Sans"));
  // The commit and the source id are the same in both indexes; the new family name alone has to
  // raise the mark.
  click(Role::Button, "Update sources");
  ASSERT_TRUE(fetched());
  const gui::access::Node* changed = nullptr;
  for (const auto& [id, node] : h.tree_update()->nodes)
    if (node.label == "Changed since added" && !node.hidden) changed = &node;
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->description, FontSourcesWords::english().changed_note.text(tovrin_i18n::words::Words{}));

  click(Role::Button, "Remove");
  EXPECT_TRUE(suite_.store->user_sources().empty());
  // The store's list is empty at once, but the labels are checked after the cached indexes have
  // been read again.
  ASSERT_TRUE(reread());
  EXPECT_FALSE(shows("Open Shelf"));
  EXPECT_FALSE(shows(address));
}

TEST_F(SourcesPeer, AnAddressTheStoreRefusesStaysWithTheStoresText) {
  open_panel(true);
  const std::string plain = "http://127.0.0.1:1/shelf/index.json";
  type_address(plain);
  click(Role::Button, "Add");
  EXPECT_EQ(panel_->sources_form().address(), plain);
  EXPECT_TRUE(suite_.store->user_sources().empty());
  // No fetch may start for a refused address, even though downloads are allowed here.
  EXPECT_FALSE(panel_->fetching_sources());
  ASSERT_TRUE(panel_->sources_form().status());
  EXPECT_TRUE(panel_->sources_form().status()->error);
  EXPECT_TRUE(panel_->sources_form().status()->text.starts_with("The source couldn't be added: ")) << panel_->sources_form().status()->text;
  // The prefix alone isn't enough: some text of the store's has to follow it.
  EXPECT_GT(panel_->sources_form().status()->text.size(), std::string_view("The source couldn't be added: ").size());
  EXPECT_TRUE(shows(panel_->sources_form().status()->text));
}

TEST_F(SourcesPeer, WithDownloadsOffAnAddedSourceWaits) {
  suite_.servers.serve("/shelf/index.json", user_index("Shelf Serif"));
  const std::string address = suite_.servers.url("/shelf/index.json");
  open_panel(false);
  type_address(address);
  click(Role::Button, "Add");
  EXPECT_FALSE(panel_->fetching_sources());
  // An add reads the cached indexes again even when downloads are off and nothing is fetched.
  ASSERT_TRUE(reread());
  EXPECT_TRUE(shows("Added. It downloads once downloads are allowed."));
  EXPECT_TRUE(disabled("Update sources"));
  EXPECT_EQ(after("Remove", 3), (std::vector<std::string>{"Not curated", address, "not downloaded yet"}));
  // The server's own count shows that no request went out.
  EXPECT_EQ(suite_.servers.hits("/shelf/index.json"), 0);
}

}  // namespace sources_peer_test
}  // namespace tovrin_font_manager::panel::sources
