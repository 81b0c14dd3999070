// A bar member the bar view cuts neither paints nor senses in place, and the ui gets its clip back
// for whatever follows it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <map>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include "contract/run/bar.hpp"
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/values.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace bar_cut_clip_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace run = tovrin_ui_contract::contract::run;
using tovrin_ui_contract::runtime::env::Env;

struct ClipStyle final : tovrin_ui_contract::style::look::StyleOf<ClipStyle> {};
// The key has no fields, so two keys compare equal and the members share one style.
struct ClipKey {
  friend bool operator==(ClipKey, ClipKey) = default;
};

// A member that paints its rectangle in its own colour and senses the pointer.
struct Item : contract::Component<Item> {
  static constexpr contract::TypeFacts FACTS{.type_name = "bar_cut_clip_test::Item", .role = gui::access::Role::Window};
  using Style = ClipStyle;
  using StyleKey = ClipKey;
  static tovrin_ui_contract::style::cache::Styled<ClipStyle> style(const ClipKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    return {ClipStyle{}, false};
  }
  explicit Item(std::uint8_t tag) : tag(tag) {}
  // Becomes the red channel of the painted fill, which is how the test tells the members apart in
  // the frame's output; the search below accepts only 1 to 3.
  std::uint8_t tag;
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::CLICK; }
  void paint(gui::Ui& ui, contract::Cx<Item>& cx) const {
    ui.painter().add(gui::Shape::rect_filled(cx.rect(), {}, gui::Color32{tag, 0, 0, 255}));
  }
};

// Both axes must be strictly positive, so a rectangle that is empty or inverted on either axis has
// no area.
bool has_area(const gui::Rect& r) { return r.max.x > r.min.x && r.max.y > r.min.y; }

TEST(BarCutClip, ACutMemberIsBlankedAndTheUiKeepsItsClip) {
  tovrin_ui_testing::Harness h;
  std::map<std::uint8_t, bool> hovered;
  gui::Rect clip_before{};
  gui::Rect clip_after{};
  // Runs one frame and overwrites `hovered` and both clips, so the checks at the end see the last
  // frame's values.
  auto frame = [&](std::vector<gui::Event> events) {
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            Env env = Env::of(ui);
            auto& values = env.local_mut().inherited_mut().values;
            values.set(tovrin_ui_contract::runtime::env::values::InBar{true});
            // The view spans 0 to 100 and its last field marks it as known; member 2 at 90 to 130
            // sticks out by 30, while 10 to 40 and 50 to 80 fit.
            values.set(run::BarView{gui::Id::make("bar_cut_clip_test.bar"), 0.0F, 100.0F, true});
            Env::run_in(ui, env, [&](gui::Ui& in) {
              clip_before = in.clip_rect();
              hovered[1] = Item(1).show_at(in, gui::Rect{{10, 0}, {40, 20}}).toolkit.hovered();
              hovered[2] = Item(2).show_at(in, gui::Rect{{90, 0}, {130, 20}}).toolkit.hovered();  // cut
              // Shown after the cut member although it lies to its left: a clip left narrowed by
              // member 2 would blank this one too.
              hovered[3] = Item(3).show_at(in, gui::Rect{{50, 0}, {80, 20}}).toolkit.hovered();
              clip_after = in.clip_rect();
            });
          });
        },
        std::move(events));
  };
  (void)frame({gui::event::PointerMoved{{95, 10}}});
  // The pointer stays inside member 2's rectangle and left of the view's end at 100, so a missing
  // hover comes from the cut and not from where the pointer is.
  const auto out = frame({gui::event::PointerMoved{{96, 10}}});

  // Keyed by tag. A member whose shape is not found reads as a default rectangle, because
  // `operator[]` inserts one.
  std::map<std::uint8_t, gui::Rect> painted_clip;
  for (const auto& l : out.layers) {
    for (const auto& c : l.shapes) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->fill.r >= 1 &&
                                                                     r->fill.r <= 3 && r->fill.g == 0) {
        painted_clip[r->fill.r] = c.clip_rect;
      }
    }
  }
  EXPECT_TRUE(has_area(painted_clip[1]));
  EXPECT_FALSE(has_area(painted_clip[2])) << "the cut member paints nowhere";
  EXPECT_TRUE(has_area(painted_clip[3])) << "the member after the cut one paints again";
  EXPECT_FALSE(hovered[2]) << "the cut member senses nothing in place";
  EXPECT_EQ(clip_after, clip_before);
}

}  // namespace
}  // namespace bar_cut_clip_test
