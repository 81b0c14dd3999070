// The axis sliders group: instance matching and applying, a slider's edits as edits of the whole
// list, and the group in frames (one key step on an empty list writes one pair), drawn to a PNG.

#include "axes_sliders_view.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <tovrin_ui_contract/contract/body/adapter.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tovrin_font_manager::axes::sliders {
namespace axes_sliders_view_test {

namespace value = tovrin_behavior::value;
using tovrin_ui_contract::runtime::env::label::Label;

constexpr std::array<char, 4> WGHT{'w', 'g', 'h', 't'};
constexpr std::array<char, 4> WDTH{'w', 'd', 't', 'h'};
constexpr std::array<char, 4> OPSZ{'o', 'p', 's', 'z'};

FontAxis axis(std::array<char, 4> tag, float min, float def, float max, std::string name = {}) {
  return FontAxis{std::move(name), tag, min, def, max, false};
}

TEST(StylePicker, MatchingAndApplyingInstances) {
  const std::vector<FontAxis> axes{axis(WGHT, 100, 400, 900), axis(WDTH, 75, 100, 125)};
  const std::vector<NamedInstance> instances{
      {"Empty", {}}, {"Bold", {{WGHT, 700}}}, {"Condensed Bold", {{WGHT, 700}, {WDTH, 75}}}, {"Optical", {{OPSZ, 12}}}};
  const struct {
    const char* name;
    AxisValues stored;
    std::optional<std::size_t> matched;
  } cases[] = {
      {"nothing stored: the defaults match no instance", {}, std::nullopt},
      {"within 0.005", {{WGHT, 700.004F}}, 1},
      {"a difference of 0.01 is custom", {{WGHT, 700.01F}}, std::nullopt},
      {"the first matching instance wins", {{WGHT, 700}, {WDTH, 75}}, 1},
      {"a value past the range counts clamped", {{WGHT, 2000}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(matched_instance(c.stored, axes, instances, std::nullopt), c.matched) << c.name;
  // The face hint moves the weight's starting value.
  EXPECT_EQ(matched_instance({}, axes, instances, FaceHint{700, false}), 1U);
  // A tag the file has no axis for never matches.
  EXPECT_EQ(matched_instance({}, axes, {instances[3]}, std::nullopt), std::nullopt);

  // Applying replaces the first pair of a tag, appends missing tags and keeps the others.
  const AxisValues stored{{OPSZ, 14}, {WGHT, 300}, {WGHT, 500}};
  EXPECT_EQ(with_instance(stored, instances[2]), (AxisValues{{OPSZ, 14}, {WGHT, 700}, {WGHT, 500}, {WDTH, 75}}));
}

TEST(AxisSliderEdits, EveryNumberOfAnEditBecomesAWholeList) {
  using E = value::EditEvent<double>;
  using L = value::EditEvent<AxisValues>;
  const FontAxis wght = axis(WGHT, 100, 400, 900);
  const AxisValues current{{WDTH, 90}, {WGHT, 300}};
  auto with = [&](float v) { return AxisValues{{WDTH, 90}, {WGHT, v}}; };
  const auto source = value::EditSource{std::make_shared<const std::string>("drag"), 1, 2};
  const struct {
    const char* name;
    E in;
    L out;
  } cases[] = {
      {"set, clamped", E{E::Set{value::Shared<double>(1200.0), 300.0, source}}, L{L::Set{value::Shared<AxisValues>(with(900)), with(300), source}}},
      {"begin", E{E::Begin{7, 300.0, source}}, L{L::Begin{7, with(300), source}}},
      {"begin without a start", E{E::Begin{7, std::nullopt, source}}, L{L::Begin{7, std::nullopt, source}}},
      {"propose", E{E::Propose{7, value::Shared<double>(450.5)}}, L{L::Propose{7, value::Shared<AxisValues>(with(450.5F))}}},
      {"commit", E{E::Commit{7, value::Shared<double>(500.0), 300.0}}, L{L::Commit{7, value::Shared<AxisValues>(with(500)), with(300)}}},
      {"cancel back", E{E::Cancel{7, value::CancelReason::Lost, E::BackTo{300.0}}}, L{L::Cancel{7, value::CancelReason::Lost, L::BackTo{with(300)}}}},
      {"cancel keeping", E{E::Cancel{7, value::CancelReason::Lost, E::Keep{}}}, L{L::Cancel{7, value::CancelReason::Lost, L::Keep{}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_event(c.in, current, wght), c.out) << c.name;
  // An axis the list lacks is appended; a NaN pair of its tag is the one replaced.
  EXPECT_EQ(list_event(E{E::Set{value::Shared<double>(600.0), std::nullopt, {}}}, {{WDTH, 90}}, wght),
            (L{L::Set{value::Shared<AxisValues>(AxisValues{{WDTH, 90}, {WGHT, 600}}), std::nullopt, {}}}));
}

struct Group {
  tovrin_ui_testing::Harness h;
  AxisValues values;
  std::vector<FontAxis> axes{axis(WGHT, 100, 400, 900, "Weight"), axis(WDTH, 75, 100, 125), axis(OPSZ, 14, 14, 32),
                             FontAxis{"", {'H', 'I', 'D', 'E'}, 0, 0, 1, true}, axis({'G', 'R', 'A', 'D'}, 0, 0, 1)};
  std::vector<NamedInstance> instances;
  std::optional<AxisSlidersShown> last;
  const gui::Id body = gui::Id::make("axes_sliders_view_test.body");

  Group() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
  gui::FullOutput frame(std::vector<gui::Event> events = {}, std::optional<gui::Id> focus = {}) {
    h.advance(0.05);
    bool first_pass = true;
    return h.frame(
        [&](const gui::Context& ctx) {
          // A page without a frame: the panel's own fill would be the toolkit's, not the theme's.
          gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& page) {
            gui::Ui ui = page.new_child(gui::UiBuilder{.max_rect = gui::Rect::from_min_size({12, 12}, {300, 300})});
            if (focus) {
              tovrin_ui_contract::runtime::focus::request_now(ui.ctx(),
                                                              tovrin_ui_contract::runtime::focus::policy::bare(*focus));
            }
            tovrin_ui_contract::contract::body::BodyCx cx;
            cx.id = body;
            AxisSliders group{Label::text("Variable 100\u2013900"),
                              tovrin_ui_contract::contract::values::Bind<AxisValues>::value(values), axes};
            group.key = "sha-of-file";
            group.instances = instances;
            // A pass the edit reruns shows no edits of its own: the frame's result is the edited pass.
            AxisSlidersShown shown = group.show(ui, cx);
            if (first_pass || !shown.events.empty() || shown.picked) last = std::move(shown);
            first_pass = false;
          });
        },
        std::move(events));
  }
  // The slider of an axis's slider field.
  gui::Id slider(std::size_t axis) const { return tovrin_ui_widgets::form::slider_field::slider_id(group().with(axis)); }
  gui::Id style() const { return group().with(std::string_view("style")); }
  gui::Id group() const { return body.with("axis_sliders").with(std::string_view("sha-of-file")); }
};

std::vector<gui::Event> tap(gui::Key k) {
  return {gui::event::Key{k, std::nullopt, true, false, {}}, gui::event::Key{k, std::nullopt, false, false, {}}};
}

TEST(AxisSlidersFrames, OneStepOnAnEmptyListWritesOnePair) {
  Group g;
  g.frame();
  g.frame();
  g.frame({}, g.slider(1));
  g.frame();
  EXPECT_TRUE(g.values.empty()) << "showing writes nothing";
  g.frame(tap(gui::Key::ArrowRight));
  // The width axis steps by 1 from its default; the other axes keep showing theirs.
  EXPECT_EQ(g.values, (AxisValues{{WDTH, 101}}));
  ASSERT_TRUE(g.last);
  ASSERT_EQ(g.last->events.size(), 1U);
  const auto* set = std::get_if<value::EditEvent<AxisValues>::Set>(&g.last->events[0].kind);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->value.get(), g.values);
  // The value before the edit becomes a whole list too.
  EXPECT_EQ(set->from, (AxisValues{{WDTH, 100}}));
  EXPECT_FALSE(g.last->picked);

  // The unit-range axis steps by a hundredth, and its pair is appended after the first.
  g.frame({}, g.slider(4));
  g.frame(tap(gui::Key::ArrowRight));
  ASSERT_EQ(g.values.size(), 2U);
  EXPECT_EQ(g.values[0], (std::pair{WDTH, 101.0F}));
  EXPECT_EQ(g.values[1].first, (std::array<char, 4>{'G', 'R', 'A', 'D'}));
  EXPECT_NEAR(g.values[1].second, 0.01F, 1e-6);
}

TEST(AxisSlidersFrames, TheStylePickerAppliesTheInstanceItSteppedTo) {
  Group g;
  g.instances = {{"Light", {{WGHT, 300}}}, {"Bold", {{WGHT, 700}, {WDTH, 75}}}};
  g.frame();
  g.frame();
  g.frame({}, g.style());
  g.frame();
  EXPECT_TRUE(g.values.empty()) << "showing the picker writes nothing";
  ASSERT_TRUE(g.last);
  EXPECT_FALSE(g.last->picked);
  const struct {
    const char* name;
    gui::Key key;
    AxisValues want;
    std::string picked;
  } steps[] = {
      {"from no match, Down takes the first instance", gui::Key::ArrowDown, {{WGHT, 300}}, "Light"},
      {"the next one replaces the weight and adds the width", gui::Key::ArrowDown, {{WGHT, 700}, {WDTH, 75}}, "Bold"},
      {"back up keeps the width pair", gui::Key::ArrowUp, {{WGHT, 300}, {WDTH, 75}}, "Light"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    g.frame(tap(s.key));
    EXPECT_EQ(g.values, s.want);
    ASSERT_TRUE(g.last);
    ASSERT_TRUE(g.last->picked);
    EXPECT_EQ(g.last->picked->name, s.picked);
    g.frame();
  }
  // Past the last instance nothing more is written.
  g.frame(tap(gui::Key::ArrowUp));
  EXPECT_EQ(g.values, (AxisValues{{WGHT, 300}, {WDTH, 75}}));
}

TEST(AxisSlidersFrames, DrawnGroup) {
  Group g;
  g.values = {{WGHT, 700}};
  g.instances = {{"Regular", {{WGHT, 400}}}, {"Bold", {{WGHT, 700}}}};
  auto surface = gui::headless::Surface::create(420, 320);
  ASSERT_TRUE(surface) << surface.error();
  // Every frame is drawn, so the glyphs the first one uploads are there for the last.
  (void)surface->render(g.frame(), gui::Color32{255, 255, 255, 255});
  const auto out = g.frame();
  // One label per shown axis, with the label step's colon: the font's own name, the word of a
  // registered tag, else the tag.
  std::vector<std::string> texts;
  for (const auto& c : out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) texts.push_back(t->galley->text);
  }
  for (const char* want : {"Bold", "Weight:", "Width:", "Optical size:", "GRAD:"}) {
    EXPECT_NE(std::ranges::find(texts, want), texts.end()) << want << ::testing::PrintToString(texts);
  }
  EXPECT_EQ(std::ranges::find(texts, "HIDE:"), texts.end());
  // The group's label is not drawn by the group: the sheet draws the file's label above it once.
  EXPECT_EQ(std::ranges::find(texts, "Variable 100\u2013900"), texts.end()) << ::testing::PrintToString(texts);

  const auto image = surface->render(out, gui::Color32{255, 255, 255, 255});
  const auto dir = tovrin_test_support::test_path("binary_dir") / "axes_sliders_view_test";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(gui::png::write_file(dir / "axis_sliders.png", image).has_value());
}

}  // namespace axes_sliders_view_test
}  // namespace tovrin_font_manager::axes::sliders
