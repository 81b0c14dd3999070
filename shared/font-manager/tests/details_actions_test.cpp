// Carrying out the details sheet's actions on the fonts panel, in the order they were asked for.

#include "panel/details_actions.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>

#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include <vector>
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::details {
namespace details_actions_test {

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

using tovrin_host_testing::HeldJobs;

// A test store whose consent answer can be set. Everything but the downloads question falls back
// to NoStore.
class Store final : public store::NoStore {
 public:
  bool allowed = false;
  bool downloads_allowed() const override { return allowed; }
};

// Builds a panel over an empty font environment and no index. Members initialise in declaration
// order, so held must come before host and store before panel.
struct Panel {
  std::shared_ptr<Store> store = std::make_shared<Store>();
  std::shared_ptr<HeldJobs> held = std::make_shared<HeldJobs>();
  tovrin_host::Host host = tovrin_host::HostBuilder{.jobs = held}.build();
  app::FontsPanel panel{app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      store, std::unexpected(std::string("no index"))}};

  // Copies the jobs out of the panel's table without their ids, so that tests can index them by
  // position. The order is the table's own, which the tests read as starting order.
  std::vector<jobs::Running> running() const {
    std::vector<jobs::Running> out;
    for (const auto& [id, job] : panel.jobs().running) out.push_back(job);
    return out;
  }
};

FaceInfo store_face(std::string path) {
  FaceInfo f;
  f.source = Source::Store;
  f.path = std::move(path);
  return f;
}

TEST(SheetActions, DownloadsWaitForConsentWhileTheyAreOff) {
  Panel p;
  std::vector<Do> pending{{Do::Download{app::DownloadFamily{3, jobs::AllAppsChoice::Yes}}}, {Do::Download{app::DownloadPreview{4}}}};
  carry_out(p.panel, &p.host, "Inter", 3, pending);
  // The list is emptied even though no download started, so a frame's requests are not carried out
  // twice.
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(p.panel.jobs().running.empty());
  // The later request of the frame replaced the earlier one; the answer was asked once and kept.
  EXPECT_EQ(p.panel.consent_pending(), (app::DownloadRequest{app::DownloadPreview{4}}));
  EXPECT_EQ(app::TestProbe::downloads_allowed(p.panel), false);
}

TEST(SheetActions, RemovalsAndSharingRunInTheOrderAsked) {
  Panel p;
  // Seeded before the call, so the later check for no problem shows that the batch cleared it.
  app::TestProbe::problem(p.panel) = app::PanelProblem{app::PanelProblem::Kind::SystemFontsFailed, "earlier"};
  // The flag after the faces sets the scope. With false the job's detail is the file's path; with
  // true it is empty. Four requests give three jobs, because the legal text starts none.
  std::vector<Do> pending{
      {Do::Remove{{store_face("/store/Inter-Bold.ttf")}, false}},
      {Do::SystemFonts{true, {"/store/Inter-Regular.ttf"}}},
      {Do::Remove{{store_face("/store/Inter-Regular.ttf")}, true}},
      {Do::Legal{legal::LegalText::Notice}},  // no index: nothing to load
  };
  carry_out(p.panel, &p.host, "Inter", std::nullopt, pending);
  const auto running = p.running();
  ASSERT_EQ(running.size(), 3U);
  EXPECT_EQ(running[0].kind, jobs::Kind::Remove);
  EXPECT_EQ(running[0].detail, "/store/Inter-Bold.ttf");
  EXPECT_EQ(running[1].kind, jobs::Kind::SystemFonts);
  EXPECT_EQ(running[2].kind, jobs::Kind::Remove);
  EXPECT_EQ(running[2].detail, std::nullopt);  // the whole family
  for (const auto& job : running) EXPECT_EQ(job.family, "Inter");
  EXPECT_FALSE(p.panel.problem());
  EXPECT_TRUE(p.panel.legal_texts().empty());

  // A withdrawal leaves a problem of another kind in place.
  app::TestProbe::problem(p.panel) = app::PanelProblem{app::PanelProblem::Kind::SettingFailed, "kept"};
  std::vector<Do> withdraw{{Do::SystemFonts{false, {"/store/Inter-Regular.ttf"}}}};
  carry_out(p.panel, &p.host, "Inter", std::nullopt, withdraw);
  ASSERT_TRUE(p.panel.problem());
  EXPECT_EQ(p.panel.problem()->error, "kept");
  // The last job before this call was a Remove, so a SystemFonts job at the back shows that the
  // withdrawal started one of its own.
  EXPECT_EQ(p.running().back().kind, jobs::Kind::SystemFonts);
}

}  // namespace details_actions_test
}  // namespace tovrin_font_manager::panel::details
