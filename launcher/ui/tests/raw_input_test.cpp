// The window's raw-input hook: wheel notches split into small steps under reduced motion, the
// framework's host language, the applied scale, and the framework's input for the coming pass.

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_ui_contract/runtime/env/root.hpp>

#include "support/settings_hand.hpp"
#include "support/window_kit.hpp"
#include "window/frame.hpp"

namespace raw_input_test {

using launcher_ui_support::settings_of;

namespace {

namespace app = palevo_launcher_ui::app;
namespace frame = palevo_launcher_ui::app::frame;
using palevo_launcher_ui::i18n::lang::Lang;

gui::Event wheel(gui::MouseWheelUnit unit, gui::Vec2 delta, gui::TouchPhase phase = gui::TouchPhase::Move) {
  return gui::event::MouseWheel{.unit = unit,
                                .delta = delta,
                                .phase = phase,
                                .momentum = 2,
                                .modifiers = {.shift = true}};
}

TEST(SplitWheel, NotchesBecomeStepsOfAtMostFourPoints) {
  struct Case {
    const char* name;
    gui::Event event;
    std::size_t steps;  // 0: the event stays as it came
    gui::Vec2 step{};
  };
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"3 lines at 40 points", wheel(gui::MouseWheelUnit::Line, {0, 3}), 30, {0, 4}},
      {"a page by the screen's height", wheel(gui::MouseWheelUnit::Page, {0, -1}), 150, {0, -4}},
      {"both axes count", wheel(gui::MouseWheelUnit::Point, {-6, 2}), 2, {-3, 1}},
      {"the largest split", wheel(gui::MouseWheelUnit::Point, {0, 16384}), 4096, {0, 4}},
      {"one step too many", wheel(gui::MouseWheelUnit::Point, {0, 16385}), 0},
      {"no movement", wheel(gui::MouseWheelUnit::Line, {0, 0}), 0},
      {"not a number", wheel(gui::MouseWheelUnit::Point, {NaN, 1}), 0},
  };
  const gui::Event key = gui::event::Key{gui::Key::A, gui::Key::A, true, false, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<gui::Event> events{key, c.event, key};
    EXPECT_TRUE(frame::split_wheel(events, 40.0F, 600.0F));
    if (c.steps == 0) {
      ASSERT_EQ(events.size(), 3U);
      const auto& kept = std::get<gui::event::MouseWheel>(events[1]);
      const auto& given = std::get<gui::event::MouseWheel>(c.event);
      EXPECT_EQ(kept.unit, given.unit);
      EXPECT_EQ(std::isnan(kept.delta.x), std::isnan(given.delta.x));
      if (!std::isnan(given.delta.x)) {
        EXPECT_EQ(kept.delta, given.delta);
      }
      continue;
    }
    ASSERT_EQ(events.size(), c.steps + 2);
    EXPECT_EQ(events.front(), key);
    EXPECT_EQ(events.back(), key);
    const auto& original = std::get<gui::event::MouseWheel>(c.event);
    for (std::size_t i = 1; i <= c.steps; ++i) {
      const auto& w = std::get<gui::event::MouseWheel>(events[i]);
      EXPECT_EQ(w.unit, gui::MouseWheelUnit::Point);
      EXPECT_EQ(w.phase, gui::TouchPhase::Move);
      EXPECT_EQ(w.momentum, original.momentum);
      EXPECT_EQ(w.modifiers, original.modifiers);
      EXPECT_FLOAT_EQ(w.delta.x, c.step.x);
      EXPECT_FLOAT_EQ(w.delta.y, c.step.y);
    }
  }

  // Without a moving wheel event the list is left alone.
  std::vector<gui::Event> started{wheel(gui::MouseWheelUnit::Line, {0, 3}, gui::TouchPhase::Start), key};
  const auto before = started;
  EXPECT_FALSE(frame::split_wheel(started, 40.0F, 600.0F));
  EXPECT_EQ(started, before);
}

// A translation service with a German and a Japanese catalog, and a French locale without one.
std::shared_ptr<const tovrin_i18n::I18n> service() {
  static constexpr std::string_view ROW = "app\tHello\tHallo\n";
  const tovrin_i18n::LocaleSource sources[] = {{"de", ROW, ""}, {"ja", ROW, ""}, {"fr", "", ""}};
  return tovrin_i18n::I18n::create(sources, {}).service;
}

TEST(HostLanguage, TheLocaleOfTheCodeWithACatalog) {
  const auto i18n = service();
  EXPECT_EQ(frame::host_lang_index(*i18n, "DE"), 2U);
  EXPECT_EQ(frame::host_lang_index(*i18n, "ja"), 3U);
  EXPECT_EQ(frame::host_lang_index(*i18n, "fr"), 0U);      // no catalog
  EXPECT_EQ(frame::host_lang_index(*i18n, "pseudo"), 0U);  // never the pseudo-locale
  EXPECT_EQ(frame::host_lang_index(*i18n, "en"), 0U);
  EXPECT_EQ(frame::host_lang_index(*i18n, "xx"), 0U);
}

// A window object on a context with the framework installed.
struct Hooked {
  Hooked() { EXPECT_TRUE(palevo_launcher_ui::framework::install(w.frames.ctx, "ai.brevant.palevo-launcher")); }
  launcher_ui_support::Window w;

  gui::RawInput input(std::vector<gui::Event> events = {}) {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {960, 640});
    in.viewports[gui::ViewportId::ROOT] = {};
    in.events = std::move(events);
    return in;
  }
  // The hook, then the pass it prepared.
  void frame(gui::RawInput in) {
    w.ui.raw_input(w.frames.ctx, in);
    (void)w.frames.ctx.run(std::move(in), [](const gui::Context&) {});
  }
};

TEST(RawInput, WheelStepsOnlyUnderReducedMotion) {
  Hooked h;
  const std::vector<gui::Event> notch{wheel(gui::MouseWheelUnit::Line, {0, 3})};
  auto in = h.input(notch);
  h.w.ui.raw_input(h.w.frames.ctx, in);
  EXPECT_EQ(in.events, notch);

  h.w.ui.reduce_motion = true;
  in = h.input(notch);
  h.w.ui.raw_input(h.w.frames.ctx, in);
  EXPECT_EQ(in.events.size(), 30U);
}

TEST(RawInput, TheAppliedScaleIsTakenOnceThenZoomsTheWindow) {
  Hooked h;
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.applied_scale, h.w.frames.ctx.zoom_factor());
  // The window's zoom keys change the applied scale; the framework zooms the toolkit with it.
  h.w.ui.framework.applied_scale = 1.2F;
  h.frame(h.input());
  EXPECT_FLOAT_EQ(h.w.frames.ctx.zoom_factor(), 1.2F);
  EXPECT_EQ(h.w.ui.framework.applied_scale, 1.2F);
}

// The framework matches its cached theme tokens by the identity of the root's shared objects: the
// window hands over the same ones every frame, and new ones only for a new look.
TEST(RawInput, TheRootEnvironmentIsKeptFromFrameToFrame) {
  Hooked h;
  h.frame(h.input());
  const auto first = h.w.ui.framework.root;
  ASSERT_TRUE(first);
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.root, first);
  h.w.ui.framework.theme = std::make_shared<const tovrin_theme::theme::ThemeDef>(*h.w.ui.framework.theme);
  h.frame(h.input());
  ASSERT_NE(h.w.ui.framework.root, first);
  EXPECT_EQ(h.w.ui.framework.root->library_theme, h.w.ui.framework.theme);
}

TEST(RawInput, HostLanguageFollowsTheSettingWhileItsScriptFontIsInstalled) {
  Hooked h;
  h.w.ui.framework.i18n = service();
  h.frame(h.input());
  const auto english = h.w.ui.framework.host;
  EXPECT_EQ(english->lang, 0U);

  settings_of(h.w.ui).language = "de";
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.host->lang, 2U);
  const auto german = h.w.ui.framework.host;
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.host, german);  // replaced only on a change

  settings_of(h.w.ui).language = "ja";
  h.w.ui.script_lang.reset();  // no Japanese font installed: English
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.host->lang, 0U);
  h.w.ui.script_lang = *Lang::from_code("ja");
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.host->lang, 3U);
  settings_of(h.w.ui).language = "de";
  h.frame(h.input());
  EXPECT_EQ(h.w.ui.framework.host->lang, 2U);
}

TEST(RawInput, NothingForTheFrameworkWithoutItsRuntime) {
  launcher_ui_support::Window w;
  gui::RawInput in;
  w.ui.raw_input(w.frames.ctx, in);  // no runtime to hand the input to; nothing fails
  EXPECT_EQ(w.ui.framework.applied_scale, 1.0F);
}

}  // namespace

}  // namespace raw_input_test
