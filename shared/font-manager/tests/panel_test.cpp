#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/legal.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include <gui/work.hpp>

#include "panel_probe.hpp"
#include <tovrin_test_support/log_capture.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <mutex>

namespace tovrin_font_manager::panel::app {
namespace panel_test {

namespace fs = std::filesystem;
namespace catalog_ns = tovrin_font_catalog::catalog;
namespace index_ns = tovrin_font_store::index;
using legal::Legal;
using legal::LegalText;
using store::Result;
using store::StoreError;
using tovrin_font_catalog::scan::Source;

// A store that answers from its fields; the tests set them before any job runs.
class FakeStore : public store::NoStore {
 public:
  bool allowed = true;
  std::optional<std::string> allow_fails;
  bool supported = false;
  bool apps_only = true;
  std::map<std::string, std::string> install_fails;  // family → error
  std::map<std::string, std::string> preview_fails;  // family → error
  std::vector<store::Downloaded> preview_files;
  std::optional<std::string> share_fails;
  std::vector<store::FamilyPaths> families;
  std::map<std::string, Result<std::optional<std::string>>> legal;  // family → answer
  std::optional<Result<index_ns::Index>> fetched;
  mutable std::mutex mutex;
  mutable std::vector<std::string> calls;

  void note(std::string call) const {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  bool downloads_allowed() const override { return allowed; }
  Result<> allow_downloads(bool) const override {
    if (allow_fails) return std::unexpected(StoreError{*allow_fails});
    return {};
  }
  bool tovrin_apps_only() const override { return apps_only; }
  bool available_to_all_supported() const override { return supported; }
  bool shares(std::string_view, const std::vector<fs::path>&) const override { return true; }
  Result<> install(const index_ns::Index&, const index_ns::Family& family, const store::ProgressFn& progress,
                   const tovrin_font_store::http::Cancel&) const override {
    note("install " + family.family);
    progress({10, 30});
    progress({30, 30});
    if (auto it = install_fails.find(family.family); it != install_fails.end())
      return std::unexpected(StoreError{it->second});
    return {};
  }
  Result<> install_file(const index_ns::Index&, const index_ns::Family& family, std::string_view path,
                        const store::ProgressFn&, const tovrin_font_store::http::Cancel&) const override {
    note("install_file " + family.family + " " + std::string(path));
    if (auto it = install_fails.find(family.family); it != install_fails.end())
      return std::unexpected(StoreError{it->second});
    return {};
  }
  Result<> remove(const store::RemoveRequest& request) const override {
    std::string call = "remove " + request.family + (request.whole_family ? " whole" : "");
    for (const auto& path : request.paths) call += " " + path.string();
    note(call);
    return std::unexpected(StoreError{"locked"});
  }
  Result<std::vector<store::Downloaded>> download(const index_ns::Index&, const index_ns::Family& family,
                                                  const store::ProgressFn&,
                                                  const tovrin_font_store::http::Cancel&) const override {
    note("download " + family.family);
    if (auto it = preview_fails.find(family.family); it != preview_fails.end())
      return std::unexpected(StoreError{it->second});
    return preview_files;
  }
  Result<> set_available_to_all_choice(std::string_view, const std::vector<fs::path>&, bool) const override {
    return {};
  }
  std::vector<store::FamilyPaths> store_families() const override { return families; }
  Result<std::optional<std::vector<store::Conflict>>> make_available(std::string_view,
                                                                     const std::vector<fs::path>&) const override {
    if (share_fails) return std::unexpected(StoreError{*share_fails});
    return std::optional<std::vector<store::Conflict>>{};
  }
  Result<std::optional<std::string>> legal_text(const index_ns::Index&, const index_ns::Family& family,
                                                bool notice) const override {
    note(std::string(notice ? "notice " : "licence ") + family.family);
    if (auto it = legal.find(family.family); it != legal.end()) return it->second;
    return std::optional<std::string>{};
  }
  Result<index_ns::Index> fetch_indexes() const override {
    note("fetch");
    if (fetched) return *fetched;
    return std::unexpected(StoreError{"no sources"});
  }
};

// A job service that keeps its jobs until the test runs or drops them, on the test's thread.
class ManualJobs : public tovrin_host::Jobs {
 public:
  void spawn(std::string thread_name, tovrin_host::Job job) override {
    queued.emplace_back(std::move(thread_name), std::move(job));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, job] : queued) out.push_back(name);
    return out;
  }
  // Runs the first queued job of that name; false when there is none.
  bool run(std::string_view name) {
    for (auto it = queued.begin(); it != queued.end(); ++it) {
      if (it->first != name) continue;
      auto job = std::move(it->second);
      queued.erase(it);
      job();
      return true;
    }
    return false;
  }
  void drop_all() { queued.clear(); }

  std::vector<std::pair<std::string, tovrin_host::Job>> queued;
};

// The window's executor as a view hands it to the panel: its lanes on the test's job service, its
// wakes counted. The service is held weakly: the lanes it keeps hold the executor.
std::shared_ptr<gui::work::Executor> counting_wakes(const std::shared_ptr<ManualJobs>& jobs, std::atomic<int>& wakes) {
  return std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
      .spawn =
          [service = std::weak_ptr<ManualJobs>(jobs)](std::string_view name, gui::work::Lane lane) {
            if (const auto held = service.lock()) held->spawn(std::string(name), std::move(lane));
          },
      .waker = [&wakes] { ++wakes; },
  });
}

index_ns::Family family_of(std::string name, std::string source, std::vector<std::string> categories = {},
                           std::vector<std::uint64_t> languages = {}) {
  index_ns::Family f;
  f.family = std::move(name);
  f.source = std::move(source);
  f.categories = std::move(categories);
  f.languages = std::move(languages);
  f.files = {index_ns::FontFile{.path = f.family + "/Regular.ttf", .size = 10},
             index_ns::FontFile{.path = f.family + "/Bold.ttf", .size = 20}};
  return f;
}

index_ns::FontSource source_of(std::string key) {
  index_ns::FontSource s;
  s.key = std::move(key);
  s.name = s.key;
  return s;
}

index_ns::Language language_of(std::string id, bool historical = false) {
  index_ns::Language l;
  l.id = std::move(id);
  l.name = l.id;
  l.historical = historical;
  return l;
}

// Two sources; families with categories, two of them installed in the tests that install them.
index_ns::Index sample_index() {
  index_ns::Index index;
  index.sources = {source_of("acme"), source_of("bolt")};
  index.languages = {language_of("en_Latn"), language_of("pt_PT", true), language_of("pt_BR"), language_of("de")};
  index.families = {family_of("Alpha Sans", "acme", {"SANS_SERIF"}, {0}),
                    family_of("Beta Serif", "acme", {"SERIF"}, {0}),
                    family_of("Gamma Sans", "bolt", {"SANS_SERIF", "DISPLAY"}, {2}),
                    family_of("Delta Mono", "bolt", {"MONOSPACE", "UNKNOWN"}, {0}),
                    family_of("Alpha Sans", "bolt", {"SANS_SERIF"}, {3})};
  return index;
}

std::shared_ptr<catalog_ns::Catalog> empty_catalog() {
  return catalog_ns::Catalog::with_font_service(std::make_shared<catalog_ns::Catalog>(tovrin_font_catalog::env::FontEnv{}),
                                                false);
}

catalog_ns::Face face_named(std::string family, Source source, std::string style = "Regular") {
  catalog_ns::Face face;
  face.info.family = std::move(family);
  face.info.style = std::move(style);
  face.info.source = source;
  face.info.path = "/fonts/" + face.info.family + "-" + face.info.style + ".ttf";
  return face;
}

// The catalog's first scan is done and it publishes these faces.
void publish(catalog_ns::Catalog& catalog, const std::vector<catalog_ns::Face>& faces) {
  catalog.ensure();
  catalog.publish(catalog_ns::Index::build({}, faces));
}

class Panel : public ::testing::Test {
 protected:
  void SetUp() override { make(sample_index()); }

  void make(std::expected<index_ns::Index, std::string> index) {
    panel_.reset();
    panel_ = std::make_unique<FontsPanel>(Options{catalog_, store_, std::move(index)});
  }
  FontsPanel& panel() { return *panel_; }
  void frame(bool focused = true) { panel_->prepare(&host_, focused); }
  // Runs the queued font jobs, then one frame takes their messages.
  void finish_jobs() {
    while (jobs_->run("font-jobs")) {
    }
    frame();
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(store_->mutex);
    return std::exchange(store_->calls, {});
  }
  void capture_log() {
    log_.reset();
    log_.emplace();
  }
  // The panel's warnings since capture_log.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (auto& line : log_->lines(LOG_TARGET)) {
      if (line.level == tovrin_log::Level::Warn) out.push_back(std::move(line.message));
    }
    return out;
  }

  std::shared_ptr<FakeStore> store_ = std::make_shared<FakeStore>();
  std::shared_ptr<catalog_ns::Catalog> catalog_ = empty_catalog();
  std::shared_ptr<ManualJobs> jobs_ = std::make_shared<ManualJobs>();
  std::shared_ptr<tovrin_host::MemorySections> sections_ = std::make_shared<tovrin_host::MemorySections>();
  tovrin_host::Host host_ = tovrin_host::HostBuilder{.sections = sections_, .jobs = jobs_}.build();
  std::unique_ptr<FontsPanel> panel_;
  std::optional<tovrin_test_support::LogCapture> log_;
};

// ---- state and options

TEST_F(Panel, AFreshPanelBrowsesWithoutFilters) {
  const FontsPanel& p = panel();
  EXPECT_EQ(p.tab(), Tab::Browse);
  EXPECT_EQ(p.show_filter(), Show::All);
  EXPECT_EQ(p.origin_filter(), Origin::All);
  EXPECT_FALSE(p.query().category);
  EXPECT_FALSE(p.query().language);
  EXPECT_FALSE(p.source_filter());
  EXPECT_EQ(p.options(), PanelOptions{});
  EXPECT_EQ(p.options().size, 36.0F);
  EXPECT_EQ(p.options().preset, Preset::Sentence);
  EXPECT_TRUE(p.options().sample.empty());
  EXPECT_FALSE(p.options().hide_download_note);
  EXPECT_TRUE(p.tovrin_apps_only());
  EXPECT_TRUE(app::TestProbe::was_focused(p));
  EXPECT_TRUE(app::TestProbe::show_downloads_switch(p));
  EXPECT_FALSE(app::TestProbe::downloads_allowed(p));
  ASSERT_TRUE(p.catalogue());
  EXPECT_EQ(p.catalogue()->search.names.size(), 5u);
  EXPECT_EQ(static_cast<int>(Tab::Installed), 0);
  EXPECT_EQ(static_cast<int>(Origin::System), 2);
  // The preview catalog scans no folder.
  EXPECT_EQ(p.preview_catalog()->rescan(), 0u);
}

TEST_F(Panel, DefaultFiltersFollowTheInterfaceLanguage) {
  struct Case {
    std::string tag;
    std::vector<index_ns::Language> languages;
    std::optional<std::size_t> language;
  };
  const std::vector<Case> cases{
      // pt_PT is historical here, so the first living pt language wins.
      {"pt_BR", sample_index().languages, 2},
      {"PT-br", sample_index().languages, 2},
      {"de-CH", sample_index().languages, 3},
      {"tlh", sample_index().languages, 0},
      {"", sample_index().languages, 0},
      {"tlh", {language_of("fr"), language_of("en", true)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    auto index = sample_index();
    index.languages = c.languages;
    make(std::move(index));
    app::TestProbe::query(panel()).text = "kept";
    panel().use_default_filters(c.tag);
    EXPECT_EQ(panel().query().language, c.language);
    EXPECT_EQ(panel().query().category, filter::Category::SansSerif);
    EXPECT_EQ(panel().query().text, "kept");
  }

  make(std::unexpected("the index is damaged"));
  panel().use_default_filters("de");
  EXPECT_FALSE(panel().query().category);
  EXPECT_FALSE(panel().query().language);
}

TEST(PanelOptions_, SectionsReadAsAWholeOrNotAtAll) {
  struct Case {
    std::string name;
    std::string toml;
    PanelOptions expected;
  };
  const PanelOptions defaults;
  const std::vector<Case> cases{
      {"integer size", "size = 12", {.size = 12.0F}},
      {"float size", "size = 7.5", {.size = 7.5F}},
      {"size is not range-checked", "size = 900.0", {.size = 900.0F}},
      {"sample and an unknown key", "sample = 'Hamburgefonstiv'\ncolour = 'red'", {.sample = "Hamburgefonstiv"}},
      {"all four", "sample = 'x'\npreset = 'Numerals'\nsize = 20.0\nhide_download_note = true",
       {"x", Preset::Numerals, 20.0F, true}},
      {"preset in lower case", "preset = 'numerals'\nsize = 12", defaults},
      {"size as a string", "size = '12'\nsample = 'x'", defaults},
      {"sample as a number", "sample = 3", defaults},
      {"note as a string", "hide_download_note = 'yes'", defaults},
      {"empty", "", defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = toml::parse(c.toml);
    auto read = PanelOptions::from_toml(table);
    EXPECT_EQ(read.value_or(PanelOptions{}), c.expected);
  }

  // Written and read back unchanged.
  const PanelOptions all{"Zwölf Boxkämpfer", Preset::Alphabet, 48.5F, true};
  const auto written = all.to_toml();
  ASSERT_TRUE(written);
  EXPECT_EQ(PanelOptions::from_toml(*written), all);
  EXPECT_EQ((*written)["preset"].value<std::string>(), "Alphabet");
}

TEST_F(Panel, OptionsAreReadOnceAndWrittenWhenChanged) {
  sections_->write(PanelOptions::KEY, toml::parse("sample = 'Kept'\nsize = 12"));
  frame();
  EXPECT_TRUE(app::TestProbe::options_read(panel()));
  EXPECT_EQ(panel().options(), (PanelOptions{.sample = "Kept", .size = 12.0F}));
  EXPECT_EQ(app::TestProbe::saved_options(panel()), panel().options());

  // Later changes of the section are not read again.
  sections_->write(PanelOptions::KEY, toml::parse("size = 99"));
  frame();
  EXPECT_EQ(panel().options().size, 12.0F);

  // Written only when they differ; a size that is not a number always differs.
  sections_->write(PanelOptions::KEY, toml::parse("marker = true"));
  panel().save_options(&host_);
  EXPECT_TRUE(sections_->read(PanelOptions::KEY)->contains("marker"));
  app::TestProbe::options(panel()).size = std::numeric_limits<float>::quiet_NaN();
  panel().save_options(&host_);
  EXPECT_TRUE(std::isnan(*(*sections_->read(PanelOptions::KEY))["size"].value<double>()));
  EXPECT_TRUE(std::isnan(app::TestProbe::saved_options(panel()).size));
  panel().set_sample_size(30.0F);
  app::TestProbe::options(panel()).preset = Preset::Alphabet;
  panel().save_options(&host_);
  EXPECT_EQ(PanelOptions::from_toml(*sections_->read(PanelOptions::KEY)),
            (PanelOptions{.sample = "Kept", .preset = Preset::Alphabet, .size = 30.0F}));
  EXPECT_EQ(app::TestProbe::saved_options(panel()), panel().options());

  // A malformed section reads as the defaults; a first frame without a host never reads it.
  sections_->write(PanelOptions::KEY, toml::parse("size = 'large'\nsample = 'x'"));
  make(sample_index());
  frame();
  EXPECT_EQ(panel().options(), PanelOptions{});
  sections_->write(PanelOptions::KEY, toml::parse("size = 20"));
  make(sample_index());
  panel().prepare(nullptr, true);
  frame();
  EXPECT_EQ(panel().options(), PanelOptions{});
}

TEST_F(Panel, TheDownloadSwitchKeepsItsFailureAsAProblem) {
  app::TestProbe::downloads_allowed(panel()) = true;
  store_->allow_fails = "settings.json is read-only";
  EXPECT_EQ(panel().set_downloads_allowed(true), std::unexpected(std::string("settings.json is read-only")));
  EXPECT_EQ(panel().problem(), (PanelProblem{PanelProblem::Kind::SettingFailed, "settings.json is read-only"}));
  EXPECT_FALSE(app::TestProbe::downloads_allowed(panel()));
  store_->allow_fails.reset();
  EXPECT_TRUE(panel().set_downloads_allowed(false));
  EXPECT_FALSE(panel().problem());
}

// ---- per-frame preparation

TEST_F(Panel, ProgressAndTheEndOfAJobInOneFrame) {
  frame();
  app::TestProbe::failures(panel()).insert_or_assign(family_key("acme", "Alpha Sans"), Failure{"earlier", {}, jobs::Kind::Install});
  app::TestProbe::not_copied(panel()).insert_or_assign("alpha sans", NotCopied{NotCopied::Failed{"earlier"}});
  panel().download(&host_, DownloadFamily{0, jobs::AllAppsChoice::No});
  ASSERT_EQ(panel().jobs().running.size(), 1u);
  EXPECT_TRUE(panel().failures().empty()) << "cleared when queued";
  finish_jobs();
  EXPECT_TRUE(panel().jobs().running.empty());
  EXPECT_EQ(calls(), std::vector<std::string>{"install Alpha Sans"});
  // Not copied, as the store can't share here: the earlier record is gone.
  EXPECT_TRUE(panel().not_copied().empty());
  EXPECT_TRUE(panel().failures().empty());
}

TEST_F(Panel, FailedJobsKeepWhatARetryRepeats) {
  capture_log();
  frame();
  store_->install_fails = {{"Alpha Sans", "HTTP 404"}, {"Beta Serif", "disk full"}};
  store_->preview_fails = {{"Alpha Sans", "HTTP 500"}};
  panel().download(&host_, DownloadFamily{0, jobs::AllAppsChoice::Yes});
  panel().download(&host_, DownloadFile{"Beta Serif/Bold.ttf", 1});
  panel().download(&host_, DownloadPreview{4});
  // The index changes while the jobs run: a name that differs in case alone still finds its family.
  auto renamed = sample_index();
  renamed.families[0].family = "ALPHA SANS";
  std::swap(renamed.families[0], renamed.families[1]);
  panel().set_index(std::move(renamed));
  finish_jobs();

  EXPECT_EQ(panel().failures().at(family_key("acme", "Alpha Sans")),
            (Failure{"HTTP 404", DownloadFamily{1, jobs::AllAppsChoice::Yes}, jobs::Kind::Install}));
  EXPECT_EQ(panel().failures().at(family_key("acme", "beta serif")),
            (Failure{"disk full", DownloadFile{"Beta Serif/Bold.ttf", 0}, jobs::Kind::Install}));
  EXPECT_EQ(panel().failures().at(family_key("bolt", "Alpha Sans")),
            (Failure{"HTTP 500", DownloadPreview{4}, jobs::Kind::Preview}));
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Alpha Sans (Install): HTTP 404",
                                                       "Beta Serif (Install): disk full",
                                                       "Alpha Sans (Preview): HTTP 500"}));

  // A retry clears the failure at once; a removal's failure has no retry and another key.
  panel().download(&host_, *panel().failures().at(family_key("bolt", "alpha sans")).retry);
  EXPECT_FALSE(panel().failures().contains(family_key("bolt", "alpha sans")));
  const std::vector<FaceInfo> store_face{face_named("Beta Serif", Source::Store).info};
  panel().remove(&host_, "Beta Serif", store_face, true);
  finish_jobs();
  EXPECT_EQ(panel().failures().at(family_key("", "beta serif")), (Failure{"locked", std::nullopt, jobs::Kind::Remove}));
  EXPECT_TRUE(panel().failures().contains(family_key("acme", "beta serif")));

  // With the index unreadable, a failure has no retry.
  panel().set_index(std::unexpected(StoreError{"damaged"}));
  jobs::Jobs& queue = app::TestProbe::jobs(panel());
  queue.start(&host_, store_, catalog_, jobs::Install{2, std::make_shared<const Index>(sample_index()), jobs::AllAppsChoice::No});
  store_->install_fails.insert_or_assign("Gamma Sans", "offline");
  finish_jobs();
  EXPECT_EQ(panel().failures().at(family_key("bolt", "gamma sans")), (Failure{"offline", std::nullopt, jobs::Kind::Install}));
}

TEST_F(Panel, SystemFontsOutcomes) {
  store_->supported = true;
  store_->families = {{"Clash", {"/store/clash"}}};
  store_->share_fails = "the fonts folder is read-only";
  frame();
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-jobs"});
  finish_jobs();
  EXPECT_EQ(panel().problem(),
            (PanelProblem{PanelProblem::Kind::SystemFontsFailed, "the fonts folder is read-only"}));
  EXPECT_TRUE(panel().failures().empty());
  // Started once per panel.
  frame();
  EXPECT_TRUE(jobs_->queued.empty());

  // Copy outcomes of a make-available job and of a system-fonts sync.
  panel().clear_problem();
  app::TestProbe::not_copied(panel()).insert_or_assign("other", NotCopied{NotCopied::Failed{"kept"}});
  app::TestProbe::not_copied(panel()).insert_or_assign("alpha sans", NotCopied{NotCopied::Failed{"earlier"}});
  store_->share_fails.reset();
  panel().share_with_system(&host_, "Alpha Sans", {}, true);
  finish_jobs();
  EXPECT_FALSE(panel().not_copied().contains("alpha sans"));
  EXPECT_TRUE(panel().not_copied().contains("other"));
  EXPECT_FALSE(panel().problem());
}

TEST_F(Panel, APreviewKeepsTheFacesOfTheFilesTheCatalogTakes) {
  const std::string noto = tovrin_test_support::read_file("/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf");
  const std::string dejavu = tovrin_test_support::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  struct Case {
    std::string name;
    std::vector<store::Downloaded> files;
    std::vector<std::string> families;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases{
      {"both", {{"a/Noto.ttf", noto}, {"a/DejaVu.ttf", dejavu}}, {"Noto Kufi Arabic", "DejaVu Sans"}, {}},
      {"one refused", {{"a/Noto.ttf", noto}, {"a/Broken.ttf", dejavu.substr(0, 12)}}, {"Noto Kufi Arabic"},
       {"preview of a/Broken.ttf: "}},
      {"none taken", {{"a/Empty.ttf", ""}}, {}, {"preview of a/Empty.ttf: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture_log();
    make(sample_index());
    frame();
    app::TestProbe::preview_faces(panel()).insert_or_assign(family_key("bolt", "gamma sans"), std::vector{FaceInfo{}});
    store_->preview_files = c.files;
    panel().download(&host_, DownloadPreview{2});
    finish_jobs();
    std::vector<std::string> families;
    for (const auto& face : panel().preview_faces().at(family_key("bolt", "Gamma Sans"))) {
      EXPECT_EQ(face.source, Source::Memory);
      if (families.empty() || families.back() != face.family) families.push_back(face.family);
    }
    EXPECT_EQ(families, c.families);
    ASSERT_EQ(warnings().size(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_TRUE(warnings()[i].starts_with(c.warnings[i])) << warnings()[i];
    log_.reset();
  }
}

TEST_F(Panel, LicenceTextsSettleWhenTheirJobsAnswer) {
  auto index = sample_index();
  index.families[0].notice_file = index_ns::LicenseFile{.path = "alpha/NOTICE"};
  index.families[0].license_path = "alpha/OFL.txt";
  make(std::move(index));
  store_->legal = {{"Alpha Sans", std::optional<std::string>("first")}};
  const auto licence = legal::legal_key(panel().catalogue()->index->families[0], LegalText::Licence);
  const auto notice = legal::legal_key(panel().catalogue()->index->families[0], LegalText::Notice);

  // Two requests before the first answers: only the second's answer is kept.
  panel().load_legal(&host_, 0, LegalText::Licence);
  panel().load_legal(&host_, 0, LegalText::Licence);
  ASSERT_TRUE(jobs_->run("font-licence"));
  frame();
  EXPECT_TRUE(std::holds_alternative<Legal::Loading>(panel().legal_texts().at(licence).state));
  store_->legal = {{"Alpha Sans", std::optional<std::string>("second")}};
  ASSERT_TRUE(jobs_->run("font-licence"));
  frame();
  EXPECT_EQ(std::get<Legal::Done>(panel().legal_texts().at(licence).state).text, "second");

  // A job that ends without an answer leaves nothing to show; an error is kept as text.
  panel().load_legal(&host_, 0, LegalText::Notice);
  jobs_->drop_all();
  frame();
  EXPECT_EQ(std::get<Legal::Done>(panel().legal_texts().at(notice).state).text, std::nullopt);
  store_->legal = {{"Alpha Sans", std::unexpected(StoreError{"HTTP 404"})}};
  panel().load_legal(&host_, 0, LegalText::Notice);
  ASSERT_TRUE(jobs_->run("font-licence"));
  frame();
  EXPECT_EQ(std::get<Legal::Failed>(panel().legal_texts().at(notice).state).error, "HTTP 404");
  EXPECT_EQ(calls(), (std::vector<std::string>{"licence Alpha Sans", "licence Alpha Sans", "notice Alpha Sans"}));

  // Nothing is asked for a family outside the index, or without an index.
  panel().load_legal(&host_, 5, LegalText::Licence);
  make(std::unexpected("damaged"));
  panel().load_legal(&host_, 0, LegalText::Licence);
  EXPECT_TRUE(jobs_->queued.empty());
  EXPECT_EQ(panel().legal_texts().size(), 0u);
}

TEST_F(Panel, FocusRegainedRescansInTheBackgroundWhenFontFoldersChanged) {
  tovrin_test_support::TempDir home;
  tovrin_font_catalog::env::FontEnv env;
  env.root = home.path();
  env.home = home.path();
  env.platform = tovrin_font_catalog::env::Platform::MacOs;
  catalog_ = catalog_ns::Catalog::with_font_service(std::make_shared<catalog_ns::Catalog>(env), false);
  fs::create_directories(home / "Library/Fonts");
  make(sample_index());
  std::atomic<int> wakes{0};
  panel().run_jobs_on(counting_wakes(jobs_, wakes));

  // Before the first scan nothing is grouped and focus changes start no rescan.
  frame(false);
  frame(true);
  EXPECT_TRUE(jobs_->queued.empty());
  EXPECT_FALSE(panel().installed_stamp());
  catalog_->ensure();

  // The first frame is no rising edge, even when focused.
  make(sample_index());
  panel().run_jobs_on(counting_wakes(jobs_, wakes));
  frame(true);
  EXPECT_TRUE(jobs_->queued.empty());
  EXPECT_TRUE(panel().installed().empty());
  const auto stamp = panel().installed_stamp();
  ASSERT_TRUE(stamp);

  // Folders unchanged: the job runs, finds nothing, and the store is asked again all the same.
  app::TestProbe::downloads_allowed(panel()) = true;
  frame(false);
  frame(true);
  EXPECT_FALSE(app::TestProbe::downloads_allowed(panel()));
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-catalog-rescan"});
  ASSERT_TRUE(jobs_->run("font-catalog-rescan"));
  EXPECT_EQ(wakes.load(), 1);
  frame(true);
  EXPECT_EQ(panel().installed_stamp(), stamp);

  // A font added: one rescan at a time, then the next frame groups the new family.
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", home / "Library/Fonts/DejaVuSans.ttf");
  frame(false);
  frame(true);
  frame(false);
  frame(true);
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-catalog-rescan"});
  ASSERT_TRUE(jobs_->run("font-catalog-rescan"));
  frame(true);
  EXPECT_NE(panel().installed_stamp(), stamp);
  ASSERT_EQ(panel().installed().size(), 1u);
  EXPECT_EQ(panel().installed()[0].name, "DejaVu Sans");
  EXPECT_EQ(panel().installed_faces().at("dejavu sans").size(), 1u);

  // A job the service drops unrun frees the turn.
  frame(false);
  frame(true);
  jobs_->drop_all();
  frame(false);
  frame(true);
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-catalog-rescan"});
}

class Counts : public Panel {
 protected:
  void SetUp() override {
    // Alpha Sans (either source) and Gamma Sans are installed, in two spellings that share one entry.
    publish(*catalog_, {face_named("alpha sans", Source::System), face_named("ALPHA SANS", Source::Store, "Italic"),
                        face_named("Gamma Sans", Source::Store, "Bold")});
    Panel::SetUp();
    frame();
  }
};

TEST_F(Counts, EachFilterCountsWhatChangingItAloneWouldGive) {
  EXPECT_EQ(panel().installed().size(), 3u);
  EXPECT_EQ(panel().installed_faces().at("alpha sans").size(), 2u);
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(panel().category_counts(), (std::array<std::uint64_t, 6>{5, 3, 1, 1, 0, 1}));
  EXPECT_EQ(panel().show_counts(), (std::array<std::uint64_t, 3>{5, 3, 2}));
  EXPECT_EQ(panel().source_counts(), (std::vector<std::uint64_t>{2, 3}));

  panel().filter_by_show(Show::Installed);
  panel().filter_by_category(filter::Category::SansSerif);
  frame();
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(panel().show_counts(), (std::array<std::uint64_t, 3>{3, 3, 0}));
  EXPECT_EQ(panel().category_counts(), (std::array<std::uint64_t, 6>{3, 3, 0, 1, 0, 0}));
  EXPECT_EQ(panel().source_counts(), (std::vector<std::uint64_t>{1, 2}));

  panel().filter_by_show(Show::NotInstalled);
  panel().filter_by_category(std::nullopt);
  panel().filter_by_source("bolt");
  frame();
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{3}));
  EXPECT_EQ(panel().show_counts(), (std::array<std::uint64_t, 3>{3, 2, 1}));
  EXPECT_EQ(panel().category_counts(), (std::array<std::uint64_t, 6>{1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(panel().source_counts(), (std::vector<std::uint64_t>{1, 1}));

  // A text that matches nothing, then the earlier text again without a new index.
  app::TestProbe::query(panel()).text = "zzz";
  frame();
  EXPECT_TRUE(panel().results().empty());
  EXPECT_EQ(panel().category_counts(), (std::array<std::uint64_t, 6>{}));
  EXPECT_EQ(panel().show_counts(), (std::array<std::uint64_t, 3>{}));
  EXPECT_EQ(panel().source_counts(), (std::vector<std::uint64_t>{0, 0}));
  app::TestProbe::query(panel()).text = "";
  frame();
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{3}));
}

TEST_F(Counts, AnUnreadableIndexLeavesTheInstalledTabWorking) {
  make(std::unexpected("the index is damaged"));
  frame();
  EXPECT_EQ(panel().installed().size(), 3u);
  EXPECT_TRUE(panel().results().empty());
  EXPECT_FALSE(app::TestProbe::results_key(panel()));
  panel().download(&host_, DownloadFamily{0});
  EXPECT_TRUE(jobs_->queued.empty());
  // Installed families are still removed through the store.
  panel().remove(&host_, "Gamma Sans", panel().installed_faces().at("gamma sans"), true);
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-jobs"});
}

TEST_F(Panel, AMessageForAnUnknownJobIsDropped) {
  frame();
  store_->install_fails = {{"Alpha Sans", "HTTP 404"}};
  panel().download(&host_, DownloadFamily{0});
  app::TestProbe::jobs(panel()).running.clear();
  finish_jobs();
  EXPECT_TRUE(panel().failures().empty());
  EXPECT_EQ(calls(), std::vector<std::string>{"install Alpha Sans"});
}

// ---- index sources

TEST_F(Panel, FetchingSourcesSwapsInTheNewIndex) {
  std::atomic<int> wakes{0};
  panel().run_jobs_on(counting_wakes(jobs_, wakes));
  panel().filter_by_source("bolt");
  frame();
  const auto before = panel().results();

  // Downloads off: nothing starts, no message.
  store_->allowed = false;
  panel().fetch_sources(&host_);
  EXPECT_FALSE(panel().fetching_sources());
  store_->allowed = true;

  // Two calls start one job; a failure keeps the index and shows its text.
  panel().fetch_sources(&host_);
  panel().fetch_sources(&host_);
  EXPECT_EQ(jobs_->names(), std::vector<std::string>{"font-sources"});
  frame();
  EXPECT_TRUE(panel().fetching_sources());
  ASSERT_TRUE(jobs_->run("font-sources"));
  EXPECT_EQ(wakes.load(), 1);
  frame();
  EXPECT_FALSE(panel().fetching_sources());
  EXPECT_EQ(panel().sources_form().status(), (SourcesStatus{true, "no sources"}));
  EXPECT_EQ(panel().results(), before);
  EXPECT_EQ(panel().catalogue()->index->families.size(), 5u);

  // A job that ends unrun lets the next fetch start.
  panel().fetch_sources(&host_);
  jobs_->drop_all();
  frame();
  EXPECT_FALSE(panel().fetching_sources());
  EXPECT_EQ(panel().sources_form().status(), (SourcesStatus{true, "no sources"}));

  // Success: the new index, the message cleared, the vanished source's filter with it.
  auto fresh = sample_index();
  fresh.sources = {source_of("acme")};
  fresh.families.resize(2);
  store_->fetched = fresh;
  panel().open_details(IndexTarget{4});
  panel().await_consent(DownloadPreview{4});
  panel().fetch_sources(&host_);
  ASSERT_TRUE(jobs_->run("font-sources"));
  frame();
  EXPECT_FALSE(panel().sources_form().status());
  EXPECT_EQ(panel().catalogue()->index->families.size(), 2u);
  EXPECT_FALSE(panel().source_filter());
  EXPECT_FALSE(panel().details().open());
  EXPECT_FALSE(panel().consent_pending());
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(panel().source_counts(), (std::vector<std::uint64_t>{2}));
}

// The panel's one-off reads are tasks of the window's executor: their lanes go where the executor
// starts them, not to the host's job service, and each answer is posted through the executor.
TEST_F(Panel, OneOffReadsRunOnTheWindowsExecutorAndPostThroughIt) {
  auto lanes = std::make_shared<ManualJobs>();
  std::atomic<int> wakes{0};
  const auto executor = counting_wakes(lanes, wakes);
  panel().run_jobs_on(executor);
  panel().fetch_sources(&host_);
  panel().load_legal(&host_, 0, LegalText::Licence);
  EXPECT_TRUE(jobs_->queued.empty()) << "nothing on the host's job service";
  EXPECT_EQ(lanes->names(), (std::vector<std::string>{"font-sources", "font-licence"}));

  const std::uint64_t before = executor->ready();
  ASSERT_TRUE(lanes->run("font-sources"));
  EXPECT_EQ(executor->ready(), before + 1);
  EXPECT_EQ(wakes.load(), 1);
  ASSERT_TRUE(lanes->run("font-licence"));
  EXPECT_EQ(executor->ready(), before + 2);
  EXPECT_EQ(wakes.load(), 2);
  frame();
  EXPECT_FALSE(panel().fetching_sources());
  EXPECT_EQ(calls(), (std::vector<std::string>{"fetch", "licence Alpha Sans"}));
}

TEST_F(Panel, SetIndexKeepsAFilterWhoseSourceRemains) {
  panel().filter_by_source("bolt");
  frame();
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{2, 3, 4}));
  auto same_sources = sample_index();
  same_sources.families.erase(same_sources.families.begin());
  panel().set_index(std::move(same_sources));
  EXPECT_EQ(panel().source_filter(), "bolt");
  EXPECT_FALSE(app::TestProbe::results_key(panel()));
  frame();
  EXPECT_EQ(panel().results(), (std::vector<std::size_t>{1, 2, 3}));

  panel().set_index(std::unexpected(StoreError{"the sources list is damaged"}));
  EXPECT_EQ(panel().catalogue().error(), "the sources list is damaged");
  EXPECT_EQ(panel().source_filter(), "bolt");
}

TEST(PanelSources_, APanelDroppedWhileItsFetchRunsStillWakesTheWindow) {
  auto store = std::make_shared<FakeStore>();
  auto jobs = std::make_shared<ManualJobs>();
  const auto host = tovrin_host::HostBuilder{.jobs = jobs}.build();
  std::atomic<int> wakes{0};
  // The window's, which outlives the panel.
  const auto executor = counting_wakes(jobs, wakes);
  {
    FontsPanel panel(Options{empty_catalog(), store, sample_index()});
    panel.run_jobs_on(executor);
    panel.fetch_sources(&host);
  }
  ASSERT_TRUE(jobs->run("font-sources"));
  EXPECT_EQ(wakes.load(), 1);
}

// ---- font jobs

TEST_F(Panel, DownloadsGoOnlyWhereTheStoreAllowsThem) {
  frame();
  const Failure failed{"HTTP 404", DownloadFamily{0}, jobs::Kind::Install};
  app::TestProbe::failures(panel()).insert_or_assign(family_key("acme", "Alpha Sans"), failed);
  store_->allowed = false;
  app::TestProbe::downloads_allowed(panel()) = true;
  panel().download(&host_, DownloadFamily{0});
  EXPECT_TRUE(jobs_->queued.empty());
  EXPECT_EQ(panel().failures().size(), 1u);

  // A family outside the index clears nothing and the job service drops it.
  store_->allowed = true;
  panel().download(&host_, DownloadPreview{9});
  EXPECT_EQ(panel().failures().size(), 1u);
  EXPECT_TRUE(panel().jobs().running.empty());

  // The same name from the other source and a removal of that name have keys of their own.
  panel().download(&host_, DownloadFamily{4});
  EXPECT_EQ(panel().failures().size(), 1u);
  panel().remove(&host_, "Alpha Sans", {face_named("Alpha Sans", Source::Store).info}, true);
  EXPECT_EQ(panel().failures().size(), 1u);
  panel().download(&host_, DownloadFile{"Alpha Sans/Bold.ttf", 0});
  EXPECT_TRUE(panel().failures().empty());
  ASSERT_EQ(panel().jobs().running.size(), 3u);
  EXPECT_EQ(panel().jobs().running.rbegin()->second.detail, "Alpha Sans/Bold.ttf");
}

TEST_F(Panel, RemovalNamesEachStoreFileOnce) {
  frame();
  auto regular = face_named("Kufi", Source::Store).info;
  auto bold = face_named("Kufi", Source::Store, "Bold").info;
  auto collection = regular;  // a second face of the same file
  collection.index = 1;
  auto system = face_named("Kufi", Source::System, "Light").info;
  auto without_path = bold;
  without_path.path.reset();

  panel().remove(&host_, "Kufi", {system, without_path}, true);
  EXPECT_TRUE(jobs_->queued.empty());
  app::TestProbe::failures(panel()).insert_or_assign(family_key("", "kufi"), Failure{"locked", {}, jobs::Kind::Remove});
  panel().remove(&host_, "Kufi", {regular, system, bold, collection}, false);
  EXPECT_TRUE(panel().failures().empty());
  ASSERT_EQ(panel().jobs().running.size(), 1u);
  EXPECT_EQ(panel().jobs().running.begin()->second.detail, "/fonts/Kufi-Bold.ttf");
  while (jobs_->run("font-jobs")) {
  }
  EXPECT_EQ(calls(), std::vector<std::string>{"remove Kufi /fonts/Kufi-Bold.ttf /fonts/Kufi-Regular.ttf"});
}

TEST_F(Panel, CopyRecordsFollowTheLatestAttempt) {
  const std::vector<store::Conflict> conflicts{{"/fonts/Kufi.ttf", "Kufi-Regular"}, {"/fonts/B.ttf", std::nullopt}};
  struct Step {
    CopyOutcome outcome;
    std::optional<NotCopied> stored;
  };
  const std::vector<Step> steps{
      {jobs::Copied{conflicts}, NotCopied{NotCopied::Conflicts{conflicts}}},
      {jobs::CopyFailed{{"disk full"}}, NotCopied{NotCopied::Failed{"disk full"}}},
      {jobs::Copied{std::vector<store::Conflict>{}}, NotCopied{NotCopied::Conflicts{}}},
      {jobs::Copied{std::nullopt}, std::nullopt},
      {jobs::CopyFailed{{"disk full"}}, NotCopied{NotCopied::Failed{"disk full"}}},
      {jobs::NotCopied{}, std::nullopt},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    panel().record_copy("ÉCLAIR Kufi", steps[i].outcome);
    const auto it = panel().not_copied().find("éclair kufi");
    if (steps[i].stored)
      EXPECT_EQ(it->second, *steps[i].stored);
    else
      EXPECT_EQ(it, panel().not_copied().end());
  }
}

TEST(FamilyKey, LowerCasesTheWholeName) {
  EXPECT_EQ(family_key("acme", "Éclair SANS"), "acme\néclair sans");
  EXPECT_EQ(family_key("", "ΣΊΣΥΦΟΣ"), family_key("", "σίσυφος"));
  EXPECT_NE(family_key("acme", "Kufi"), family_key("bolt", "Kufi"));
}

// ---- licence texts

TEST(LegalKeys, KeysAndTheSheetsList) {
  index_ns::Family both = family_of("Kufi", "acme");
  both.license_file = index_ns::LicenseFile{.path = "kufi/OFL.txt"};
  both.license_path = "kufi/LICENSE";
  both.notice_file = index_ns::LicenseFile{.path = "kufi/NOTICE"};
  index_ns::Family path_only = family_of("KUFI", "acme");
  path_only.license_path = "kufi/LICENSE";
  const index_ns::Family neither = family_of("Kufi", "bolt");

  EXPECT_EQ(legal::legal_key(both, LegalText::Licence), (legal::LegalKey{"acme\nkufi", LegalText::Licence, "kufi/OFL.txt"}));
  EXPECT_EQ(legal::legal_key(both, LegalText::Notice), (legal::LegalKey{"acme\nkufi", LegalText::Notice, "kufi/NOTICE"}));
  EXPECT_EQ(legal::legal_key(path_only, LegalText::Licence).path, "kufi/LICENSE");
  EXPECT_EQ(legal::legal_key(neither, LegalText::Notice).path, "");
  // Spellings that differ in case share keys within a source, not across sources.
  EXPECT_EQ(legal::legal_key(path_only, LegalText::Notice), legal::legal_key(family_of("kufi", "acme"), LegalText::Notice));
  EXPECT_NE(legal::legal_key(path_only, LegalText::Notice), legal::legal_key(neither, LegalText::Notice));
  const legal::LegalKeyHash hash;
  EXPECT_EQ(hash(legal::legal_key(path_only, LegalText::Notice)),
            hash(legal::legal_key(family_of("kufi", "acme"), LegalText::Notice)));

  auto index = sample_index();
  index.families = {both, path_only, neither};
  FontsPanel panel(Options{empty_catalog(), std::make_shared<FakeStore>(), index});
  using details::LegalShown;
  using List = std::vector<std::pair<LegalText, LegalShown>>;
  EXPECT_EQ(legal::legal_list(panel, both),
            (List{{LegalText::Notice, {LegalShown::NotAsked{}}}, {LegalText::Licence, {LegalShown::NotAsked{}}}}));
  EXPECT_EQ(legal::legal_list(panel, path_only), (List{{LegalText::Licence, {LegalShown::NotAsked{}}}}));
  EXPECT_EQ(legal::legal_list(panel, neither), List{});

  auto [sender, receiver] = legal::AnswerChannel::make();
  app::TestProbe::legal_texts(panel).insert_or_assign(legal::legal_key(both, LegalText::Notice), Legal{Legal::Loading{std::move(receiver)}});
  app::TestProbe::legal_texts(panel).insert_or_assign(legal::legal_key(both, LegalText::Licence), Legal{Legal::Done{"SIL OFL"}});
  EXPECT_EQ(legal::legal_list(panel, both),
            (List{{LegalText::Notice, {LegalShown::Loading{}}}, {LegalText::Licence, {LegalShown::Shown{"SIL OFL"}}}}));
  app::TestProbe::legal_texts(panel).insert_or_assign(legal::legal_key(both, LegalText::Notice), Legal{Legal::Failed{"HTTP 404"}});
  app::TestProbe::legal_texts(panel).insert_or_assign(legal::legal_key(both, LegalText::Licence), Legal{Legal::Done{std::nullopt}});
  EXPECT_EQ(legal::legal_list(panel, both), (List{{LegalText::Notice, {LegalShown::Failed{"HTTP 404"}}}}));
  // Another licence file in a new index starts over.
  both.license_file->path = "kufi/OFL-1.1.txt";
  EXPECT_EQ(legal::legal_list(panel, both),
            (List{{LegalText::Notice, {LegalShown::Failed{"HTTP 404"}}}, {LegalText::Licence, {LegalShown::NotAsked{}}}}));
}

TEST(Oneshot, OneValueThenClosed) {
  using Channel = oneshot::Oneshot<std::string>;
  {
    auto [sender, receiver] = Channel::make();
    EXPECT_TRUE(std::holds_alternative<oneshot::Pending>(receiver.try_receive()));
    EXPECT_TRUE(sender.send("text"));
    EXPECT_EQ(std::get<std::string>(receiver.try_receive()), "text");
    EXPECT_TRUE(std::holds_alternative<oneshot::Closed>(receiver.try_receive()));
  }
  {
    auto [sender, receiver] = Channel::make();
    { auto gone = std::move(sender); }
    EXPECT_TRUE(std::holds_alternative<oneshot::Closed>(receiver.try_receive()));
  }
  {
    auto [sender, receiver] = Channel::make();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send("nobody"));
  }
}

}  // namespace panel_test
}  // namespace tovrin_font_manager::panel::app
