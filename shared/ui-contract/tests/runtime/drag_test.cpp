// Drag sessions and drop targets in the harness: starts, ordinals and winners by reach, layer and
// registration order, the release delivered once, the drag cursor, the shown mark, cancel reasons,
// the operation by host and modifiers, and marks mapped through a layer's transform.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/cursor.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::drag {
namespace drag_test {
namespace {

// The tests drive a harness frame by frame: a press arrives in one frame, the drag starts in the
// next, and later frames register targets. What a frame registers is judged either from its output
// once it has ended, which carries the cursor, or by asking about the winner or the shown mark in
// the following frame. Scene owns the harness and keeps two overlapping layers alive, so layer
// order can decide between targets. Most state under test lives in the Board kept in the context's
// pass state, which some tests read or write directly. Taking a drop needs an ordinal and a
// registration in the same pass first.
const gui::LayerId LOW{gui::Order::Middle, gui::Id::make("drag_test.low")};
const gui::LayerId HIGH{gui::Order::Foreground, gui::Id::make("drag_test.high")};
constexpr std::uint64_t SOURCE = 77;

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event press(float x, float y, bool down) { return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}}; }

// Corners are given smallest first, so a mark compared with this one has to be normalised as well.
DropMark into(float x0, float y0, float x1, float y1) { return {DropMark::Into{{{x0, y0}, {x1, y1}}}}; }

// Both layers cover the window, the higher one drawn on top.
struct Scene {
  // The harness holds all drag state, so table tests build a new Scene for each case to start
  // without a session.
  tovrin_ui_testing::Harness h;

  // An empty `ui` is allowed: the layers are still placed and the pass still ends, which is enough
  // to deliver events or let a session move on.
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events = {}) {
    h.advance(0.016);
    return h.frame(
        [&](const gui::Context& ctx) {
          for (const auto layer : {LOW, HIGH}) {
            // Set again in each frame and before `ui` runs, so targets register on layers that
            // already have a place. The pointer positions used here stay inside the 400 by 400
            // square of both layers.
            ctx.set_area_state(layer, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
          }
          if (ui) ui(ctx);
        },
        std::move(events));
  }
  // Returns a copy. Without a session it yields a default Session, so callers recognise the end of
  // a drag by its empty payload value.
  Session session() {
    return pass_state::with<Board>(h.ctx(), [](Board& b) noexcept { return b.session.value_or(Session{}); });
  }
  // A press at (50, 50) that starts a drag of `payload`.
  void begin(Payload payload, std::vector<Payload> also = {}) {
    // The press needs a frame of its own, because the drag is started in the next one while the
    // button is still held. Afterwards the pointer rests at (60, 60), and no target has been
    // registered yet.
    frame({}, {move(50, 50), press(50, 50, true)});
    frame([&](const gui::Context& ctx) { start(ctx, SOURCE, env::Env{}, payload, also, {}); }, {move(60, 60)});
  }
};

// The payload is later looked up by its type, and T is deduced from the argument. That is why text
// is passed as std::string("rows"): a bare literal would make T a const char*, which is not the
// type asked for.
template <class T>
Payload payload_of(T v) {
  return Payload::of(std::make_shared<const T>(std::move(v)));
}

TEST(RuntimeDrag, TheFirstStartOfAPassStaysAndPayloadsAreFoundByType) {
  Scene s;
  s.frame({}, {move(50, 50), press(50, 50, true)});
  s.frame([](const gui::Context& ctx) {
    start(ctx, SOURCE, env::Env{}, payload_of(1), {payload_of(std::string("rows"))}, {});
    // Differs from the first start in both source and value, so reading 1 in the next frame shows
    // that the first session was kept whole and not overwritten.
    start(ctx, SOURCE + 1, env::Env{}, payload_of(2), {}, {});
  });
  s.frame([](const gui::Context& ctx) {
    // ASSERT leaves only this lambda, not the test, but that is enough to keep the dereferences
    // below from running on an empty result.
    ASSERT_TRUE(running(ctx));
    ASSERT_TRUE(active<int>(ctx));
    EXPECT_EQ(*active<int>(ctx), 1) << "the second start was dropped";
    ASSERT_TRUE(active<std::string>(ctx));
    EXPECT_EQ(*active<std::string>(ctx), "rows") << "found among the further payloads";
    EXPECT_FALSE(active<double>(ctx));
  });
}

TEST(RuntimeDrag, TheWinnerRanksSpecificTargetsThenTheTopLayerThenTheLaterRecord) {
  const gui::Id a = gui::Id::make("a");
  const gui::Id b = gui::Id::make("b");
  struct Reg {
    gui::Id owner;
    gui::LayerId layer;
    bool window;
  };
  // `winner` is an owner with its ordinal. Ordinals count per owner, so a and b registering once
  // each both have ordinal 0.
  struct Case {
    std::string name;
    std::vector<Reg> regs;
    std::pair<gui::Id, std::uint32_t> winner;
  };
  const std::vector<Case> cases = {
      {"same layer: the later record", {{a, LOW, false}, {b, LOW, false}}, {b, 0}},
      {"the higher layer, though registered first", {{a, HIGH, false}, {b, LOW, false}}, {a, 0}},
      {"a specific target below beats a whole-window one above", {{a, LOW, false}, {b, HIGH, true}}, {a, 0}},
      {"three of one owner: ordinals 0, 1, 2", {{a, LOW, false}, {a, LOW, false}, {a, LOW, false}}, {a, 2}},
      {"only a whole-window target", {{b, HIGH, true}}, {b, 0}},
  };
  for (const auto& c : cases) {
    Scene s;
    s.begin(payload_of(1));
    // Takes the ordinal right before each registration, in the order of the table, since that
    // order is what breaks a tie within one layer. The marks span 0 to 10 while the pointer rests
    // at (60, 60): a target competes because it registered, not because its mark contains the
    // pointer.
    const auto regs = [&](const gui::Context& ctx) {
      std::vector<std::uint32_t> ordinals;
      for (const auto& r : c.regs) {
        ordinals.push_back(next_ordinal(ctx, r.owner));
        register_target(ctx, r.owner, r.layer, into(0, 0, 10, 10), DropOperation::Move, nullptr, r.window, false);
      }
      return ordinals;
    };
    s.frame([&](const gui::Context& ctx) {
      const auto ordinals = regs(ctx);
      if (c.regs.size() == 3) {
        EXPECT_EQ(ordinals, (std::vector<std::uint32_t>{0, 1, 2}));
      }
    });
    // Registers nothing itself, so the answer comes from the records of the frame before, when all
    // targets were known.
    s.frame([&](const gui::Context& ctx) {
      EXPECT_TRUE(winning(ctx, c.winner.first, c.winner.second)) << c.name;
      // Checks all six pairs of two owners and ordinals 0 to 2, so exactly one may win; pairs that
      // were never registered must answer false too.
      for (const gui::Id o : {a, b}) {
        for (std::uint32_t n = 0; n < 3; ++n) {
          if (std::pair{o, n} != c.winner) {
            EXPECT_FALSE(winning(ctx, o, n)) << c.name;
          }
        }
      }
    });
  }
}

TEST(RuntimeDrag, AReleaseOverTheWinnerDeliversOnceAndEndsTheSession) {
  Scene s;
  s.begin(payload_of(5));
  const gui::Id target = gui::Id::make("target");
  std::vector<bool> taken;
  const auto target_ui = [&](const gui::Context& ctx) {
    // Once the session has ended nothing registers and nothing is pushed, so `taken` holds two
    // entries for each frame in which the drag was seen.
    if (!active<int>(ctx)) return;
    const auto n = next_ordinal(ctx, target);
    register_target(ctx, target, LOW, into(0, 0, 100, 100), DropOperation::Copy, nullptr, false, false);
    taken.push_back(take_drop(ctx, target, n, DropOperation::Copy, typeid(int)));
    // Asks again in the same pass with the same arguments: the first call uses the drop up, so
    // this one must be false even in the release frame.
    taken.push_back(take_drop(ctx, target, n, DropOperation::Copy, typeid(int)));
  };
  const auto held = s.frame(target_ui, {move(70, 70)});
  EXPECT_EQ(held.platform_output.cursor_icon, gui::CursorIcon::Copy) << "the winner's operation shows";
  s.frame(target_ui, {move(80, 80), press(80, 80, false)});
  // The first pair is from the held frame, where nothing has been released; the second is from the
  // release frame, where the first call takes the drop and the second finds it gone.
  EXPECT_EQ(taken, (std::vector<bool>{false, false, true, false}));
  s.frame([&](const gui::Context& ctx) { EXPECT_FALSE(running(ctx)); });
}

TEST(RuntimeDrag, AReleaseOverAnotherWindowLingersAndIsDeliveredThereOnce) {
  Scene s;
  const gui::ViewportId second = gui::ViewportId::from_hash(0x5EC0);
  s.h.open_viewport(second);
  const gui::Id target = gui::Id::make("target");
  std::vector<std::pair<std::uint64_t, bool>> taken;  // (root frame, delivered)
  // Wraps a root ui so that the second window is shown in each frame. `root_ui` is captured by
  // copy because the returned function outlives the argument, which may be a temporary; the rest
  // are locals of the test and can stay references.
  const auto with_second = [&](const std::function<void(const gui::Context&)>& root_ui) {
    return [&, root_ui](const gui::Context& ctx) {
      if (root_ui) root_ui(ctx);
      ctx.show_viewport_immediate(second, {}, [&](const gui::Context& c, gui::ViewportClass) {
        if (!active<int>(c)) return;
        const auto n = next_ordinal(c, target);
        register_target(c, target, LOW, into(0, 0, 50, 50), DropOperation::Move, nullptr, false, false);
        // Stamped with the root's frame number although the child window is running, so the
        // entries can be compared with `f` below.
        taken.emplace_back(c.cumulative_frame_nr_for(gui::ViewportId::ROOT),
                           take_drop(c, target, n, DropOperation::Move, typeid(int)));
      });
    };
  };
  s.frame(with_second({}), {move(50, 50), press(50, 50, true)});
  s.frame(with_second([](const gui::Context& ctx) { start(ctx, SOURCE, env::Env{}, payload_of(8), {}, {}); }),
          {move(60, 60)});
  s.frame(with_second({}), {move(70, 70)});
  // Read between frames, just before the release is sent, as the base for the frames in which
  // delivery is accepted.
  const std::uint64_t f = s.h.ctx().cumulative_frame_nr_for(gui::ViewportId::ROOT);
  s.frame(with_second({}), {press(70, 70, false)});
  EXPECT_TRUE(s.session().released_frame) << "another window still claims the drop";
  // Two frames without input: the waiting drop may still be taken in the first, and the session
  // has to be gone after the second.
  s.frame(with_second({}));
  s.frame(with_second({}));
  int deliveries = 0;
  for (const auto& [frame, got] : taken) {
    if (!got) continue;
    ++deliveries;
    EXPECT_TRUE(frame == f || frame == f + 1) << frame;
  }
  EXPECT_EQ(deliveries, 1);
  EXPECT_FALSE(s.session().payload.value) << "gone by the end of frame F + 2";
}

// The drag's cursor against a component's own wish: the winner's operation at priority 4 loses to
// a wish above it and wins a tie (it is pushed last); "NotAllowed" at 5 wins both.
TEST(RuntimeDrag, TheDragCursorTakesItsPriorityAtTheEndOfThePass) {
  using tovrin_behavior::cursor::Cursor;
  using tovrin_behavior::cursor::CursorIcon;
  // A `wish_priority` of 0 stands for no wish at all, and an empty `target` for a pass without any
  // registration.
  struct Case {
    const char* name;
    std::optional<DropOperation> target;
    std::uint8_t wish_priority;
    gui::CursorIcon shown;
  };
  const Case cases[] = {
      {"move", DropOperation::Move, 0, gui::CursorIcon::Grabbing},
      {"copy", DropOperation::Copy, 0, gui::CursorIcon::Copy},
      {"link", DropOperation::Link, 0, gui::CursorIcon::Alias},
      {"copy ties a wish at 4", DropOperation::Copy, 4, gui::CursorIcon::Copy},
      {"a wish at 5 beats copy", DropOperation::Copy, 5, gui::CursorIcon::Help},
      {"no target ties a wish at 5", std::nullopt, 5, gui::CursorIcon::NotAllowed},
  };
  for (const auto& c : cases) {
    Scene s;
    s.begin(payload_of(3));
    const gui::Id target = gui::Id::make("target");
    const auto out = s.frame(
        [&](const gui::Context& ctx) {
          // Pushed while the ui runs, so before the drag's own cursor, which comes at the end of
          // the pass. With Help at 4 and Copy at 4 the later push wins and Copy shows; with Help
          // at 5 the higher priority wins.
          if (c.wish_priority != 0) cursor::push(ctx, Cursor{CursorIcon::Help}, c.wish_priority);
          if (c.target) register_target(ctx, target, LOW, into(0, 0, 100, 100), *c.target, nullptr, false, false);
        },
        {move(70, 70)});
    EXPECT_EQ(out.platform_output.cursor_icon, c.shown) << c.name;
  }
}

// A target on the page under an open modal dialog is out of reach: the drag forbids; one drawn in
// the dialog wins.
TEST(RuntimeDrag, ATargetUnderAModalThatTakesTheKeysIsOutOfReach) {
  overlay::OpenEntry dialog;
  dialog.id = gui::Id::make("dialog");
  dialog.rank = overlay::Rank::modal(true);
  // Spans 10 to 310 on both axes, so the pointer at (70, 70) is over the dialog in both runs.
  dialog.rect = gui::Rect::from_min_size({10, 10}, {300, 300});
  dialog.layer = {gui::Order::Foreground, dialog.id};
  dialog.keys = overlay::OwnerClass::Dialog;
  for (const bool inside : {false, true}) {
    Scene s;
    const auto ui = [&](const gui::Context& ctx) {
      const gui::Id target = gui::Id::make("target");
      // The page target registers before the dialog's layer begins, the dialog's target between
      // begin and end, each with its own layer id. Only the place and layer differ between the two
      // runs.
      if (!inside && active<int>(ctx)) {
        register_target(ctx, target, LOW, into(0, 0, 400, 400), DropOperation::Copy, nullptr, false, false);
      }
      overlay::begin_layer(ctx, dialog.id, overlay::layer_tier(ctx, dialog.rank), false, std::nullopt);
      if (inside && active<int>(ctx)) {
        register_target(ctx, target, dialog.layer, into(0, 0, 400, 400), DropOperation::Copy, nullptr, false, false);
      }
      overlay::end_layer(ctx);
      overlay::record(ctx, dialog);
    };
    // The dialog is recorded over several frames before the press, so it is already open when the
    // drag begins.
    for (int i = 0; i < 3; ++i) s.frame(ui);
    s.frame(ui, {move(50, 50), press(50, 50, true)});
    s.frame(
        [&](const gui::Context& ctx) {
          ui(ctx);
          // Comes after `ui`, which therefore still sees no drag in this frame; the target first
          // registers in the next one, whose cursor is checked.
          start(ctx, SOURCE, env::Env{}, payload_of(1), {}, {});
        },
        {move(60, 60)});
    const auto out = s.frame(ui, {move(70, 70)});
    EXPECT_EQ(out.platform_output.cursor_icon, inside ? gui::CursorIcon::Copy : gui::CursorIcon::NotAllowed)
        << (inside ? "in the dialog" : "under the dialog");
  }
}

TEST(RuntimeDrag, WithoutAnEligibleTargetTheCursorForbidsAndOnlyThisViewportsMarkIsCleared) {
  Scene s;
  s.begin(payload_of(1));
  const auto out = s.frame({}, {move(90, 90)});
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::NotAllowed);
  const gui::ViewportId other = gui::ViewportId::from_hash(42);
  // Writes the mark straight into the board in place of a winning target. It dereferences the
  // session, so it may only be called while a drag is running.
  const auto set_shown = [&](gui::ViewportId vp) {
    pass_state::with<Board>(s.h.ctx(), [&](Board& b) noexcept { b.session->shown = ShownMark{vp, nullptr, into(1, 1, 2, 2)}; });
  };
  set_shown(other);
  // This root pass ends without a target. It may drop a mark that belongs to the root, but must
  // leave the one carrying another viewport's id.
  s.frame({}, {move(91, 91)});
  s.frame([&](const gui::Context& ctx) {
    ASSERT_TRUE(ghost(ctx));
    ASSERT_TRUE(ghost(ctx)->shown) << "another window's mark stays";
    EXPECT_EQ(ghost(ctx)->shown->viewport, other);
  });
  set_shown(gui::ViewportId::ROOT);
  s.frame({}, {move(92, 92)});
  s.frame([&](const gui::Context& ctx) { EXPECT_FALSE(ghost(ctx)->shown) << "this window's own mark goes"; });
}

TEST(RuntimeDrag, ACancelEndsTheSessionAndCancelsThePressByReason) {
  // Pairs the reason given to the drag with the reason the pointer side must report for the press.
  struct Case {
    CancelBy drag_reason;
    std::uint8_t press_reason;
  };
  for (const auto& c : std::vector<Case>{{CancelBy::Escape, pointer::PressCancel::KEY_ROUTING},
                                         {CancelBy::SourceCancelled, pointer::PressCancel::SOURCE_CANCELLED},
                                         {CancelBy::PressLost, pointer::PressCancel::DRAG_OR_PLATFORM}}) {
    Scene s;
    s.begin(payload_of(1));
    s.frame([&](const gui::Context& ctx) {
      cancel(ctx, c.drag_reason);
      // The cancel takes effect at once: both the session and the press are checked in the same
      // pass, without waiting for its end.
      EXPECT_FALSE(running(ctx));
      const auto cancelled = pointer::cancel_of_pass(ctx);
      ASSERT_TRUE(cancelled) << int(c.drag_reason);
      EXPECT_EQ(cancelled->reason, c.press_reason) << int(c.drag_reason);
    });
  }
  // No press and no start here, so the cancel has nothing to act on and must not leave a press
  // cancel behind.
  Scene none;
  none.frame([](const gui::Context& ctx) {
    cancel(ctx, CancelBy::Escape);
    EXPECT_FALSE(pointer::cancel_of_pass(ctx)) << "without a session nothing is cancelled";
  });
}

TEST(RuntimeDrag, TheOperationFollowsTheHostAndTheHeldKeys) {
  using tovrin_host::target::Os;
  // `command_copies` matters only off macOS: Control gives Copy with it and Move without it, while
  // Command alone stays Move on macOS even when it is set. Alt alone copies on both systems. Link
  // needs Alt with Command on macOS, and Control with Shift on Linux.
  struct Case {
    Os os;
    gui::Modifiers mods;
    bool command_copies;
    DropOperation expected;
  };
  // The platform's command modifier: Command on macOS, Control elsewhere.
  const std::vector<Case> cases = {
      {Os::MacOs, {.alt = true, .command = true}, false, DropOperation::Link},
      {Os::MacOs, {.alt = true, .command = true}, true, DropOperation::Link},
      {Os::MacOs, {.alt = true}, false, DropOperation::Copy},
      {Os::MacOs, {.command = true}, true, DropOperation::Move},
      {Os::MacOs, {}, true, DropOperation::Move},
      {Os::Linux, {.ctrl = true}, true, DropOperation::Copy},
      {Os::Linux, {.ctrl = true}, false, DropOperation::Move},
      {Os::Linux, {.ctrl = true, .shift = true}, false, DropOperation::Link},
      {Os::Linux, {.alt = true}, false, DropOperation::Copy},
  };
  for (const auto& c : cases) {
    Scene s;
    // Sets the system in the shared window state before the first frame, so the macOS rows can be
    // tested on any machine.
    pass_state::with<windows::Shared>(s.h.ctx(), [&](windows::Shared& sh) noexcept {
      sh.shell = tovrin_host::target::ShellInfo{.os = c.os};
    });
    s.frame({}, {move(50, 50), gui::event::PointerButton{{50, 50}, gui::PointerButton::Primary, true, c.mods}});
    s.frame([&](const gui::Context& ctx) {
      // Modifiers as the platform reports them while the press is held.
      EXPECT_EQ(current_operation(ctx, c.command_copies), c.expected)
          << static_cast<int>(c.os) << " copies " << c.command_copies;
    }, {gui::event::ModifiersChanged{c.mods}});
  }
}

TEST(RuntimeDrag, MarksAreMappedThroughTheLayerTransformAndStayNormalised) {
  const auto flip = [](Point p) { return Point{-p.x, -p.y}; };
  // The corners become (-1, -2) and (-3, -4), which swaps smallest and largest; sorting them again
  // gives (-3, -4) to (-1, -2).
  EXPECT_EQ(into(1, 2, 3, 4).mapped(flip), into(-3, -4, -1, -2));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(box_of({nan, 1}, {5, nan}), (Rect{{5, 1}, {5, 1}})) << "a NaN coordinate loses";
  const DropMark region{DropMark::Region{{{0, 0}, {2, 2}}, std::pair{Point{0, 1}, Point{2, 1}}}};
  // Only the box is sorted again. The two points of the line are mapped one by one and keep their
  // order, so the start stays the start.
  EXPECT_EQ(region.mapped(flip), (DropMark{DropMark::Region{{{-2, -2}, {0, 0}}, std::pair{Point{0, -1}, Point{-2, -1}}}}));

  Scene s;
  s.begin(payload_of(1));
  const gui::Id target = gui::Id::make("target");
  const auto reg = [&](gui::LayerId layer) {
    return [&, layer](const gui::Context& ctx) {
      // Scales by 2 and then shifts by (10, 20): the corner (0, 0) goes to (10, 20), and (10, 5)
      // goes to (30, 30).
      ctx.set_transform_layer(HIGH, gui::TSTransform{2.0F, {10, 20}});
      register_target(ctx, target, layer, into(0, 0, 10, 5), DropOperation::Move, nullptr, false, false);
    };
  };
  s.frame(reg(HIGH), {move(61, 61)});
  // Reads the mark stored at the end of the frame before; this frame registers nothing.
  s.frame([&](const gui::Context& ctx) { EXPECT_EQ(ghost(ctx)->shown->mark, into(10, 20, 30, 30)); }, {move(62, 62)});
  // The transform on HIGH is still set in this frame, but the target is on LOW, so its mark must
  // come out unchanged.
  s.frame(reg(LOW), {move(63, 63)});
  s.frame([&](const gui::Context& ctx) { EXPECT_EQ(ghost(ctx)->shown->mark, into(0, 0, 10, 5)) << "no transform: kept"; });
}

}  // namespace
}  // namespace drag_test
}  // namespace tovrin_ui_contract::runtime::drag
