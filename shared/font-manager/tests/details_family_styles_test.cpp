// The details sheet's style lines from installed, previewed and index files, and its slider records.

#include "panel/details_family_styles.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin_font_manager::panel::details {
namespace details_family_styles_test {

namespace index_ns = tovrin_font_store::index;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

// A store with a preview service address turns detail previews on; nothing is ever served.
class PreviewStore final : public store::NoStore {
 public:
  std::optional<std::string> address;
  std::optional<std::string> preview_service() const override { return address; }
};

// The hash is derived from the path, so each path gives a distinct and predictable key. Tests use
// that key, such as "sha-fonts/Sample[wght].ttf", to reach a file's sliders.
index_ns::FontFile file_of(std::string path, std::string style, std::uint16_t weight,
                           std::vector<index_ns::Axis> axes = {}) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.sha256 = "sha-" + f.path;
  f.style = std::move(style);
  f.weight = weight;
  f.axes = std::move(axes);
  return f;
}

// Leaves the face's variable flag at its default; a test that needs a variable instance sets it
// afterwards.
FaceInfo face_of(Source source, std::string path, std::string style, float weight = 400) {
  FaceInfo f;
  f.source = source;
  f.path = std::move(path);
  f.style = std::move(style);
  f.weight = weight;
  return f;
}

// Holds everything a FamilyStyles is built from. Tests change the fields between calls, and the
// next styles() or lines() picks the changes up without a new panel.
struct Sheet {
  std::shared_ptr<PreviewStore> store = std::make_shared<PreviewStore>();
  std::unique_ptr<app::FontsPanel> panel;
  app::FontsPanelWords panel_words = app::FontsPanelWords::english();
  DetailsWords words = DetailsWords::english();
  index_ns::Index index;
  std::vector<FaceInfo> installed;
  std::vector<FaceInfo> store_faces;
  // Being unset differs from being an empty list: unset reaches FamilyStyles as a null pointer.
  std::optional<std::vector<FaceInfo>> previewed;
  std::optional<jobs::Running> job;
  std::vector<std::size_t> detail_files;

  explicit Sheet(bool previews, index_ns::Family family) {
    // Only the presence of an address matters here. It is set before the panel is constructed over
    // the store, so the panel has it from the start.
    if (previews) store->address = "https://127.0.0.1:9";
    panel = std::make_unique<app::FontsPanel>(app::Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        store, std::unexpected(std::string("no index"))});
    panel->subsets().begin(0.0, [] {});
    index.families.push_back(std::move(family));
  }
  // The previewed faces and the job are passed as pointers into this Sheet's optionals, so the
  // result must not be used after either is reset or the Sheet is gone.
  FamilyStyles styles() const {
    return FamilyStyles{*panel, panel_words, words, index, index.families.front(), "Sample", installed, store_faces,
                        previewed ? &*previewed : nullptr, job ? &*job : nullptr};
  }
  std::vector<rows::StyleLine> lines() {
    // Cleared first, so that the indices left behind belong to this call alone.
    detail_files.clear();
    return styles().lines(detail_files);
  }
};

std::vector<std::string> labels(const std::vector<rows::StyleLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.label);
  return out;
}

// The curated argument is stored as mirrored, the flag that decides whether a variable file is
// split into instance lines.
index_ns::Family family_of(std::vector<index_ns::FontFile> files, bool curated = true) {
  index_ns::Family f;
  f.family = "Sample";
  f.files = std::move(files);
  f.mirrored = curated;
  return f;
}

TEST(StyleLines, AnInstalledStoreFileReplacesItsIndexLine) {
  Sheet s(false, family_of({file_of("fonts/Sample-Regular.ttf", "normal", 400), file_of("fonts/Sample-Bold.ttf", "normal", 700)}));
  // The style is left empty on purpose: with weight 400 the line is still labelled "Regular". This
  // path and the index path differ in their directories and share the file name.
  const FaceInfo face = face_of(Source::Store, "/store/sample/Sample-Regular.ttf", "");
  s.installed = {face, face_of(Source::System, "/usr/share/fonts/Sample-Light.ttf", "Light")};
  s.store_faces = {face};
  const auto lines = s.lines();
  // Two installed faces and two index files give three lines, because the index's Regular is
  // covered by the installed one. Installed lines come first, then what is left of the index.
  EXPECT_EQ(labels(lines), (std::vector<std::string>{"Regular", "Light", "Bold"}));
  // A face from the store can be removed from the sheet; the system face on the next line offers
  // no action.
  EXPECT_TRUE(std::holds_alternative<rows::Action::Remove>(lines[0].action.kind));
  EXPECT_TRUE(std::holds_alternative<rows::Action::None>(lines[1].action.kind));
  ASSERT_TRUE(lines[0].face);
  EXPECT_EQ(std::get<specimen::HeldFace::Shown>(lines[0].face->held).owner, faces::Owner::Installed);
  // Without detail previews the index file has one line and no face.
  EXPECT_FALSE(lines[2].face);
  EXPECT_EQ(std::get<rows::Action::Install>(lines[2].action.kind).path, "fonts/Sample-Bold.ttf");
  EXPECT_TRUE(s.detail_files.empty());

  FamilyStyles system = s.styles();
  // Set on a FamilyStyles built from the same data, so the only change is that the index's Bold
  // line goes away.
  system.system_only = true;
  EXPECT_EQ(labels(system.lines(s.detail_files)), (std::vector<std::string>{"Regular", "Light"}));
}

TEST(StyleLines, JobsShowAsWorkingOnTheirLines) {
  Sheet s(false, family_of({file_of("fonts/Sample-Bold.ttf", "normal", 700), file_of("fonts/Sample-Thin.ttf", "normal", 100)}));
  const FaceInfo face = face_of(Source::Store, "/store/sample/Sample-Regular.ttf", "Regular");
  s.installed = {face};
  s.store_faces = {face};
  // The detail equals the index path of Bold, which ties the job to that one line. Its progress is
  // 25 / 100 = 0.25, and Thin on the next line stays installable.
  s.job = jobs::Running{.family = "Sample", .detail = "fonts/Sample-Bold.ttf", .done = 25, .total = 100, .kind = jobs::Kind::Install};
  auto lines = s.lines();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(std::get<rows::Action::Working>(lines[1].action.kind).progress, 0.25F);
  EXPECT_TRUE(std::holds_alternative<rows::Action::Install>(lines[2].action.kind));
  // A whole-family job changes no line.
  s.job->detail.reset();
  lines = s.lines();
  EXPECT_TRUE(std::holds_alternative<rows::Action::Install>(lines[1].action.kind));
  // Removing one file marks its installed face.
  s.job = jobs::Running{.family = "Sample", .detail = "/store/sample/Sample-Regular.ttf", .kind = jobs::Kind::Remove};
  lines = s.lines();
  // This job was made without done or total, so the line is working but has no fraction to show.
  EXPECT_EQ(std::get<rows::Action::Working>(lines[0].action.kind).progress, std::nullopt);
}

TEST(StyleLines, PreviewedFacesStandForTheirFile) {
  Sheet s(true, family_of({file_of("fonts/Sample-Regular.ttf", "normal", 400), file_of("fonts/Sample-Bold.ttf", "normal", 700)}));
  // The cached copy and the index's Bold share a file name, not a directory. That is enough for
  // the preview to take Bold's place instead of adding a third line.
  s.previewed = std::vector<FaceInfo>{face_of(Source::Memory, "/cache/Sample-Bold.ttf", "Bold", 700)};
  const auto lines = s.lines();
  EXPECT_EQ(labels(lines), (std::vector<std::string>{"Regular", "Bold"}));
  ASSERT_TRUE(lines[1].face);
  EXPECT_EQ(std::get<specimen::HeldFace::Shown>(lines[1].face->held).owner, faces::Owner::Preview);
  // A previewed face is not an installed one, so its line still offers to install the index file.
  EXPECT_EQ(std::get<rows::Action::Install>(lines[1].action.kind).path, "fonts/Sample-Bold.ttf");
  // Only the file without previewed faces went to the detail subsets.
  EXPECT_EQ(s.detail_files, std::vector<std::size_t>{0});
}

TEST(StyleLines, AVariableFileGivesItsInstancesThenTheAdjustableLine) {
  auto variable = file_of("fonts/Sample[wght].ttf", "normal", 400, {{"wght", 100, 900}, {"opsz", 14, 14}});
  // The second tag of Thin starts with a space, and it is missing from the values the line ends up
  // with: only wght 100 is left.
  variable.instances = {{"Thin", {{"wght", 100}, {" bad", 1}}}, {"Black", {{"wght", 900}}}};
  Sheet s(true, family_of({variable}));
  // The slider is moved to 650 before the lines are built. The key is the file's hash, not its
  // path.
  s.panel->axis_values_of("sha-fonts/Sample[wght].ttf") = {{{'w', 'g', 'h', 't'}, 650}};
  auto lines = s.lines();
  // The range in the last label is that of the wght axis; the opsz axis, which runs from 14 to 14,
  // leaves no trace in it.
  EXPECT_EQ(labels(lines), (std::vector<std::string>{"Thin", "Black", "Variable 100\u2013900"}));
  EXPECT_EQ(lines[0].axis_values, (axes::AxisValues{{{'w', 'g', 'h', 't'}, 100}}));
  EXPECT_TRUE(lines[2].adjustable);
  EXPECT_TRUE(std::holds_alternative<rows::Action::None>(lines[2].action.kind));
  // The adjustable line follows its file's sliders as they stand when it is drawn.
  EXPECT_EQ(lines[2].axes_file, "sha-fonts/Sample[wght].ttf");
  EXPECT_EQ(rows::shown_values(lines[2], s.panel->axis_values()), (axes::AxisValues{{{'w', 'g', 'h', 't'}, 650}}));
  s.panel->axis_values_of("sha-fonts/Sample[wght].ttf") = {{{'w', 'g', 'h', 't'}, 300}};
  EXPECT_EQ(rows::shown_values(lines[2], s.panel->axis_values()), (axes::AxisValues{{{'w', 'g', 'h', 't'}, 300}}));
  // An instance line keeps its own values: Thin stays at 100 while the slider of the same file
  // stands at 300.
  EXPECT_EQ(rows::shown_values(lines[0], s.panel->axis_values()), (axes::AxisValues{{{'w', 'g', 'h', 't'}, 100}}));
  EXPECT_EQ(s.detail_files, std::vector<std::size_t>{0});
  // Without a subset at hand the index's axes stand in; the degenerate one is dropped.
  const auto records = s.styles().file_axes(s.detail_files);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].key, "sha-fonts/Sample[wght].ttf");
  EXPECT_EQ(records[0].label, "Variable 100\u2013900");
  ASSERT_EQ(records[0].axes.size(), 1U);
  // The index axis was given only its ends, 100 and 900. The default of 400 equals the weight the
  // file was made with.
  EXPECT_EQ(records[0].axes[0].default_value, 400.0F);

  // The same file without instances: Default, then the adjustable line.
  s.index.families.front().files.front().instances.clear();
  EXPECT_EQ(labels(s.lines()), (std::vector<std::string>{"Default", "Variable 100\u2013900"}));
  // An uncurated family gets one plain line per file.
  s.index.families.front().mirrored = false;
  lines = s.lines();
  EXPECT_EQ(labels(lines), (std::vector<std::string>{"Variable 100\u2013900"}));
  // The label still names the range, but the line has no sliders to follow.
  EXPECT_FALSE(lines[0].adjustable);
}

// Lines that share a label each say what tells them apart: Inter's static Thin beside the Thin of
// its variable files, two variable files' Thins, two static files of one style, and an index
// family's static file beside its variable file's instance. A label no other line has stays bare.
TEST(StyleLines, LinesSharingALabelSayWhatTellsThemApart) {
  // Marks the face as one instance of a variable file. The label is told apart by this flag, not
  // by the ".var" in the file name.
  const auto instance = [](std::string path, std::string style, float weight) {
    FaceInfo f = face_of(Source::System, std::move(path), std::move(style), weight);
    f.variable = true;
    return f;
  };
  // Each row gives the installed faces and the labels expected in the same order. In the second
  // row "Variable" alone would still leave two equal labels, so the file name follows it. In the
  // third the directories and sources differ too, but only the file name is shown.
  const struct {
    const char* name;
    std::vector<FaceInfo> installed;
    std::vector<std::string> labels;
  } cases[] = {
      {"a static file and a variable file",
       {face_of(Source::System, "/fonts/Inter-Thin.otf", "Thin", 100), instance("/fonts/Inter.var.ttf", "Thin", 100),
        face_of(Source::System, "/fonts/Inter-Bold.otf", "Bold", 700)},
       {"Thin \u00B7 Inter-Thin.otf", "Thin \u00B7 Variable", "Bold"}},
      {"two variable files",
       {face_of(Source::System, "/fonts/Inter-Thin.otf", "Thin", 100), instance("/fonts/Inter.var.ttf", "Thin", 100),
        instance("/fonts/Inter-roman.var.ttf", "Thin", 100)},
       {"Thin \u00B7 Inter-Thin.otf", "Thin \u00B7 Variable \u00B7 Inter.var.ttf",
        "Thin \u00B7 Variable \u00B7 Inter-roman.var.ttf"}},
      {"two static files",
       {face_of(Source::System, "/a/Sample-Regular.ttf", "Regular"), face_of(Source::Store, "/b/Sample.otf", "Regular")},
       {"Regular \u00B7 Sample-Regular.ttf", "Regular \u00B7 Sample.otf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The family has no files, so every line comes from the installed faces.
    Sheet s(false, family_of({}));
    s.installed = c.installed;
    EXPECT_EQ(labels(s.lines()), c.labels);
  }

  auto variable = file_of("fonts/Sample[wght].ttf", "normal", 400, {{"wght", 100, 900}});
  variable.instances = {{"Thin", {{"wght", 100}}}, {"Black", {{"wght", 900}}}};
  // The static file carries no style name of its own; weight 100 makes it "Thin", which then
  // collides with the variable file's first instance. Black and the adjustable line share their
  // labels with no other line and stay as they are.
  Sheet s(true, family_of({file_of("fonts/Sample-Thin.ttf", "normal", 100), variable}));
  EXPECT_EQ(labels(s.lines()), (std::vector<std::string>{"Thin \u00B7 Sample-Thin.ttf", "Thin \u00B7 Variable", "Black",
                                                         "Variable 100\u2013900"}));
}

}  // namespace details_family_styles_test
}  // namespace tovrin_font_manager::panel::details
