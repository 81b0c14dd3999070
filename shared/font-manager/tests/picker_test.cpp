// Reading bound axis values in every binding form, and the read each one notes for the pass.

#include "axes.hpp"
#include "picker.hpp"

#include <gui/context.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>

namespace tovrin_font_manager::picker {
namespace picker_test {

namespace contract = tovrin_ui_contract::contract::values;
namespace reads = tovrin_ui_contract::runtime::reads;
using axes::AxisValues;
using tovrin_ui_contract::runtime::memory::MemoryStage;

const gui::Id READER = gui::Id::make("picker_test.sliders");
const gui::Id OTHER = gui::Id::make("picker_test.other");
const AxisValues WGHT{{{'w', 'g', 'h', 't'}, 700.0F}};

TEST(ReadBind, EveryFormGivesACopyAndHeldValuesNoteNoRead) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    MemoryStage stage(ctx, READER, READER, false);
    AxisValues empty;
    AxisValues lent = WGHT;
    const auto value = contract::Bind<AxisValues>::value(empty);
    EXPECT_EQ(read_bind(value, READER, ctx, stage), AxisValues{});
    // The read is noted for the pass: another reader of the same list finds it.
    EXPECT_TRUE(reads::earlier(ctx, *value.bind_key(READER), OTHER).others);

    const auto other = contract::Bind<AxisValues>::value(lent);
    EXPECT_EQ(read_bind(other, READER, ctx, stage), WGHT);

    const auto held = contract::Bind<AxisValues>::held(WGHT);
    EXPECT_FALSE(held.bind_key(READER));
    EXPECT_EQ(read_bind(held, READER, ctx, stage), WGHT);

    // A memory binding with neither a value nor a fallback gives nothing; with one, the fallback.
    auto kept = contract::Bind<AxisValues>::kept_value();
    EXPECT_EQ(read_bind(kept, READER, ctx, stage), std::nullopt);
    EXPECT_TRUE(reads::earlier(ctx, *kept.bind_key(READER), OTHER).others);
    kept.default_value = std::make_shared<const AxisValues>(WGHT);
    EXPECT_EQ(read_bind(kept, READER, ctx, stage), WGHT);
  });
}

}  // namespace picker_test
}  // namespace tovrin_font_manager::picker
