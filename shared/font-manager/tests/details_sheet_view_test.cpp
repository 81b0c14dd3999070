// The family details sheet end to end, headless: a fonts panel over a store whose jobs the test
// holds, the sheet drawn for an index family and for installed families, and what its controls
// start on the panel.

#include "panel/details_sheet_view.hpp"

#include <gui/headless.hpp>
#include <gui/png.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>

#include <gtest/gtest.h>

#include <gui/fonts.hpp>
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "panel_probe.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "golden.hpp"
#include "panel_frames.hpp"
#include "tovrin_font_manager/panel/app.hpp"
#include "panel/details_sheet.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::details {
namespace details_sheet_view_test {

namespace index_ns = tovrin_font_store::index;
using gui::access::Role;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

using tovrin_host_testing::HeldJobs;

class Store final : public store::NoStore {
 public:
  bool sharing = true;
  bool previews = false;  // a preview service is set, so the sheet draws its files from detail previews
  std::optional<std::string> preview_service() const override {
    return previews ? std::optional<std::string>("https://127.0.0.1:9/") : std::nullopt;
  }
  store::Result<std::optional<std::string>> licence = std::optional<std::string>("Copyright 2020 The Sample Authors");
  bool downloads_allowed() const override { return true; }
  bool available_to_all_supported() const override { return sharing; }
  // What the store says of the family's store faces; it can change outside the panel.
  bool available = false;
  bool is_available_to_all(std::string_view, const std::vector<std::filesystem::path>&) const override {
    return available;
  }
  std::optional<std::string> available_to_all_unsupported() const override {
    return sharing ? std::nullopt : std::optional<std::string>("no folder");
  }
  store::Result<std::optional<std::string>> legal_text(const index_ns::Index&, const index_ns::Family&,
                                                       bool notice) const override {
    if (notice) return std::optional<std::string>("A notice");
    return licence;
  }
};

index_ns::FontFile file_of(std::string path, std::uint16_t weight) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.sha256 = "sha-" + f.path;
  f.weight = weight;
  f.size = 2048;
  return f;
}

// "Sample": two files, a licence file, 61 living languages and an upstream address.
index_ns::Index index_of(std::size_t languages, std::string upstream) {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  source.curated = true;
  index.sources.push_back(source);
  index_ns::Family f;
  f.family = "Sample";
  f.source = "lib";
  f.mirrored = true;
  f.license = "OFL";
  f.categories = {"SERIF"};
  f.designer = "Ana Example";
  f.license_file = index_ns::LicenseFile{"fonts/OFL.txt", 90, "sha-ofl", std::nullopt, std::nullopt};
  f.upstream = std::move(upstream);
  f.files = {file_of("fonts/Sample-Regular.ttf", 400), file_of("fonts/Sample-Bold.ttf", 700)};
  for (std::size_t i = 0; i < languages; ++i) {
    index_ns::Language l;
    l.id = "l" + std::to_string(i);
    l.name = "Language " + std::to_string(i);
    l.population = 1000 - i;
    index.languages.push_back(l);
    f.languages.push_back(i);
  }
  index.families.push_back(std::move(f));
  return index;
}

FaceInfo face_of(Source source, std::string path, std::string style, float weight) {
  FaceInfo f;
  f.family = "Sample";
  f.source = source;
  f.path = std::move(path);
  f.style = std::move(style);
  f.weight = weight;
  return f;
}

class Sheet final : public panel_frames::Frames {
 public:
  explicit Sheet(std::size_t languages = 3, std::string upstream = "https://github.com/example/sample/")
      : Frames(800), store_(std::make_shared<Store>()), index_(index_of(languages, std::move(upstream))) {
    h.frame_input().host = host;
  }
  // Held jobs may keep what keeps the host: dropped first, they break the ring.
  ~Sheet() override {
    held->clear();
    panel.reset();
  }

  std::shared_ptr<Store> store_;
  std::shared_ptr<HeldJobs> held = std::make_shared<HeldJobs>();
  index_ns::Index index_;
  std::unique_ptr<app::FontsPanel> panel;
  std::shared_ptr<const tovrin_host::Host> host =
      std::make_shared<const tovrin_host::Host>(tovrin_host::HostBuilder{.jobs = held}.build());
  std::vector<DetailsShown> shown;
  bool rtl = false;
  // Where a host keeps its dialogs, as a launcher page between its header and footer does.
  std::optional<gui::Rect> page;

  void open(app::DetailsTarget target, int frames_after = 3) {
    if (!panel) {
      panel = std::make_unique<app::FontsPanel>(app::Options{
          tovrin_font_catalog::catalog::Catalog::with_font_service(
              std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
          store_, std::move(index_)});
    }
    panel->open_details(std::move(target));
    frames(frames_after);
  }
  // Runs the held background jobs (legal texts) so the next frame takes their answers in.
  void run_held() {
    held->run_held();
  }
  // The first node of the role with that description.
  const gui::access::Node* described(Role role, std::string_view description) const {
    for (const auto* node : nodes(role))
      if (node->description == description) return node;
    return nullptr;
  }
  // An assistive click on the first node of the role with that label or description.
  void assist(Role role, std::string_view text) {
    std::optional<gui::access::NodeId> target;
    for (const auto& [id, node] : h.tree_update()->nodes) {
      if (node.role == role && !node.hidden && (node.label == text || node.description == text)) {
        target = id;
        break;
      }
    }
    ASSERT_TRUE(target) << text;
    frame({gui::event::AccessibilityAction{{gui::access::Action::Click, *target, std::nullopt}}});
    frames(2);
  }
  std::vector<jobs::Running> running() const {
    std::vector<jobs::Running> out;
    for (const auto& [id, job] : panel->jobs().running)
      if (job.kind != jobs::Kind::SystemFonts) out.push_back(job);
    return out;
  }

 protected:
  void before() override {
    if (panel) panel->prepare(host.get(), true);
  }
  void draw(gui::Ui& ui) override {
    if (!panel || (!panel->details().open() && !panel->details().closing())) return;
    using tovrin_ui_contract::runtime::env::Env;
    Env env = Env::of(ui);
    tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
    if (page) env.local_mut().inherited_mut().values.set(tovrin_ui_contract::contract::overlay::placement::ShellEntry{page, nullptr});
    env.local_mut().recompute_key();
    Env::run_in(ui, env, [&](gui::Ui& in) {
      if (page) (void)in.allocate_space(in.available_size());
      shown.push_back(DetailsSheet::show(*panel, in));
    });
  }
};

TEST(DetailsSheetFrame, OpeningAFamilyShowsItsDialogAndStyleRows) {
  Sheet s;
  s.open(app::IndexTarget{0});
  EXPECT_EQ(s.labels(Role::Dialog), (std::vector<std::string>{"Sample"}));
  EXPECT_EQ(s.labels(Role::List), (std::vector<std::string>{"Sample"}));
  EXPECT_EQ(s.labels(Role::ListItem), (std::vector<std::string>{"Regular", "Bold"}));
  EXPECT_TRUE(s.shows("2 styles"));

  EXPECT_TRUE(s.shows("Designed by Ana Example"));
  EXPECT_TRUE(s.described(Role::Button, "Install Regular"));
  EXPECT_TRUE(s.has(Role::Link, "Upstream: github.com/example/sample")) << "without https:// and the trailing /";
  EXPECT_FALSE(s.shown.back().closed);
}

TEST(DetailsSheetFrame, InstallAllForAllAppsStartsAWholeFamilyJobAndTheHeaderShowsItsProgress) {
  Sheet s;
  s.open(app::IndexTarget{0});
  const auto* more = s.find(Role::Button, "More install all options");
  ASSERT_NE(more, nullptr);
  s.click(Role::Button, "More install all options");
  s.frames(4);
  s.click(Role::MenuItem, "Install for all apps");
  auto jobs = s.running();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].kind, jobs::Kind::Install);
  EXPECT_EQ(jobs[0].choice, jobs::AllAppsChoice::Yes);
  EXPECT_FALSE(jobs[0].detail);
  for (auto& [id, job] : app::TestProbe::jobs(*s.panel).running) {
    if (job.kind == jobs::Kind::Install) {
      job.done = 1;
      job.total = 2;
    }
  }
  s.frames(2);
  EXPECT_TRUE(s.shows("Installing 50%"));
  EXPECT_TRUE(s.has(Role::ProgressIndicator, "Installing 50%"));
  EXPECT_FALSE(s.has(Role::Button, "Install all"));
  EXPECT_FALSE(s.has(Role::Button, "Preview"));
}

TEST(DetailsSheetFrame, TheLicenceLoadsWhenAskedAndAFailureOffersRetry) {
  Sheet s;
  s.store_->licence = std::unexpected(store::StoreError{"404 Not Found"});
  s.open(app::IndexTarget{0});
  // Below the window's end: clicked as assistive technology clicks.
  s.assist(Role::Button, "Show licence text");
  EXPECT_TRUE(s.shows("Loading\u2026"));
  s.run_held();
  s.frames(2);
  EXPECT_TRUE(s.shows("404 Not Found"));
  s.assist(Role::Link, "Retry");
  EXPECT_TRUE(s.shows("Loading\u2026"));
  s.store_->licence = std::optional<std::string>("Copyright 2020 The Sample Authors");
  s.run_held();
  s.frames(2);
  EXPECT_TRUE(s.shows("Licence text"));
  EXPECT_FALSE(s.shows("Loading\u2026"));

  // The field is ten lines tall whatever the text's length: a long licence scrolls inside it.
  const auto field_height = [&] {
    for (const Role role : {Role::MultilineTextInput, Role::TextInput})
      if (const auto* n = s.find(role, "Licence text"); n != nullptr && n->bounds) return n->bounds->height();
    return -1.0F;
  };
  const float one_line = field_height();
  EXPECT_GT(one_line, 0.0F);
  std::string long_text;
  for (int i = 0; i < 500; ++i) long_text.append("Permission is hereby granted, line ").append(std::to_string(i)).append("\n");
  const auto& family = s.panel->catalogue()->index->families.front();
  app::TestProbe::legal_texts(*s.panel).insert_or_assign(legal::legal_key(family, legal::LegalText::Licence),
                                        legal::Legal{legal::Legal::Done{long_text}});
  s.frames(2);
  EXPECT_FLOAT_EQ(field_height(), one_line);

  // What is typed into the field is not kept: the next frames show the licence as it came.
  const auto field = [&]() -> std::pair<std::optional<gui::access::NodeId>, std::string> {
    for (const auto& [id, node] : s.h.tree_update()->nodes)
      if ((node.role == Role::MultilineTextInput || node.role == Role::TextInput) && node.label == "Licence text")
        return {id, node.value.value_or("")};
    return {std::nullopt, ""};
  };
  const auto [id, before] = field();
  ASSERT_TRUE(id);
  EXPECT_EQ(before, long_text);
  s.frame({gui::event::AccessibilityAction{{gui::access::Action::SetValue, *id, std::string("Typed over")}}});
  s.frames(2);
  EXPECT_EQ(field().second, long_text);
}

// The record is kept across frames while nothing it reads moves: a mark left on the kept record
// survives such frames and goes with the record built again when an input moves.
TEST(DetailsSheetFrame, TheRecordIsBuiltAgainOnlyWhenSomethingItReadsMoves) {
  Sheet s;
  s.open(app::IndexTarget{0});
  const auto kept = [&]() -> details::Sheet& {
    const auto& k = s.panel->kept_sheet();
    EXPECT_TRUE(k && k->sheet);
    return *k->sheet;
  };
  const auto marked = [&] {
    kept().subtitle = "marked";
    return true;
  };
  const auto still_marked = [&] { return kept().subtitle == "marked"; };

  ASSERT_TRUE(marked());
  s.frames(3);
  EXPECT_TRUE(still_marked()) << "nothing moved";
  // The adjustable line reads the sliders as it is drawn: a drag keeps the record.
  s.panel->axis_values_of("sha-fonts/Sample-Regular.ttf") = {{{'w', 'g', 'h', 't'}, 500}};
  s.frames(2);
  EXPECT_TRUE(still_marked()) << "axis values";

  s.panel->sample_field() = "Sphinx of black quartz";
  s.frames(1);
  EXPECT_FALSE(still_marked()) << "the sample text";
  EXPECT_EQ(kept().sample_text, "Sphinx of black quartz");

  // A job's progress, also changed where the jobs' own revision does not see it.
  auto& running = app::TestProbe::jobs(*s.panel).running;
  s.panel->download(s.host.get(), app::DownloadRequest{app::DownloadFamily{0, jobs::AllAppsChoice::NotChosen}});
  s.frames(1);
  ASSERT_TRUE(marked());
  s.frames(1);
  EXPECT_TRUE(still_marked());
  for (auto& [id, job] : running) {
    if (job.kind != jobs::Kind::Install) continue;
    job.done = 1;
    job.total = 4;
  }
  s.frames(1);
  EXPECT_FALSE(still_marked()) << "a job's progress";
  ASSERT_TRUE(kept().job);
  EXPECT_EQ(kept().job->progress, 0.25F);
  std::erase_if(running, [](const auto& r) { return r.second.kind == jobs::Kind::Install; });

  ASSERT_TRUE(marked());
  app::TestProbe::failures(*s.panel)[app::family_key("lib", "Sample")] =
      app::Failure{"The download was cut off.", std::nullopt, jobs::Kind::Install};
  s.frames(1);
  EXPECT_FALSE(still_marked()) << "a failure";
  EXPECT_TRUE(kept().failed);

  // Store faces give the record its system fonts status, which the store answers for.
  app::TestProbe::installed_faces(*s.panel)["sample"] = {face_of(Source::Store, "/store/Sample-Regular.ttf", "Regular", 400)};
  s.frames(1);
  ASSERT_TRUE(kept().system_fonts);
  EXPECT_EQ(kept().system_fonts->tone, SystemFonts::StatusTone::Plain);
  ASSERT_TRUE(marked());
  s.frames(1);
  EXPECT_TRUE(still_marked());
  s.store_->available = true;
  s.frames(1);
  EXPECT_FALSE(still_marked()) << "the store's availability";
  EXPECT_EQ(kept().system_fonts->tone, SystemFonts::StatusTone::Good);

  ASSERT_TRUE(marked());
  app::TestProbe::preview_faces(*s.panel)[app::family_key("lib", "Sample")] = {
      face_of(Source::Memory, "/preview/Sample-Bold.ttf", "Bold", 700)};
  s.frames(1);
  EXPECT_FALSE(still_marked()) << "a preview face";
}

// An installed group's record is kept the same way, and the texts drawn from it follow a record
// built again.
TEST(DetailsSheetFrame, AnInstalledGroupsRecordIsKeptUntilTheGroupMoves) {
  Sheet s;
  s.open(app::IndexTarget{0});
  app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{
      "Sample", {face_of(Source::System, "/usr/share/fonts/Sample.ttf", "Regular", 400)}, Source::System}};
  s.open(app::InstalledTarget{"Sample", Source::System});
  const auto kept = [&]() -> details::Sheet& {
    const auto& k = s.panel->kept_sheet();
    EXPECT_TRUE(k && k->sheet);
    return *k->sheet;
  };
  EXPECT_EQ(s.labels(Role::ListItem), (std::vector<std::string>{"Regular"}));
  EXPECT_TRUE(s.shows("1 style installed"));
  kept().subtitle = "marked";
  s.frames(3);
  EXPECT_EQ(kept().subtitle, "marked") << "nothing moved";

  app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{
      "Sample",
      {face_of(Source::System, "/usr/share/fonts/Sample.ttf", "Regular", 400),
       face_of(Source::System, "/usr/share/fonts/Sample-Bold.ttf", "Bold", 700)},
      Source::System}};
  s.frames(2);
  EXPECT_EQ(kept().subtitle, "System") << "the group moved";
  EXPECT_EQ(s.labels(Role::ListItem), (std::vector<std::string>{"Regular", "Bold"}));
  EXPECT_TRUE(s.shows("2 styles installed"));
}

TEST(DetailsSheetFrame, AFailedJobShowsItsNoticeWithRetry) {
  Sheet s;
  s.open(app::IndexTarget{0});
  app::TestProbe::failures(*s.panel)[app::family_key("lib", "Sample")] =
      app::Failure{"The download was cut off.", app::DownloadRequest{app::DownloadFamily{0, jobs::AllAppsChoice::NotChosen}}, jobs::Kind::Install};
  s.frames(2);
  EXPECT_TRUE(s.shows("Couldn't install, The download was cut off."));
  s.click(Role::Link, "Retry");
  const auto jobs = s.running();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].kind, jobs::Kind::Install);
}

TEST(DetailsSheetFrame, SixtyOneLanguagesShowSixtyAndOneMore) {
  for (const std::size_t n : {60U, 61U}) {
    Sheet s(n, "http://example.org/sample");
    s.open(app::IndexTarget{0});
    std::string last = "Language 59";
    if (n == 61) last += " and 1 more";
    bool found = false;
    for (const auto& l : s.all_labels()) found = found || (l.starts_with("Language 0, ") && l.ends_with(last));
    EXPECT_TRUE(found) << n;
    EXPECT_TRUE(s.shows("Languages \u00B7 " + std::to_string(n))) << n;
    EXPECT_TRUE(s.has(Role::Link, "Upstream: example.org/sample")) << n;
  }
}

TEST(DetailsSheetFrame, ASystemOnlyFamilyOffersNoRemoval) {
  Sheet s;
  s.open(app::IndexTarget{0});  // makes the panel
  app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{
      "Sample", {face_of(Source::System, "/usr/share/fonts/Sample.ttf", "Regular", 400)}, Source::System}};
  s.open(app::InstalledTarget{"Sample", Source::System});
  EXPECT_EQ(s.labels(Role::ListItem), (std::vector<std::string>{"Regular"}));
  EXPECT_FALSE(s.has(Role::Button, "Remove Regular"));
  const auto* remove_all = s.find(Role::Button, "Remove all");
  ASSERT_NE(remove_all, nullptr);
  EXPECT_TRUE(remove_all->disabled);
  EXPECT_TRUE(s.shows("Removed with your system's font tools"));
  EXPECT_TRUE(s.shows("System"));
}

TEST(DetailsSheetFrame, ARowsRemoveRemovesItsFaceAndTheLastFaceGoneClosesTheSheet) {
  Sheet s;
  s.open(app::IndexTarget{0});
  app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{"Sample",
                                                   {face_of(Source::Store, "/store/Sample-Regular.ttf", "Regular", 400),
                                                    face_of(Source::Store, "/store/Sample-Bold.ttf", "Bold", 700)},
                                                   Source::Store}};
  s.open(app::InstalledTarget{"Sample", Source::Store});
  s.assist(Role::Button, "Remove Bold");
  const auto jobs = s.running();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].kind, jobs::Kind::Remove);
  EXPECT_EQ(jobs[0].detail, "/store/Sample-Bold.ttf");
  app::TestProbe::installed(*s.panel).clear();
  s.shown.clear();
  s.frame();
  ASSERT_EQ(s.shown.size(), 1U);
  EXPECT_TRUE(s.shown[0].closed);
  EXPECT_FALSE(s.panel->details().open());
  EXPECT_TRUE(s.labels(Role::Dialog).empty());
}

TEST(DetailsSheetFrame, EscapeClosesTheSheetAndTheFramesActionsStillRun) {
  Sheet s;
  s.open(app::IndexTarget{0});
  const auto* install = s.described(Role::Button, "Install Bold");
  ASSERT_NE(install, nullptr);
  const gui::Pos2 at{install->bounds->min.x + 4.0F, install->bounds->center().y};
  s.frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  s.shown.clear();
  s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}},
           gui::event::Key{gui::Key::Escape, std::nullopt, true, false, {}},
           gui::event::Key{gui::Key::Escape, std::nullopt, false, false, {}}});
  s.frames(2);
  EXPECT_FALSE(s.panel->details().open());
  bool closed = false;
  for (const auto& d : s.shown) closed = closed || d.closed;
  EXPECT_TRUE(closed);
  const auto jobs = s.running();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].detail, "fonts/Sample-Bold.ttf");
}

// A family of thirty styles is taller than the room for dialogs, the whole window or a page that
// a host keeps them on: the sheet stays inside it, and its body scrolls to the last style.
TEST(DetailsSheetFrame, ATallFamilyFitsTheWindowAndScrollsToItsLastStyle) {
  for (const std::optional<gui::Rect> page : {std::optional<gui::Rect>(), std::optional(gui::Rect{{0.0F, 48.0F}, {800.0F, 560.0F}})}) {
    SCOPED_TRACE(page ? "on a page" : "in the window");
    Sheet s;
    s.page = page;
    s.open(app::IndexTarget{0}, 0);
    std::vector<FaceInfo> faces;
    for (int i = 0; i < 30; ++i)
      faces.push_back(face_of(Source::System, "/usr/share/fonts/Sample-" + std::to_string(i) + ".ttf",
                              "Style " + std::to_string(i), 400.0F));
    app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{"Sample", faces, Source::System}};
    s.open(app::InstalledTarget{"Sample", Source::System}, 4);
    const gui::Vec2 screen = s.h.screen_size();
    const gui::Rect room = page.value_or(gui::Rect{{0.0F, 0.0F}, {screen.x, screen.y}});
    const auto* dialog = s.find(Role::Dialog, "Sample");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->bounds);
    const gui::Rect sheet = *dialog->bounds;
    EXPECT_GE(sheet.min.y, room.min.y);
    EXPECT_LE(sheet.max.y, room.max.y) << "the sheet ends inside its room";
    EXPECT_GT(sheet.height(), room.height() * 0.5F) << "and takes the room it has";

    const auto last_row = [&]() -> std::optional<gui::Rect> {
      for (const auto* row : s.nodes(Role::ListItem))
        if (row->label == "Style 29" && row->bounds) return *row->bounds;
      return std::nullopt;
    };
    const auto shown = [&] {
      const auto r = last_row();
      return r && r->min.y >= sheet.min.y && r->max.y <= sheet.max.y;
    };
    EXPECT_FALSE(shown()) << "the last style starts out of view";
    const gui::Pos2 over = sheet.center();
    for (int i = 0; i < 60 && !shown(); ++i)
      s.frame({gui::event::PointerMoved{over}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -120.0F}}});
    s.frames(2);
    EXPECT_TRUE(shown()) << "the wheel scrolls the body to the last style";
    const auto* still = s.find(Role::Dialog, "Sample");
    ASSERT_NE(still, nullptr);
    EXPECT_NEAR(still->bounds->min.y, sheet.min.y, 0.5F) << "scrolling moves the body, not the sheet";
    EXPECT_NEAR(still->bounds->max.y, sheet.max.y, 0.5F);
  }
}

// A variable family of 512 named styles, each a face of its own to the fonts (the font script's):
// each frame of its sheet, the first one as it opens and those of the wheel turning its body, builds
// the style rows in the window and makes the faces and instances of those alone. Measured ahead of
// the rows, every style was built and instanced in the first frame.
TEST(DetailsSheetFrame, AFamilyOfManyStylesBuildsAndInstancesOnlyTheRowsInView) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-styles"));
  std::vector<FaceInfo> faces;
  for (const auto& face : tovrin_font_catalog::scan::file_faces(dir / "many-styles.ttf", Source::System))
    faces.push_back(face.info);
  ASSERT_EQ(faces.size(), 512U);
  Sheet s;
  tovrin_ui_contract::runtime::env::install_jobs(s.h.ctx(), s.held);
  s.open(app::IndexTarget{0}, 0);
  const std::string family = faces.front().family;
  app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{family, faces, Source::System}};
  s.open(app::InstalledTarget{family, Source::System}, 0);
  const auto fonts = gui::fonts(s.h.ctx());
  const auto* dialog = [&] {
    s.frame();
    return s.find(Role::Dialog, family);
  }();
  ASSERT_NE(dialog, nullptr);
  const gui::Rect sheet = *dialog->bounds;
  // As many rows as the screen holds, and the one the wheel brings in.
  const std::size_t room = static_cast<std::size_t>(s.h.screen_size().y / 40.0F) + 2;
  std::size_t most_rows = 0;
  std::size_t most_instances = 0;
  std::set<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    s.held->run_all();
    ASSERT_TRUE(fonts->wait_for_checks(std::chrono::seconds(60))) << fonts->checks_waiting() << " checks waiting";
    s.frame({gui::event::PointerMoved{sheet.center()},
             gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -200.0F}}});
    std::size_t rows = 0;
    for (const auto* row : s.nodes(Role::ListItem)) {
      if (!row->label || !row->label->starts_with("Style ")) continue;
      ++rows;
      seen.insert(*row->label);
    }
    most_rows = std::max(most_rows, rows);
    most_instances = std::max(most_instances, fonts->instance_count());
  }
  EXPECT_LE(most_rows, room);
  EXPECT_GT(seen.size(), most_rows) << "the wheel brought other rows in";
  // An instance of each style shown, and of the interface's faces, a few.
  EXPECT_LE(most_instances, seen.size() + 8) << seen.size() << " styles shown";
}

// Closed, the sheet is drawn closed until its fade-out has ended, with a pass asked for each step
// of it; then it is gone.
TEST(DetailsSheetFrame, AClosedSheetFadesOutToTheEndAndThenAsksForNoPass) {
  Sheet s;
  s.open(app::IndexTarget{0});
  s.frame({gui::event::Key{gui::Key::Escape, std::nullopt, true, false, {}},
           gui::event::Key{gui::Key::Escape, std::nullopt, false, false, {}}});
  EXPECT_FALSE(s.panel->details().open());
  ASSERT_TRUE(s.panel->details().closing()) << "closed, and fading";
  int passes = 0;
  for (; passes < 40 && s.panel->details().closing(); ++passes) {
    const gui::FullOutput out = s.frame();
    if (!s.panel->details().closing()) break;
    const auto root = out.viewport_output.find(gui::ViewportId::ROOT);
    ASSERT_NE(root, out.viewport_output.end());
    EXPECT_EQ(root->second.repaint_delay, gui::Duration::zero()) << "pass " << passes << ": the fade goes on";
  }
  EXPECT_FALSE(s.panel->details().closing()) << "the fade ended";
  s.frames(2);
  EXPECT_TRUE(s.labels(Role::Dialog).empty());
}

TEST(DetailsSheetFrame, ATargetWithoutARecordClosesSilently) {
  Sheet s;
  s.open(app::IndexTarget{7});
  EXPECT_FALSE(s.panel->details().open());
  ASSERT_FALSE(s.shown.empty());
  EXPECT_TRUE(s.shown.front().closed);
  EXPECT_TRUE(s.labels(Role::Dialog).empty());
}

// ---- The header body over records made by hand ----

class Header final : public panel_frames::Frames {
 public:
  explicit Header(details::Sheet record) : Frames(700), sheet(std::move(record)) {}
  details::Sheet sheet;
  DetailsWords words = DetailsWords::english();
  std::vector<Do> pending;

 protected:
  void draw(gui::Ui& ui) override {
    const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
    sheet.header(ui, words, pending, env);
  }
};

details::Sheet record(bool needs_install, details::Removal removal, bool can_share) {
  details::Sheet r;
  r.needs_install = needs_install;
  r.removal = removal;
  r.can_share = can_share;
  r.position = 4;
  r.store_faces = {face_of(Source::Store, "/store/Sample-Regular.ttf", "Regular", 400)};
  return r;
}

TEST(DetailsSheetHeader, WhatEachStateOffersAndAsksFor) {
  struct Case {
    const char* name;
    details::Sheet sheet;
    std::vector<std::string> buttons;
    std::string press;  // empty: nothing pressed
    std::string asked;
  };
  details::Sheet installed = record(false, details::Removal::StoreFaces, true);
  installed.installed_badge = DetailsWords::english().installed;
  details::Sheet preview = record(true, details::Removal::Nothing, false);
  preview.preview = app::DownloadRequest{app::DownloadPreview{4}};
  preview.size_line = "4.0 KB download";
  std::vector<Case> cases;
  cases.push_back({"partly installed", record(true, details::Removal::StoreFaces, true), {"Install all", "More install all options", "Remove all"},
                   "Remove all", "remove 1 face, all"});
  cases.push_back({"no sharing: a plain button for the store's choice", record(true, details::Removal::Nothing, false), {"Install all"},
                   "Install all", "family 4 choice 2"});
  cases.push_back({"installed", std::move(installed), {"Remove all"}, "", ""});
  cases.push_back({"preview offered", std::move(preview), {"Install all", "Preview"}, "Preview", "preview 4"});
  for (Case& c : cases) {
    Header h(std::move(c.sheet));
    h.frames(3);
    EXPECT_EQ(h.labels(Role::Button), c.buttons) << c.name;
    if (c.name == std::string("installed")) {
      EXPECT_TRUE(h.shows("Installed")) << c.name;
    }
    if (c.name == std::string("preview offered")) {
      EXPECT_TRUE(h.shows("4.0 KB download")) << c.name;
    }
    if (c.press.empty()) continue;
    h.click(Role::Button, c.press);
    ASSERT_EQ(h.pending.size(), 1U) << c.name;
    std::string asked;
    if (const auto* r = std::get_if<Do::Remove>(&h.pending[0].kind)) {
      asked = "remove " + std::to_string(r->faces.size()) + " face" + (r->all ? ", all" : "");
    } else if (const auto* d = std::get_if<Do::Download>(&h.pending[0].kind)) {
      if (const auto* f = std::get_if<app::DownloadFamily>(&d->request))
        asked = "family " + std::to_string(f->family) + " choice " + std::to_string(static_cast<int>(f->choice));
      if (const auto* p = std::get_if<app::DownloadPreview>(&d->request)) asked = "preview " + std::to_string(p->family);
    }
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(DetailsSheetHeader, PickingAnInstallEntryGivesItsChoice) {
  for (const auto& [entry, choice] : {std::pair{"Install for Tovrin apps only", jobs::AllAppsChoice::No},
                                      std::pair{"Install for all apps", jobs::AllAppsChoice::Yes}}) {
    Header h(record(true, details::Removal::Nothing, true));
    h.frames(3);
    h.click(Role::Button, "More install all options");
    h.frames(4);
    h.click(Role::MenuItem, entry);
    ASSERT_EQ(h.pending.size(), 1U) << entry;
    const auto* d = std::get_if<Do::Download>(&h.pending[0].kind);
    ASSERT_TRUE(d) << entry;
    EXPECT_EQ(d->request, (app::DownloadRequest{app::DownloadFamily{4, choice}})) << entry;
  }
}

// A whole-family job shows its progress alone: no badge, buttons or download size.
TEST(DetailsSheetHeader, AJobShowsOnlyItsProgress) {
  struct Case {
    jobs::Kind kind;
    std::optional<float> progress;
    std::string text;
    std::string value;
  };
  const Case cases[] = {{jobs::Kind::Install, 0.5F, "Installing 50%", "50%"},
                        {jobs::Kind::Remove, std::nullopt, "Removing\u2026", "none"}};
  for (const Case& c : cases) {
    details::Sheet r = record(true, details::Removal::StoreFaces, true);
    r.installed_badge = DetailsWords::english().installed;
    r.size_line = "4.0 KB download";
    r.job = SheetJob{c.kind, c.progress};
    Header h(std::move(r));
    h.frames(3);
    EXPECT_TRUE(h.labels(Role::Button).empty()) << c.text;
    EXPECT_TRUE(h.shows(c.text)) << c.text;
    EXPECT_FALSE(h.shows("4.0 KB download")) << c.text;
    const auto* bar = h.find(Role::ProgressIndicator, c.text);
    ASSERT_NE(bar, nullptr) << c.text;
    EXPECT_EQ(bar->value.value_or("none"), c.value) << c.text;
  }
}

// A family with a failure notice, its facts, languages and licence button, in both directions.
TEST(DetailsSheetRender, AFamilyWithAFailureLeftToRightAndRightToLeft) {
  for (const bool rtl : {false, true}) {
    Sheet s;
    s.rtl = rtl;
    s.open(app::IndexTarget{0}, 0);
    app::TestProbe::failures(*s.panel)[app::family_key("lib", "Sample")] =
        app::Failure{"The download was cut off.", app::DownloadRequest{app::DownloadFamily{0, jobs::AllAppsChoice::NotChosen}}, jobs::Kind::Install};
    auto surface = gui::headless::Surface::create(800, 600);
    ASSERT_TRUE(surface) << surface.error();
    // Every frame is drawn, so the glyph atlas the first frames upload is there for the last.
    gui::ColorImage image;
    for (int i = 0; i < 6; ++i) image = surface->render(s.frame(), gui::Color32{255, 255, 255, 255});
    const std::string name = rtl ? "details_sheet_rtl" : "details_sheet";
    (void)gui::png::write_file("/tmp/" + name + ".png", image);
    golden::expect_matches_golden(image, name);
  }
}

// A variable family of two files, upright and italic, each with its weight and optical size
// axes: with detail previews on, the sheet shows one slider group per file from the index's axes
// before any subset arrives. Its golden, drawn from real subsets, is the peer test's.
TEST(DetailsSheetFrame, AVariableFamilyShowsASliderGroupPerFileBeforeItsSubsetsArrive) {
  Sheet s;
  s.h.screen_size() = {800.0F, 900.0F};
  s.store_->previews = true;
  auto& family = s.index_.families[0];
  family.family = "Inter";
  auto upright = file_of("fonts/Inter[opsz,wght].ttf", 400);
  upright.axes = {{"opsz", 14, 32}, {"wght", 100, 900}};
  auto italic = file_of("fonts/Inter-Italic[opsz,wght].ttf", 400);
  italic.style = "italic";
  italic.axes = upright.axes;
  family.files = {upright, italic};
  s.open(app::IndexTarget{0}, 0);
  // The panel's view starts the previews each frame; the sheet alone does not.
  s.panel->subsets().begin(1.0, [] {});
  s.frames(6);
  EXPECT_EQ(s.nodes(Role::Slider).size(), 4U) << "two axes in each of two groups";
}

// The large specimen and the style row of a family whose face lacks the sample's letters are heard
// as they are drawn: each node's text is what its face shows, and its label names that text in the
// label's own form. A face that draws its sample keeps its labels as they are.
TEST(DetailsSheetFrame, TheSpecimensAreHeardAsTheyAreDrawn) {
  struct Case {
    const char* path;
    bool draws_sample;
  };
  const std::vector<Case> cases{{"/usr/share/fonts/truetype/noto/NotoLoopedLao-Regular.ttf", false},
                                {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto scanned = tovrin_font_catalog::scan::file_faces(c.path, Source::System);
    ASSERT_FALSE(scanned.empty());
    const FaceInfo face = scanned.front().info;
    Sheet s;
    tovrin_ui_contract::runtime::env::install_jobs(s.h.ctx(), s.held);
    s.open(app::IndexTarget{0});
    app::TestProbe::installed(*s.panel) = {installed::InstalledFamily{face.family, {face}, Source::System}};
    s.open(app::InstalledTarget{face.family, Source::System}, 0);
    gui::FullOutput out;
    for (int i = 0; i < 8; ++i) {
      out = s.frame();
      s.held->run_all();
    }
    std::vector<std::string> drawn;
    for (const gui::ClippedShape& shape : out.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&shape.shape.v); t && t->galley) drawn.push_back(t->galley->text);
    }
    const std::string sample = s.panel->installed_sample(face.family);
    struct Heard {
      std::string lead;   // the label up to its text
      std::string asked;  // the text the specimen is given
    };
    for (const Heard& h : {Heard{face.family + ": ", "Aa"}, Heard{face.family + " " + face.style + ": ", sample}}) {
      const gui::access::Node* node = nullptr;
      for (const auto* n : s.nodes(Role::Label))
        if (n->label && n->label->starts_with(h.lead)) node = n;
      ASSERT_NE(node, nullptr) << h.lead;
      ASSERT_TRUE(node->value) << h.lead;
      EXPECT_EQ(*node->label, h.lead + *node->value);
      EXPECT_NE(std::ranges::find(drawn, *node->value), drawn.end()) << *node->value << " is drawn";
      if (c.draws_sample) {
        EXPECT_EQ(*node->value, h.asked);
      } else {
        EXPECT_NE(*node->value, h.asked);
        EXPECT_TRUE(node->value->starts_with("\u0E81 \u0E82")) << *node->value << ": the face's own Lao letters";
      }
    }
  }
}

}  // namespace details_sheet_view_test
}  // namespace tovrin_font_manager::panel::details
