// The family details sheet end to end over the user's suite store in a temporary home: a family of
// the built-in index, and a user source served over HTTPS on the loopback interface whose files
// the sheet installs and removes for real.

#include "panel/details_sheet_view.hpp"

#include <tovrin_host/host.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel_frames.hpp"
#include "pinned_store.hpp"
#include "renamed_font.hpp"
#include "tovrin_font_manager/panel/app.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::details {
namespace details_sheet_store_test {

namespace index_ns = tovrin_font_store::index;
using namespace std::chrono_literals;
using gui::access::Role;
using tovrin_font_manager_tests::SuiteHome;
using tovrin_loopback_https::TestCa;

using tovrin_host_testing::HeldJobs;

// Jobs are held back here, so a test can look at the sheet between the click that starts a job and
// the job's result. Each frame prepares the panel and then shows the sheet; settle() lets the held
// jobs go and waits for the panel to take in what they produced.
class SheetStore : public ::testing::Test, public panel_frames::Frames {
 protected:
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }
  // The Frames base is built before the members, so the host is handed over in the body, when
  // held_ and host_ already exist.
  SheetStore() : Frames(800.0F) { h.frame_input().host = host_; }
  ~SheetStore() override {
    // A test may end with jobs still held, as the licence test does after its Retry. They are
    // dropped before the panel they were started from is destroyed.
    held_->clear();
    panel_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    ASSERT_TRUE(suite_.store->allow_downloads(true));
  }

  // Size and SHA-256 are computed from the same bytes the server hands out, so the index entry
  // agrees with the download. The weight comes from the name: "NotoKufiArabic-Bold.ttf" gives 700,
  // a name without "Bold" gives 400.
  index_ns::FontFile served_file(const std::string& dir, const std::string& name) {
    const std::string bytes = tovrin_font_manager_tests::renamed_noto(name);
    index_ns::FontFile file;
    file.path = dir + "/" + name;
    file.size = bytes.size();
    file.sha256 = tovrin_font_store::verify::sha256_hex(bytes);
    file.weight = name.find("Bold") != std::string::npos ? 700 : 400;
    // The address must fit the source's file_urls pattern: the path "kufi/NotoKufiArabic-Bold.ttf"
    // is served at /files/kufi/NotoKufiArabic-Bold.ttf.
    suite_.servers.serve("/files/" + file.path, bytes);
    return file;
  }

  // A user source on the loopback server: Kufi, two real fonts and a served licence; Lost, whose
  // licence is not served.
  index_ns::Index user_index() {
    index_ns::Index index;
    index_ns::FontSource source;
    source.key = "shelf";
    source.name = "Open Shelf";
    source.url = suite_.servers.url("/shelf/index.json");
    source.curated = false;
    source.file_urls = {suite_.servers.url("/files/{path}")};
    index.sources.push_back(source);
    index_ns::Family kufi;
    kufi.family = "Kufi";
    kufi.source = "shelf";
    kufi.dir = "kufi";
    kufi.license = "OFL";
    kufi.license_path = "kufi/OFL.txt";
    suite_.servers.serve("/files/kufi/OFL.txt", "SIL Open Font License 1.1");
    for (const std::string name : {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"})
      kufi.files.push_back(served_file("kufi", name));
    // Copied after Kufi's files are added, so Lost lists the same served fonts. Its licence path
    // is the one address with nothing behind it, which gives the licence test its 404.
    index_ns::Family lost = kufi;
    lost.family = "Lost";
    lost.dir = "lost";
    lost.license_path = "lost/OFL.txt";
    index.families = {kufi, lost};
    return index;
  }

  // The panel is made on the first call only; a later call would ignore its index and just change
  // the target.
  void open(std::expected<index_ns::Index, std::string> index, app::DetailsTarget target) {
    if (!panel_) panel_ = std::make_unique<app::FontsPanel>(app::Options{suite_.catalog, suite_.store, std::move(index)});
    panel_->open_details(std::move(target));
    frames(3);
  }

  // Runs the held jobs, then frames until the panel has taken every answer in.
  bool settle() {
    // Nothing a click started has run up to here. The result is true once no job is left, after
    // two more frames that bring the nodes up to date, and false when 60 seconds of frames pass
    // without that.
    held_->run_held();
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      frame();
      if (panel_->jobs().running.empty()) {
        frames(2);
        return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // SystemFonts jobs are left out, so a count of 1 in a test speaks of the job its click started.
  // settle() still waits for them, because it looks at the unfiltered map.
  std::vector<jobs::Running> running() const {
    std::vector<jobs::Running> out;
    for (const auto& [id, job] : panel_->jobs().running)
      if (job.kind != jobs::Kind::SystemFonts) out.push_back(job);
    return out;
  }

  const gui::access::Node* described(Role role, std::string_view description) const {
    for (const auto* node : nodes(role))
      if (node->description == description) return node;
    return nullptr;
  }
  // An assistive click on the first node of the role with that label or description.
  void assist(Role role, std::string_view text) {
    // The id is copied out of the tree because the click below draws a new frame, and with it a
    // new tree.
    std::optional<gui::access::NodeId> target;
    for (const auto& [id, node] : h.tree_update()->nodes) {
      if (node.role == role && !node.hidden && (node.label == text || node.description == text)) {
        target = id;
        break;
      }
    }
    // A failed ASSERT leaves only this helper: the calling test records the failure and carries on
    // without the click.
    ASSERT_TRUE(target) << text;
    // The click names its node by id and needs no pointer position.
    frame({gui::event::AccessibilityAction{{gui::access::Action::Click, *target, std::nullopt}}});
    frames(2);
  }
  bool shows_starting(std::string_view start) const {
    for (const auto& l : all_labels())
      if (l.starts_with(start)) return true;
    return false;
  }
  bool shows_containing(std::string_view part) const {
    for (const auto& l : all_labels())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  void before() override {
    if (panel_) panel_->prepare(host_.get(), true);
  }
  void draw(gui::Ui& ui) override {
    // With the details closed nothing is drawn, so a sheet that closes itself also takes its
    // dialog out of the nodes.
    if (panel_ && panel_->details().open()) shown_.push_back(DetailsSheet::show(*panel_, ui));
  }

  static inline TestCa* ca_ = nullptr;
  // Built from *ca_, so the suite's set-up must have made the certificate authority before any
  // fixture is constructed.
  SuiteHome suite_{*ca_};
  std::shared_ptr<HeldJobs> held_ = std::make_shared<HeldJobs>();
  // Must stay below held_: members are initialized in the order of their declaration, and this one
  // reads held_.
  std::shared_ptr<const tovrin_host::Host> host_ =
      std::make_shared<const tovrin_host::Host>(tovrin_host::HostBuilder{.jobs = held_}.build());
  std::unique_ptr<app::FontsPanel> panel_;
  std::vector<DetailsShown> shown_;
};

TEST_F(SheetStore, AFamilyOfTheBuiltInIndexShowsItsDialogAndRows) {
  auto index = suite_.store->indexes();
  ASSERT_TRUE(index) << index.error().message();
  ASSERT_FALSE(index->families.empty());
  // Copied before the index is moved into open() on the next line.
  const std::string name = index->families[0].family;
  open(std::move(*index), app::IndexTarget{0});
  EXPECT_EQ(labels(Role::Dialog), std::vector<std::string>{name});
  EXPECT_FALSE(labels(Role::ListItem).empty());
  for (const auto& row : labels(Role::ListItem)) EXPECT_FALSE(row.empty());
}

TEST_F(SheetStore, AUserSourceFamilyInstallsForAllAppsAndItsFacesRemoveOneByOne) {
  open(user_index(), app::IndexTarget{0});
  EXPECT_EQ(labels(Role::Dialog), std::vector<std::string>{"Kufi"});
  EXPECT_EQ(labels(Role::ListItem), (std::vector<std::string>{"Regular", "Bold"}));

  // The all-apps choice is an item of a menu, so the menu is opened and given a few frames before
  // the item is clicked.
  click(Role::Button, "More install all options");
  frames(4);
  click(Role::MenuItem, "Install for all apps");
  auto started = running();
  ASSERT_EQ(started.size(), 1U);
  EXPECT_EQ(started[0].kind, jobs::Kind::Install);
  EXPECT_EQ(started[0].choice, jobs::AllAppsChoice::Yes);
  // An empty detail marks a job for the whole family; the removal further down names its file
  // there.
  EXPECT_FALSE(started[0].detail);
  // While the job runs the header shows its bar and offers nothing.
  EXPECT_TRUE(shows_starting("Installing"));
  EXPECT_FALSE(nodes(Role::ProgressIndicator).empty());
  EXPECT_FALSE(has(Role::Button, "Install all"));

  ASSERT_TRUE(settle());
  EXPECT_FALSE(panel_->failures().contains(app::family_key("shelf", "Kufi")));
  // Installed faces are filed under the lower-case family name "noto kufi arabic", not under the
  // index's "Kufi", which is the name the failure key above uses.
  ASSERT_TRUE(panel_->installed_faces().contains("noto kufi arabic"));
  EXPECT_EQ(panel_->installed_faces().at("noto kufi arabic").size(), 2U);

  // The installed-only family's sheet: each row removes its own face; the last one closes it.
  panel_->open_details(app::InstalledTarget{"Noto Kufi Arabic", tovrin_font_catalog::scan::Source::Store});
  frames(3);
  ASSERT_EQ(labels(Role::Dialog), std::vector<std::string>{"Noto Kufi Arabic"});
  assist(Role::Button, "Remove Bold");
  started = running();
  ASSERT_EQ(started.size(), 1U);
  EXPECT_EQ(started[0].kind, jobs::Kind::Remove);
  ASSERT_TRUE(started[0].detail);
  EXPECT_TRUE(started[0].detail->ends_with("NotoKufiArabic-Bold.ttf")) << *started[0].detail;
  ASSERT_TRUE(settle());
  EXPECT_EQ(panel_->installed_faces().at("noto kufi arabic").size(), 1U);
  EXPECT_EQ(labels(Role::ListItem).size(), 1U);

  assist(Role::Button, "Remove Regular");
  ASSERT_TRUE(settle());
  // Removing the last face closes the details without a click, but only once the panel has taken
  // the result in, hence settle() first.
  EXPECT_FALSE(panel_->details().open());
  EXPECT_TRUE(labels(Role::Dialog).empty());
}

TEST_F(SheetStore, TheLicenceLoadsFromTheSourceAndA404OffersRetry) {
  open(user_index(), app::IndexTarget{0});
  assist(Role::Button, "Show licence text");
  // The fetch is still held, so the loading text is certain to be seen.
  EXPECT_TRUE(shows("Loading\u2026"));
  ASSERT_TRUE(settle());
  const auto key = legal::legal_key(panel_->catalogue()->index->families[0], legal::LegalText::Licence);
  ASSERT_TRUE(std::holds_alternative<legal::Legal::Done>(panel_->legal_texts().at(key).state));
  EXPECT_EQ(std::get<legal::Legal::Done>(panel_->legal_texts().at(key).state).text, "SIL Open Font License 1.1");
  EXPECT_TRUE(shows("Licence text"));
  EXPECT_FALSE(shows("Loading\u2026"));

  panel_->open_details(app::IndexTarget{1});
  frames(3);
  ASSERT_EQ(labels(Role::Dialog), std::vector<std::string>{"Lost"});
  assist(Role::Button, "Show licence text");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(shows_containing("HTTP 404")) << "the Bad notice";
  // Retry starts a new fetch that stays held, which is why the sheet is back at its loading text
  // when the test ends.
  assist(Role::Link, "Retry");
  EXPECT_TRUE(shows("Loading\u2026"));
}

}  // namespace details_sheet_store_test
}  // namespace tovrin_font_manager::panel::details
