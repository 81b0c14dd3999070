// A host that rings the focused toolkit widget asks where the focused part of a component lies:
// Tab onto each of a component's two part stops gives that part's rectangle, and a component
// focused as a whole gives none.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"

namespace focused_part_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace focus = tovrin_ui_contract::runtime::focus;
using contract_probe::PlainKey;
using contract_probe::PlainStyle;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

// Shows one component in one of two shapes, two focusable halves or a single stop, and asks after
// each frame's layout where its focused part lies. The scene keeps the latest answer, which the
// test compares with the rectangle the component declared for that half. Both sides compute it
// through the same helper, so they cannot drift apart.
constexpr PartKey HALF{"half"};
constexpr gui::Rect AT{{10, 10}, {210, 40}};

// Splits the 200-point width evenly: index 0 spans x 10 to 110 and index 1 spans x 110 to 210,
// both at the full height.
gui::Rect half(std::uint64_t i) {
  const float x = AT.min.x + 100.0F * static_cast<float>(i);
  return {{x, AT.min.y}, {x + 100.0F, AT.max.y}};
}

// Two halves, each a stop of its own; or, `whole`, one stop for the component.
struct Halves : contract::Component<Halves> {
  static constexpr contract::TypeFacts FACTS{.type_name = "focused_part_test::Halves",
                                             .role = gui::access::Role::Group,
                                             .flags = contract::Flags{}.with(contract::Flag::DeclaresParts)};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                     const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  bool whole = false;
  gui::Vec2 measure(contract::MeasureCx<Halves>&) const { return AT.size(); }
  // With parts, the component itself only senses hover, so it adds no Tab stop of its own and two
  // Tabs reach the two halves. As a whole it takes the focus itself and declares no parts.
  Sense sense() const { return whole ? Sense::CLICK | Sense::FOCUS : Sense::HOVER; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Halves>&) const {
    if (whole) return;
    for (std::uint64_t i = 0; i < 2; ++i) (void)p.part(PartRef{HALF, i}, half(i)).sense(Sense::CLICK | Sense::FOCUS).stop();
  }
};

const gui::Id ID = gui::Id::make("focused part");

struct Scene {
  tovrin_ui_testing::Harness h;
  bool whole = false;
  // Overwritten on every frame, so it holds the answer of the last one and goes back to empty when
  // no part is focused.
  std::optional<gui::Rect> ringed{};
  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            Halves c;
            c.whole = whole;
            (void)std::move(c).id(ID).show_at(ui, AT);
            // Asked after the component is shown, so this frame's parts have already been
            // declared.
            ringed = focus::focused_part_rect(ui.ctx(), ID);
          });
        },
        std::move(events));
  }
};

gui::Event tab() { return gui::event::Key{gui::Key::Tab, std::nullopt, true, false, {}}; }

TEST(FocusedPart, EachFocusedPartGivesItsRectangleAndAWholeStopNone) {
  Scene s;
  s.frame();
  EXPECT_EQ(s.ringed, std::nullopt) << "nothing focused";
  for (std::uint64_t i = 0; i < 2; ++i) {
    s.frame({tab()});
    // A frame without input follows the Tab, so the answer is read from a pass that began with the
    // focus already moved.
    s.frame();
    // The focus facts are asked for the component's id, yet must report focus while one of its
    // parts holds it.
    ASSERT_TRUE(focus::facts(s.h.ctx(), ID).focused) << "Tab " << i;
    ASSERT_TRUE(s.ringed) << "Tab " << i;
    EXPECT_EQ(*s.ringed, half(i)) << "Tab " << i;
  }

  // A new scene has its own harness, so no focus carries over from the halves.
  Scene w;
  w.whole = true;
  w.frame();
  w.frame({tab()});
  w.frame();
  ASSERT_TRUE(focus::facts(w.h.ctx(), ID).focused);
  EXPECT_EQ(w.ringed, std::nullopt) << "the whole component is the toolkit's own widget";
}

}  // namespace
}  // namespace focused_part_test
