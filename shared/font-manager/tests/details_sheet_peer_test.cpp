// The details sheet's record with detail previews on: a loopback preview service answers with
// hb-subset subsets of Debian's Inter variable file, and the lines and sliders come from them.

#include "panel/details_sheet.hpp"

#include <gui/headless.hpp>
#include <gui/png.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "golden.hpp"
#include "panel_frames.hpp"
#include "panel/details_sheet_view.hpp"

namespace tovrin_font_manager::panel::details {
namespace details_sheet_peer_test {

namespace index_ns = tovrin_font_store::index;
namespace font_store = tovrin_font_store::store;
namespace service = subsets::service;
using namespace std::chrono_literals;
using tovrin_loopback_https::Servers;
using tovrin_loopback_https::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

const char* const INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
const char* const INTER_ITALIC = "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf";
const std::vector<std::string> WEIGHTS{"Thin", "ExtraLight", "Light", "Regular", "Medium",
                                       "SemiBold", "Bold", "ExtraBold", "Black"};

index_ns::Family inter(std::string name, char digit) {
  index_ns::Family f;
  f.family = std::move(name);
  f.source = "lib";
  f.scripts = {"Latn"};
  f.sample_script = "Latn";
  f.mirrored = true;
  index_ns::FontFile file;
  file.path = "fonts/" + f.family + "[wght].ttf";
  file.sha256 = std::string(64, digit);
  file.weight = 400;
  file.size = 601792;
  file.axes = {{"wght", 100, 900}};
  for (std::size_t i = 0; i < WEIGHTS.size(); ++i) {
    file.instances.push_back({WEIGHTS[i], {{"wght", static_cast<float>(100 * (i + 1))}}});
  }
  f.files.push_back(file);
  return f;
}

index_ns::Index index_of() {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  source.curated = true;
  index.sources.push_back(source);
  index.samples["Latn"] = index_ns::Sample{"Hamburgefonstiv", "", ""};
  index.families = {inter("Inter", '1'), inter("Unserved", '2')};
  return index;
}

class SheetPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new TestCa;
    woff2_ = ascii_subset(INTER);
    italic_woff2_ = ascii_subset(INTER_ITALIC);
  }
  static void TearDownTestSuite() {
    delete ca_;
    delete woff2_;
    delete italic_woff2_;
    ca_ = nullptr;
    woff2_ = nullptr;
    italic_woff2_ = nullptr;
  }
  // The printable ASCII subset of a font file as WOFF2, or null when the tools fail.
  static std::string* ascii_subset(const char* font) {
    TempDir work;
    const std::string cmd = fmt::format(
        "hb-subset --font-file={1} --unicodes=20-7e --output-file='{0}/a.ttf' >/dev/null 2>&1 && "
        "woff2_compress '{0}/a.ttf' >/dev/null 2>&1",
        work.path().string(), font);
    return std::system(cmd.c_str()) == 0 ? new std::string(read_file(work / "a.woff2")) : nullptr;
  }
  virtual index_ns::Index made_index() const { return index_of(); }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    ASSERT_TRUE(woff2_ && italic_woff2_) << "hb-subset or woff2_compress failed";
    auto handle = font_store::FontStore::make(dir_ / "store", false,
                                              font_store::StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
    store_ = std::make_shared<store::SuiteStore>(std::move(handle));
    ASSERT_TRUE(store_->set_preview_service(servers_.plain_url()));
    panel_ = std::make_unique<app::FontsPanel>(app::Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        store_, made_index()});
    h_.frame([&](const gui::Context& ctx) { env_ = tovrin_ui_contract::runtime::env::Env::of_root(ctx); });
    panel_->subsets().begin(0, [] {});
  }

  const index_ns::Index& index() const { return *panel_->catalogue()->index; }
  std::optional<Sheet> sheet(std::size_t position) const {
    return Sheet::family(*panel_, env_, words_, panel_words_, position);
  }
  // Serves the subset under both keys the sheet may draw the family's file from.
  void serve(std::size_t position, std::size_t file_at = 0, const std::string* body = nullptr) {
    const auto& family = index().families[position];
    const auto& file = family.files.at(file_at);
    const std::string& bytes = body != nullptr ? *body : *woff2_;
    const std::string sample = panel_->family_sample(index().samples, family);
    if (auto key = service::text_key(index(), family, file, true, sample, panel_->subsets().missing_samples()))
      servers_.serve_plain("/" + key->path(), bytes);
    if (auto key = panel_->subsets().sample_key(index(), family, file, true)) servers_.serve_plain("/" + key->path(), bytes);
  }
  // Frames of the open sheet until the service has answered everything.
  void open(std::size_t position) {
    const auto& family = index().families[position];
    const std::vector<std::size_t> files{0};
    const auto until = std::chrono::steady_clock::now() + 20s;
    double now = 1;
    do {
      panel_->subsets().begin(now, [] {});
      panel_->subsets().request_detail(
          service::Details{&index(), &family, panel_->family_sample(index().samples, family)}, files);
      if (panel_->subsets().requested().empty()) return;
      std::this_thread::sleep_for(2ms);
      now += 0.01;
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "requests left unanswered";
  }

  static inline TestCa* ca_ = nullptr;
  static inline std::string* woff2_ = nullptr;
  static inline std::string* italic_woff2_ = nullptr;
  ScopedEnv no_env_{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  TempDir dir_;
  Servers servers_{*ca_};
  std::shared_ptr<store::SuiteStore> store_;
  std::unique_ptr<app::FontsPanel> panel_;
  tovrin_ui_testing::Harness h_;
  tovrin_ui_contract::runtime::env::Env env_;
  DetailsWords words_ = DetailsWords::english();
  app::FontsPanelWords panel_words_ = app::FontsPanelWords::english();
};

std::vector<std::string> labels(const Sheet& sheet) {
  std::vector<std::string> out;
  for (const auto& line : sheet.lines) out.push_back(line.label);
  return out;
}

TEST_F(SheetPeer, DetailSubsetsGiveTheInstancesTheVariableLineAndItsSliders) {
  ASSERT_TRUE(panel_->subsets().enabled() && panel_->subsets().online());
  std::vector<std::string> expected = WEIGHTS;
  expected.push_back("Variable 100\u2013900");

  // Before anything is held: the lines stand, without faces, and the sliders come from the index.
  auto s = sheet(0);
  ASSERT_TRUE(s);
  EXPECT_EQ(labels(*s), expected);
  EXPECT_EQ(s->detail_files, std::vector<std::size_t>{0});
  for (const auto& line : s->lines) EXPECT_FALSE(line.face) << line.label;
  ASSERT_EQ(s->file_axes.size(), 1U);
  EXPECT_EQ(s->file_axes.front().axes, index_axes(index().families[0].files.front()));
  // Nothing failed yet, so the sheet can still draw every file from detail previews.
  EXPECT_FALSE(s->preview);

  serve(0);
  open(0);
  s = sheet(0);
  ASSERT_TRUE(s);
  EXPECT_EQ(labels(*s), expected);
  for (const auto& line : s->lines) {
    ASSERT_TRUE(line.face) << line.label;
    const auto& subset = std::get<specimen::HeldFace::Subset>(line.face->held);
    ASSERT_TRUE(subset.bytes);
  }
  EXPECT_EQ(s->lines[6].axis_values, (axes::AxisValues{{{'w', 'g', 'h', 't'}, 700.0F}}));
  EXPECT_TRUE(s->lines.back().adjustable);
  // The sliders now read the subset's own fvar table, names included.
  ASSERT_EQ(s->file_axes.size(), 1U);
  const auto& file_axes = s->file_axes.front();
  EXPECT_EQ(file_axes.key, std::string(64, '1'));
  EXPECT_EQ(file_axes.label, "Variable 100\u2013900");
  ASSERT_EQ(file_axes.axes.size(), 1U);
  const auto held = std::get<specimen::HeldFace::Subset>(s->lines.front().face->held).bytes;
  const auto* data = reinterpret_cast<const std::uint8_t*>(held->data());
  EXPECT_EQ(file_axes.axes, axes::read_axes(std::span(data, held->size()), 0));
  EXPECT_EQ(file_axes.axes.front().name, "Weight");
  EXPECT_EQ(file_axes.axes.front().min, 100.0F);
  EXPECT_EQ(file_axes.axes.front().max, 900.0F);
  EXPECT_FALSE(s->preview);
  EXPECT_TRUE(s->needs_install);
}

TEST_F(SheetPeer, AFileTheServiceCannotDrawOffersThePreview) {
  open(1);
  EXPECT_FALSE(panel_->subsets().failed().empty());
  const auto s = sheet(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->preview, app::DownloadRequest{app::DownloadPreview{1}});
  ASSERT_TRUE(s->preview_note);
  EXPECT_EQ(*s->preview_note, "Preview downloads this font (587.7 KB) for this session without installing it.");
  // The family's other sheet is untouched by this one's failures.
  EXPECT_FALSE(sheet(0)->preview);
}

// "Inter" of two variable files, upright and italic, each with its optical size and weight, and
// no named instances.
class SheetPeerDrawn : public SheetPeer {
 protected:
  index_ns::Index made_index() const override {
    index_ns::Index index = index_of();
    index_ns::Family f = inter("Inter", '1');
    f.designer = "Ana Example";
    f.categories = {"SANS_SERIF"};
    auto& upright = f.files.front();
    upright.path = "fonts/Inter[opsz,wght].ttf";
    upright.instances.clear();
    upright.axes = {{"opsz", 14, 32}, {"wght", 100, 900}};
    auto italic = upright;
    italic.path = "fonts/Inter-Italic[opsz,wght].ttf";
    italic.sha256 = std::string(64, '3');
    italic.style = "italic";
    f.files.push_back(italic);
    index.families = {f};
    return index;
  }
};

class HeldJobs final : public tovrin_host::Jobs {
 public:
  void spawn(std::string, tovrin_host::Job job) override { held.push_back(std::move(job)); }
  void run_all() {
    for (auto& job : std::exchange(held, {})) job();
  }
  std::vector<tovrin_host::Job> held;
};

// The sheet in frames: the panel's start of frame, the subsets' answers taken in, the held
// jobs (the specimens' faces) run after each frame.
class Drawn final : public panel_frames::Frames {
 public:
  Drawn(app::FontsPanel& panel, std::shared_ptr<const tovrin_host::Host> host, std::shared_ptr<HeldJobs> jobs)
      : Frames(800), panel_(panel), host_(std::move(host)), jobs_(std::move(jobs)) {
    h.screen_size() = {800.0F, 900.0F};
    h.frame_input().host = host_;
  }
  gui::FullOutput step() {
    auto out = frame();
    jobs_->run_all();
    return out;
  }

 protected:
  void before() override {
    now_ += 0.1;
    panel_.subsets().begin(now_, [] {});
    panel_.prepare(host_.get(), true);
  }
  void draw(gui::Ui& ui) override { (void)DetailsSheet::show(panel_, ui); }

 private:
  app::FontsPanel& panel_;
  std::shared_ptr<const tovrin_host::Host> host_;
  std::shared_ptr<HeldJobs> jobs_;
  double now_ = 1.0;
};

// Both files drawn from their detail subsets: every style row shows its specimen, and each file
// has one slider group under one heading.
TEST_F(SheetPeerDrawn, AVariableFamilyDrawsItsSpecimensAndASliderGroupPerFile) {
  serve(0, 0);
  serve(0, 1, italic_woff2_);
  auto jobs = std::make_shared<HeldJobs>();
  auto host = std::make_shared<const tovrin_host::Host>(tovrin_host::HostBuilder{.jobs = jobs}.build());
  panel_->open_details(app::IndexTarget{0});
  Drawn d(*panel_, host, jobs);
  auto surface = gui::headless::Surface::create(800, 900);
  ASSERT_TRUE(surface) << surface.error();
  const auto faced = [&] {
    const auto s = sheet(0);
    return s && std::ranges::all_of(s->lines, [](const rows::StyleLine& l) { return l.face.has_value(); });
  };
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!(faced() && panel_->subsets().requested().empty()) && std::chrono::steady_clock::now() < until) {
    (void)surface->render(d.step(), gui::Color32{255, 255, 255, 255});
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(faced()) << "the subsets did not arrive";
  // Frames for the faces' jobs and the glyph atlas, each drawn.
  gui::ColorImage image;
  for (int i = 0; i < 6; ++i) image = surface->render(d.step(), gui::Color32{255, 255, 255, 255});
  (void)gui::png::write_file("/tmp/details_sheet_variable.png", image);
  // The subsets' own axes replace the index's: the served files name one axis, their weight.
  EXPECT_EQ(d.labels(panel_frames::Role::Slider), (std::vector<std::string>{"Weight", "Weight"}));
  // Each file's label is drawn twice: its style row's name and the heading of its group.
  std::vector<std::string> texts;
  for (const auto& c : d.frame().flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) texts.push_back(t->galley->text);
  }
  EXPECT_EQ(std::ranges::count(texts, "Variable 100\u2013900 Italic"), 2) << ::testing::PrintToString(texts);
  golden::expect_matches_golden(image, "details_sheet_variable");
}

}  // namespace details_sheet_peer_test
}  // namespace tovrin_font_manager::panel::details
