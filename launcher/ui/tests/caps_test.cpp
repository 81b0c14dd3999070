/*
 * Checks upper-casing and the caps widgets built on it. The conversion is compared with ICU's own
 * tool, run as a child process, and with a few fixed strings. The widget tests build a page for
 * one frame, then read the painted texts, the tooltips and the accessibility tree out of that
 * frame's output. Tests that switch the shared Georgian flag hold a guard, so that the next test
 * finds it as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <gui/access_tree.hpp>
#include <gui/text.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_ui/i18n/lang.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include "look_harness.hpp"
#include "widgets/caps.hpp"

namespace caps_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
namespace theme = palevo_launcher_ui::theme;
using palevo_launcher_ui::theme::Palette;
using widgets::GEORGIAN_CAPS;

// ICU's own command-line transliterator, full upper-casing in the root locale.
std::string uconv_upper(const std::string& text) {
  // No process is started for empty text. The oracle below asks for an empty run between
  // neighbouring Georgian letters, so a word of seven would otherwise cost several needless
  // processes.
  if (text.empty()) return text;
  // With '%s' a percent sign or backslash in the text stays plain data, and no line feed is added
  // that would come back in the result. The text stands between single quotes in the shell, so it
  // must not hold one itself.
  const std::string command = "printf '%s' '" + text + "' | uconv -x Any-Upper";
  std::string out;
  // pclose runs only when popen gave a pipe. Without one the loop is skipped and the result is
  // empty, which fails the comparison for any text that isn't.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buf[4096];
  std::size_t n = 0;
  while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  return out;
}

// The oracle's answer with the Georgian block U+10D0–U+10FF (three UTF-8 bytes E1 83 90 … E1 83 BF)
// left as it is.
std::string oracle_without_georgian(const std::string& text) {
  std::string out;
  // Bytes waiting to be upper-cased together. They are gathered one at a time, but a character is
  // never cut in two, since a run ends only where a Georgian letter begins.
  std::string run;
  for (std::size_t i = 0; i < text.size();) {
    // Where plain char is signed, the byte E1 would read as a negative number and never equal
    // 0xE1.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const bool georgian = i + 2 < text.size() && b(i) == 0xE1 && ((b(i + 1) == 0x83 && b(i + 2) >= 0x90));
    if (georgian) {
      // The run goes out before the letter to keep the order: "Tbilisi ქალაქი" gives "TBILISI "
      // first, then its six Georgian letters copied as they are.
      out += uconv_upper(run);
      run.clear();
      out.append(text, i, 3);
      i += 3;
    } else {
      run.push_back(text[i++]);
    }
  }
  // What follows the last Georgian letter, or the whole text when it has none.
  return out + uconv_upper(run);
}

// Puts the process-wide flag back at the end of the scope, also when a failed ASSERT leaves the
// test early.
class FlagGuard {
 public:
  FlagGuard() : saved_(GEORGIAN_CAPS.load()) {}
  ~FlagGuard() { GEORGIAN_CAPS.store(saved_); }

 private:
  bool saved_;
};

TEST(Upper, FullMappingAgainstIcuTransliterator) {
  FlagGuard flag;
  // "ß", "ﬁ", "ŉ" and "ΐ" grow to several characters. The signs @ [ ` { stand right beside the
  // ASCII letter ranges, so a range that is one too wide shows.
  const std::string texts[] = {"Straße", "µ and ÿ", "ﬁx ǆ ŉ", "中文 日本語 123 !?", "Привет, ΐ", "ქართული ენა", "Tbilisi ქალაქი", "",
                             "plain ASCII: az AZ 09 ~{}[]_@`"};
  for (bool caps : {false, true}) {
    GEORGIAN_CAPS.store(caps);
    for (const auto& t : texts) {
      EXPECT_EQ(widgets::upper(t), caps ? uconv_upper(t) : oracle_without_georgian(t)) << t << " flag " << caps;
    }
  }
  GEORGIAN_CAPS.store(false);
  EXPECT_EQ(widgets::upper("Straße"), "STRASSE");  // one letter longer
  // Both characters leave Latin-1: U+00B5 becomes the Greek capital U+039C, and U+00FF becomes
  // U+0178.
  EXPECT_EQ(widgets::upper("µÿ"), "\u039C\u0178");
  EXPECT_EQ(widgets::upper("ქართ"), "ქართ");
  GEORGIAN_CAPS.store(true);
  // Each capital lies 0xBC0 above its small letter: U+10E5 + 0xBC0 = U+1CA5.
  EXPECT_EQ(widgets::upper("ქართ"), "\u1CA5\u1C90\u1CA0\u1C97");
}

// What one frame painted and reported.
struct Painted {
  std::vector<std::shared_ptr<const gui::Galley>> texts;  // in painting order, page layer
  std::vector<std::string> tooltips;
  // Points into out, so a Painted has to stay where it was built. It is null when the frame
  // reported no accessibility update.
  const gui::access::TreeUpdate* tree = nullptr;
  gui::FullOutput out;

  explicit Painted(gui::FullOutput o) : out(std::move(o)) {
    for (const auto& layer : out.layers) {
      for (const auto& clipped : layer.shapes) {
        const auto* text = std::get_if<gui::shape::Text>(&clipped.shape.v);
        if (text == nullptr) continue;
        if (layer.layer.order == gui::Order::Tooltip) tooltips.push_back(text->galley->text);
        else texts.push_back(text->galley);
      }
    }
    if (out.platform_output.accessibility_update) tree = &*out.platform_output.accessibility_update;
  }
  // Null both when there is no tree and when the tree lacks the id, so tests assert it before
  // reading through it.
  const gui::access::Node* node(gui::Id id) const { return tree != nullptr ? tree->find(gui::access::node_id(id)) : nullptr; }
};

class Caps : public ::testing::Test {
 protected:
  // Accessibility is turned on before the first frame, because node() has nothing to search
  // without a tree.
  Caps() { gui::access::set_enabled(f.ctx, true); }
  Painted frame(const std::function<void(gui::Ui&)>& page) { return Painted(f.frame(page)); }
  look_harness::Frames f;
};

TEST_F(Caps, CapsJobIsOneSectionInTheGivenFormat) {
  std::shared_ptr<const gui::Galley> g;
  f.frame([&](gui::Ui& ui) { g = widgets::caps(ui.ctx(), "Latest release\nnotes", "mono", Palette::LIGHT.bad, 11, 1.65F); });
  EXPECT_EQ(g->text, "LATEST RELEASE\nNOTES");
  EXPECT_EQ(g->rows.size(), 2U);  // lines break only at the newline
  std::shared_ptr<const gui::Galley> wide;
  f.frame([&](gui::Ui& ui) { wide = widgets::caps(ui.ctx(), "Latest release\nnotes", "mono", Palette::LIGHT.bad, 11, 3.0F); });
  // The spacing grows by 1.35 a character. The longer row, "LATEST RELEASE", has 14 of them, about
  // 18 in all, so a margin of 10 leaves room for rounding.
  EXPECT_GT(wide->rect.width(), g->rect.width() + 10 * 1.0F);  // letter spacing after every character
  for (const auto& v : g->rows[0].visuals.vertices) EXPECT_EQ(v.color, Palette::LIGHT.bad);
}

TEST_F(Caps, HudIsItsTextsSizeAndReadsInTheCallersCase) {
  gui::Response label{f.ctx, {}, {}};
  gui::Response empty{f.ctx, {}, {}};
  std::shared_ptr<const gui::Galley> laid;
  auto p = frame([&](gui::Ui& ui) {
    laid = widgets::caps(ui.ctx(), "Status", "mono", Palette::LIGHT.ink, 11, 1.65F);
    label = widgets::hud(ui, "Status", Palette::LIGHT.ink);
    empty = widgets::hud(ui, "", Palette::LIGHT.ink);
  });
  EXPECT_EQ(label.rect().size(), laid->rect.size());
  // The label senses hovering only and takes no clicks.
  EXPECT_EQ(label.sense().bits, gui::Sense::hover().bits);
  EXPECT_EQ(empty.rect().width(), 0.0F);
  ASSERT_TRUE(p.node(label.id()));
  EXPECT_EQ(p.node(label.id())->role, gui::access::Role::Label);
  EXPECT_EQ(p.node(label.id())->label, "Status");
  EXPECT_EQ(p.texts.at(0)->text, "STATUS");
}

// A Georgian caps label is drawn in Mtavruli only when the face has every capital; what it reads
// to a screen reader stays in the catalog's Mkhedruli either way.
TEST_F(Caps, GeorgianHudFollowsTheFacesCapitals) {
  FlagGuard flag;
  const auto ka = *palevo_launcher_ui::i18n::lang::Lang::from_code("ka");
  const std::string label(palevo_launcher_ui::i18n::translate::tr_ctx(ka, "", "Status"));
  ASSERT_EQ(label, "მდგომარეობა");
  for (const bool caps : {false, true}) {
    GEORGIAN_CAPS.store(caps);
    gui::Response hud{f.ctx, {}, {}};
    auto p = frame([&](gui::Ui& ui) { hud = widgets::hud(ui, label, Palette::LIGHT.ink); });
    ASSERT_FALSE(p.texts.empty());
    EXPECT_EQ(p.texts.at(0)->text, caps ? uconv_upper(label) : label) << caps;
    ASSERT_TRUE(p.node(hud.id()));
    EXPECT_EQ(p.node(hud.id())->label, label) << caps;
  }
  // Guards the loop above: if upper-casing left this label alone, both flag values would expect
  // the same text and prove nothing.
  EXPECT_NE(uconv_upper(label), label);
}

TEST_F(Caps, HudLineIsCutToTheRoomAndShowsTheWholeTextOnHover) {
  const std::vector<widgets::HudSpan> spans = {{"Build ", Palette::LIGHT.ink_faint}, {"nightly-20260101", Palette::LIGHT.good}};
  struct Case {
    float max_width;
    float room;
    bool cut;
  };
  // A larger maximum is held to the room; a negative one shows no more than the "…".
  for (const Case c : {Case{1000, 400, false}, Case{60, 400, true}, Case{1000, 50, true}, Case{-5, 400, true}}) {
    gui::Response r{f.ctx, {}, {}};
    // Kept as one callable so that the hover frames below build exactly the widget that was
    // measured.
    auto run = [&](gui::Ui& ui) {
      gui::UiBuilder b;
      b.max_rect = gui::Rect::from_min_size({10, 10}, {c.room, 40});
      auto child = ui.new_child(std::move(b));
      r = widgets::hud_elided_spans(child, spans, c.max_width);
    };
    auto p = frame(run);
    const auto& g = p.texts.back();
    EXPECT_EQ(g->rows.size(), 1U);
    // The smaller of maximum and room is the bound: 50 for {1000, 50}. For -5 the floor of 12
    // leaves space for the "…" alone.
    EXPECT_LE(r.rect().width(), std::max(std::min(c.max_width, c.room), 12.0F)) << c.max_width;
    EXPECT_EQ(g->elided, c.cut) << c.max_width << " " << c.room;
    EXPECT_EQ(p.node(r.id())->label, "Build nightly-20260101");
    // Hovered past the tooltip delay.
    std::vector<std::string> tips;
    for (int i = 0; i < 4; ++i) {
      f.hover(r.rect().center());
      // Overwritten each time, so only the last hovered frame counts.
      tips = frame(run).tooltips;
    }
    if (c.cut) {
      EXPECT_EQ(tips, (std::vector<std::string>{"Build nightly-20260101"})) << c.max_width;
    } else {
      EXPECT_TRUE(tips.empty());
      EXPECT_EQ(g->text, "BUILD NIGHTLY-20260101");
    }
  }
}

TEST_F(Caps, EyebrowIsANumberedRowOfHudTextsHeardAsOneHeading) {
  gui::Rect row{};
  gui::Rect room{};
  auto p = frame([&](gui::Ui& ui) {
    room = ui.available_rect_before_wrap();
    // Taken before the row is built, since building it moves the cursor. The row's height is
    // measured from here to the bottom of what was laid out.
    const gui::Pos2 start = ui.cursor().min;
    widgets::eyebrow(ui, "01", "Features");
    row = gui::Rect{start, {room.max.x, ui.min_rect().max.y}};
  });
  EXPECT_EQ(row.height(), 34.0F);
  ASSERT_EQ(p.texts.size(), 3U);
  const std::vector<std::string> shown = {p.texts[0]->text, p.texts[1]->text, p.texts[2]->text};
  EXPECT_EQ(shown, (std::vector<std::string>{"01", " / ", "FEATURES"}));
  // Faint number and slash, muted label, side by side with no gap.
  EXPECT_EQ(p.texts[0]->rows[0].visuals.vertices.front().color, Palette::LIGHT.ink_faint);
  EXPECT_EQ(p.texts[2]->rows[0].visuals.vertices.front().color, Palette::LIGHT.ink_muted);
  // One node, a heading in the caller's case: a screen reader hears "01 / Features" once, not the
  // number, the slash and the title as three labels.
  std::vector<std::string> heard;
  for (const auto& [id, node] : p.tree->nodes) {
    if (node.label && (node.role == gui::access::Role::Label || node.role == gui::access::Role::Heading))
      heard.push_back(std::string(gui::access::role_name(node.role)) + ":" + *node.label);
  }
  EXPECT_EQ(heard, std::vector<std::string>{"Heading:01 / Features"});
}

TEST_F(Caps, HeadingIsDisplayFaceTightened) {
  // Only a description of the text is returned, so no frame is needed.
  const gui::RichText h = widgets::heading("Apps", Palette::LIGHT.ink, 30);
  EXPECT_EQ(h.text, "Apps");
  EXPECT_EQ(h.family, gui::FontFamily::named("display"));
  EXPECT_EQ(h.size, 30.0F);
  EXPECT_EQ(h.color, Palette::LIGHT.ink);
  // -0.6 is 2% of the size of 30, taken off between letters.
  EXPECT_FLOAT_EQ(h.extra_letter_spacing, -0.6F);
  EXPECT_FALSE(h.strong);
}

TEST_F(Caps, WordmarkSetsTheSuiteWordApart) {
  using palevo_launcher_core::catalog::Rgb;
  auto app = [](std::string_view name) {
    return palevo_launcher_core::catalog::TovrinApp{.name = name, .ink_light = Rgb{200, 10, 10}, .ink_dark = Rgb{10, 200, 10}};
  };
  // The distinct vertex colours of the last painted text's first row, in order of first
  // appearance. "PhotoTovrin" gives the strong ink first, then the app's own.
  auto colours = [&](std::string_view name, bool accent) {
    std::vector<gui::Color32> seen;
    auto p = frame([&](gui::Ui& ui) { widgets::wordmark_in(ui, app(name), accent, 16); });
    for (const auto& v : p.texts.back()->rows[0].visuals.vertices) {
      if (std::find(seen.begin(), seen.end(), v.color) == seen.end()) seen.push_back(v.color);
    }
    return seen;
  };
  const gui::Color32 light_ink{200, 10, 10, 255};
  EXPECT_EQ(colours("Tovrin", true), (std::vector<gui::Color32>{light_ink}));
  EXPECT_EQ(colours("PhotoTovrin", true), (std::vector<gui::Color32>{Palette::LIGHT.ink_strong, light_ink}));
  EXPECT_EQ(colours("Photo Tovrin", false), (std::vector<gui::Color32>{Palette::LIGHT.ink_strong, Palette::LIGHT.ink_muted}));
  // A lower-case "tovrin" inside a word isn't set apart, so one colour is left even with the
  // accent on.
  EXPECT_EQ(colours("Phototovrin", true), (std::vector<gui::Color32>{Palette::LIGHT.ink_strong}));
  theme::apply(f.ctx, theme::ThemeChoice::Dark);
  EXPECT_EQ(colours("Tovrin", true), (std::vector<gui::Color32>{{10, 200, 10, 255}}));
}

}  // namespace

}  // namespace caps_test
