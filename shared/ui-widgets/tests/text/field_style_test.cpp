// The field look: the two built-in size sets at both steps, the text field's width in characters
// and its floor, the growth of heights with the label text, and one cached style per key.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/fonts/stack/install.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/text/style.hpp>

namespace field_style_test {
namespace {

namespace fs = tovrin_ui_widgets::text::style;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;
using tovrin_ui_testing::Harness;

struct Fixture {
  explicit Fixture(bool compact) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = !compact;
  }
  // Runs `f` with a style context of the given step over the frame's tokens.
  template <class F>
  void with(ControlSize step, F f) {
    h.advance(0.05);
    (void)h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const auto& tokens = *Env::of(ui).inherited().tokens;
        StyleCx cx(tokens, {}, step, {});
        cx.with_fonts(ui.ctx(), tovrin_ui_contract::runtime::font_facts::stack_facts(ui.ctx()));
        f(cx);
      });
    });
  }
  // Runs `f` with a style context over a copy of the frame's tokens that `change` edited.
  template <class C, class F>
  void with_tokens(ControlSize step, C change, F f) {
    h.advance(0.05);
    (void)h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        auto tokens = *Env::of(ui).inherited().tokens;
        change(tokens);
        StyleCx cx(tokens, {}, step, {});
        f(cx);
      });
    });
  }
  Harness h;
};

TEST(FieldStyle, BuiltInSizeSetsResolveToTheirTable) {
  struct Row {
    bool compact;
    ControlSize step;
    float height, compact_height, pad, min_width, length, icon, least, gap;
  };
  const std::vector<Row> rows{
      {false, ControlSize::Small, 24, 24, 8, 120, 192, 14, 30, 6},
      {false, ControlSize::Medium, 30, 24, 8, 120, 240, 18, 34, 6},
      {true, ControlSize::Small, 20, 20, 6, 96, 160, 12, 24, 4},
      {true, ControlSize::Medium, 24, 20, 6, 96, 192, 16, 28, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.compact ? "compact" : "comfortable") + (r.step == ControlSize::Small ? " small" : " medium"));
    Fixture f(r.compact);
    f.with(r.step, [&](const StyleCx& cx) {
      const fs::FieldStyle s = fs::FieldStyle::at(cx);
      const auto m = s.metrics();
      EXPECT_EQ(m.min_height, r.height);
      EXPECT_EQ(s.compact_height, r.compact_height);
      EXPECT_EQ(m.pad[0], r.pad);
      EXPECT_EQ(m.pad[1], r.pad);
      EXPECT_EQ(m.pad[2], 0.0F);
      EXPECT_EQ(m.pad[3], 0.0F);
      EXPECT_EQ(m.min_width, r.min_width);
      EXPECT_EQ(m.preferred_width, r.length);
      EXPECT_EQ(s.icon.size, r.icon);
      EXPECT_FALSE(m.lead.has_value());
      ASSERT_TRUE(m.least_width.has_value());
      EXPECT_EQ(*m.least_width, r.least);
      EXPECT_EQ(m.further[0], r.gap);
      EXPECT_EQ(m.further[1], 0.0F);
      EXPECT_EQ(s.surface(), nullptr) << "the field paints its well itself, beneath its text";
      EXPECT_EQ(s.focus(), nullptr);
      EXPECT_TRUE(s.texts().empty());
      EXPECT_EQ(s.as_any().get<fs::FieldStyle>(), &s);
      // The disabled ink differs from the resting one, which hover and press share.
      EXPECT_EQ(s.icon.ink.rest, s.icon.ink.hover);
      EXPECT_EQ(s.icon.ink.rest, s.icon.ink.pressed);
      EXPECT_NE(s.icon.ink.rest, s.icon.ink.disabled);
    });
  }
}

// The typography tokens carry the text scale: once the label size passes the label line height,
// the field's height and its compact height grow by exactly the excess, at both steps.
TEST(FieldStyle, HeightsGrowByTheLabelSizesExcessOverItsLineHeight) {
  struct Row {
    const char* name;
    float scale;   // of the label size, 12.5 in "comfortable", over its line height 18
    float growth;  // max(0, 12.5 × scale − 18)
  };
  const Row rows[] = {{"at scale 1", 1.0F, 0.0F}, {"at the threshold", 1.44F, 0.0F}, {"at scale 1.6", 1.6F, 2.0F},
                      {"at scale 2", 2.0F, 7.0F}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The small and medium steps with their plain heights.
    const std::pair<ControlSize, float> steps[] = {{ControlSize::Small, 24.0F}, {ControlSize::Medium, 30.0F}};
    for (const auto& at : steps) {
      const ControlSize step = at.first;
      const float plain = at.second;
      Fixture f(false);
      f.with_tokens(
          step,
          [&](auto& t) {
            auto scaled = std::make_shared<tovrin_theme::tokens::Tokens>(*t.tokens);
            scaled->typography.label.size *= r.scale;
            t.tokens = std::move(scaled);
          },
          [&](const StyleCx& cx) {
            ASSERT_EQ(cx.tokens().typography.label.line_height, 18.0F);
            const fs::FieldStyle s = fs::FieldStyle::at(cx);
            EXPECT_NEAR(s.metrics().min_height, plain + r.growth, 1e-4F);
            EXPECT_NEAR(s.compact_height, 24.0F + r.growth, 1e-4F) << "the small control height, at either step";
          });
    }
  }
}

TEST(FieldStyle, TheTextFieldsLengthFollowsItsWidthInCharacters) {
  Fixture f(false);
  f.with(ControlSize::Small, [](const StyleCx& cx) {
    const float zero = cx.text_width(tovrin_ui_contract::runtime::theme::TextRole::Body, "0");
    ASSERT_GT(zero, 0.0F);
    const auto length = [&](std::optional<std::uint16_t> n) {
      const auto styled = fs::text_field_style(fs::TextFieldStyleKey{n}, cx);
      EXPECT_EQ(styled.style.metrics().min_width, 0.0F) << "a text field has no least width of its own";
      return styled.style.metrics().preferred_width;
    };
    EXPECT_EQ(length(std::nullopt), 192.0F);
    EXPECT_EQ(length(0), 120.0F) << "never below the short length";
    EXPECT_FLOAT_EQ(length(60), 2.0F * 8.0F + 60.0F * zero);
  });
}

TEST(FieldStyle, KeysAreEqualByTheirWidthOnly) {
  using K = fs::TextFieldStyleKey;
  EXPECT_EQ(K{}, K{});
  EXPECT_EQ(K{12}, K{12});
  EXPECT_NE(K{12}, K{13});
  EXPECT_NE(K{}, K{0});
}

}  // namespace
}  // namespace field_style_test
