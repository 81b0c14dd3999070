// Motion on the harness's scripted clock: eased and decayed timelines, retargeting, zero durations,
// motion levels by category, read-only stages, wake times, values that are not numbers, leaving
// items and a layer's presence fading out with one more repaint.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/output.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/scale.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include "runtime/memory/sub.hpp"
#include <tovrin_ui_contract/runtime/motion.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::motion {
namespace motion_test {
namespace {

using tovrin_theme::scale::Easing;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
const gui::Id WIDGET = gui::Id::make("widget");
// Expected value of an eased 0 to 1 tween halfway through its time. With the default 200 ms open
// token that is the frame 0.1 s after the target changed.
const float MID = tovrin_theme::scale::at(Easing::Standard, 0.5F);
// About 0.950, so a decay towards 1 has roughly 5 % of its way left after one full duration.
const float DECAY = 1.0F - std::exp(-3.0F);

// Durations are in milliseconds while the tests step the clock in seconds: 200 here is two steps
// of 0.1 s, and 300 is one step of 0.3 s. Slots other than open and move keep the defaults of
// `MotionTokens`.
MotionTokens tokens(std::uint32_t open = 200, std::uint32_t move = 300) {
  MotionTokens m;
  m.open = {open, Easing::Standard};
  m.move = {move, Easing::Standard};
  return m;
}

// Returns a copy of what the root viewport has asked for so far. It has to be called inside the
// frame and after the code under test, because the end of the pass empties the record.
Wanted wanted(const gui::Context& ctx) {
  return frame::PerViewport<Wanted>::with(ctx, gui::ViewportId::ROOT, [](Wanted& w) noexcept { return w; });
}

// NaN compares unequal to itself, so two NaNs are matched explicitly. Without that, the steps
// expecting NaN could not pass.
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-5F; }

// Frames on the scripted clock, each running one component whose driver is handed to `animate`.
struct Timeline {
  // Lives as long as the timeline, so tweens stored by one frame are found by the next. A test
  // that needs a clean memory makes a new `Timeline`.
  tovrin_ui_testing::Harness h;
  MotionTokens motion = tokens();
  // Read afresh for each frame's driver, as is `motion`, so a test may change the level between
  // two frames and keep the stored tweens.
  MotionLevel level = MotionLevel::Full;

  // Moves the clock first and then runs one frame, so `seconds` is the time since the previous
  // frame and 0 means another frame at the same instant. The result pairs what `animate` returned
  // with what that frame asked for.
  template <class T>
  std::pair<T, Wanted> frame(double seconds, const std::function<T(Driver&)>& animate, bool read_only = false) {
    h.advance(seconds);
    // Filled inside the frame callback and dereferenced after it, which needs the callback to have
    // run. It also spares `T` a default constructor.
    std::optional<T> out;
    Wanted seen;
    h.frame([&](const gui::Context& ctx) {
      memory::MemoryStage stage(ctx, WIDGET, WIDGET, read_only);
      Driver d{stage, WIDGET, motion, level};
      out = animate(d);
      // Hands the stage over as an rvalue, so `animate` must be done with the driver by now. A
      // read-only stage goes through the same call and still leaves memory as it was.
      std::move(stage).write_back();
      seen = wanted(ctx);
    });
    return {*out, seen};
  }
};

TEST(RuntimeMotion, TimelinesEaseDecayJumpAndSettle) {
  struct Step {
    double after;  // seconds since the previous frame
    float target;
    float value;
    // Whether the frame is expected to ask for another one because the value is still moving.
    bool unsettled;
  };
  struct Case {
    const char* name;
    AnimSpec spec;
    MotionLevel level;
    MotionTokens motion;
    std::vector<Step> steps;
  };
  // Turned round at MID, the tween runs a fresh leg from MID to 0, and half of that leg covers the
  // share MID of it. If MID were 0.8, the value would be 0.8 - 0.8 * 0.8 = 0.16.
  const float back = MID * (1.0F - MID);  // half of a full leg back from MID to 0
  // The first step creates the tween at rest on its target, and the second changes the target
  // without moving the clock, so an animated value still reads 0 but is unsettled. In the decay
  // case the last step is three durations in: the plain formula would give 1 - e^-9, about
  // 0.99988, which is outside the tolerance of `same`, so the expected 1 proves the snap.
  const std::vector<Case> cases = {
      {"eased: half the duration is the curve's middle",
       {false, MotionCategory::FullOnly, MotionSlot::Open},
       MotionLevel::Full,
       tokens(),
       {{0, 0, 0, false}, {0, 1, 0, true}, {0.1, 1, MID, true}, {0.1, 1, 1, false}}},
      {"eased: a new target halfway starts a full leg from the shown value",
       {false, MotionCategory::FullOnly, MotionSlot::Open},
       MotionLevel::Full,
       tokens(),
       {{0, 0, 0, false}, {0, 1, 0, true}, {0.1, 1, MID, true}, {0, 0, MID, true}, {0.1, 0, back, true},
        {0.1, 0, 0, false}}},
      {"decay: one duration covers 1 - e^-3, then it snaps",
       {true, MotionCategory::Plain, MotionSlot::Move},
       MotionLevel::Full,
       tokens(),
       {{0, 0, 0, false},
        {0, 1, 0, true},
        {0.3, 1, DECAY, true},
        {0.3, 1, 1.0F - (1.0F - DECAY) * (1.0F - DECAY), true},
        {0.3, 1, 1, false}}},
      {"eased, zero duration", {false, MotionCategory::Plain, MotionSlot::Open}, MotionLevel::Full, tokens(0, 0), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"decay, zero duration", {true, MotionCategory::Plain, MotionSlot::Move}, MotionLevel::Full, tokens(0, 0), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"reduced: a plain animation animates", {false, MotionCategory::Plain, MotionSlot::Open}, MotionLevel::Reduced, tokens(), {{0, 0, 0, false}, {0, 1, 0, true}}},
      {"reduced: a plain decay animates", {true, MotionCategory::Plain, MotionSlot::Move}, MotionLevel::Reduced, tokens(), {{0, 0, 0, false}, {0, 1, 0, true}}},
      {"reduced: a full-only animation jumps", {false, MotionCategory::FullOnly, MotionSlot::Open}, MotionLevel::Reduced, tokens(), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"reduced: a full-only decay jumps", {true, MotionCategory::FullOnly, MotionSlot::Move}, MotionLevel::Reduced, tokens(), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"off: a plain animation jumps", {false, MotionCategory::Plain, MotionSlot::Open}, MotionLevel::Off, tokens(), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"off: a plain decay jumps", {true, MotionCategory::Plain, MotionSlot::Move}, MotionLevel::Off, tokens(), {{0, 0, 0, false}, {0, 1, 1, false}}},
      {"a target that is not a number settles at once",
       {false, MotionCategory::Plain, MotionSlot::Open},
       MotionLevel::Full,
       tokens(),
       {{0, 0, 0, false}, {0, NaN, NaN, false}, {0.1, 1, 1, false}, {0.1, NaN, NaN, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timeline t;
    t.motion = c.motion;
    t.level = c.level;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // The name stays the same through all steps of a case, so they drive one tween. Another name
      // would start a new one, already at its target.
      const auto [value, w] = t.frame<float>(s.after, [&](Driver& d) { return d.anim("collapse", c.spec, s.target); });
      EXPECT_TRUE(same(value, s.value)) << "step " << i << ": " << value << " != " << s.value;
      EXPECT_EQ(w.unsettled, s.unsettled) << "step " << i;
    }
  }
}

TEST(RuntimeMotion, RunAndGlideAnimateOnlyAtFullLevel) {
  for (const MotionLevel level : {MotionLevel::Full, MotionLevel::Reduced}) {
    SCOPED_TRACE(static_cast<int>(level));
    Timeline t;
    t.level = level;
    const bool animates = level == MotionLevel::Full;
    // Puts both values at rest on 0 first. A name without a stored tween would show its target at
    // once, and the later frames would have no change to animate.
    t.frame<float>(0, [](Driver& d) {
      d.jump("nudge", 0.0F);
      d.jump("glide", gui::Vec2{0, 0});
      return d.run("underline_start", 0.0F);
    });
    const auto [ran, w] = t.frame<float>(0, [](Driver& d) { return d.run("underline_start", 10.0F); });
    // No time has passed since the target became 10, so an animating run still shows 0 while a
    // jumping one already shows 10.
    EXPECT_NEAR(ran, animates ? 0.0F : 10.0F, 1e-5);
    EXPECT_EQ(w.unsettled, animates);
    const auto [glide, w2] = t.frame<gui::Vec2>(0.3, [](Driver& d) { return d.anim("glide", gui::Vec2{30, 40}); });
    if (animates) {
      EXPECT_EQ(glide, (gui::Vec2{0, 0}));  // a glide leaving rest steps from now
      // One move duration after the glide began it has covered DECAY of the way: about 28.5 of 30
      // and 38.0 of 40. The rest is still open, so it stays unsettled.
      const auto [later, w3] = t.frame<gui::Vec2>(0.3, [](Driver& d) { return d.anim("glide", gui::Vec2{30, 40}); });
      EXPECT_NEAR(later.x, 30 * DECAY, 1e-4);
      EXPECT_NEAR(later.y, 40 * DECAY, 1e-4);
      EXPECT_TRUE(w3.unsettled);
    } else {
      EXPECT_EQ(glide, (gui::Vec2{30, 40}));
      EXPECT_FALSE(w2.unsettled);
    }
  }
}

TEST(RuntimeMotion, AReadOnlyStageComputesTheValueButTouchesNothing) {
  Timeline t;
  const AnimSpec spec{false, MotionCategory::FullOnly, MotionSlot::Open};
  t.frame<float>(0, [&](Driver& d) { return d.anim("collapse", spec, 0.0F); });
  // Leaves a stored tween at the start of its leg from 0 to 1, so the read-only frame below has
  // something that would advance.
  t.frame<float>(0, [&](Driver& d) { return d.anim("collapse", spec, 1.0F); });
  // Rebuilds the id under which the driver keeps the tween: the widget, then "anim", then the
  // name. The assertion on `kept` fails if the two ever differ.
  const gui::Id tween_id = memory::sub(WIDGET, {"anim", "collapse"});
  const auto kept = toolkit::memory::peek_clone<Tween<float>>(t.h.ctx(), tween_id);
  ASSERT_TRUE(kept);
  const auto [value, w] = t.frame<float>(0.1, [&](Driver& d) { return d.anim("collapse", spec, 1.0F); }, true);
  EXPECT_TRUE(same(value, MID));
  // The value is on its way at MID, yet a read-only run asks for no further frame.
  EXPECT_FALSE(w.unsettled);
  EXPECT_EQ(toolkit::memory::peek_clone<Tween<float>>(t.h.ctx(), tween_id), kept);
  // A name with no stored tween returns its target directly, and the check after it shows that
  // reading it created no entry.
  const auto [fresh, w2] = t.frame<float>(0, [&](Driver& d) { return d.anim("never", spec, 7.0F); }, true);
  EXPECT_EQ(fresh, 7.0F);
  EXPECT_FALSE(toolkit::memory::contains(t.h.ctx(), toolkit::memory::key_of<Tween<float>>(memory::sub(WIDGET, {"anim", "never"}))));
}

TEST(RuntimeMotion, WakeTimesKeepTheEarliestNumber) {
  struct Case {
    std::vector<double> asked;
    std::optional<double> kept;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The smaller time wins in either order, a NaN does not displace a number already kept, and no
  // request leaves the wish empty.
  const std::vector<Case> cases = {{{5.0, 3.0}, 3.0}, {{3.0, 5.0}, 3.0}, {{3.0, nan}, 3.0}, {{}, std::nullopt}};
  for (const Case& c : cases) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      for (const double at : c.asked) wake_at(ctx, at);
      EXPECT_EQ(wanted(ctx).wake, c.kept);
    });
  }
  // With none set, a time that is not a number is kept as it is.
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    wake_at(ctx, nan);
    // A failed ASSERT returns from this lambda only, which is enough to keep the next line from
    // dereferencing an empty optional.
    ASSERT_TRUE(wanted(ctx).wake);
    EXPECT_TRUE(std::isnan(*wanted(ctx).wake));
  });
  // The end of the pass turns a wake time into a repaint at that time, and empties the wish.
  h.frame([&](const gui::Context& ctx) { wake_at(ctx, h.time() + 2.0); });
  EXPECT_NEAR(std::chrono::duration<double>(h.ctx().repaint_delay(gui::ViewportId::ROOT)).count(), 2.0, 1e-3);
  h.frame([&](const gui::Context& ctx) { EXPECT_EQ(wanted(ctx), Wanted{}); });
}

TEST(RuntimeMotion, LeavingItemsFadeUnlessTheLevelStopsTheirCategory) {
  struct Case {
    MotionLevel level;
    MotionCategory category;
    bool emptied;
  };
  constexpr auto PLAIN = MotionCategory::Plain;
  constexpr auto FULL_ONLY = MotionCategory::FullOnly;
  const Case cases[] = {{MotionLevel::Off, PLAIN, true},      {MotionLevel::Off, FULL_ONLY, true},
                        {MotionLevel::Reduced, FULL_ONLY, true}, {MotionLevel::Reduced, PLAIN, false},
                        {MotionLevel::Full, FULL_ONLY, false},   {MotionLevel::Full, PLAIN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.level) << "/" << static_cast<int>(c.category));
    // Stands at 1 and is bound for 0, with its leg not yet begun: the first advance below starts
    // the timing.
    Tween<float> t{1, 1, 0, 1};
    const AnimSpec spec{false, c.category, MotionSlot::Open};
    advance_tween(tokens(), c.level, t, spec, 10.0);
    if (c.emptied) {
      // A stopped category resets the whole tween to its default state, not just its value.
      EXPECT_EQ(t, (Tween<float>{}));
      continue;
    }
    EXPECT_EQ(t.value, 1.0F);
    advance_tween(tokens(), c.level, t, spec, 10.1);
    // 0.1 s into a 200 ms leg from 1 to 0, the share MID is gone and 1 - MID is left.
    EXPECT_TRUE(same(t.value, 1.0F - MID));
    advance_tween(tokens(), c.level, t, spec, 10.2);
    EXPECT_EQ(t.value, 0.0F);
  }
}

// One frame of a strip whose tabs `present` show: the exiting ghosts it paints, the presences of
// the list as stored, and whether the frame asked for another.
struct KeyedFrame {
  std::vector<std::pair<float, std::string>> ghosts;
  // In list order and copied after marking and exiting, so it shows the state this frame is about
  // to store.
  std::vector<std::pair<std::string, float>> presences;
  bool unsettled = false;
};

// Goes through a keyed list's whole cycle: load, mark what is present, let the unmarked items
// exit, store. Marking must come before `exiting`, or items still present would count as leaving.
KeyedFrame keyed_frame(Timeline& t, double seconds, const std::vector<std::string>& present, bool read_only = false) {
  KeyedFrame out;
  const auto [_, w] = t.frame<int>(
      seconds,
      [&](Driver& d) {
        Keyed<std::string> list = d.load_keyed<std::string>();
        // The hash of the name is the key that ties an item to its entry from earlier frames.
        for (const auto& name : present) (void)d.mark_present(list, std::hash<std::string>{}(name), name);
        d.exiting(list, [&](float presence, const std::string& name) { out.ghosts.emplace_back(presence, name); });
        for (const auto& e : list.entries) out.presences.emplace_back(e.value, e.presence.value);
        // Moves the list away, so `presences` has to be filled before this.
        d.store_keyed(std::move(list));
        return 0;
      },
      read_only);
  out.unsettled = w.unsettled;
  return out;
}

TEST(RuntimeMotion, AKeyedListFadesLeavingItemsOutAndNewOnesIn) {
  Timeline t;
  using P = std::vector<std::pair<std::string, float>>;
  KeyedFrame f = keyed_frame(t, 0.0, {"a", "b"});
  EXPECT_EQ(f.presences, (P{{"a", 1.0F}, {"b", 1.0F}})) << "the items of the list's first frame show at once";
  EXPECT_TRUE(f.ghosts.empty());
  EXPECT_FALSE(f.unsettled);

  f = keyed_frame(t, 0.1, {"a"});
  ASSERT_EQ(f.ghosts.size(), 1U);
  EXPECT_EQ(f.ghosts[0], (std::pair<float, std::string>{1.0F, "b"})) << "b leaves from where it stood";
  EXPECT_TRUE(f.unsettled);

  f = keyed_frame(t, 0.1, {"a"});
  ASSERT_EQ(f.ghosts.size(), 1U);
  EXPECT_GT(f.ghosts[0].first, 0.0F);
  EXPECT_LT(f.ghosts[0].first, 1.0F);

  // A measuring run reads the list and keeps nothing of what it did.
  f = keyed_frame(t, 0.0, {}, true);
  // Nothing was marked, so `a` counts as leaving beside the half-faded `b`. The next frame still
  // holds both, which shows that neither change was stored.
  EXPECT_EQ(f.ghosts.size(), 2U);
  f = keyed_frame(t, 0.0, {"a"});
  EXPECT_EQ(f.presences.size(), 2U) << "the measuring run dropped nothing";

  // 0.3 s after `b` began to leave, counting the two frames that did not move the clock.
  f = keyed_frame(t, 0.2, {"a"});
  EXPECT_TRUE(f.ghosts.empty());
  EXPECT_EQ(f.presences, (P{{"a", 1.0F}})) << "a ghost at 0 leaves the list";
  EXPECT_FALSE(f.unsettled);

  f = keyed_frame(t, 0.1, {"a", "c"});
  ASSERT_EQ(f.presences.size(), 2U);
  EXPECT_EQ(f.presences[1].first, "c");
  EXPECT_NEAR(f.presences[1].second, 0.0F, 1e-5F) << "an item new to an older list fades in from nothing";
  EXPECT_TRUE(f.unsettled);
  f = keyed_frame(t, 0.1, {"a", "c"});
  EXPECT_GT(f.presences[1].second, 0.0F);
  EXPECT_LT(f.presences[1].second, 1.0F);

  // With motion off a leaving item is gone at once.
  t.level = MotionLevel::Off;
  f = keyed_frame(t, 0.1, {"c"});
  EXPECT_TRUE(f.ghosts.empty());
  EXPECT_EQ(f.presences, (P{{"c", 1.0F}}));
}

TEST(RuntimeMotion, ALayerFadesOutAndAsksForOneMoreRepaint) {
  tovrin_ui_testing::Harness h;
  const gui::Id layer = gui::Id::make("menu_layer");
  const gui::Id owner = gui::Id::make("menu");
  const AnimSpec spec{false, MotionCategory::Plain, MotionSlot::Open};
  std::vector<Presence> seen;
  // Runs one frame, records the presence it got and returns whether an immediate repaint was asked
  // for. A delay of zero is what marks such a request.
  auto frame = [&](double after, bool open) {
    h.advance(after);
    h.frame([&](const gui::Context& ctx) {
      seen.push_back(layer_presence(ctx, layer, owner, tokens(), MotionLevel::Full, open, spec));
    });
    return h.ctx().repaint_delay(gui::ViewportId::ROOT) == gui::Duration::zero();
  };
  EXPECT_FALSE(frame(0, false));  // never opened: nothing, and nothing made
  EXPECT_FALSE(toolkit::memory::contains(
      h.ctx(), toolkit::memory::key_of<Tween<float>>(memory::sub(layer, {"anim", "open"}))));
  EXPECT_FALSE(frame(0, true));   // open at once
  EXPECT_TRUE(frame(0, false));   // closing
  EXPECT_TRUE(frame(0.1, false));
  EXPECT_TRUE(frame(0.1, false));   // faded: one more pass
  EXPECT_FALSE(frame(0.1, false));  // and then no more
  // One entry for each call of `frame` above, in the same order. The fifth shows nothing any more
  // although that frame still asked for a repaint, and the sixth is the one that comes to rest.
  const std::vector<Presence> want = {{0, false, false}, {1, true, false}, {1, true, true},
                                      {1 - MID, true, true}, {0, false, false}, {0, false, false}};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(same(seen[i].progress, want[i].progress)) << i;
    EXPECT_EQ(seen[i].shown, want[i].shown) << i;
    EXPECT_EQ(seen[i].closing, want[i].closing) << i;
  }
}

}  // namespace
}  // namespace motion_test
}  // namespace tovrin_ui_contract::runtime::motion
