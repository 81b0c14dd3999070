// Font loading: the stack facts measured from the definitions, the context's provider list made
// once, and the discard a load inside a pass asks for.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <atomic>
#include <string>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts {
namespace load_test {
namespace {

using runtime::font_facts::stack_facts;
using runtime::font_facts::StackFacts;
namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;

TEST(LoadWith, TheDefaultsCarryInterRowHeightAndASemiboldFamily) {
  gui::Context ctx;
  EXPECT_EQ(stack_facts(ctx), StackFacts{});
  load_with(ctx, defaults::deflated_default_definitions(), {});
  const auto facts = stack_facts(ctx);
  // Inter: ascent 2728, descent -680, no gap, 2816 units per em; the toolkit rounds up to a pixel at
  // size 100.
  EXPECT_NEAR(facts.row_height, (2728.0 + 680.0) / 2816.0, 0.01);
  EXPECT_GE(facts.row_height, (2728.0F + 680.0F) / 2816.0F);
  EXPECT_TRUE(facts.has_semibold);
  EXPECT_FALSE(facts.has_system_ui);
  EXPECT_TRUE(toolkit_fonts::has_font_data(ctx, "Inter-Regular"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::proportional(), U'g'));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::monospace(), 0xE618));

  // The served provider answers for the interface families: the proportional faces with data.
  const auto interface = toolkit_fonts::served(ctx)->interface();
  ASSERT_TRUE(interface);
  ASSERT_EQ(interface->size(), 3U);
  EXPECT_EQ((*interface)[0].name, "Inter-Regular");
  EXPECT_TRUE((*interface)[0].families.empty());
}

TEST(LoadWith, SystemUiNeedsBothListAndDataAndSemiboldNeedsItsList) {
  gui::Context ctx;
  auto defs = defaults::deflated_default_definitions();
  defs.families.erase(gui::FontFamily::named("semibold"));
  auto& proportional = defs.families[gui::FontFamily::proportional()];
  proportional.insert(proportional.begin(), "system-ui");
  load_with(ctx, defs, {});
  EXPECT_FALSE(stack_facts(ctx).has_system_ui);
  EXPECT_FALSE(stack_facts(ctx).has_semibold);
  // The list leads with a name without data: the row is the first face that has some.
  EXPECT_NEAR(stack_facts(ctx).row_height, (2728.0 + 680.0) / 2816.0, 0.01);

  defs.font_data["system-ui"] = defs.font_data.at("Hack");
  load_with(ctx, defs, {});
  EXPECT_TRUE(stack_facts(ctx).has_system_ui);
  // Hack: ascent 1901, descent -483 in 2048 units.
  EXPECT_NEAR(stack_facts(ctx).row_height, (1901.0 + 483.0) / 2048.0, 0.01);
}

TEST(LoadWith, TheProviderListIsHandedOverOnceAndAFamilyWithoutFacesMeasuresAnyway) {
  gui::Context ctx;
  load_with(ctx, {}, {});
  EXPECT_GT(stack_facts(ctx).row_height, 0.0F);
  auto registered = Service<toolkit_fonts::Providers>::run(ctx, [](toolkit_fonts::Providers& p) noexcept {
    return std::pair{p.installed, p.registered.size()};
  });
  EXPECT_EQ(registered, (std::pair{true, std::size_t{0}}));
}

TEST(LoadWith, InsideAPassItAsksForARerunAndOutsideNot) {
  tovrin_ui_testing::Harness h;
  load_with(h.ctx(), defaults::deflated_default_definitions(), {});
  bool before = true;
  bool after = false;
  h.frame([&](const gui::Context& ctx) {
    if (ctx.current_pass_index() != 0) return;  // the rerun it asked for
    before = runtime::frame::will_rerun(ctx);
    load_with(ctx, defaults::deflated_default_definitions(), {});
    after = runtime::frame::will_rerun(ctx);
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST(InstallPending, WithNothingPendingItNeitherInstallsNorWakes) {
  gui::Context ctx;
  std::atomic<int> wakes{0};
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++wakes; });
  stack::install::install_pending(ctx);
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(stack_facts(ctx), StackFacts{});
}

}  // namespace
}  // namespace load_test
}  // namespace tovrin_ui_contract::fonts
