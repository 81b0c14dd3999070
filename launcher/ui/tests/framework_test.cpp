#include <gtest/gtest.h>

#include <palevo_launcher_ui/framework.hpp>

namespace framework_test {

namespace {

using palevo_launcher_ui::theme::Palette;
using tovrin_theme::color::Rgba;
using tovrin_theme::tokens::color::ColorToken;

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
  ASSERT_EQ(light.colours.size(), std::size(rows));
  ASSERT_EQ(dark.colours.size(), std::size(rows));
  EXPECT_TRUE(light.refs.empty());
  for (const auto& r : rows) {
    EXPECT_EQ(light.colours.at(r.token), rgb(r.light)) << static_cast<int>(r.token);
    EXPECT_EQ(dark.colours.at(r.token), rgb(r.dark)) << static_cast<int>(r.token);
  }
}

}  // namespace

}  // namespace framework_test
