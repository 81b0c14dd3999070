// The launcher's glue to the UI framework: the pinned colours of both palettes, installing the
// runtime and font set once per context, the launcher fonts through the framework's font layer,
// and the window's Escape handed back to the toolkit.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/fonts.hpp>
#include <gui/input_state.hpp>

#include <palevo_launcher_ui/framework.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <tovrin_ui_contract/fonts/stack/install.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace framework_test {

namespace {

using palevo_launcher_ui::theme::Palette;
using tovrin_theme::color::Rgba;
using tovrin_theme::tokens::color::ColorToken;

// Each cast keeps the low eight bits of its shift: 0x2d81ff becomes 0x2d, 0x81 and 0xff. Bits
// above the lowest 24 are dropped.
Rgba rgb(std::uint32_t v) {
  return Rgba::rgb(static_cast<std::uint8_t>(v >> 16U), static_cast<std::uint8_t>(v >> 8U), static_cast<std::uint8_t>(v));
}

// Every role over `canvas`, opaque: the translucent ones read as the tables of both modes give them.
TEST(Pins, ThirteenTokensComposedOverCanvas) {
  struct Row {
    ColorToken token;
    std::uint32_t light;
    std::uint32_t dark;
  };
  // The values are final opaque colours, so changing a canvas also shifts the rows of translucent
  // roles. Four surfaces equal the canvas itself, and AccentSolid is the same in both palettes.
  const Row rows[] = {
      {ColorToken::SurfaceBackground, 0xf2f1ee, 0x121316}, {ColorToken::SurfacePanel, 0xf2f1ee, 0x121316},
      {ColorToken::SurfaceChrome, 0xf2f1ee, 0x121316},     {ColorToken::SurfaceRaised, 0xf2f1ee, 0x121316},
      {ColorToken::SurfaceSunken, 0xe9e8e4, 0x060607},     {ColorToken::TextNormal, 0x101014, 0xf2f1ee},
      {ColorToken::TextMuted, 0x666667, 0x989998},         {ColorToken::TextFaint, 0x939392, 0x676869},
      {ColorToken::LineDivider, 0xcecdcb, 0x333436},       {ColorToken::LineBorder, 0xcecdcb, 0x333436},
      {ColorToken::LineControlEdge, 0x979797, 0x6c6b6c},   {ColorToken::AccentSolid, 0x2d81ff, 0x2d81ff},
      {ColorToken::AccentText, 0x1659c4, 0x74aaff},
  };
  const auto light = palevo_launcher_ui::framework::pins(Palette::LIGHT);
  const auto dark = palevo_launcher_ui::framework::pins(Palette::DARK);
  // The size check rules out pins beyond the table, while at() below fails for a missing one;
  // together they fix the exact set.
  ASSERT_EQ(light.colours.size(), std::size(rows));
  ASSERT_EQ(dark.colours.size(), std::size(rows));
  EXPECT_TRUE(light.refs.empty());
  for (const auto& r : rows) {
    EXPECT_EQ(light.colours.at(r.token), rgb(r.light)) << static_cast<int>(r.token);
    EXPECT_EQ(dark.colours.at(r.token), rgb(r.dark)) << static_cast<int>(r.token);
  }
}

constexpr std::string_view PREFIX = "the UI runtime could not be installed: ";

// Follows one context from not installed, through a first install that succeeds, to a second that
// is refused. The font facts are read straight after installing, before this test has run any
// frame.
TEST(Install, OncePerContextWithTheRuntimesOwnReason) {
  const gui::Context ctx;
  EXPECT_FALSE(palevo_launcher_ui::framework::installed(ctx));
  ASSERT_TRUE(palevo_launcher_ui::framework::install(ctx, "ai.brevant.palevo-launcher").has_value());
  EXPECT_TRUE(palevo_launcher_ui::framework::installed(ctx));
  // The framework's font set measured its stack.
  EXPECT_GT(tovrin_ui_contract::runtime::font_facts::stack_facts(ctx).row_height, 0.0F);

  // The second install reports an error rather than replacing the runtime. The text is compared in
  // full: the launcher's prefix followed by the runtime's reason.
  const auto again = palevo_launcher_ui::framework::install(ctx, "ai.brevant.palevo-launcher");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), std::string(PREFIX) + "the runtime is already installed on this context");
}

// The order matters: the framework is installed first, the launcher fonts then take the place of
// its set, and a frame runs before the facts are read, so they describe the launcher's fonts.
TEST(Install, LauncherFontsGoThroughTheFrameworksFontLayer) {
  const gui::Context ctx;
  ASSERT_TRUE(palevo_launcher_ui::framework::install(ctx, "ai.brevant.palevo-launcher").has_value());
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  gui::RawInput in;
  in.viewports[gui::ViewportId::ROOT] = {};
  (void)ctx.run(std::move(in), [](const gui::Context&) {});
  const auto facts = tovrin_ui_contract::runtime::font_facts::stack_facts(ctx);
  EXPECT_GT(facts.row_height, 0.0F);
  EXPECT_TRUE(facts.has_semibold);  // the launcher's "semibold" family, not the framework's stack
  EXPECT_FALSE(facts.has_system_ui);
  // The context's own definitions are checked as well, so the result does not rest on the measured
  // facts alone.
  const auto defs = gui::fonts(ctx)->definitions();
  const auto& proportional = defs.families.at(gui::FontFamily::proportional());
  ASSERT_FALSE(proportional.empty());
  EXPECT_EQ(proportional.front(), "Inter");
}

// ---- Escape handed back ----

namespace overlay = tovrin_ui_contract::runtime::overlay;

gui::Event escape_press() { return gui::event::Key{gui::Key::Escape, gui::Key::Escape, true, false, {}}; }

// Counts the presses present in the frame's input at the moment of the call, so it shows both a
// press taken out and one put back. Releases, other keys and other kinds of event are passed over.
std::size_t escapes(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) {
    std::size_t n = 0;
    for (const auto& e : in.events) {
      const auto* k = std::get_if<gui::event::Key>(&e);
      if (k != nullptr && k->key == gui::Key::Escape && k->pressed) ++n;
    }
    return n;
  });
}

// A framework popup drawn every frame, as an open menu would be.
void popup(const gui::Context& ctx) {
  // The same id names the entry and its layer, so what is recorded and what is layered are one
  // popup.
  overlay::OpenEntry e;
  e.id = gui::Id::make("framework-popup");
  e.rank = overlay::Rank::popup();
  e.rect = gui::Rect::from_min_size({10, 10}, {100, 100});
  e.layer = {gui::Order::Foreground, e.id};
  e.keys = overlay::OwnerClass::Popup;
  // The layer is opened and closed without content; the tests need only its place in the order and
  // the entry recorded after it.
  overlay::begin_layer(ctx, e.id, overlay::layer_tier(ctx, e.rank), false, std::nullopt);
  overlay::end_layer(ctx);
  overlay::record(ctx, e);
}

// Each case runs two quiet frames, one that may carry the press, and one more without it. A plain
// window press goes from 0 visible events to 1 after the hand-back; with a popup up it stays at 0.
TEST(ReturnWindowEscape, OnePressForAnUnclaimedWindowEscape) {
  struct Case {
    const char* name;
    bool pressed;
    bool framework_popup;
    std::size_t handed;
  };
  const Case cases[] = {
      {"the window's Escape comes back once", true, false, 1},
      {"no Escape, nothing inserted", false, false, 0},
      {"a framework popup keeps its Escape", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    const auto draw = [&](const gui::Context& ctx) {
      if (c.framework_popup) popup(ctx);
    };
    // The popup is already recorded from earlier frames when the press arrives.
    h.frame(draw);
    h.frame(draw);
    // Empty until the frame body runs, so a body that is never called fails the comparisons
    // instead of passing as zero.
    std::optional<std::size_t> before;
    std::optional<std::size_t> after;
    h.frame(
        [&](const gui::Context& ctx) {
          draw(ctx);
          // If the body runs more than once in a frame, `before` keeps the count of the first run
          // while `after` takes that of the last.
          if (!before) before = escapes(ctx);
          palevo_launcher_ui::framework::return_window_escape(ctx);
          palevo_launcher_ui::framework::return_window_escape(ctx);  // at most once per press
          after = escapes(ctx);
        },
        c.pressed ? std::vector<gui::Event>{escape_press()} : std::vector<gui::Event>{});
    EXPECT_EQ(before, 0U);  // the framework's key routing took the press
    EXPECT_EQ(after, c.handed);
    // The next frame has no press of its own: nothing is handed back again.
    h.frame([&](const gui::Context& ctx) {
      draw(ctx);
      palevo_launcher_ui::framework::return_window_escape(ctx);
      EXPECT_EQ(escapes(ctx), 0U);
    });
  }
}

// No runtime is installed here, so nobody takes the press out of the input. The count must stay 1:
// a hand-back would make it 2.
TEST(ReturnWindowEscape, NothingWithoutTheFrameworksPass) {
  const gui::Context ctx;
  gui::RawInput in;
  in.viewports[gui::ViewportId::ROOT] = {};
  in.events.push_back(escape_press());
  (void)ctx.run(std::move(in), [](const gui::Context& c) {
    palevo_launcher_ui::framework::return_window_escape(c);
    EXPECT_EQ(escapes(c), 1U);
  });
}

}  // namespace

}  // namespace framework_test
