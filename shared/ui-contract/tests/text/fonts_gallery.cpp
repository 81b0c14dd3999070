// Draws the UI fonts headless into PNG files, for a person to look at: the default faces, East
// Asian text in the proportional row with and without fitting, a Thai face found on demand, the UI
// font set of Japanese, Arabic and traditional-Chinese interfaces, and document faces as samples.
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
#include <memory>
#include <mutex>
#include <span>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include <fontconfig/fontconfig.h>

#include <tovrin_host/services.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "fonts/document.hpp"
#include "tovrin_ui_contract/fonts/language.hpp"
#include "tovrin_ui_contract/fonts/stack/ui_fonts.hpp"
#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "fonts/on_demand.hpp"
#include "fonts/reader.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"
#include "fontconfig_source.hpp"

namespace fonts_gallery {

namespace fonts = tovrin_ui_contract::fonts;

// All four are opaque. PAPER clears the surface, INK draws the text, and ROW and GUIDE show up
// just on boxed lines.
constexpr gui::Color32 PAPER{250, 250, 247, 255};
constexpr gui::Color32 INK{30, 32, 36, 255};
constexpr gui::Color32 ROW{222, 232, 250, 255};
constexpr gui::Color32 GUIDE{220, 60, 60, 255};

struct Line {
  std::string text;
  gui::FontId font;
  // One flag turns on both the fill behind the text and the baseline rule, so a face's placement
  // can be judged against its row.
  bool row_box = false;
};

// Paints the lines top to bottom; a boxed line shows its row and a red rule on its baseline.
void paint(const gui::Context& ctx, const std::vector<Line>& lines) {
  const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
  float y = 24.0F;
  for (const auto& line : lines) {
    // A document face is drawn once it is ready, as a sample would.
    const auto& family = line.font.family;
    // Only families named with the "face:" prefix wait. Others, such as "semibold" or "fitted",
    // are laid out at once, so a scene's setup must have defined them before the first frame.
    if (family.kind == gui::FontFamily::Kind::Name && family.name.starts_with("face:") &&
        fonts::document::DocumentFaces::known(ctx, family.name) != fonts::document::FaceState::Ready) {
      // The skipped line still takes 40 points, so the lines below stay near their final place. A
      // face that is not ready by the last frame leaves this gap in the picture.
      y += 40.0F;
      continue;
    }
    gui::LayoutJob job;
    gui::TextFormat format;
    format.font_id = line.font;
    format.color = INK;
    if (line.row_box) format.background = ROW;
    job.append(line.text, 0.0F, format);
    auto galley = gui::layout(ctx, job);
    const gui::Pos2 at{24.0F, y};
    painter.galley(at, galley, INK);
    // An empty text may give no row or no glyph, and the baseline is read from the first glyph of
    // the first row.
    if (line.row_box && !galley->rows.empty() && !galley->rows[0].glyphs.empty()) {
      // The glyph's position is relative to the galley, so the galley's own top is added. With y
      // at 24 and a glyph at 20, the rule is drawn at 44.
      const float baseline = y + galley->rows[0].glyphs[0].pos.y;
      painter.line_segment({24.0F, baseline}, {24.0F + galley->rect.width(), baseline}, gui::Stroke{1.0F, GUIDE});
    }
    y += galley->rect.height() + 14.0F;
  }
}

// Copies the whole file into memory. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<std::uint8_t> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scene {
  std::string name;
  // Runs once on a fresh context, before the first frame. It installs the fonts and, where the
  // scene needs work off the frame, the held jobs.
  std::function<void(const gui::Context&)> setup;
  std::vector<Line> lines;
  // Runs at the start of every frame's ui.
  std::function<void(const gui::Context&)> each_frame{};
};

// The file fontconfig gives for a family and style; mapped for the life of the program.
std::span<const std::uint8_t> system_face(const std::string& family, const std::string& style) {
  // Owns the mappings behind the returned spans. When the vector grows it moves the pointers, not
  // the mapped bytes, so earlier spans stay valid. No lock guards it, so callers must stay on one
  // thread, as setups and jobs run by run_all do.
  static std::vector<std::shared_ptr<const gui::FontBytes>> kept;
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  // Fontconfig expects both substitutions before a match: the configuration's rules first, then
  // defaults for whatever is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match is the nearest installed font, so a family that is not installed can still yield a
  // file, of another family.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  // The string belongs to the matched pattern, so it is copied into path before that pattern is
  // destroyed.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  auto mapped = gui::FontBytes::map_file(path);
  if (!mapped) return {};
  kept.push_back(*mapped);
  return kept.back()->span();
}

// Lanes are held, and run on the gallery's thread between frames, so that a few frames show every
// sample: a lane run where it is handed over would run under the lock of whoever asked (the fonts'
// checks of a document face are asked for under the fonts' own).
class HeldJobs final : public tovrin_host::Jobs {
 public:
  // Only queues the job. The caller may hold a lock the job itself needs, so nothing runs until
  // run_all.
  void spawn(std::string /*name*/, tovrin_host::Job job) override {
    const std::lock_guard lock(mutex_);
    held_.push_back(std::move(job));
  }
  // Runs what is held, and what those start, until nothing is; whether anything ran.
  bool run_all() {
    bool ran = false;
    for (;;) {
      // Each round takes the whole queue under the lock and runs it after releasing it, because a
      // job may call spawn, which takes the same non-recursive mutex. If two jobs are held and one
      // starts a third, the rounds run two, then one, then find none and return true. A job that
      // always starts another would keep this from returning.
      std::vector<tovrin_host::Job> now;
      {
        const std::lock_guard lock(mutex_);
        now.swap(held_);
      }
      if (now.empty()) return ran;
      for (auto& job : now) job();
      ran = true;
    }
  }

 private:
  std::mutex mutex_;
  std::vector<tovrin_host::Job> held_;
};

// The scene's jobs, made by its setup.
std::shared_ptr<HeldJobs> held_jobs;

// Static storage keeps these lists valid for the whole program, however the entries of
// set.embedded refer to them.
constexpr std::string_view JPAN[] = {"Jpan"};
constexpr std::string_view KORE[] = {"Kore"};
constexpr std::string_view HANS[] = {"Hans"};
constexpr std::string_view HANT[] = {"Hant"};
constexpr std::string_view HANT_HK[] = {"Hant-HK"};
constexpr std::string_view ARAB[] = {"Arab"};

void install_ui_fonts(const gui::Context& ctx, const std::string& cjk_file, std::string language) {
  static std::shared_ptr<const gui::FontBytes> cjk;
  // Mapped on the first call and shared by the later ones, which therefore ignore their cjk_file.
  // The scenes all pass the same path.
  if (!cjk) cjk = *gui::FontBytes::map_file(cjk_file);
  fonts::stack::UiFonts set(std::make_shared<fonts::language::I18nScripts>());
  // The five Noto Sans CJK entries share one mapping and differ in script and in the closing
  // number, 0 to 4, which picks the face inside the collection. The other entries each have a file
  // of their own, hence 0.
  set.embedded = {{"Noto Sans CJK JP", "Regular", JPAN, cjk->span(), {}, 0},
                  {"Noto Sans CJK KR", "Regular", KORE, cjk->span(), {}, 1},
                  {"Noto Sans CJK SC", "Regular", HANS, cjk->span(), {}, 2},
                  {"Noto Sans CJK TC", "Regular", HANT, cjk->span(), {}, 3},
                  {"Noto Sans CJK HK", "Regular", HANT_HK, cjk->span(), {}, 4},
                  {"BIZ UDPGothic", "Regular", JPAN, system_face("BIZ UDPGothic", "Regular"), {}, 0},
                  {"BIZ UDPGothic", "Bold", JPAN, system_face("BIZ UDPGothic", "Bold"), {}, 0},
                  {"Noto Sans Arabic", "Regular", ARAB, system_face("Noto Sans Arabic", "Regular"), {}, 0}};
  set.language = std::move(language);
  (void)set.install(ctx);
}

// Each sample's key is asked every frame; an unknown one has its job submitted.
void ask_samples(const gui::Context& ctx) {
  struct Sample {
    const char* key;
    const char* family;
    const char* style;
    std::vector<std::string> falls_back_to;
  };
  static const std::vector<Sample> samples = {{"face:serif", "DejaVu Serif", "Book", {}},
                                              {"face:cantarell", "Cantarell", "Regular", {}},
                                              {"face:biz", "BIZ UDPGothic", "Regular", {}},
                                              {"face:arabic", "Noto Naskh Arabic", "Regular", {"serif"}}};
  for (const auto& s : samples) {
    // Asking every frame is cheap because any state but Unknown skips the key, so one already
    // submitted is not submitted again.
    if (fonts::document::DocumentFaces::known(ctx, s.key) != fonts::document::FaceState::Unknown) continue;
    // The job runs after this loop has moved on, so it carries its own copy of the sample.
    fonts::document::DocumentFaces::submit(ctx, s.key, [s](const gui::work::Cancel&) -> fonts::document::Result {
      const auto bytes = system_face(s.family, s.style);
      if (bytes.empty()) return std::nullopt;
      // from_static takes no ownership. That holds here because system_face keeps its mappings
      // until the program ends.
      return fonts::document::FaceBytes{{}, s.falls_back_to, gui::FontBytes::from_static(bytes), 0};
    });
  }
}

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
                   // Both names share one FontData. Fitting copies shared data before changing it,
                   // so "natural" keeps the face's own size and offset for comparison.
                   auto cjk = std::make_shared<const gui::FontData>(gui::FontData::from_owned(read(cjk_file)));
                   s.definitions.font_data["Noto Sans CJK JP"] = cjk;
                   s.definitions.font_data["Noto Sans CJK JP natural"] = cjk;
                   s.definitions.families[gui::FontFamily::named("fitted")] = {"Inter-Regular", "Noto Sans CJK JP"};
                   s.definitions.families[gui::FontFamily::named("natural")] = {"Inter-Regular", "Noto Sans CJK JP natural"};
                   const std::vector<std::string> rows{"Noto Sans CJK JP"};
                   // Only the names listed are fitted, and only if they lead no family; here Inter
                   // leads both. A face reaching 0.88 em over a base ascent of 0.8 would be scaled
                   // by 0.8 / 0.88, about 0.91. This must come before the install, which hands the
                   // definitions over.
                   s.fit_into_rows(rows);
                   s.install(ctx);
                 },
                 {{"Fitted: Row 漢字かなカナ한글「引用」 gy", {26, gui::FontFamily::named("fitted")}, true},
                  {"Natural: Row 漢字かなカナ한글「引用」 gy", {26, gui::FontFamily::named("natural")}, true},
                  {"Fitted: 體鬱 Mixed line of text", {18, gui::FontFamily::named("fitted")}, true}}});
  out.push_back({"on-demand-thai",
                 [](const gui::Context& ctx) {
                   fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {});
                   // The search runs off the frame, between the gallery's frames.
                   held_jobs = std::make_shared<HeldJobs>();
                   tovrin_ui_contract::runtime::env::install_jobs(ctx, held_jobs);
                   fonts::on_demand::OnDemandFonts record;
                   // This source offers files for the script "Thai" alone; "th" only sets the
                   // order in which fontconfig sorts them.
                   record.source = std::make_shared<fontconfig_source::FontconfigSource>("Thai", "th");
                   fonts::on_demand::OnDemandFonts::install(std::move(record), ctx);
                 },
                 {{"On demand: ภาษาไทย สวัสดีครับ", p(26), true}, {"Latin stays Inter: Thai script", p(26), true}}});
  const auto ui = [](float size) { return gui::FontId{size, gui::FontFamily::proportional()}; };
  const gui::FontId semibold{22, gui::FontFamily::named("semibold")};
  // The three ui-fonts scenes install the same faces and differ only in language. This one and the
  // zh-TW one both draw 直 骨 角 写, so the regional glyph forms can be compared between the two
  // pictures.
  out.push_back({"ui-fonts-ja", [cjk_file](const gui::Context& ctx) { install_ui_fonts(ctx, cjk_file, "ja"); },
                 {{"日本語の UI: 設定を保存しました 0123", ui(24), true},
                  {"太字: アプリを更新 — Update apps", semibold},
                  {"漢字の字形 (JP): 直 骨 角 写", ui(24)}}});
  out.push_back({"ui-fonts-ar", [cjk_file](const gui::Context& ctx) { install_ui_fonts(ctx, cjk_file, "ar"); },
                 {{"واجهة عربية: حفظ الإعدادات 0123", ui(24), true},
                  {"خط عريض: تحديث التطبيقات", semibold},
                  {"Latin after Arabic: Settings", ui(24)}}});
  out.push_back({"ui-fonts-zh-TW", [cjk_file](const gui::Context& ctx) { install_ui_fonts(ctx, cjk_file, "zh-TW"); },
                 {{"繁體中文介面: 已儲存設定 0123", ui(24), true},
                  {"粗體: 更新應用程式", semibold},
                  {"漢字字形 (TC): 直 骨 角 写", ui(24)}}});
  out.push_back({"document-faces",
                 [](const gui::Context& ctx) {
                   fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {});
                   held_jobs = std::make_shared<HeldJobs>();
                   // Must be in place before the first frame, since ask_samples submits its jobs
                   // from there.
                   tovrin_ui_contract::runtime::env::install_jobs(ctx, held_jobs);
                 },
                 {{"DejaVu Serif sample: Handgloves 1234", {24, gui::FontFamily::named("face:serif")}},
                  {"Cantarell sample: Handgloves 1234", {24, gui::FontFamily::named("face:cantarell")}},
                  {"BIZ UDPGothic: 見本の文字 Handgloves", {24, gui::FontFamily::named("face:biz")}},
                  {"نسخ عربي with serif Latin fallback", {24, gui::FontFamily::named("face:arabic")}},
                  {"Interface text stays Inter", ui(24)}},
                 &ask_samples});
  return out;
}

}  // namespace fonts_gallery

int fonts_gallery_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER NOTO_SANS_CJK_FILE\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::filesystem::create_directories(out);
  for (const auto& scene : fonts_gallery::scenes(argv[2])) {
    // Every scene gets its own surface and harness, so fonts and textures do not carry over to the
    // next one.
    auto surface = gui::headless::Surface::create(800, 360);
    if (!surface) {
      std::fprintf(stderr, "no headless surface: %s\n", surface.error().c_str());
      return 1;
    }
    tovrin_ui_testing::Harness h;
    scene.setup(h.ctx());
    gui::ColorImage image;
    // A few frames: fonts steps run and on-demand faces arrive, and after each frame the jobs it
    // started, until a frame starts none. Each is drawn, so that the textures it changed reach the
    // surface.
    for (int i = 0; i < 32; ++i) {
      const auto output = h.frame([&](const gui::Context& ctx) {
        // Runs before painting, so a sample is already submitted when paint asks for its state.
        if (scene.each_frame) scene.each_frame(ctx);
        fonts_gallery::paint(ctx, scene.lines);
      });
      image = surface->render(output, fonts_gallery::PAPER);
      // Scenes that installed no jobs have a null pointer here and count as having run nothing.
      const bool ran = fonts_gallery::held_jobs && fonts_gallery::held_jobs->run_all();
      // At least four frames are drawn: a new on-demand record only wakes in the first, the second
      // starts the search, and the third can take its face. When jobs ran, another frame follows
      // to show their result, up to 32 in all. Only the last image is written.
      if (i >= 3 && !ran) break;
    }
    // Cleared so that a following scene without jobs finds a null pointer and not this scene's
    // queue.
    fonts_gallery::held_jobs.reset();
    const auto path = out / (scene.name + ".png");
    if (!gui::png::write_file(path, image)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
