/*
 * Small checks on value types: button sets as bits, verdicts on a value, editor input, per-axis
 * pairs and one enum number.
 */
#include <gtest/gtest.h>

#include "tovrin_behavior/editor.hpp"
#include "tovrin_behavior/flow.hpp"
#include "tovrin_behavior/focus.hpp"
#include "tovrin_behavior/press.hpp"
#include "tovrin_behavior/value.hpp"

namespace tovrin_behavior {
namespace types_test {

TEST(PointerButtons, BitNStandsForButtonN) {
  press::Buttons held;
  held.insert(press::PointerButton::Primary);
  held.insert(press::PointerButton::Middle);
  // Primary is bit 0 and Middle is bit 2, hence 0b101; Extra2 below is bit 4, hence 0x10.
  EXPECT_EQ(held.bits, 0b101);
  EXPECT_TRUE(held.contains(press::PointerButton::Middle));
  held.remove(press::PointerButton::Primary);
  EXPECT_EQ(held, press::Buttons::of(press::PointerButton::Middle));
  EXPECT_EQ(press::Buttons::of(press::PointerButton::Extra2).bits, 0x10);
}

TEST(Validity, OnlyTheRefusalRejects) {
  using V = value::Validity<double, std::string>;
  EXPECT_TRUE((V{V::Valid{}}).accepts());
  EXPECT_TRUE((V{V::Corrected{2.0}}).accepts());
  EXPECT_TRUE((V{V::Warned{"close to the limit"}}).accepts());
  EXPECT_FALSE((V{V::Rejected{"too large"}}).accepts());
  // The position in the variant is fixed too, so reordering the alternatives of kind would fail
  // here.
  EXPECT_EQ((V{V::Rejected{"too large"}}).kind.index(), 3U);
}

TEST(EditorInput, ComparesSharedTextsByContent) {
  using editor::EditorInput;
  // The two texts are built separately, yet must compare equal; the same text in a Commit and in
  // an Insert stays different.
  EXPECT_EQ((EditorInput{EditorInput::Commit{intent::SharedText("é")}}),
            (EditorInput{EditorInput::Commit{intent::SharedText("é")}}));
  EXPECT_NE((EditorInput{EditorInput::Commit{intent::SharedText("a")}}),
            (EditorInput{EditorInput::Insert{intent::SharedText("a")}}));
  flow::PerAxis<float> pair{1, 2};
  pair[flow::Axis::Vertical] = 5;
  EXPECT_EQ(pair.y, 5);
  EXPECT_EQ(static_cast<int>(focus::OwnerClass::Dialog), 7);
}

}  // namespace types_test
}  // namespace tovrin_behavior
