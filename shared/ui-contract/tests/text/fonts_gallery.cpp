// Draws the UI fonts headless into PNG files, for a person to look at: the default faces, East
// Asian text in the proportional row with and without fitting, and a Thai face found on demand.
//
//   tovrin_ui_contract_fonts_gallery OUTPUT_FOLDER NOTO_SANS_CJK_FILE

#include <gui/headless.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui/text.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/fonts/on_demand.hpp"
#include "tovrin_ui_contract/fonts/reader.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"
#include "fontconfig_source.hpp"

namespace fonts_gallery {

namespace fonts = tovrin_ui_contract::fonts;

constexpr gui::Color32 PAPER{250, 250, 247, 255};
constexpr gui::Color32 INK{30, 32, 36, 255};
constexpr gui::Color32 ROW{222, 232, 250, 255};
constexpr gui::Color32 GUIDE{220, 60, 60, 255};

struct Line {
  std::string text;
  gui::FontId font;
  bool row_box = false;
};

// Paints the lines top to bottom; a boxed line shows its row and a red rule on its baseline.
void paint(const gui::Context& ctx, const std::vector<Line>& lines) {
  const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
  float y = 24.0F;
  for (const auto& line : lines) {
    gui::LayoutJob job;
    gui::TextFormat format;
    format.font_id = line.font;
    format.color = INK;
    if (line.row_box) format.background = ROW;
    job.append(line.text, 0.0F, format);
    auto galley = gui::layout(ctx, job);
    const gui::Pos2 at{24.0F, y};
    painter.galley(at, galley, INK);
    if (line.row_box && !galley->rows.empty() && !galley->rows[0].glyphs.empty()) {
      const float baseline = y + galley->rows[0].glyphs[0].pos.y;
      painter.line_segment({24.0F, baseline}, {24.0F + galley->rect.width(), baseline}, gui::Stroke{1.0F, GUIDE});
    }
    y += galley->rect.height() + 14.0F;
  }
}

std::vector<std::uint8_t> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scene {
  std::string name;
  std::function<void(const gui::Context&)> setup;
  std::vector<Line> lines;
};

std::vector<Scene> scenes(const std::string& cjk_file) {
  const auto p = [](float size) { return gui::FontId{size, gui::FontFamily::proportional()}; };
  std::vector<Scene> out;
  out.push_back({"defaults",
                 [](const gui::Context& ctx) { fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {}); },
                 {{"Inter Regular: The quick brown fox jumps, 0123456789", p(24)},
                  {"Inter SemiBold: Ärger über Ökonomie", {24, gui::FontFamily::named("semibold")}},
                  {"Hack: let x = {0O1lI}; // mono", gui::FontId::monospace(22)},
                  {"Icons: \uE618 \uE61F \uE624 \uE625 \uF8FF", p(28)},
                  {"Ubuntu Light beneath: \u2153 \u0192 \u02C9", p(24)}}});
  out.push_back({"cjk-rows",
                 [cjk_file](const gui::Context& ctx) {
                   fonts::stack::Stack s;
                   s.definitions = fonts::defaults::deflated_default_definitions();
                   auto cjk = std::make_shared<const gui::FontData>(gui::FontData::from_owned(read(cjk_file)));
                   s.definitions.font_data["Noto Sans CJK JP"] = cjk;
                   s.definitions.font_data["Noto Sans CJK JP natural"] = cjk;
                   s.definitions.families[gui::FontFamily::named("fitted")] = {"Inter-Regular", "Noto Sans CJK JP"};
                   s.definitions.families[gui::FontFamily::named("natural")] = {"Inter-Regular", "Noto Sans CJK JP natural"};
                   const std::vector<std::string> rows{"Noto Sans CJK JP"};
                   s.fit_into_rows(rows);
                   s.install(ctx);
                 },
                 {{"Fitted: Row 漢字かなカナ한글「引用」 gy", {26, gui::FontFamily::named("fitted")}, true},
                  {"Natural: Row 漢字かなカナ한글「引用」 gy", {26, gui::FontFamily::named("natural")}, true},
                  {"Fitted: 體鬱 Mixed line of text", {18, gui::FontFamily::named("fitted")}, true}}});
  out.push_back({"on-demand-thai",
                 [](const gui::Context& ctx) {
                   fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {});
                   fonts::on_demand::OnDemandFonts record;
                   record.source = std::make_shared<fontconfig_source::FontconfigSource>("Thai", "th");
                   fonts::on_demand::OnDemandFonts::install(std::move(record), ctx);
                 },
                 {{"On demand: ภาษาไทย สวัสดีครับ", p(26), true}, {"Latin stays Inter: Thai script", p(26), true}}});
  return out;
}

}  // namespace fonts_gallery

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER NOTO_SANS_CJK_FILE\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::filesystem::create_directories(out);
  for (const auto& scene : fonts_gallery::scenes(argv[2])) {
    auto surface = gui::headless::Surface::create(800, 360);
    if (!surface) {
      std::fprintf(stderr, "no headless surface: %s\n", surface.error().c_str());
      return 1;
    }
    tovrin_ui_testing::Harness h;
    scene.setup(h.ctx());
    gui::ColorImage image;
    // A few frames: fonts steps run and on-demand faces arrive. Each is drawn, so that the
    // textures it changed reach the surface.
    for (int i = 0; i < 4; ++i) {
      const auto output = h.frame([&](const gui::Context& ctx) { fonts_gallery::paint(ctx, scene.lines); });
      image = surface->render(output, fonts_gallery::PAPER);
    }
    const auto path = out / (scene.name + ".png");
    if (!gui::png::write_file(path, image)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
