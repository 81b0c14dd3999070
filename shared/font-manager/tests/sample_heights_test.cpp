// The Size control against what the panel draws, headless, over fonts from Debian's packages copied
// into the test's own font folder: each sample line of the Browse and Installed lists and of the
// details sheet, in three scripts at five sizes, against FreeType's own rendering of the same
// characters in the same face at the same size; and the cards' height as the size goes up and
// comes back down.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "tovrin_font_manager/panel/view.hpp"

#include <gui/access.hpp>
#include <gui/fonts.hpp>
#include <gui/output.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host_testing/held_jobs.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_utf8/decode.hpp>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel_frames.hpp"

namespace tovrin_font_manager::panel::app {
namespace sample_heights_test {

namespace fs = std::filesystem;
namespace index_ns = tovrin_font_store::index;
using gui::access::Role;

// Faces of Latin, Cyrillic and Japanese with their ink's usual reach: deep descenders (P052), tall
// ascenders (Noto Sans), ideographs standing high (BIZ UDGothic, WenQuanYi Micro Hei).
struct Font {
  const char* path;
  const char* family;
};
constexpr Font FONTS[] = {
    {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", "C059"},
    {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", "P052"},
    {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "Cantarell"},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Noto Sans"},
    {"/usr/share/fonts/truetype/bizud-gothic/BIZUDGothic-Regular.ttf", "BIZ UDGothic"},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "WenQuanYi Micro Hei"},
};
constexpr float SIZES[] = {12.0F, 18.0F, 24.0F, 36.0F, 72.0F};
constexpr float WIDTH = 1400.0F;
constexpr float HEIGHT = 1500.0F;

std::vector<char32_t> characters(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = tovrin_utf8::decode(text, at);
    out.push_back(d.value);
    at += d.length;
  }
  return out;
}

// FreeType with nothing of the panel between it and the face.
class FreeType {
 public:
  FreeType() { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~FreeType() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (ok_) FT_Done_FreeType(library_);
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // Whether the face has a glyph of every character of the text but its spaces.
  bool covers(const std::string& file, long index, std::string_view text) {
    FT_Face face = open(file, index);
    if (face == nullptr) return false;
    return std::ranges::all_of(characters(text),
                               [&](char32_t c) { return c == U' ' || FT_Get_Char_Index(face, c) != 0; });
  }
  // How many rows of pixels the face's glyphs of `chars` span together at `pixels` to the em, as
  // FreeType renders them with its light hinting; none when it has no glyph of one of them.
  std::optional<long> rows(const std::string& file, long index, const std::vector<char32_t>& chars, float pixels) {
    FT_Face face = open(file, index);
    if (face == nullptr || FT_Set_Char_Size(face, 0, std::lround(pixels * 64.0F), 72, 72) != 0) return std::nullopt;
    long top = -100000;
    long bottom = 100000;
    for (const char32_t c : chars) {
      if (c == U' ' || c == U'\u2026') continue;
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      if (glyph == 0) return std::nullopt;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0 ||
          FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return std::nullopt;
      }
      const FT_GlyphSlot slot = face->glyph;
      if (slot->bitmap.rows == 0) continue;
      top = std::max<long>(top, slot->bitmap_top);
      bottom = std::min<long>(bottom, slot->bitmap_top - static_cast<long>(slot->bitmap.rows));
    }
    if (top < bottom) return std::nullopt;
    return top - bottom;
  }

 private:
  FT_Face open(const std::string& file, long index) {
    const std::string key = file + "#" + std::to_string(index);
    if (const auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (!ok_ || FT_New_Face(library_, file.c_str(), index, &face) != 0) return nullptr;
    faces_[key] = face;
    return face;
  }
  FT_Library library_ = nullptr;
  bool ok_ = false;
  std::map<std::string, FT_Face> faces_;
};

index_ns::Index families() {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  index.sources = {lib};
  for (const Font& font : FONTS) {
    index_ns::Family f;
    f.family = font.family;
    f.source = "lib";
    f.categories = {"SERIF"};
    index_ns::FontFile file;
    file.path = fs::path(font.path).filename().string();
    file.weight = 400;
    f.files = {file};
    index.families.push_back(std::move(f));
  }
  return index;
}

// One sample line as the frame drew it: its box, the ink of its glyphs and what they were drawn of.
struct Drawn {
  std::string label;  // its box's, as a screen reader hears it
  gui::Rect box;
  gui::Rect ink;
  std::string file;  // the face's file, and its index in it
  long index = 0;
  float size = 0.0F;  // what it was laid out at
  std::vector<char32_t> chars;
};

// The panel over the test's own font folder, its faces loaded by jobs the test runs.
class Panel final : public panel_frames::Frames {
 public:
  Panel() : Frames(WIDTH) {
    const fs::path folder = home_ / "Library/Fonts";
    fs::create_directories(folder);
    for (const Font& font : FONTS) fs::copy_file(font.path, folder / fs::path(font.path).filename());
    tovrin_font_catalog::env::FontEnv env;
    env.root = home_.path();
    env.home = home_.path();
    env.platform = tovrin_font_catalog::env::Platform::MacOs;
    auto catalog = tovrin_font_catalog::catalog::Catalog::with_font_service(
        std::make_shared<tovrin_font_catalog::catalog::Catalog>(env), false);
    catalog->ensure();
    panel = std::make_unique<FontsPanel>(Options{std::move(catalog), std::make_shared<store::NoStore>(), families()});
    tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), held);
    h.screen_size() = {WIDTH, HEIGHT};
  }
  // Held jobs may keep what keeps the panel: dropped first, they break the ring.
  ~Panel() override {
    held->clear();
    panel.reset();
  }

  // Frames with the faces' loads run and the fonts' checks of them answered between them, until
  // a frame asks for no other at once.
  void settle() {
    const auto fonts = gui::fonts(h.ctx());
    for (int i = 0; i < 12; ++i) {
      const gui::FullOutput out = frame();
      held->run_all();
      ASSERT_TRUE(fonts->wait_for_checks(std::chrono::seconds(60))) << fonts->checks_waiting() << " checks waiting";
      last_ = out;
      if (i > 2 && out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay > gui::Duration::zero()) return;
    }
  }

  // The sample lines drawn in the boxes of the labels that `heard` takes.
  template <class Heard>
  std::vector<Drawn> lines(std::string_view text, Heard heard) const {
    std::vector<gui::Rect> boxes;
    std::vector<std::string> labels;
    for (const auto* node : nodes(Role::Label)) {
      if (node->label && node->bounds && heard(*node->label)) {
        boxes.push_back(*node->bounds);
        labels.push_back(*node->label);
      }
    }
    std::vector<Drawn> out;
    for (const gui::ClippedShape& c : last_.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
      if (t == nullptr || !t->galley || t->galley->text != text || !t->galley->job ||
          t->galley->job->sections.empty() || t->galley->rows.empty()) {
        continue;
      }
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Its own box clips the line; a line behind a dialog lies in the dialog's boxes too.
        const gui::Rect& b = boxes[i];
        const gui::Rect& clip = c.clip_rect;
        if (clip.min.x < b.min.x - 0.5F || clip.min.y < b.min.y - 0.5F || clip.max.x > b.max.x + 0.5F ||
            clip.max.y > b.max.y + 0.5F) {
          continue;
        }
        const gui::FontId& font = t->galley->job->sections.front().format.font_id;
        Drawn d;
        d.label = labels[i];
        d.box = boxes[i];
        const gui::Vec2 at{t->pos.x, t->pos.y};
        d.ink = {t->galley->mesh_bounds.min + at, t->galley->mesh_bounds.max + at};
        d.ink = d.ink.intersect(c.clip_rect);
        d.size = font.size;
        for (const Font& f : FONTS) {
          const std::string name = fs::path(f.path).filename().string();
          if (const auto found = font.family.name.find(name); found != std::string::npos) {
            d.file = (home_ / "Library/Fonts" / name).string();
            const auto hash = font.family.name.find('#', found);
            if (hash != std::string::npos) d.index = std::stol(font.family.name.substr(hash + 1));
          }
        }
        for (const auto& row : t->galley->rows)
          for (const auto& g : row.glyphs) d.chars.push_back(g.chr);
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  // The heights of the family cards, in the list's order.
  std::vector<float> card_heights() const {
    std::vector<float> out;
    const auto card = [](const std::string& label) {
      return std::ranges::any_of(FONTS, [&](const Font& f) { return label.starts_with(std::string(f.family) + ","); });
    };
    for (const auto* node : nodes(Role::ListItem))
      if (node->label && card(*node->label) && node->bounds) out.push_back(node->bounds->height());
    return out;
  }

  std::shared_ptr<tovrin_host_testing::HeldJobs> held = std::make_shared<tovrin_host_testing::HeldJobs>();
  std::unique_ptr<FontsPanel> panel;

 protected:
  void draw(gui::Ui& ui) override { (void)FontsPanelView(*panel).show(ui); }

 private:
  tovrin_test_support::TempDir home_;
  gui::FullOutput last_;
};

bool installed_everywhere() {
  return std::ranges::all_of(FONTS, [](const Font& f) { return fs::exists(f.path); });
}

// What is wrong with the lines drawn, a line each: a line whose ink the row holds is drawn at the
// size asked, within a pixel of FreeType's own height for the same characters; its ink keeps clear
// of its box's first and last rows of pixels; and the rows hold these faces' usual ink at every size.
std::string faults_of(const std::vector<Drawn>& lines, float size, float ppp, FreeType& freetype) {
  std::string out;
  for (const Drawn& d : lines) {
    const std::string at = d.label + " at " + std::to_string(static_cast<int>(size)) + " pt";
    const auto rows = freetype.rows(d.file, d.index, d.chars, size * ppp);
    if (!rows) {
      out += at + ": FreeType draws none of it (" + d.file + ")\n";
      continue;
    }
    const float top = std::round(d.box.min.y * ppp);
    const long box_rows = std::lround(std::floor(d.box.height() * ppp + 0.01F));
    if (*rows > box_rows - 2) {
      out += at + ": its row of " + std::to_string(box_rows) + " px does not hold the " + std::to_string(*rows) +
             " px FreeType draws\n";
      continue;
    }
    const long drawn = std::lround(d.ink.height() * ppp);
    if (std::abs(drawn - *rows) > 1) {
      out += at + ": drawn " + std::to_string(drawn) + " px tall (laid out at " + std::to_string(d.size) +
             " pt) where FreeType draws " + std::to_string(*rows) + " px\n";
    }
    if (d.ink.min.y * ppp < top + 1.0F - 0.01F || d.ink.max.y * ppp > top + static_cast<float>(box_rows) - 1.0F + 0.01F)
      out += at + ": its ink reaches its box's first or last row of pixels\n";
  }
  return out;
}

// Latin, Cyrillic and Japanese, each at every size of the Size control in both lists and in the
// details sheet of one of the families that draw it: every line is drawn at the size asked.
TEST(SampleHeights, EveryLineIsDrawnAtTheSizeTheControlSays) {
  if (!installed_everywhere()) GTEST_SKIP() << "a font package is missing";
  Panel p;
  FreeType freetype;
  const float ppp = p.h.ctx().pixels_per_point();
  const struct {
    const char* script;
    std::string_view text;
    const char* sheet;  // whose details sheet is opened
  } scripts[] = {{"Latin", samples::PANGRAM, "P052"},
                 {"Cyrillic", *samples::language("ru"), "Noto Sans"},
                 {"Japanese", *samples::language("ja"), "BIZ UDGothic"}};
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.script);
    std::size_t drawing = 0;  // the families whose faces draw the text
    for (const Font& f : FONTS) drawing += freetype.covers(f.path, 0, script.text) ? 1 : 0;
    ASSERT_GE(drawing, 2U);
    p.panel->sample_field() = std::string(script.text);
    std::size_t sheet = 0;
    while (std::string_view(FONTS[sheet].family) != script.sheet) ++sheet;
    for (const float size : SIZES) {
      p.panel->set_sample_size(size);
      std::string faults;
      for (const Tab tab : {Tab::Browse, Tab::Installed}) {
        p.panel->select_tab(tab);
        p.settle();
        std::vector<Drawn> lines = p.lines(script.text, [](const std::string& l) { return l == "Sample"; });
        std::erase_if(lines, [&](const Drawn& d) { return !freetype.covers(d.file, d.index, script.text); });
        for (Drawn& d : lines) d.label = (tab == Tab::Browse ? "Browse card, " : "Installed card, ") + d.file;
        EXPECT_GE(lines.size(), drawing) << size << " pt: the cards of the faces that draw the text";
        faults += faults_of(lines, size, ppp, freetype);
      }
      p.panel->select_tab(Tab::Browse);
      p.panel->open_details(IndexTarget{sheet});
      p.settle();
      const std::string heard = std::string(": ") + std::string(script.text);
      std::vector<Drawn> rows = p.lines(script.text, [&](const std::string& l) { return l.ends_with(heard); });
      EXPECT_EQ(rows.size(), 1U) << size << " pt: the sheet's style row";
      // The sheet shows its styles at 24 pt at least.
      faults += faults_of(rows, std::max(size, 24.0F), ppp, freetype);
      p.panel->close_details();
      p.settle();
      EXPECT_EQ(faults, "") << size << " pt";
    }
  }
}

// After 72 pt, back at 12 the cards are as low as 12 pt needs, in either list.
TEST(SampleHeights, CardsGetLowerAgainWhenTheSizeComesDown) {
  if (!installed_everywhere()) GTEST_SKIP() << "a font package is missing";
  Panel p;
  for (const Tab tab : {Tab::Browse, Tab::Installed}) {
    SCOPED_TRACE(tab == Tab::Browse ? "Browse" : "Installed");
    p.panel->select_tab(tab);
    p.panel->set_sample_size(12.0F);
    p.settle();
    const std::vector<float> low = p.card_heights();
    ASSERT_GE(low.size(), std::size(FONTS));
    p.panel->set_sample_size(72.0F);
    p.settle();
    const std::vector<float> high = p.card_heights();
    ASSERT_EQ(high.size(), low.size());
    EXPECT_GT(high.front(), low.front() + 50.0F);
    for (const float size : {12.0F, 36.0F, 12.0F}) {
      p.panel->set_sample_size(size);
      p.settle();
      const std::vector<float> now = p.card_heights();
      if (size == 12.0F) EXPECT_EQ(now, low);
      else EXPECT_LT(now.front(), high.front()) << size;
    }
  }
}

}  // namespace sample_heights_test
}  // namespace tovrin_font_manager::panel::app
