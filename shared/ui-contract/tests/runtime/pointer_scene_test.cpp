// The pointer end to end over one scene of four overlapping roots: scripted frames on the
// harness's clock give the press, drag and passive winners, click counts, a surface's capture
// while the pointer leaves the window, a two-finger tap and a cancel.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "pointer_scene.hpp"

namespace tovrin_ui_contract::runtime::pointer {
namespace pointer_scene_test {
namespace {

namespace scene = ::pointer_scene;

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool pressed) { return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, pressed, {}}; }
gui::Event touch(std::uint64_t n, gui::TouchPhase phase, float x, float y) { return gui::event::Touch{0, n, phase, {x, y}}; }

std::optional<std::uint64_t> owner(const std::optional<std::pair<Winner, gui::Id>>& slot) {
  return slot ? std::optional(slot->first.owner) : std::nullopt;
}

// What the ui read at the start of one frame, before it showed the scene again.
struct Seen {
  std::uint32_t clicks = 0;  // of a primary press in the pass
  std::optional<std::uint64_t> press, drag, passive;
  std::vector<std::uint64_t> ids;
  bool captured = false;
  std::optional<PressCancel> cancel;
  std::optional<Tap> tap;
  bool finger_joined = false;
};

struct Scenario {
  tovrin_ui_testing::Harness h;
  // The body holds its press while the primary button it won is down.
  bool body_holds = false;

  Seen frame(double seconds, std::vector<gui::Event> events) {
    h.advance(seconds);
    Seen out;
    h.frame(
        [&](const gui::Context& ctx) {
          const auto p = pass_pointer(ctx);
          if (const auto press = primary_press_in(ctx)) out.clicks = press->clicks;
          if (p->hit_pos) {
            const auto w = press_winners(ctx, p->press_targets.click_widget, p->press_targets.drag_widget, false, *p->hit_pos);
            out.press = owner(w.press);
            out.drag = owner(w.drag);
          }
          with_hover(ctx, [&](const Under* u, bool captured) {
            out.captured = captured;
            if (u == nullptr) return 0;
            out.passive = owner(u->passive);
            for (const gui::Id i : u->ids) out.ids.push_back(i.value());
            // The pass's own answer agrees with the press winners.
            EXPECT_EQ(owner(u->press), out.press);
            return 0;
          });
          out.cancel = cancel_of_pass(ctx);
          out.tap = p->frame ? p->frame->tap : std::nullopt;
          out.finger_joined = p->finger_joined;
          // The held press also reads as the pass's press: the body decides when a press arrives.
          const bool pressed = std::any_of(p->events.begin(), p->events.end(), [](const PointerEvent& e) {
            return std::holds_alternative<PointerEvent::Pressed>(e.kind);
          });
          if (pressed) body_holds = out.drag == scene::BODY && !out.press;
          if (p->frame && p->frame->release_button) body_holds = false;
          if (body_holds) hold_surface_press(ctx);
          scene::show(ctx);
        },
        std::move(events));
    return out;
  }
};

TEST(PointerScene, FourRootsGiveTheirWinnersClickCountsCaptureTapsAndCancels) {
  Scenario r;
  r.frame(0, {});
  using S = Seen;
  const auto expect = [](const S& got, std::optional<std::uint64_t> press, std::optional<std::uint64_t> drag,
                         std::optional<std::uint64_t> passive, std::vector<std::uint64_t> ids, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.press, press);
    EXPECT_EQ(got.drag, drag);
    EXPECT_EQ(got.passive, passive);
    EXPECT_EQ(got.ids, ids);
  };

  // The button over the row: it takes the press and passes the drag to the row; two presses
  // 0.25 s apart count 1 and 2.
  expect(r.frame(0.1, {move(50, 20)}), scene::BUTTON, scene::ROW, {}, {scene::ROW_ROOT}, "hover");
  const auto first = r.frame(0.1, {button(50, 20, true)});
  EXPECT_EQ(first.clicks, 1U);
  expect(first, scene::BUTTON, scene::ROW, {}, {scene::ROW_ROOT}, "first press");
  r.frame(0.05, {button(50, 20, false)});
  const auto second = r.frame(0.2, {button(51, 20, true)});
  EXPECT_EQ(second.clicks, 2U);
  r.frame(0.05, {button(51, 20, false)});

  // The body's content in the transformed sublayer outranks the body; the body still drags.
  const auto child = r.frame(0.5, {move(240, 240), button(240, 240, true)});
  EXPECT_EQ(child.clicks, 1U);
  expect(child, scene::CHILD, scene::BODY, {}, {scene::BODY, scene::BODY_CONTENT_ROOT}, "sublayer child");
  r.frame(0.05, {button(240, 240, false)});

  // A press that the toolkit gives the text editor's widget: only a passive answer.
  expect(r.frame(0.5, {move(100, 340), button(100, 340, true)}), {}, {}, scene::EDITOR, {scene::EDITOR_ROOT}, "editor");
  r.frame(0.05, {button(100, 340, false)});
  // A toolkit widget that no component made: the roots under it, no winner.
  expect(r.frame(0.5, {move(350, 350), button(350, 350, true)}), {}, {}, {}, {scene::FOREIGN_ROOT}, "foreign widget");
  r.frame(0.05, {button(350, 350, false)});

  // The body's surface holds its press: it stays captured while the pointer leaves the window,
  // and lets go the pass after the release.
  const auto body = r.frame(0.5, {move(280, 280), button(280, 280, true)});
  expect(body, {}, scene::BODY, {}, {scene::BODY}, "body surface");
  EXPECT_FALSE(body.captured);
  EXPECT_TRUE(r.frame(0.05, {move(380, 280)}).captured);
  EXPECT_TRUE(r.frame(0.05, {gui::event::PointerGone{}}).captured);
  EXPECT_TRUE(r.frame(0.05, {}).captured);
  EXPECT_TRUE(r.frame(0.05, {button(600, 280, false)}).captured);  // held by the pass before
  EXPECT_FALSE(r.frame(0.05, {}).captured);  // the release's pass held it no more

  // Two fingers down and up within 0.5 s tap; a second finger joining cancels the press.
  r.frame(0.5, {touch(1, gui::TouchPhase::Start, 100, 100), touch(2, gui::TouchPhase::Start, 120, 110)});
  EXPECT_EQ(r.frame(0.2, {touch(1, gui::TouchPhase::End, 100, 100), touch(2, gui::TouchPhase::End, 120, 110)}).tap,
            (Tap{{110, 105}, 2}));
  EXPECT_FALSE(r.frame(0.5, {touch(3, gui::TouchPhase::Start, 50, 20)}).cancel);
  const auto joined = r.frame(0.05, {touch(4, gui::TouchPhase::Start, 60, 20)});
  EXPECT_EQ(joined.cancel, PressCancel{PressCancel::SECOND_TOUCH});
  EXPECT_TRUE(joined.finger_joined);
}

}  // namespace
}  // namespace pointer_scene_test
}  // namespace tovrin_ui_contract::runtime::pointer
