// Family cards: the ends each install state offers, the running and failure texts, where the row's
// pieces go from either side and in a card narrower than its ends, the row's least height, and
// a rendering of a card in every state and of two cards right to left.

#include "panel/cards.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "golden.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::browse::cards {
namespace cards_test {

using tovrin_ui_contract::runtime::env::Env;

// Fills a card with the facts, sample and sample size shared by these tests. Curated defaults to
// true so that no E::NotCurated end appears unless a test asks for one, and can_retry,
// failed_kind, face and fallback keep their defaults for the callers that need them to set
// afterwards.
CardData card(std::string_view family, CardState state, bool curated = true) {
  CardData d;
  d.family = family;
  d.facts = "12 styles · Serif";
  d.sample = "The quick brown fox";
  d.state = std::move(state);
  d.curated = curated;
  d.sample_size = 20.0F;
  return d;
}

TEST(CardEnds, EachStateOffersItsEnds) {
  using E = End;
  struct Case {
    const char* name;
    CardData data;
    std::vector<End> ends;
  };
  // Whether a failed card may be retried travels in can_retry beside the state and not inside
  // Failed, so it has to be set after card() returns.
  CardData retrying = card("A", Failed{"disk full"});
  retrying.can_retry = true;
  // The order of the expected ends matters as much as their presence, because FamilyCard::place
  // lays them out in list order: the not-curated mark comes first, then the preview, then the end
  // that installs. The last case shows that the mark depends on curated alone, since Plain offers
  // nothing by itself.
  const Case cases[] = {
      {"running", card("A", Running{0.5F, jobs::Kind::Install}), {E::Status, E::Bar}},
      {"failed, may retry", std::move(retrying), {E::Failure, E::Retry}},
      {"failed, no retry", card("A", Failed{"busy"}), {E::Failure}},
      {"installed", card("A", Installed{}), {E::Installed}},
      {"removable", card("A", Removable{}), {E::Remove}},
      {"plain", card("A", Plain{}), {}},
      {"available", card("A", Available{}), {E::Install}},
      {"available with a preview", card("A", Available{true, false}), {E::Preview, E::Install}},
      {"not curated, both flags", card("A", Available{true, true}, false), {E::NotCurated, E::Preview, E::InstallOptions}},
      {"not curated and plain", card("A", Plain{}, false), {E::NotCurated}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ends_of(c.data);
    EXPECT_EQ(std::vector<End>(got.begin(), got.end()), c.ends);
  }
}

// Reads a label in whichever form it holds its text: static, shared or a word key, which gives its
// English. A null shared text and a label with no text both come back as an empty string, so
// comparing with "" does not tell them apart.
std::string text_of(const contract::props::Label& l) {
  if (const auto* s = l.static_text()) return std::string(*s);
  if (const auto* s = l.shared_text()) return *s ? **s : std::string();
  if (const auto* w = l.word_key()) return std::string(w->english);
  return {};
}

// Percentages are plain digits, rounded half away from zero and saturated.
TEST(CardTexts, TheRunningTextNamesTheJobAndItsProgress) {
  const auto w = FontsBrowseWords::english();
  struct Case {
    CardState state;
    std::string text;
  };
  // 0.426 gives 42.6 and so 43, while 0.125 gives exactly 12.5 and so 13, where rounding half to
  // even would give 12. Negative and NaN progress read as 0, and 1.0e12 stops at 4294967295, the
  // largest 32-bit unsigned value. A kind outside the enum and any state but Running give no text.
  const Case cases[] = {
      {Running{0.426F, jobs::Kind::Install}, "Installing 43 %"},
      {Running{0.0F, jobs::Kind::Install}, "Installing 0 %"},
      {Running{std::nullopt, jobs::Kind::Install}, "Installing\u2026"},
      {Running{0.5F, jobs::Kind::Remove}, "Removing 50 %"},
      {Running{0.125F, jobs::Kind::Preview}, "Downloading 13 %"},
      {Running{std::nullopt, jobs::Kind::SystemFonts}, "Updating system fonts\u2026"},
      {Running{-0.3F, jobs::Kind::Install}, "Installing 0 %"},
      {Running{1.0e12F, jobs::Kind::Install}, "Installing 4294967295 %"},
      {Running{std::numeric_limits<float>::quiet_NaN(), jobs::Kind::Install}, "Installing 0 %"},
      {Running{0.5F, static_cast<jobs::Kind>(7)}, ""},
      {Installed{}, ""},
      {Failed{"x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FamilyCard(card("Alpha", c.state)).running_text(w), c.text);
  }
}

TEST(CardTexts, TheFailureTextNamesTheJobWithTheMessageAsItsTooltip) {
  const auto w = FontsBrowseWords::english();
  const struct {
    jobs::Kind kind;
    const char* text;
  } kinds[] = {{jobs::Kind::Install, "Couldn't install"},
               {jobs::Kind::Remove, "Couldn't remove"},
               {jobs::Kind::Preview, "Couldn't download"},
               {jobs::Kind::SystemFonts, "Couldn't update system fonts"}};
  // The kind that failed chooses the label, while the message held by Failed goes unchanged into
  // the tooltip; the same message under all four kinds shows that the two do not mix.
  for (const auto& k : kinds) {
    CardData d = card("Alpha", Failed{"The font store is read-only."});
    d.failed_kind = k.kind;
    const auto t = FamilyCard(std::move(d)).failed_text(w);
    EXPECT_EQ(text_of(t.common().label), k.text);
    EXPECT_EQ(text_of(t.common().tooltip), "The font store is read-only.");
  }
  // A card that has not failed yields a text with neither label nor tooltip, so nothing of the
  // failure wording can leak into other states.
  const auto none = FamilyCard(card("Alpha", Installed{})).failed_text(w);
  EXPECT_TRUE(none.common().label.empty());
  EXPECT_TRUE(none.common().tooltip.empty());
}

// Cards' labels come from a bounded set of kept texts whose evicted entries lend their room to new
// ones: a label still held keeps its text, and every new name gets its own.
TEST(CardTexts, LabelsKeepTheirTextsWhileNewNamesPassThroughTheKeptOnes) {
  const std::string held_name = "A family scrolled out of sight";
  // This copy of the label outlives the temporary card it came from. It must go on reading the
  // same name while the loops below ask for hundreds of other texts.
  const contract::props::Label held = FamilyCard(card(held_name, Installed{})).common().label;
  // The second round asks for the same 400 names again, so a name whose entry was given up in
  // between must get its own text back and not that of the entry's newer user.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 400; ++i) {
      const std::string name = "Family number " + std::to_string(i);
      ASSERT_EQ(text_of(FamilyCard(card(name, Installed{})).common().label), name);
    }
  }
  EXPECT_EQ(text_of(held), held_name);
  // Asking for the held name anew must also give the right text, whether or not its entry is still
  // among the kept ones.
  EXPECT_EQ(text_of(FamilyCard(card(held_name, Installed{})).common().label), held_name);
}

// Whole numbers that make the rectangles below easy to work out by hand: the row starts at 12, is
// 30 high and ends at 42, and the specimen starts 6 further down, at 48.
FamilyCardStyle plain_style() {
  FamilyCardStyle s;
  s.pad = 12.0F;
  s.gap = 6.0F;
  s.row_least = 30.0F;
  return s;
}

TEST(CardGeometry, EndsTakeTheTrailingSideTheNameTheLeadingAndTheFactsWhatIsLeft) {
  using E = End;
  FamilyCard::Plan three;
  // Sizes are given as width and height. The last end is as tall as the row and the others are
  // lower, so the expected rectangles also show the centring: 20 high in a row from 12 to 42 lies
  // from 17 to 37.
  three.ends = {{E::NotCurated, {80, 20}}, {E::Preview, {50, 18}}, {E::InstallOptions, {90, 30}}};
  three.name = {100, 18};
  three.specimen = {576, 24};
  three.row = 30;
  FamilyCard::Plan none = three;
  none.ends.clear();
  struct Case {
    const char* name;
    const FamilyCard::Plan* plan;
    float width;
    bool rtl;
    std::vector<gui::Rect> ends;
    gui::Rect name_rect;
    gui::Rect facts;
    bool facts_shown;
  };
  // At width 600 the content runs from 12 to 588. The ends are placed back from 588 with gaps of
  // 6: 498 to 588, 442 to 492, 356 to 436. The name takes 12 to 112 and the facts get 118 to 350.
  // Right to left mirrors each x to 600 - x, so 356 to 436 becomes 164 to 244. At width 150 the
  // middle end's slot is cut to 12 to 42, and its 50 points centred on 27 give 2 to 52.
  const Case cases[] = {
      {"left to right", &three, 600, false,
       {{{356, 17}, {436, 37}}, {{442, 18}, {492, 36}}, {{498, 12}, {588, 42}}},
       {{12, 18}, {112, 36}}, {{118, 12}, {350, 42}}, true},
      {"right to left", &three, 600, true,
       {{{164, 17}, {244, 37}}, {{108, 18}, {158, 36}}, {{12, 12}, {102, 42}}},
       {{488, 18}, {588, 36}}, {{250, 12}, {482, 42}}, true},
      // The ends keep their size over clipped slots; the name's slot and the facts go.
      {"narrower than its ends", &three, 150, false,
       {{{-28, 17}, {52, 37}}, {{2, 18}, {52, 36}}, {{48, 12}, {138, 42}}},
       {{12, 18}, {12, 36}}, {{12, 12}, {12, 42}}, false},
      {"no ends", &none, 600, false, {}, {{12, 18}, {112, 36}}, {{118, 12}, {588, 42}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The card's height of 84 is the sum of its parts: 12 + 30 + 6 + 24 + 12.
    const auto g = FamilyCard::place(*c.plan, plain_style(), {{0, 0}, {c.width, 84}}, c.rtl);
    ASSERT_EQ(g.ends.size(), c.ends.size());
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_EQ(g.ends[i].end, c.plan->ends[i].end) << "kept in list order";
      EXPECT_EQ(g.ends[i].rect, c.ends[i]) << i;
    }
    EXPECT_EQ(g.name, c.name_rect);
    EXPECT_EQ(g.facts, c.facts);
    EXPECT_EQ(g.facts_shown, c.facts_shown);
    // The specimen spans the width between the paddings in either direction, so one expectation
    // serves all cases. The max keeps its right edge from falling left of its left edge in a card
    // too narrow for both paddings.
    EXPECT_EQ(g.specimen, (gui::Rect{{12, 48}, {std::max(c.width - 12.0F, 12.0F), 72}}));
  }
}

// ---- In frames ----

const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("cards_test.page")};

using tovrin_host_testing::HeldJobs;

// Draws lists of cards in a headless harness and keeps what the last frame gave: the cards'
// rectangles, their outputs and the full output to render or search. Work the cards queue waits in
// jobs until a test runs it, so a test decides between which frames a face arrives.
struct Sheet {
  tovrin_ui_testing::Harness h{spec()};
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  std::vector<gui::Rect> rects;
  std::vector<CardOutput> outputs;
  gui::FullOutput out;

  Sheet() {
    // The fonts and the jobs service are installed before any frame is drawn, so the first frame
    // already measures its text with these fonts and queues its work on the held jobs.
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
    tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), jobs);
  }
  // Lanes left unrun hold the queue, which holds the jobs service.
  ~Sheet() { jobs->clear(); }
  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    // The operating system is fixed to Linux after the host's shell facts are filled in, so what
    // depends on it does not vary with the machine that runs the tests.
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }
  // The cards stacked from the top at their measured heights, `width` wide.
  void frame(const std::function<std::vector<CardData>()>& make, float width, bool rtl = false) {
    // Both lists are emptied first, so after several frames they still describe only the last one,
    // with entry i belonging to card i.
    rects.clear();
    outputs.clear();
    h.advance(0.05);
    out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        Env env = Env::of(ui);
        const auto& t = *env.inherited().tokens->tokens;
        // The background is painted before the cards so that it lies under them; the panel itself
        // has no frame of its own.
        ui.painter().rect_filled({{0, 0}, {width, 2000}}, {},
                                 tovrin_ui_contract::runtime::theme::color::token(
                                     t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
        // The direction is set on the local environment and its key recomputed before run_in hands
        // that environment to the cards. Cards shown outside run_in would not see the change.
        tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
        env.local_mut().recompute_key();
        Env::run_in(ui, env, [&](gui::Ui& in) {
          in.allocate_ui_with_layout({width, 2000.0F}, gui::Layout::top_down(), [&](gui::Ui& col) {
            // Without spacing between items the cards touch, and each rectangle's height is the
            // card's alone.
            col.spacing_mut().item_spacing.y = 0.0F;
            int i = 0;
            // The cards are built afresh by make in each frame because they are moved into the
            // widgets here. The id comes from the position and not from the family, so a card
            // keeps its id from frame to frame and two cards of one family would not clash.
            for (CardData& d : make()) {
              const gui::Id id = gui::Id::make("cards_test.card").with(i++);
              std::optional<FamilyCard> slot(FamilyCard(std::move(d)).id(id));
              outputs.push_back(contract::show_leaf(slot, col));
              rects.push_back(outputs.back().response.rect());
            }
          });
        });
      });
    });
  }
};

// A card's height is its padding, its row, the gap and its specimen's line (its size's own row,
// with a face or without); an empty name with no ends still keeps the row's least height (small
// controls).
TEST(CardFrame, TheRowNeverFallsBelowItsLeastHeight) {
  Sheet s;
  const auto make = [] {
    std::vector<CardData> v;
    v.push_back(card("", Plain{}));
    v.push_back(card("Alpha", Installed{}));
    return v;
  };
  s.frame(make, 400);
  s.frame(make, 400);
  // Two frames were drawn but only two rectangles are expected, since frame() drops those of the
  // frame before.
  ASSERT_EQ(s.rects.size(), 2U);
  // The style is resolved inside a frame because its tokens come from the environment of a live
  // Ui; the optional carries it out of the callbacks. The small control size is passed explicitly,
  // as it decides the row's least height.
  std::optional<FamilyCardStyle> style;
  (void)s.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto& tokens = *Env::of(ui).inherited().tokens;
      style = FamilyCard::style(tovrin_ui_contract::style::cx::StyleCx(tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Small, {})).style;
    });
  });
  ASSERT_TRUE(style);
  EXPECT_GT(style->row_least, 0.0F);
  for (const gui::Rect& r : s.rects) EXPECT_FLOAT_EQ(r.width(), 400.0F);
  // The 20.0F is the sample size card() sets, so both have to change together.
  EXPECT_FLOAT_EQ(s.rects[0].height(),
                  2.0F * style->pad + style->row_least + style->gap + faces::sample_row(20.0F, 1.0F).height);
  EXPECT_GE(s.rects[1].height(), s.rects[0].height()) << "an end may raise the row, never lower it";
}

// The bar shows the job's progress when it is known and is indeterminate only without one.
TEST(CardFrame, TheBarIsIndeterminateOnlyWithoutAProgress) {
  Sheet s;
  s.h.set_accessibility(true);
  const auto make = [] {
    std::vector<CardData> v;
    // A progress of zero is the telling case: it is a known value and must show 0%, though a test
    // for truth on the number would take it for none.
    v.push_back(card("Alpha", Running{0.0F, jobs::Kind::Install}));
    v.push_back(card("Bravo", Running{std::nullopt, jobs::Kind::Install}));
    return v;
  };
  s.frame(make, 500);
  s.frame(make, 500);
  const auto tree = nlohmann::json::parse(s.h.tree());
  std::vector<std::string> bars;
  for (const auto& n : tree["nodes"]) {
    // The fallback "none" stands for a node without a value, which is how an indeterminate bar
    // appears in the tree. The bar's label repeats the running text.
    if (n.value("role", "") == "ProgressIndicator") bars.push_back(n.value("label", "") + " = " + n.value("value", "none"));
  }
  EXPECT_EQ(bars, (std::vector<std::string>{"Installing 0 % = 0%", "Installing\u2026 = none"}));
}

// A sheet of the states: every frame is drawn, so the glyph atlas the first frames upload is there
// for the last.
gui::ColorImage render(Sheet& s, const std::function<std::vector<CardData>()>& make, int w, int h, bool rtl) {
  // The failure is added without ending the function through an ASSERT, because those macros
  // return nothing and this function returns an image. The empty image it hands back is caught by
  // the size check on the halves in CardRender.
  auto surface = gui::headless::Surface::create(w, h);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  gui::ColorImage image;
  // The specimens' faces load on the queue's lanes between frames.
  for (int i = 0; i < 6; ++i) {
    // Draw, render and only then run the jobs: work queued by one frame can show in the next at
    // the earliest. The image returned is the sixth, after five runs of the queue.
    s.frame(make, static_cast<float>(w), rtl);
    image = surface->render(s.out, gui::Color32{255, 255, 255, 255});
    s.jobs->run_all();
  }
  return image;
}

// A card whose specimen is drawn in a face of its own, held as a subset in memory.
CardData in_face(CardData d) {
  // The file is read once, on the first call, and its bytes are shared by each card made here, so
  // the key "cards_test.serif" goes with the same bytes throughout the program.
  static const faces::Bytes SERIF = [] {
    std::ifstream in("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", std::ios::binary);
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  d.face = HeldFace{HeldFace::Subset{"cards_test.serif", SERIF}};
  return d;
}

// Two halves of the states, drawn one above the other (the harness's screen is 600 points tall).
std::vector<CardData> first_states() {
  std::vector<CardData> v;
  // The two running cards cover both kinds of bar, one with a known progress and one without.
  v.push_back(in_face(card("Alegreya", Running{0.426F, jobs::Kind::Install})));
  v.push_back(card("Bitter", Running{std::nullopt, jobs::Kind::Preview}));
  CardData failed = card("Cardo", Failed{"The download was cut off."});
  failed.can_retry = true;
  v.push_back(std::move(failed));
  v.push_back(card("Domine", Installed{}));
  return v;
}

// Together with first_states this shows each kind of state at least once; Gelasio also carries the
// not-curated mark and the preview beside its install end.
std::vector<CardData> last_states() {
  std::vector<CardData> v;
  v.push_back(in_face(card("Eczar", Removable{})));
  v.push_back(card("Fraunces", Plain{}));
  v.push_back(card("Gelasio", Available{true, true}, false));
  v.push_back(card("Hahmlet", Available{}));
  return v;
}

// A card's specimen is on the bus by the word "Sample" and carries the text it draws: the sample
// asked for where its face draws it, the face's own letters where the fallback shows those.
TEST(CardFrame, TheSpecimenCarriesTheTextItDraws) {
  const auto bytes = [](const char* path) {
    return std::make_shared<const std::string>(tovrin_test_support::read_file(path));
  };
  const faces::Bytes serif = bytes("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf");
  const faces::Bytes lao = bytes("/usr/share/fonts/truetype/noto/NotoLoopedLao-Regular.ttf");
  const auto make = [&] {
    // Both cards ask for the same Latin sample with the fallback on, so the difference in what
    // they draw comes from their faces. The keys differ as the bytes do.
    std::vector<CardData> v;
    v.push_back(card("Noto Serif", Installed{}));
    v.back().face = HeldFace{HeldFace::Subset{"cards_test.heard.serif", serif}};
    v.back().fallback.on = true;
    v.push_back(card("Noto Looped Lao", Installed{}));
    v.back().face = HeldFace{HeldFace::Subset{"cards_test.heard.lao", lao}};
    v.back().fallback.on = true;
    return v;
  };
  Sheet s;
  s.h.set_accessibility(true);
  // Several rounds are needed because a face held in memory is still loaded through the queue; the
  // checks below read the last frame, when the specimens have their faces.
  for (int i = 0; i < 6; ++i) {
    s.frame(make, 900);
    s.jobs->run_all();
  }
  std::vector<std::string> drawn;
  // Collects each text the frame really painted, so that what the accessibility tree says can be
  // held against it.
  for (const gui::ClippedShape& c : s.out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) drawn.push_back(t->galley->text);
  }
  std::vector<std::string> heard;
  for (const auto& [id, node] : s.h.tree_update()->nodes) {
    if (node.role != gui::access::Role::Label || node.label != "Sample") continue;
    ASSERT_TRUE(node.value);
    heard.push_back(*node.value);
    EXPECT_NE(std::ranges::find(drawn, *node.value), drawn.end()) << *node.value << " is drawn";
  }
  // Nodes are not expected in card order, so the texts are sorted. Strings compare by unsigned
  // bytes, which puts the Latin "T" before the Lao letters, whose UTF-8 starts with 0xE0.
  std::ranges::sort(heard);
  ASSERT_EQ(heard.size(), 2U);
  EXPECT_EQ(heard[0], "The quick brown fox") << "drawn as asked";
  EXPECT_TRUE(heard[1].starts_with("\u0E81 \u0E82")) << heard[1] << ": the face's own Lao letters";
}

TEST(CardRender, EveryStateAndRightToLeft) {
  constexpr int W = 520;
  constexpr int HALF = 320;
  gui::ColorImage states = gui::ColorImage::filled(W, 2 * HALF, {255, 255, 255, 255});
  for (int i = 0; i < 2; ++i) {
    // Each half gets a new Sheet, so no faces, ids or queued work carry over from the first half
    // to the second.
    Sheet s;
    const gui::ColorImage part = render(s, i == 0 ? first_states : last_states, W, HALF, false);
    // Checked before the copy, since the copy relies on rows of exactly W pixels; an empty image
    // from a failed surface stops the test here.
    ASSERT_EQ(part.size[0], W);
    // Pixels lie row after row and both images are equally wide, so a half is one unbroken run:
    // the second starts at 520 * 320 = 166400.
    std::copy(part.pixels.begin(), part.pixels.end(), states.pixels.begin() + static_cast<std::ptrdiff_t>(i) * W * HALF);
  }
  (void)gui::png::write_file("/tmp/family_cards.png", states);
  // The picture is written to /tmp before this comparison and the result of that write is ignored,
  // so a mismatch leaves the new rendering at hand without the write deciding the test.
  golden::expect_matches_golden(states, "family_cards");
  const auto two = [] {
    std::vector<CardData> v;
    // The card with three ends and the one with a progress bar and its own face put the most
    // pieces in the row, which makes them the ones to mirror.
    v.push_back(card("Gelasio", Available{true, true}, false));
    v.push_back(in_face(card("Alegreya", Running{0.426F, jobs::Kind::Install})));
    return v;
  };
  Sheet r;
  const gui::ColorImage mirrored = render(r, two, W, 168, true);
  (void)gui::png::write_file("/tmp/family_cards_rtl.png", mirrored);
  golden::expect_matches_golden(mirrored, "family_cards_rtl");
}

}  // namespace cards_test
}  // namespace tovrin_font_manager::panel::browse::cards
