// Which press drives a scrub: a pressed scrub part wins over a pressed label, a pressed label over
// a pressed body, and a body whose text is being edited does not scrub; the side label is the
// "inside_label" part when there is one.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/contract/steps/label.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace scrub_press_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace label = tovrin_ui_contract::contract::steps::label;
namespace sensing = tovrin_ui_contract::runtime::sensing;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;

// Fills a component core with made-up presses and asks the label step which one drives the scrub.
// Each source has its own x (1 for the knob, 2 for the inside label, 3 for the body), so the
// position that comes back names the winner. A fresh core per case keeps presses from carrying
// over.
const PartRef KNOB{PartKey("knob"), std::nullopt};
// Not listed among the spec's scrub parts, so the label step has to find it by this key.
const PartRef INSIDE{PartKey("inside_label"), std::nullopt};

sensing::PartResult pressed_at(float x) {
  sensing::PartResult r;
  r.press.phase = sensing::Phase::Held;
  r.pos = tovrin_behavior::geom::Pos2{x, 0};
  return r;
}

TEST(ScrubPress, ScrubPartsWinOverTheLabelAndTheLabelOverTheBody) {
  struct Case {
    std::string name;
    bool knob, inside, body, text;
    bool by_label, by_body;
    std::optional<float> want_x;  // none: no scrub press
    std::optional<float> want_rate;
  };
  // A rate comes only with a scrub part, here 2.5; label and body wins leave it empty. In the rows
  // that want nothing, one source is pressed but barred, except in the last.
  const std::vector<Case> cases{
      {"all pressed: the scrub part", true, true, true, false, true, true, 1, 2.5F},
      {"label and body: the label", false, true, true, false, true, true, 2, std::nullopt},
      {"the label, not allowed", false, true, false, false, false, true, std::nullopt, std::nullopt},
      {"the body", false, false, true, false, true, true, 3, std::nullopt},
      {"the body while its text is edited", false, false, true, true, true, true, std::nullopt, std::nullopt},
      {"the body, not allowed", false, false, true, false, true, false, std::nullopt, std::nullopt},
      {"nothing pressed", false, false, false, false, true, true, std::nullopt, std::nullopt},
  };
  const std::array<label::ScrubPart, 1> parts{label::ScrubPart{KNOB, 2.5F}};
  tovrin_ui_testing::Harness h;
  for (const Case& c : cases) {
    h.frame([&](const gui::Context& ctx) {
      contract::CxCore core{ctx};
      if (c.knob) core.part_results[KNOB] = pressed_at(1);
      if (c.inside) core.part_results[INSIDE] = pressed_at(2);
      if (c.body) {
        // The body uses Dragging where the parts use Held, so both phases have to count as a
        // press.
        core.press.phase = sensing::Phase::Dragging;
        core.press.pos = gui::Pos2{3, 0};
      }
      core.text_part = c.text;
      const label::ScrubSpec spec{true, false, parts, c.by_label, c.by_body};
      const std::optional<label::ScrubPress> got = label::scrub_press(core, spec);
      // A failed ASSERT leaves only this frame's lambda, so the remaining cases still run; past
      // it, a present press means want_x holds a value that can be dereferenced.
      ASSERT_EQ(got.has_value(), c.want_x.has_value()) << c.name;
      if (!got) return;
      ASSERT_TRUE(got->pos.has_value()) << c.name;
      EXPECT_EQ(got->pos->x, *c.want_x) << c.name;
      EXPECT_EQ(got->rate, c.want_rate) << c.name;
    });
  }
}

TEST(ScrubPress, TheInsideLabelPartIsTheSideLabelAndOutsideAFieldThereIsNone) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    contract::CxCore core{ctx};
    EXPECT_FALSE(label::side_label(core).has_value()) << "no part, no enclosing field";
    sensing::PartResult r = pressed_at(7);
    // The part's lit flag is what comes out as hovered.
    r.lit = true;
    core.part_results[INSIDE] = r;
    const auto facts = label::side_label(core);
    ASSERT_TRUE(facts.has_value());
    EXPECT_TRUE(facts->hovered);
    EXPECT_EQ(facts->press.phase, sensing::Phase::Held);
    EXPECT_EQ(facts->pos, (gui::Pos2{7, 0}));
  });
}

}  // namespace
}  // namespace scrub_press_test
