// The context handle: sharing, locking, repaint requests, zoom, shortcuts and the pass output.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/context.hpp"

namespace context_test {

namespace {

using gui::Context;
using gui::Duration;
using gui::RawInput;
using gui::ViewportId;
using namespace std::chrono_literals;

// Equality is identity of the shared state, not of its contents: `a` and `other` are both freshly
// made, yet they differ. The value 7 is written through `a` and read back through `b`, while
// `other` yields an empty result for the same key.
TEST(GuiContext, CopiesShareOneStateAndCompareByIdentity) {
  Context a;
  Context b = a;
  Context other;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == other);
  a.data_mut([](gui::IdTypeMap& m) { (void)m.insert_temp(gui::Id::make("n"), 7); });
  EXPECT_EQ(b.read([](const gui::ContextState& s) { return s.memory.data.get_temp<int>(gui::Id::make("n")); }), 7);
  EXPECT_FALSE(other.read([](const gui::ContextState& s) { return s.memory.data.get_temp<int>(gui::Id::make("n")); }));
}

TEST(GuiContext, AWeakHandleReachesTheContextOnlyWhileItLives) {
  // A default-made weak handle refers to no context, so locking it gives an empty result rather
  // than failing.
  gui::WeakContext weak;
  EXPECT_FALSE(weak.lock());
  {
    Context ctx;
    weak = gui::WeakContext(ctx);
    // `again` is a strong handle and keeps the context alive as well. It has to stay inside this
    // block: held any longer, it would let the last `lock()` succeed.
    auto again = weak.lock();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, ctx);
  }
  EXPECT_FALSE(weak.lock());
}

// `zoom_factor()` takes the context's lock itself, so calling it from inside a `write` or `read`
// callback is a second acquisition on one thread. Even a read inside a read is refused. Each
// EXPECT_DEATH runs its statement in a child process, so `ctx` in this process is never left
// locked for the second check.
TEST(GuiContextDeathTest, TakingTheLockAgainOnTheSameThreadStopsInsteadOfDeadlocking) {
  Context ctx;
  EXPECT_DEATH(ctx.write([&](gui::ContextState&) { (void)ctx.zoom_factor(); }), "not re-entrant");
  EXPECT_DEATH(ctx.read([&](const gui::ContextState&) { (void)ctx.zoom_factor(); }), "not re-entrant");
}

TEST(GuiContext, WritesFromSeveralThreadsAreNotLost) {
  Context ctx;
  const auto id = gui::Id::make("counter");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The handle is captured by value; the copies share one state, so all four threads contend for
    // the same lock and the same counter.
    threads.emplace_back([ctx, id] {
      for (int i = 0; i < 500; ++i) {
        // The lookup and the increment happen inside one `data_mut` call. Split into a read and a
        // later write, two threads could both see 10 and both store 11, and the total would fall
        // short of 4 * 500 = 2000.
        ctx.data_mut([&](gui::IdTypeMap& m) { ++m.get_temp_mut_or_default<int>(id); });
        (void)ctx.read([](const gui::ContextState& s) { return s.zoom_factor; });
        ctx.request_repaint_after(1s);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Dereferencing the result is valid because the workers have been joined and have created the
  // entry.
  EXPECT_EQ(ctx.read([&](const gui::ContextState& s) { return *s.memory.data.get_temp<int>(id); }), 2000);
}

// A steady clock that moves only when told.
struct ManualClock {
  // The time sits behind a shared pointer so that the closure handed to the context sees later
  // `advance` calls, even though it holds its own copy of the pointer. It starts at one second,
  // counted in nanoseconds.
  std::shared_ptr<std::atomic<std::int64_t>> ns = std::make_shared<std::atomic<std::int64_t>>(1'000'000'000);
  Context::Clock clock() const {
    return [ns = ns] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns->load())); };
  }
  // Can be const because it changes the shared counter, not the pointer. The count of `d` is added
  // as nanoseconds.
  void advance(Duration d) const { *ns += d.count(); }
};

TEST(GuiContext, TheEarliestRepaintWinsAndOnlyEarlierRequestsWakeTheLoop) {
  ManualClock time;
  Context ctx(time.clock());
  std::mutex m;
  std::vector<gui::RepaintRequest> wakes;
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest& r) {
    std::lock_guard lock(m);
    wakes.push_back(r);
  });
  const auto child = ViewportId(gui::Id::make("child"));

  ctx.request_repaint_after(2s);
  ctx.request_repaint_after(5s);  // later: changes nothing
  ctx.request_repaint_after(500ms);
  // Each viewport keeps its own schedule: 3s for the child wakes the loop although the root is
  // already due in 500ms.
  ctx.request_repaint_after_for(3s, child);
  // `NEVER` is not earlier than the pending 500ms, so it neither cancels that request nor calls
  // the callback. The wakes are therefore 2s, 500ms and the child's 3s.
  ctx.request_repaint_after(gui::NEVER);
  EXPECT_EQ(ctx.repaint_delay(ViewportId::ROOT), 500ms);
  EXPECT_EQ(ctx.repaint_delay(child), 3s);
  ASSERT_EQ(wakes.size(), 3U);
  EXPECT_EQ(wakes[0].delay, 2s);
  EXPECT_EQ(wakes[1].delay, 500ms);
  EXPECT_EQ(wakes[2].viewport, child);

  // A frame before the repaint is due reports the time left; a later wish of the frame loses.
  time.advance(100ms);
  // 100ms of the 500ms have passed, which leaves 400ms; the callback's wish for 1s from now is
  // later and is dropped.
  auto out = ctx.run({}, [](const Context& c) { c.request_repaint_after(1s); });
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, 400ms);
  EXPECT_EQ(ctx.repaint_delay(ViewportId::ROOT), 400ms);

  // The frame at the asked time is the repaint: nothing more is wanted.
  time.advance(400ms);
  out = ctx.run({}, {});
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, gui::NEVER);
  EXPECT_EQ(ctx.repaint_delay(ViewportId::ROOT), gui::NEVER);
  // Passes of the root do not satisfy the child's request; it has only counted down, 3s - 500ms =
  // 2500ms.
  EXPECT_EQ(ctx.repaint_delay(child), 2500ms);

  // Asked during a frame: reported by that frame, satisfied by the next.
  out = ctx.run({}, [](const Context& c) { c.request_repaint(); });
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, Duration::zero());
  out = ctx.run({}, {});
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, gui::NEVER);
}

TEST(GuiContext, RepaintRequestsFromOtherThreadsWakeTheLoop) {
  Context ctx;
  // Atomic because the callback's increment can come from the worker thread.
  std::atomic<int> wakes{0};
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++wakes; });
  std::thread worker([ctx] { ctx.request_repaint(); });
  worker.join();
  EXPECT_EQ(wakes.load(), 1);
  // The callback may call back into the context: it runs without the lock.
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest& r) { wakes += static_cast<int>(ctx.repaint_delay(r.viewport).count() == 0); });
  // This viewport has nothing pending, so the request counts as earlier and wakes the loop. The
  // callback adds 1 only if it reads a delay of zero, which also proves that the request was
  // recorded before the callback ran.
  ctx.request_repaint_of(ViewportId(gui::Id::make("other")));
  EXPECT_EQ(wakes.load(), 2);
}

TEST(GuiContext, SecondsBecomeRepaintDelays) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Negative and NaN seconds become zero, meaning repaint at once. Infinity and values too large
  // for the integer count, such as 1e300, saturate to `NEVER` instead of overflowing.
  const std::pair<double, Duration> cases[] = {
      {0.0, 0ns}, {-0.5, 0ns}, {nan, 0ns}, {1.5, 1500ms}, {0.25, 250ms}, {1e-9, 1ns}, {inf, gui::NEVER}, {1e300, gui::NEVER},
  };
  for (const auto& [secs, expected] : cases) EXPECT_EQ(gui::delay_from_secs(secs), expected) << secs;
}

TEST(GuiContext, ZoomTakesEffectAtTheNextPassAndScalesPixelsPerPoint) {
  Context ctx;
  int wakes = 0;
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++wakes; });
  RawInput in;
  in.viewports[ViewportId::ROOT] = {.native_pixels_per_point = 2.0F};
  ctx.run(in, {});
  EXPECT_FLOAT_EQ(ctx.pixels_per_point(), 2.0F);

  // The new factor stays pending until a pass begins. Setting it asks for a repaint, since
  // otherwise an idle loop might not run that pass.
  ctx.set_zoom_factor(1.5F);
  EXPECT_EQ(wakes, 1);
  EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.0F);
  ctx.set_zoom_factor(1.5F);  // the same pending value asks nothing more
  EXPECT_EQ(wakes, 1);
  // Pixels per point is the native scale times the zoom: 2.0 * 1.5 = 3.0, already visible inside
  // the pass that applies it.
  ctx.run(in, [](const Context& c) { EXPECT_FLOAT_EQ(c.pixels_per_point(), 3.0F); });
  EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.5F);
  // NaN falls back to 1.0; it does not keep the earlier 1.5.
  ctx.set_zoom_factor(std::numeric_limits<float>::quiet_NaN());
  ctx.run(in, {});
  EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.0F);
}

RawInput key_press(gui::Key key, gui::Modifiers mods) {
  RawInput in;
  in.events.emplace_back(gui::event::Key{.key = key, .pressed = true, .modifiers = mods});
  return in;
}

TEST(GuiContext, KeyboardZoomAndQuitShortcutsActUnlessTurnedOff) {
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  {
    Context ctx;
    // The shortcut is consumed before the callback runs, so widgets do not see the same key press
    // a second time.
    ctx.run(key_press(gui::Key::Plus, ctrl), [](const Context& c) {
      EXPECT_FALSE(c.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Plus); }));
    });
    // An empty pass is needed before the check because a keyboard zoom, like `set_zoom_factor`,
    // shows only from the following pass.
    ctx.run({}, {});
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.1F);
    ctx.run(key_press(gui::Key::Num0, ctrl), {});
    ctx.run({}, {});
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.0F);

    auto out = ctx.run(key_press(gui::Key::Q, ctrl), {});
    ASSERT_EQ(out.viewport_output.at(ViewportId::ROOT).commands.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<gui::viewport_command::Close>(out.viewport_output.at(ViewportId::ROOT).commands[0]));
    // Shift changes the chord: no quit.
    out = ctx.run(key_press(gui::Key::Q, {.ctrl = true, .shift = true, .command = true}), {});
    EXPECT_TRUE(out.viewport_output.at(ViewportId::ROOT).commands.empty());
  }
  {
    Context ctx;
    ctx.options_mut([](gui::Options& o) {
      o.zoom_with_keyboard = false;
      o.quit_shortcuts.clear();
    });
    // With the shortcut turned off the key press is left in the input, where the application can
    // use it.
    ctx.run(key_press(gui::Key::Plus, ctrl), [](const Context& c) {
      EXPECT_TRUE(c.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Plus); }));
    });
    ctx.run({}, {});
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), 1.0F);
    auto out = ctx.run(key_press(gui::Key::Q, ctrl), [](const Context& c) {
      EXPECT_TRUE(c.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Q); }));
    });
    EXPECT_TRUE(out.viewport_output.at(ViewportId::ROOT).commands.empty());
  }
}

TEST(GuiContext, ThePassOutputCarriesPlatformCommandsLayersAndViewportCommands) {
  Context ctx;
  const auto child = ViewportId(gui::Id::make("settings window"));
  const gui::LayerId back{gui::Order::Background, gui::Id::make("bg")};
  const gui::LayerId a{gui::Order::Middle, gui::Id::make("a")};
  const gui::LayerId b{gui::Order::Middle, gui::Id::make("b")};
  const gui::LayerId tip{gui::Order::Tooltip, gui::Id::make("tip")};
  // Builds a unit square whose left edge is `x`, so each call paints a distinguishable shape with
  // no effective clipping.
  auto rect = [](float x) { return gui::ClippedShape{gui::Rect::everything(), {gui::shape::Rect{{{x, 0}, {x + 1, 1}}}}}; };

  auto out = ctx.run({}, [&](const Context& c) {
    c.paint(tip, rect(4));
    c.paint(b, rect(3));
    c.paint(a, rect(2));
    c.paint(back, rect(1));
    c.paint(b, rect(5));
    c.copy_text("copied");
    c.open_url("https://example.org", true);
    c.set_cursor_icon(gui::CursorIcon::PointingHand);
    c.output_mut([](gui::PlatformOutput& o) { o.ime = gui::ImeOutput{gui::Id::make("field"), {}, {}}; });
    c.send_viewport_cmd_to(child, gui::viewport_command::Focus{});
    c.send_viewport_cmd(gui::viewport_command::Title{"Launcher"});
  });
  std::vector<gui::LayerId> order;
  for (const auto& l : out.layers) order.push_back(l.layer);
  // By order first; within an order, first painted first.
  EXPECT_EQ(order, (std::vector<gui::LayerId>{back, b, a, tip}));
  // The second paint into `b` joins the layer's existing entry, so `b` holds two shapes and
  // appears once in the output.
  EXPECT_EQ(out.layers[1].shapes.size(), 2U);
  EXPECT_EQ(out.platform_output.commands,
            (std::vector<gui::OutputCommand>{gui::command::CopyText{"copied"}, gui::command::OpenUrl{"https://example.org", true}}));
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::PointingHand);
  ASSERT_TRUE(out.platform_output.ime);
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).commands,
            (std::vector<gui::ViewportCommand>{gui::viewport_command::Title{"Launcher"}}));

  // The child's command waits for the child's own pass.
  out = ctx.run({.viewport_id = child}, {});
  EXPECT_EQ(out.viewport_output.at(child).commands, (std::vector<gui::ViewportCommand>{gui::viewport_command::Focus{}}));

  // An explicit drawing order holds across passes; the next pass starts with a fresh output.
  ctx.set_layer_order({a, b});
  out = ctx.run({}, [&](const Context& c) {
    c.paint(b, rect(3));
    c.paint(a, rect(2));
  });
  order.clear();
  for (const auto& l : out.layers) order.push_back(l.layer);
  EXPECT_EQ(order, (std::vector<gui::LayerId>{a, b}));
  EXPECT_TRUE(out.platform_output.commands.empty());
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Default);

  // The kept order holds for the next pass without being given again; a layer that was not
  // painted loses its place and comes back on top of its order.
  out = ctx.run({}, [&](const Context& c) {
    c.paint(b, rect(3));
    c.paint(a, rect(2));
  });
  order.clear();
  for (const auto& l : out.layers) order.push_back(l.layer);
  EXPECT_EQ(order, (std::vector<gui::LayerId>{a, b}));
  // Leaving `a` out of this one pass drops its place. In the next pass it is painted first and
  // still ends above `b`.
  ctx.run({}, [&](const Context& c) { c.paint(b, rect(3)); });
  out = ctx.run({}, [&](const Context& c) {
    c.paint(a, rect(2));
    c.paint(b, rect(3));
  });
  order.clear();
  for (const auto& l : out.layers) order.push_back(l.layer);
  EXPECT_EQ(order, (std::vector<gui::LayerId>{b, a}));
}

TEST(GuiContext, TextureChangesReachTheOutputOnce) {
  Context ctx;
  auto image = std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(4, 4, {255, 0, 0, 255}));
  std::optional<gui::TextureHandle> handle;
  auto out = ctx.run({}, [&](const Context& c) { handle = c.load_texture("red", image, {}); });
  // The id is copied out now because the handle is reset during the next pass, while the id is
  // still needed afterwards.
  const auto id = handle->id();
  ASSERT_EQ(out.textures_delta.set.size(), 1U);
  EXPECT_EQ(out.textures_delta.set[0].first, id);

  auto patch = std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(2, 2, {0, 0, 255, 255}));
  auto too_big = std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(3, 3, {0, 0, 255, 255}));
  out = ctx.run({}, [&](const Context& c) {
    c.tex_manager()->write([&](gui::TextureManager& m) {
      // Offset 2 plus size 2 reaches exactly 4, the edge of the 4x4 texture, so the patch fits.
      // The 3x3 image would reach 5 and is refused, as is an id that was never allocated.
      EXPECT_TRUE(m.set(id, {patch, {}, std::array<std::size_t, 2>{2, 2}}));
      EXPECT_FALSE(m.set(id, {too_big, {}, std::array<std::size_t, 2>{2, 2}}));
      EXPECT_FALSE(m.set(gui::TextureId{gui::TextureId::Kind::Managed, 99}, {patch, {}, std::nullopt}));
    });
    // Dropping the last handle frees the texture, yet the accepted patch from the same pass is
    // still reported next to the free. The two refused writes leave nothing in the delta.
    handle.reset();
  });
  EXPECT_EQ(out.textures_delta.set.size(), 1U);
  EXPECT_EQ(out.textures_delta.free, std::vector<gui::TextureId>{id});
  out = ctx.run({}, {});
  EXPECT_TRUE(out.textures_delta.empty());
}

}  // namespace

}  // namespace context_test
