// The family details sheet's record: badge, install and preview offers, sample face, facts,
// languages and the lines it takes from the style rules.

#include "panel/details_sheet.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::details {
namespace details_sheet_test {

namespace index_ns = tovrin_font_store::index;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;
using tovrin_ui_contract::runtime::env::Env;

// Both answers come from one flag, so the yes or no and the reason can't disagree. A test may flip
// it at any time, since the fixture keeps a pointer to the same store the panel uses.
class SheetStore final : public store::NoStore {
 public:
  bool sharing = true;
  bool available_to_all_supported() const override { return sharing; }
  std::optional<std::string> available_to_all_unsupported() const override {
    return sharing ? std::nullopt : std::optional<std::string>("no folder");
  }
};

// The sha256 text is made from the path, so files with different paths also differ in their hash.
index_ns::FontFile file_of(std::string path, std::uint16_t weight, std::uint64_t size = 1000,
                           std::vector<index_ns::Axis> axes = {}) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.sha256 = "sha-" + f.path;
  f.weight = weight;
  f.size = size;
  f.axes = std::move(axes);
  return f;
}

// No style name is set here, and the sheet then calls the face "Regular" whatever its weight; the
// installed cases below rely on that for their 700 and 900 faces.
FaceInfo face_of(Source source, std::optional<std::string> path, float weight = 400, bool italic = false,
                 float width = 100) {
  FaceInfo f;
  f.family = "Sample";
  f.source = source;
  // Without a path the field keeps its default, which makes a face that can't be matched to a file
  // of the index.
  if (path) f.path = std::move(*path);
  f.weight = weight;
  f.italic = italic;
  f.width = width;
  return f;
}

// A family can point at "lib", which is curated, at "open", which has an address and is not
// curated, or at a key that neither source has. Only Latn gets a name, so any other script has
// nothing but its code to show.
index_ns::Index index_of(index_ns::Family family) {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  source.curated = true;
  index.sources.push_back(source);
  index_ns::FontSource open;
  open.key = "open";
  open.name = "Open Shelf";
  open.url = "https://shelf.example/fonts.json";
  index.sources.push_back(open);
  index.scripts.push_back({"Latn", "Latin"});
  index.families.push_back(std::move(family));
  return index;
}

// The mirrored flag matters only for a family whose source key is unknown; for a known source that
// source's own curated flag decides.
index_ns::Family family_of(std::vector<index_ns::FontFile> files) {
  index_ns::Family f;
  f.family = "Sample";
  f.source = "lib";
  f.mirrored = true;
  f.license = "OFL";
  f.categories = {"SERIF"};
  f.files = std::move(files);
  return f;
}

// One panel over one family; the environment comes from a harness frame.
struct Fixture {
  std::shared_ptr<SheetStore> store = std::make_shared<SheetStore>();
  std::unique_ptr<app::FontsPanel> panel;
  DetailsWords words = DetailsWords::english();
  app::FontsPanelWords panel_words = app::FontsPanelWords::english();
  tovrin_ui_testing::Harness h;
  Env env;

  // The panel gets the same store object that the fixture keeps, so a later change to
  // store->sharing reaches the next record.
  explicit Fixture(index_ns::Family family) {
    panel = std::make_unique<app::FontsPanel>(app::Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        store, index_of(std::move(family))});
    // The environment is read from a gui context, which the harness hands out inside a frame. One
    // frame copies it, and sheet() can then be called outside of any frame.
    h.frame([&](const gui::Context& ctx) { env = Env::of_root(ctx); });
  }
  // Replaces the family's whole list of installed faces. The key is the lower-case family name, so
  // it only works for the "Sample" that family_of() builds.
  void install(std::vector<FaceInfo> faces) { app::TestProbe::installed_faces(*panel)["sample"] = std::move(faces); }
  // Builds a new record on each call. Tests change the panel's state and call again; a record
  // taken earlier does not follow the change.
  std::optional<Sheet> sheet(std::size_t position = 0) const {
    return Sheet::family(*panel, env, words, panel_words, position);
  }
};

// Resolves the label with default words, which yields the English text the expectations are
// written in.
std::string text_of(const word_kinds::Label& label) { return label.text(tovrin_i18n::words::Words{}); }

std::vector<std::string> labels(const Sheet& sheet) {
  std::vector<std::string> out;
  for (const auto& line : sheet.lines) out.push_back(line.label);
  return out;
}

std::vector<std::pair<std::string, std::string>> facts(const Sheet& sheet) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [caption, value] : sheet.facts) out.emplace_back(text_of(caption), value);
  return out;
}

// "(none)" means the row is absent, as opposed to a row with an empty value: an empty licence code
// gives "", while a missing designer gives "(none)".
std::string fact(const Sheet& sheet, std::string_view caption) {
  for (const auto& [c, value] : facts(sheet))
    if (c == caption) return value;
  return "(none)";
}

TEST(FamilySheet, NoIndexOrAPositionPastTheFamiliesGivesNoRecord) {
  Fixture f(family_of({file_of("fonts/Sample-Regular.ttf", 400)}));
  EXPECT_TRUE(f.sheet(0));
  EXPECT_FALSE(f.sheet(1));
  // With an error in place of the index even position 0, which gave a record above, has none.
  app::TestProbe::catalogue(*f.panel) = std::unexpected(std::string("not fetched"));
  EXPECT_FALSE(f.sheet(0));
}

TEST(FamilySheet, NothingInstalledOffersInstallAndPreview) {
  // Two files of 1536 bytes make 3072, which is 3.0 KB at 1024 bytes each; both the preview note
  // and the size line show this sum.
  Fixture f(family_of({file_of("fonts/Sample-Regular.ttf", 400, 1536), file_of("fonts/Sample-Bold.ttf", 700, 1536)}));
  const auto s = f.sheet();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->needs_install);
  EXPECT_FALSE(s->installed_badge);
  EXPECT_FALSE(s->sample_face);
  EXPECT_EQ(s->preview, app::DownloadRequest{app::DownloadPreview{0}});
  EXPECT_EQ(s->preview_note, "Preview downloads this font (3.0 KB) for this session without installing it.");
  EXPECT_EQ(s->size_line, "3.0 KB download");
  EXPECT_EQ(labels(*s), (std::vector<std::string>{"Regular", "Bold"}));
  EXPECT_TRUE(s->detail_files.empty());
  EXPECT_EQ(s->removal, Removal::Nothing);
  EXPECT_EQ(s->position, 0U);
  EXPECT_EQ(s->index_position, 0U);
  EXPECT_EQ(s->name, "Sample");
  EXPECT_EQ(s->subtitle, "The Library \u00B7 Serif");
  EXPECT_FALSE(s->not_curated_url);
  EXPECT_FALSE(s->system_fonts);
  EXPECT_TRUE(s->can_share);

  // A previewed family is not offered again.
  app::TestProbe::preview_faces(*f.panel)[app::family_key("lib", "Sample")] = {face_of(Source::Memory, "/cache/Sample-Regular.ttf")};
  const auto previewed = f.sheet();
  EXPECT_FALSE(previewed->preview);
  EXPECT_FALSE(previewed->preview_note);
  ASSERT_TRUE(previewed->sample_face);
  // With nothing installed the sample comes from the previewed face, and its owner says so.
  EXPECT_EQ(std::get<specimen::HeldFace::Shown>(previewed->sample_face->held).owner, faces::Owner::Preview);
}

TEST(FamilySheet, InstalledStatesDecideBadgeInstallLinesAndRemoval) {
  // The directories differ on purpose: "fonts/" here, none for Black, and /store/sample for the
  // installed faces. The rows can pair up only by file name.
  const std::vector<index_ns::FontFile> files{file_of("fonts/Sample-Regular.ttf", 400), file_of("fonts/Sample-Bold.ttf", 700),
                                              file_of("Sample-Black.ttf", 900)};
  const FaceInfo regular = face_of(Source::Store, "/store/sample/Sample-Regular.ttf");
  const FaceInfo bold = face_of(Source::Store, "/store/sample/Sample-Bold.ttf", 700);
  const FaceInfo black = face_of(Source::Store, "/store/sample/Sample-Black.ttf", 900);
  // A store copy earns the badge only when no file is missing: with two of three the install offer
  // stays and Black keeps its index row. One system face is enough for the system badge, and then
  // the other files get neither an offer nor a row. Removal needs a store face, so the system case
  // has nothing to remove.
  const struct {
    const char* name;
    std::vector<FaceInfo> installed;
    std::optional<std::string> badge;
    bool needs_install;
    Removal removal;
    std::vector<std::string> lines;
  } cases[] = {
      // Faces of one style name say their files.
      {"all in the store", {regular, bold, black}, "Installed", false, Removal::StoreFaces,
       {"Regular \u00B7 Sample-Regular.ttf", "Regular \u00B7 Sample-Bold.ttf", "Regular \u00B7 Sample-Black.ttf"}},
      {"two of three", {regular, bold}, std::nullopt, true, Removal::StoreFaces,
       {"Regular \u00B7 Sample-Regular.ttf", "Regular \u00B7 Sample-Bold.ttf", "Black"}},
      {"system only", {face_of(Source::System, "/usr/share/fonts/Sample-Regular.ttf")}, "Installed on this system", false,
       Removal::Nothing, {"Regular"}},
      // A face without a path matches no file.
      {"no path", {face_of(Source::Store, std::nullopt)}, std::nullopt, true, Removal::StoreFaces,
       {"Regular", "Regular \u00B7 Sample-Regular.ttf", "Bold", "Black"}},
  };
  for (const auto& c : cases) {
    Fixture f(family_of(files));
    f.install(c.installed);
    const auto s = f.sheet();
    ASSERT_TRUE(s) << c.name;
    // The badge is turned into text only when there is one, so its absence is compared as nullopt.
    EXPECT_EQ(s->installed_badge ? std::optional(text_of(*s->installed_badge)) : std::nullopt, c.badge) << c.name;
    EXPECT_EQ(s->needs_install, c.needs_install) << c.name;
    EXPECT_EQ(s->removal, c.removal) << c.name;
    EXPECT_EQ(labels(*s), c.lines) << c.name;
    // One installed face of any origin is enough to end the preview offer and to supply the sample
    // face.
    EXPECT_FALSE(s->preview) << c.name;
    EXPECT_TRUE(s->sample_face) << c.name;
  }
}

// The order of the criteria is upright before italic, then distance from weight 400, then distance
// from width 100, then the earlier position. For the italic-only pair, 900 is 500 away and 350 is
// 50 away, so position 1 wins. For the tenths case, 400.05 is half a tenth away, which truncates
// to 0 and ties with 400, so the earlier one is kept. The result is a position in the list, or
// nullopt for an empty list.
TEST(FamilySheet, RepresentativeFace) {
  const struct {
    const char* name;
    std::vector<FaceInfo> faces;
    std::optional<std::size_t> best;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"upright 400 before 700 and italic 400",
       {face_of(Source::Store, "a", 700), face_of(Source::Store, "b", 400, true), face_of(Source::Store, "c", 400)}, 2},
      {"equal distance keeps the earlier", {face_of(Source::Store, "a", 300), face_of(Source::Store, "b", 500)}, 0},
      {"italic only: nearest weight", {face_of(Source::Store, "a", 900, true), face_of(Source::Store, "b", 350, true)}, 1},
      {"width after weight",
       {face_of(Source::Store, "a", 400, false, 75), face_of(Source::Store, "b", 400, false, 100)}, 1},
      // Distances are truncated tenths: 400.05 is as near as 400.
      {"tenths truncated", {face_of(Source::Store, "a", 400.05F), face_of(Source::Store, "b", 400)}, 0},
      {"a NaN weight counts as no distance",
       {face_of(Source::Store, "a", 450), face_of(Source::Store, "b", std::numeric_limits<float>::quiet_NaN())}, 1},
      {"an infinite weight is the farthest",
       {face_of(Source::Store, "a", std::numeric_limits<float>::infinity()), face_of(Source::Store, "b", 1000)}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(representative_face(c.faces), c.best) << c.name;
}

// A weight axis counts the full hundreds inside its range: 350 to 750 holds 400, 500, 600 and 700,
// so 4. A file never counts less than one, which covers 410 to 490, a file without a weight axis,
// and bounds that are NaN or infinite. A finite but huge range stops at 4294967295, the largest
// 32-bit value.
TEST(FamilySheet, StyleCount) {
  const struct {
    const char* name;
    std::vector<index_ns::Axis> axes;
    std::uint64_t count;
  } cases[] = {
      {"static", {}, 1},
      {"100 to 900", {{"wght", 100, 900}}, 9},
      {"350 to 750", {{"wght", 350, 750}}, 4},
      {"within one hundred", {{"wght", 410, 490}}, 1},
      {"another axis only", {{"wdth", 75, 125}}, 1},
      {"not a number", {{"wght", std::numeric_limits<float>::quiet_NaN(), 900}}, 1},
      {"unbounded", {{"wght", 0, std::numeric_limits<float>::infinity()}}, 1},
      {"huge", {{"wght", 0, 1e30F}}, 4294967295},
  };
  for (const auto& c : cases) EXPECT_EQ(style_count({file_of("a.ttf", 400, 0, c.axes)}), c.count) << c.name;
}

TEST(FamilySheet, Facts) {
  // The static file counts 1 style and the 100 to 900 axis 9, which gives the 10 below; 2048 bytes
  // twice are the 4.0 KB.
  auto family = family_of({file_of("Sample-Regular.ttf", 400, 2048), file_of("Sample[wght].ttf", 400, 2048, {{"wght", 100, 900}})});
  family.designer = "A. Designer";
  family.copyright = "  Copyright 2020 The Sample Authors \n";
  // Zzzz has no name in the index, so the fact falls back to the code itself.
  family.scripts = {"Latn", "Zzzz"};
  Fixture f(family);
  const auto s = f.sheet();
  ASSERT_TRUE(s);
  EXPECT_EQ(facts(*s), (std::vector<std::pair<std::string, std::string>>{
                           {"Source", "The Library"},
                           {"Designer", "A. Designer"},
                           {"Licence", "SIL Open Font Licence"},
                           {"Copyright", "Copyright 2020 The Sample Authors"},
                           {"Styles", "10"},
                           {"Files", "2"},
                           {"Download size", "4.0 KB"},
                           {"Scripts", "Latin, Zzzz"},
                       }));
  EXPECT_EQ(s->designed_by, "Designed by A. Designer");

  // Three codes have a written-out name and the match is case-sensitive: "ofl" stays as it is,
  // like any unknown code. An empty code still keeps its row.
  const struct {
    const char* code;
    const char* shown;
  } licences[] = {{"OFL", "SIL Open Font Licence"}, {"APACHE2", "Apache License 2.0"}, {"UFL", "Ubuntu Font Licence"},
                  {"ofl", "ofl"}, {"MIT", "MIT"}, {"", ""}};
  for (const auto& l : licences) {
    auto plain = family_of({file_of("Sample-Regular.ttf", 400)});
    plain.license = l.code;
    plain.copyright = " \t ";
    // The fixture, and the panel with it, is gone at the end of this statement, so the values read
    // below must belong to the record and not point into the panel.
    const auto sheet = Fixture(plain).sheet();
    EXPECT_EQ(fact(*sheet, "Licence"), l.shown) << l.code;
    EXPECT_EQ(fact(*sheet, "Copyright"), "(none)") << l.code;
    EXPECT_EQ(fact(*sheet, "Designer"), "(none)") << l.code;
    EXPECT_EQ(fact(*sheet, "Scripts"), "(none)") << l.code;
    EXPECT_FALSE(sheet->designed_by);
  }
}

// A known source's own flag beats the family's: "lib" counts as curated although mirrored is
// false, and "open" does not although it is true. For an unknown source the family's flag decides
// and the key serves as the name. The not_curated_url is nullopt for a curated family, and an
// empty string for an uncurated one whose source has no address to show.
TEST(FamilySheet, SourceCurationAndUpstream) {
  const struct {
    const char* name;
    const char* source;
    bool mirrored;
    std::string source_fact;
    std::optional<std::string> not_curated_url;
    std::string subtitle;
  } cases[] = {
      {"curated source", "lib", false, "The Library", std::nullopt, "The Library \u00B7 Serif"},
      {"uncurated source with an address", "open", true, "Open Shelf \u00B7 Not curated",
       "https://shelf.example/fonts.json", "Open Shelf \u00B7 Serif"},
      {"unknown source, family not curated", "gone", false, "gone \u00B7 Not curated", "", "gone \u00B7 Serif"},
      {"unknown source, family curated", "gone", true, "gone", std::nullopt, "gone \u00B7 Serif"},
  };
  for (const auto& c : cases) {
    auto family = family_of({file_of("Sample-Regular.ttf", 400)});
    family.source = c.source;
    family.mirrored = c.mirrored;
    const auto s = Fixture(family).sheet();
    EXPECT_EQ(facts(*s).front(), (std::pair<std::string, std::string>{"Source", c.source_fact})) << c.name;
    EXPECT_EQ(s->not_curated_url, c.not_curated_url) << c.name;
    EXPECT_EQ(s->subtitle, c.subtitle) << c.name;
  }

  const struct {
    const char* upstream;
    bool kept;
  } addresses[] = {{"https://example.org/sample", true}, {"http://example.org", true}, {"ftp://example.org", false},
                   {"HTTPS://example.org", false}, {"", false}};
  for (const auto& a : addresses) {
    auto family = family_of({file_of("Sample-Regular.ttf", 400)});
    family.upstream = a.upstream;
    const auto s = Fixture(family).sheet();
    EXPECT_EQ(s->upstream.has_value(), a.kept) << a.upstream;
  }
}

TEST(FamilySheet, LivingLanguagesMostSpokenFirst) {
  auto family = family_of({file_of("Sample-Regular.ttf", 400)});
  // These are positions in the index's language list. Position 99 is past its end and must be
  // skipped, not read.
  family.languages = {0, 1, 2, 3, 4, 99};
  Fixture f(family);
  // A reference to the panel's own pointer, so that the assignment below changes what the panel
  // sees. The index behind it is const and shared, hence the copy, the edit and the swap.
  auto& languages = app::TestProbe::catalogue(*f.panel)->index;
  auto index = *languages;
  // Latin's last flag keeps it out in spite of its 5000 speakers. The three with 100 tie and are
  // ordered by name, which puts Aragonese before Basque although Basque is listed first.
  index.languages = {{"a", "Basque", {}, "Latn", 100, false},
                     {"b", "Latin", {}, "Latn", 5000, true},
                     {"c", "Aragonese", {}, "Latn", 100, false},
                     {"d", "English", {}, "Latn", 9000, false},
                     {"e", "Zulu", {}, "Latn", 100, false}};
  languages = std::make_shared<const index_ns::Index>(std::move(index));
  EXPECT_EQ(f.sheet()->languages, (std::vector<std::string>{"English", "Aragonese", "Basque", "Zulu"}));
}

TEST(FamilySheet, WholeFamilyJobAndLastFailure) {
  Fixture f(family_of({file_of("Sample-Regular.ttf", 400)}));
  // The upper-case family name still matches "Sample". A count past the total, 150 of 100, is held
  // at 1.0 so the bar can't run over.
  app::TestProbe::jobs(*f.panel).running[1] = jobs::Running{.source = "lib", .family = "SAMPLE", .done = 150, .total = 100, .kind = jobs::Kind::Install};
  auto s = f.sheet();
  ASSERT_TRUE(s->job);
  EXPECT_EQ(s->job->kind, jobs::Kind::Install);
  EXPECT_EQ(s->job->progress, 1.0F);
  // With a total of 0 there is nothing to divide by: the job still shows, but without a fraction.
  app::TestProbe::jobs(*f.panel).running[1].total = 0;
  EXPECT_EQ(f.sheet()->job->progress, std::nullopt);
  // A job for one file shows on that file's line only.
  app::TestProbe::jobs(*f.panel).running[1].detail = "Sample-Regular.ttf";
  s = f.sheet();
  EXPECT_FALSE(s->job);
  EXPECT_TRUE(std::holds_alternative<rows::Action::Working>(s->lines.front().action.kind));

  // The job above is still running, so the failure has to appear beside it. Message, kind and
  // retry request reach the record unchanged.
  app::TestProbe::failures(*f.panel)[app::family_key("lib", "Sample")] =
      app::Failure{"no network", app::DownloadRequest{app::DownloadFamily{0}}, jobs::Kind::Preview};
  s = f.sheet();
  ASSERT_TRUE(s->failed);
  EXPECT_EQ(s->failed->message, "no network");
  EXPECT_EQ(s->failed->kind, jobs::Kind::Preview);
  EXPECT_EQ(s->failed->retry, app::DownloadRequest{app::DownloadFamily{0}});
}

TEST(FamilySheet, StoreFacesGiveTheSystemFontsRowAndSharing) {
  Fixture f(family_of({file_of("Sample-Regular.ttf", 400)}));
  // The system face comes first and is the bolder one, so neither the store list nor the sample
  // face can come out right by simply taking the first entry.
  f.install({face_of(Source::System, "/usr/share/fonts/Sample-Bold.ttf", 700), face_of(Source::Store, "/store/Sample-Regular.ttf")});
  auto s = f.sheet();
  ASSERT_EQ(s->store_faces.size(), 1U);
  EXPECT_EQ(s->store_faces.front().path, std::filesystem::path("/store/Sample-Regular.ttf"));
  ASSERT_TRUE(s->system_fonts);
  // Only paths of store faces are listed; the system copy under /usr/share is left out.
  EXPECT_EQ(s->system_fonts->paths, std::vector<std::filesystem::path>{"/store/Sample-Regular.ttf"});
  // The upright 400 stands for the family whichever catalog it came from.
  ASSERT_TRUE(s->sample_face);
  EXPECT_EQ(*std::get<specimen::HeldFace::Shown>(s->sample_face->held).face->path,
            std::filesystem::path("/store/Sample-Regular.ttf"));
  // The record asks the store anew on each build, so flipping the flag is enough and the panel
  // need not be made again.
  f.store->sharing = false;
  EXPECT_FALSE(f.sheet()->can_share);
}

}  // namespace details_sheet_test
}  // namespace tovrin_font_manager::panel::details
