// The fonts plug-in: its begin-of-pass steps, the served-face provider with fallbacks and the
// interface chain, and the output hook that adds on-demand faces: a Georgian capital that DejaVu
// lacks gets a face from the installed fonts (checked against fc-list), searched off the window's
// thread, replaced fonts are forgotten, a covered frame changes nothing, a document's face takes
// none, and a CJK source still preparing asks no repaint.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <gui/containers.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "fonts/on_demand.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "fontconfig_source.hpp"
#include "text_support.hpp"
#include "tovrin_ui_contract/runtime/env/host.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace font_plugin_test {
namespace {

namespace toolkit_fonts = tovrin_ui_contract::runtime::toolkit::fonts;
namespace on_demand = tovrin_ui_contract::fonts::on_demand;
using tovrin_ui_contract::runtime::toolkit::memory::Service;
using text_support::data_of;
using text_support::font_file;

// ---- Steps ----

int step_a_runs = 0;
int step_b_runs = 0;
int late_runs = 0;
void step_a(const gui::Context&) { ++step_a_runs; }
void step_b(const gui::Context&) { ++step_b_runs; }
void late_step(const gui::Context&) { ++late_runs; }
void registering_step(const gui::Context& ctx) { toolkit_fonts::on_begin_pass(ctx, &late_step); }

void empty_frame(tovrin_ui_testing::Harness& h) {
  h.frame([](const gui::Context&) {});
}

TEST(FontSteps, AStepRegisteredTwiceRunsOncePerPassInOrder) {
  tovrin_ui_testing::Harness h;
  step_a_runs = step_b_runs = 0;
  toolkit_fonts::on_begin_pass(h.ctx(), &step_a);
  toolkit_fonts::on_begin_pass(h.ctx(), &step_b);
  toolkit_fonts::on_begin_pass(h.ctx(), &step_a);
  const auto steps = Service<toolkit_fonts::Steps>::run(h.ctx(), [](toolkit_fonts::Steps& s) noexcept { return s.list; });
  EXPECT_EQ(steps, (std::vector<toolkit_fonts::Step>{&step_a, &step_b}));
  empty_frame(h);
  empty_frame(h);
  EXPECT_EQ(step_a_runs, 2);
  EXPECT_EQ(step_b_runs, 2);
  // One plug-in, however often the steps were registered.
  const auto names = h.ctx().plugin_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "tovrin_ui.fonts"), 1);
}

TEST(FontSteps, AStepRegisteredDuringTheHookRunsFromTheNextPass) {
  tovrin_ui_testing::Harness h;
  late_runs = 0;
  toolkit_fonts::on_begin_pass(h.ctx(), &registering_step);
  empty_frame(h);
  EXPECT_EQ(late_runs, 0);
  empty_frame(h);
  EXPECT_EQ(late_runs, 1);
}

// ---- Served faces ----

gui::FontData dejavu() { return data_of(font_file("dejavu")); }

std::vector<std::string> names_of(const std::vector<gui::FontInsert>& inserts) {
  std::vector<std::string> out;
  for (const auto& i : inserts) out.push_back(i.name);
  return out;
}

TEST(ServedFaces, FamiliesListTheFaceThenItsKnownOtherFallbacks) {
  toolkit_fonts::Served served;
  served.serve("doc:b", {dejavu(), {}, false});
  served.serve("doc:a", {dejavu(), {"doc:a", "doc:unknown", "doc:b", "doc:a"}, false});
  const struct {
    gui::FontFamily family;
    std::vector<std::string> names;
  } cases[] = {
      {gui::FontFamily::named("doc:a"), {"doc:a", "doc:b"}},
      {gui::FontFamily::named("doc:b"), {"doc:b"}},
      {gui::FontFamily::named("doc:never"), {}},
      {gui::FontFamily::proportional(), {}},
      {gui::FontFamily::monospace(), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(served.fonts_for_family(c.family)), c.names) << c.family.to_string();
  // Each insert joins the family asked for.
  for (const auto& insert : served.fonts_for_family(gui::FontFamily::named("doc:a"))) {
    ASSERT_EQ(insert.families.size(), 1U);
    EXPECT_EQ(insert.families[0].first, gui::FontFamily::named("doc:a"));
  }
}

TEST(ServedFaces, TheInterfaceChainFollowsTheFallbacksAndSkipsTheFamilysOwnName) {
  gui::FontDefinitions definitions;
  definitions.font_data.emplace("doc:a", std::make_shared<gui::FontData>(dejavu()));
  definitions.font_data.emplace("ui", std::make_shared<gui::FontData>(dejavu()));
  definitions.families[gui::FontFamily::proportional()] = {"doc:a", "ui", "no data"};
  toolkit_fonts::Served served;
  served.serve("doc:b", {dejavu(), {}, false});
  served.serve("doc:a", {dejavu(), {"doc:b"}, true});
  // Before any interface list, a chained face has only its own fallbacks.
  EXPECT_EQ(names_of(served.fonts_for_family(gui::FontFamily::named("doc:a"))), (std::vector<std::string>{"doc:a", "doc:b"}));
  served.set_interface(definitions);
  EXPECT_EQ(names_of(served.fonts_for_family(gui::FontFamily::named("doc:a"))),
            (std::vector<std::string>{"doc:a", "doc:b", "ui"}));
  // An unchained face never takes the interface.
  EXPECT_EQ(names_of(served.fonts_for_family(gui::FontFamily::named("doc:b"))), (std::vector<std::string>{"doc:b"}));
}

TEST(ServedFaces, OnlyNamedFamiliesAreServedAndTheFirstInstallsTheProviders) {
  tovrin_ui_testing::Harness h;
  EXPECT_FALSE(toolkit_fonts::serve_face(h.ctx(), gui::FontFamily::proportional(), dejavu(), false, {}));
  EXPECT_FALSE(Service<toolkit_fonts::Providers>::run(h.ctx(), [](toolkit_fonts::Providers& p) noexcept { return p.installed; }));
  EXPECT_TRUE(toolkit_fonts::serve_face(h.ctx(), gui::FontFamily::named("doc:a"), dejavu(), false, {}));
  EXPECT_TRUE(Service<toolkit_fonts::Providers>::run(h.ctx(), [](toolkit_fonts::Providers& p) noexcept { return p.installed; }));
  // The toolkit builds the family from the served face.
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), gui::FontFamily::named("doc:a"), U'a'));
}

// ---- The output hook ----

// The DejaVu faces only: they cover Georgian's lower case but not its capitals (Mtavruli).
gui::FontDefinitions dejavu_only() {
  gui::FontDefinitions d;
  d.font_data.emplace("dejavu", std::make_shared<gui::FontData>(dejavu()));
  d.families[gui::FontFamily::proportional()] = {"dejavu"};
  d.families[gui::FontFamily::monospace()] = {"dejavu"};
  return d;
}

// The installed fonts that fontconfig says cover a script's sample character, by path.
class Scripts final : public on_demand::FallbackFaceSource {
 public:
  Scripts(std::vector<std::pair<std::string, char32_t>> samples, bool preparing)
      : samples_(std::move(samples)), preparing_(preparing) {}
  std::vector<std::string> files_for(std::string_view script, char32_t /*c*/, std::uint8_t /*han*/) override {
    std::vector<std::string> files;
    for (const auto& [s, sample] : samples_) {
      if (s != script) continue;
      FcConfig* config = FcInitLoadConfigAndFonts();
      FcPattern* pattern = FcPatternCreate();
      FcCharSet* charset = FcCharSetCreate();
      FcCharSetAddChar(charset, static_cast<FcChar32>(sample));
      FcPatternAddCharSet(pattern, FC_CHARSET, charset);
      FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
      FcFontSet* set = FcFontList(config, pattern, objects);
      for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
          files.emplace_back(reinterpret_cast<const char*>(file));
      }
      if (set != nullptr) FcFontSetDestroy(set);
      FcObjectSetDestroy(objects);
      FcCharSetDestroy(charset);
      FcPatternDestroy(pattern);
      FcConfigDestroy(config);
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) override {
    return fontconfig_source::FontconfigSource("", "").face_covering(bytes, c);
  }
  bool preparing() override { return preparing_; }
  void when_ready(std::function<void()> /*ready*/) override {}

 private:
  std::vector<std::pair<std::string, char32_t>> samples_;
  bool preparing_;
};

void install_source(const gui::Context& ctx, std::shared_ptr<on_demand::FallbackFaceSource> source) {
  on_demand::OnDemandFonts record;
  record.source = std::move(source);
  on_demand::OnDemandFonts::install(std::move(record), ctx);
}

on_demand::OnDemandFonts record_of(const gui::Context& ctx) {
  auto r = Service<on_demand::Loader>::run(ctx, [](on_demand::Loader& l) noexcept { return l.record; });
  if (!r) ADD_FAILURE() << "no on-demand record";
  return r.value_or(on_demand::OnDemandFonts{});
}

struct Framed {
  // A repaint at once is asked after the frame (the output hook runs after the frame's output).
  bool repaint = false;
};

Framed label_frame(tovrin_ui_testing::Harness& h, const std::string& text) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { ui.label(text); }); });
  return {h.ctx().repaint_delay(gui::ViewportId::ROOT) == gui::Duration::zero()};
}

// A harness whose work off the frame waits until the test runs it.
struct Held {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<tovrin_host_testing::HeldJobs> jobs = std::make_shared<tovrin_host_testing::HeldJobs>();
  Held() { tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), jobs); }
  // A frame that starts a search, which waits off the frame until the test runs it.
  void starting(const std::string& text) {
    (void)label_frame(h, text);
    ASSERT_TRUE(record_of(h.ctx()).search) << "no search under way";
    EXPECT_FALSE(
        toolkit_fonts::has_font_data(h.ctx(), "on-demand-" + std::to_string(record_of(h.ctx()).registered.size())));
  }
  // The search run, then the frame that takes its face.
  Framed searched(const std::string& text) {
    jobs->run_all();
    const Framed framed = label_frame(h, text);
    EXPECT_FALSE(record_of(h.ctx()).search);
    return framed;
  }
};

// What fontconfig itself answers for the character, as file paths.
std::set<std::string> fc_files_covering(std::string_view charset) {
  std::set<std::string> files;
  const std::string command = tovrin_test_support::test_path("fc_list").string() + " ':charset=" + std::string(charset) + "' file";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return files;
  char line[4096];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string s(line);
    if (const auto colon = s.rfind(':'); colon != std::string::npos) s.resize(colon);
    if (!s.empty()) files.insert(s);
  }
  pclose(pipe);
  return files;
}

TEST(FontsOutputHook, MissingCharactersGetOneInstalledFacePerFrameUntilCovered) {
  Held held;
  auto& h = held.h;
  const auto& ctx = h.ctx();
  tovrin_ui_contract::fonts::load_with(ctx, dejavu_only(), {});
  install_source(ctx, std::make_shared<Scripts>(std::vector<std::pair<std::string, char32_t>>{{"Geor", 0x1C90}, {"Thai", 0x0E20}},
                                                false));
  const std::string text = "ქართული \u1C90 ภาษา";  // lower case is DejaVu's; the capital and Thai are not
  const auto proportional = gui::FontFamily::proportional();
  ASSERT_TRUE(toolkit_fonts::has_glyph(ctx, proportional, 0x10D0));
  ASSERT_FALSE(toolkit_fonts::has_glyph(ctx, proportional, 0x1C90));

  EXPECT_TRUE(label_frame(h, text).repaint);  // a fresh record only wakes
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));

  // The frame reads no file: the search waits off the frame, and frames meanwhile start no other.
  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  (void)label_frame(h, text);
  EXPECT_EQ(held.jobs->waiting(), 1U);
  EXPECT_TRUE(held.searched(text).repaint);
  ASSERT_TRUE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, "on-demand-1"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, proportional, 0x1C90));
  const auto georgian = record_of(ctx).registered.at(0).path;
  EXPECT_TRUE(fc_files_covering("1c90").contains(georgian)) << georgian;
  // A face of the machine is measured where untrusted faces are.
  EXPECT_TRUE(toolkit_fonts::definitions(ctx).font_data.at("on-demand-0")->untrusted);

  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  EXPECT_TRUE(held.searched(text).repaint);
  ASSERT_TRUE(toolkit_fonts::has_font_data(ctx, "on-demand-1"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, proportional, 0x0E20));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::monospace(), 0x0E20));

  // Covered: once the faces' checks answered, nothing changes and nothing asks for a repaint.
  (void)label_frame(h, text);
  held.jobs->run_all();
  (void)label_frame(h, text);
  const auto covered = toolkit_fonts::definitions(ctx);
  EXPECT_FALSE(label_frame(h, text).repaint);
  EXPECT_FALSE(label_frame(h, text).repaint);
  EXPECT_EQ(toolkit_fonts::definitions(ctx), covered);
  EXPECT_EQ(record_of(ctx).registered.size(), 2U);
  EXPECT_EQ(held.jobs->waiting(), 0U);

  // Replaced fonts: the next hook forgets the added faces and wakes once, then they come back.
  tovrin_ui_contract::fonts::load_with(ctx, dejavu_only(), {});
  EXPECT_TRUE(label_frame(h, text).repaint);
  EXPECT_TRUE(record_of(ctx).registered.empty());
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  EXPECT_TRUE(held.searched(text).repaint);
  EXPECT_TRUE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  EXPECT_EQ(record_of(ctx).registered.size(), 1U);
}

// Replaced while a search runs: the search's face is dropped with the faces it was searched for.
TEST(FontsOutputHook, FontsReplacedDuringASearchDropIt) {
  Held held;
  auto& h = held.h;
  const auto& ctx = h.ctx();
  tovrin_ui_contract::fonts::load_with(ctx, dejavu_only(), {});
  install_source(ctx, std::make_shared<Scripts>(
                          std::vector<std::pair<std::string, char32_t>>{{"Geor", 0x1C90}, {"Thai", 0x0E20}}, false));
  const std::string text = "\u1C90 ภาษา";
  (void)label_frame(h, text);
  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  (void)held.searched(text);
  ASSERT_TRUE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  tovrin_ui_contract::fonts::load_with(ctx, dejavu_only(), {});
  (void)held.searched(text);
  EXPECT_TRUE(record_of(ctx).registered.empty());
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  // Searched again from the start, in order.
  ASSERT_NO_FATAL_FAILURE(held.starting(text));
  (void)held.searched(text);
  EXPECT_EQ(record_of(ctx).reads_of("Thai"), 0U);
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::proportional(), 0x1C90));
}

// A specimen drawn in a document's face shows that face alone: its characters the interface lacks
// start no search, and a face found for the interface's text does not join its family.
TEST(FontsOutputHook, ADocumentsFaceNeitherStartsASearchNorTakesTheFaceFound) {
  Held held;
  auto& h = held.h;
  const auto& ctx = h.ctx();
  tovrin_ui_contract::fonts::load_with(ctx, dejavu_only(), {});
  const auto document = gui::FontFamily::named("doc:a");
  ASSERT_TRUE(toolkit_fonts::serve_face(ctx, document, dejavu(), false, {}));
  install_source(ctx,
                 std::make_shared<Scripts>(std::vector<std::pair<std::string, char32_t>>{{"Thai", 0x0E20}}, false));
  const auto frame = [&](bool interface_text) {
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        ui.add(gui::Label(gui::RichText("ภาษา").with_family(document)));
        if (interface_text) ui.label("ภาษา");
      });
    });
  };
  frame(false);  // fresh
  frame(false);
  EXPECT_FALSE(record_of(ctx).search);
  EXPECT_EQ(held.jobs->waiting(), 0U);

  frame(true);
  ASSERT_TRUE(record_of(ctx).search);
  held.jobs->run_all();
  frame(true);
  ASSERT_TRUE(toolkit_fonts::has_font_data(ctx, "on-demand-0"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::proportional(), 0x0E20));
  EXPECT_FALSE(toolkit_fonts::has_glyph(ctx, document, 0x0E20));
}

// A Han character with no face anywhere: a source still preparing answers for itself (it wakes
// the fonts when ready), so the hook asks no repaint; a ready source that found nothing does.
TEST(FontsOutputHook, ACjkSourceStillPreparingAsksNoRepaint) {
  for (const bool preparing : {true, false}) {
    Held held;
    tovrin_ui_contract::fonts::load_with(held.h.ctx(), dejavu_only(), {});
    install_source(held.h.ctx(), std::make_shared<Scripts>(std::vector<std::pair<std::string, char32_t>>{}, preparing));
    label_frame(held.h, "漢");  // fresh: wakes
    ASSERT_NO_FATAL_FAILURE(held.starting("漢"));
    EXPECT_EQ(held.searched("漢").repaint, !preparing) << "preparing " << preparing;
    EXPECT_FALSE(toolkit_fonts::has_font_data(held.h.ctx(), "on-demand-0"));
  }
}

}  // namespace
}  // namespace font_plugin_test
