// Mount hosts in scripted headless frames: which host each mount gets (closed, fading, sizing
// pass, native window), the shell counter, `Mount` equality, panes docked at either edge with the
// size they record and the grip that overrides it, and a body in a native window of its own.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/body/mount.hpp>
#include <tovrin_ui_contract/contract/overlay/host.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus/policy.hpp>
#include "runtime/keys/route.hpp"
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/motion.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include "runtime/windows/viewport.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::body::mount {
namespace mount_test {
namespace {

// Every test in this file uses this one id for its body. Related ids derive from it, such as
// `BODY.with("overlay.area")`, `pane_grip_key(BODY)` and `viewport_of(BODY)`, so a test can look
// up what a host stored without being handed a key.
const gui::Id BODY = gui::Id::make("mount-test-body");

// A fixed position needs neither opener nor anchor, so the mounts built on it work in an otherwise
// empty ui. Each call builds a fresh value, which the equality test uses to compare two separately
// made mounts.
overlay::props::Overlay popup() {
  overlay::props::Overlay o;
  o.place.kind = overlay::place_request::Fixed{gui::Pos2{50, 50}, overlay::place_request::Align::Start, overlay::place_request::Align::Start};
  return o;
}

// The name is picked by the variant's index, so the table must keep the order of `Host`'s
// alternatives and hold one entry for each. Moving an alternative without moving its name would
// make the tests compare wrong kinds.
std::string kind_of(const Host& h) {
  static const char* const NAMES[] = {"inline", "window content", "closed", "pane", "layer", "full window", "viewport"};
  return NAMES[h.index()];
}

// Asks for the host in one frame; what it chose.
struct Asked {
  std::string kind;
  bool fading = false;
  bool opened = false;  // in any pass of the frame
  // Stays at -1 when the chosen host is not a `LayerHost`, which no check for a positive presence
  // can mistake for a real value.
  float presence = -1.0F;
  std::optional<gui::Id> layer{};
};

// One harness lives through all calls of `ask`, so animation state carries over from call to call.
// The clock moves when a test calls `h.advance`; several `ask` calls without it look at the same
// moment of a fade.
struct Scene {
  tovrin_ui_testing::Harness h;
  // Shared with the environment that `ask` installs, so the test can read here what hosts count
  // there. The value grows over the whole life of the scene; tests compare it with an earlier
  // reading, not with a fixed number.
  std::shared_ptr<std::atomic<std::uint32_t>> counter = std::make_shared<std::atomic<std::uint32_t>>(0);

  // Runs one frame: builds a child ui, puts a shell entry with the counter into its environment,
  // asks `host` for the mount and, unless `run` is false, runs the chosen host with an empty body.
  // Passing `run` as false shows what the choice alone does.
  Asked ask(const Mount& mount, bool shown, bool sizing = false, std::optional<gui::Id> layer_id = std::nullopt,
            bool run = true) {
    Asked out;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& parent) {
        gui::UiBuilder b;
        // The sizing flag belongs to the builder, so it has to be set before the child ui is made
        // from it.
        if (sizing) b.make_sizing_pass();
        gui::Ui ui = parent.new_child(std::move(b));
        runtime::env::Env env = runtime::env::Env::of(ui);
        // The inherited values are copied into a new object, changed there and then swapped in, so
        // the shell entry reaches this environment without altering the values it was copied from.
        auto inherited = std::make_shared<runtime::env::Inherited>(env.inherited());
        inherited->values.set(overlay::placement::ShellEntry{std::nullopt, counter});
        env.local_mut().inherited = std::move(inherited);
        HostRequest r;
        // The request holds plain pointers to `ui`, `env` and `mount`. All three outlive both
        // `host` and the run below; a temporary mount passed by a test lives until its whole `ask`
        // expression ends.
        r.ui = &ui;
        r.env = &env;
        r.id = BODY;
        r.mount = &mount;
        r.layer_id = layer_id;
        r.shown = shown;
        r.label = props::Label::text("Test body");
        Hosted got = host(r);
        // Kind and fading are overwritten in each pass, so the last pass of the frame decides
        // them, while `opened` below gathers over the passes.
        out.kind = kind_of(got.host);
        out.fading = got.fading;
        out.opened = out.opened || got.opened;  // a frame may run more than one pass
        if (const auto* l = std::get_if<LayerHost>(&got.host)) {
          out.presence = l->presence;
          out.layer = l->layer_id;
        }
        if (run) {
          // The alternatives are separate types with the same `run` call, hence the generic
          // lambda. The body does nothing, as these tests look at the choice of host and not at
          // content.
          std::visit([&](auto& host_) { host_.run(BODY, ui, env, [](gui::Ui&, const std::optional<ShowAt>&, const runtime::env::Env*) {}); },
                     got.host);
        }
      });
    });
    return out;
  }
};

// Walks one layer mount through closed, open, fading and closed again, then checks that in-flow
// mounts keep their host whether shown or not.
TEST(ContractMount, TheHostEachMountGets) {
  Scene s;
  const Mount layer = Mount::layer(popup());
  EXPECT_EQ(s.ask(layer, false).kind, "closed") << "closed and settled";

  const Asked opened = s.ask(layer, true);
  EXPECT_EQ(opened.kind, "layer");
  EXPECT_FALSE(opened.fading);
  // 60 steps of 0.05 s make 3 s, enough for the opening animation to end. The layer is asked for
  // in each step because the animation is driven by the frames that show it.
  for (int i = 0; i < 60; ++i) {
    s.h.advance(0.05);
    s.ask(layer, true);
  }
  // The clock has not moved since the last shown frame, so the fade has only begun and the
  // presence must still be above zero.
  const Asked closing = s.ask(layer, false);
  EXPECT_EQ(closing.kind, "layer") << "one pass after closing it still fades";
  EXPECT_TRUE(closing.fading);
  EXPECT_GT(closing.presence, 0.0F);
  // The same 3 s with `shown` false let the fade run out, after which the host must be closed and
  // no longer a fading layer.
  for (int i = 0; i < 60; ++i) {
    s.h.advance(0.05);
    s.ask(layer, false);
  }
  EXPECT_EQ(s.ask(layer, false).kind, "closed") << "settled again";

  struct Case {
    std::string name;
    Mount mount;
    std::string kind;
  };
  const std::vector<Case> plain = {
      {"inline", Mount::inline_(), "inline"},
      {"pane", Mount::pane(Pane{}), "pane"},
      {"window content", Mount::window_content({.left = true, .right = true}), "window content"},
  };
  // The layer asks above may already have raised the counter, so the in-flow mounts are measured
  // against this reading.
  const std::uint32_t before = s.counter->load();
  for (const Case& c : plain) {
    // Hidden must give the same kind as shown here: these three mounts have no closed state and no
    // fade of their own.
    for (bool shown : {true, false}) {
      const Asked a = s.ask(c.mount, shown);
      EXPECT_EQ(a.kind, c.kind) << c.name;
      EXPECT_FALSE(a.fading) << c.name;
    }
  }
  EXPECT_EQ(s.counter->load(), before) << "in-flow mounts never count for the shell";
}

// A host opens the body in the pass its layer or window appears, and in no other.
TEST(ContractMount, TheHostReportsThePassItOpensTheBody) {
  struct Step {
    const char* name;
    bool shown;
    bool sizing;
    bool opened;
    int settle = 0;  // frames of 0.05 s to run before the step, still in the last step's state
  };
  struct Case {
    const char* name;
    Mount mount;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"layer",
       Mount::layer(popup()),
       {{"closed", false, false, false},
        {"sized while closed", true, true, false},
        {"appears", true, false, true},
        {"stays", true, false, false, 30},
        {"fades", false, false, false},
        {"closed again", false, false, false, 60},
        {"appears again", true, false, true}}},
      {"full window", Mount::full_window(), {{"appears", true, false, true}, {"stays", true, false, false, 5}}},
      {"native window", Mount::window(popup()), {{"opens at once", true, false, false}}},
      {"inline", Mount::inline_(), {{"shown", true, false, false}, {"shown again", true, false, false}}},
  };
  // Each case gets a new scene, because all cases share `BODY` and an animation left by one mount
  // would change the answers for the next.
  for (const Case& c : cases) {
    Scene s;
    // Holds the state the settling frames repeat. With "closed again", 60 frames of 0.05 s run
    // with `shown` false, 3 s in all, before the step itself asks, so the fade is over by then.
    bool last_shown = false;
    for (const Step& step : c.steps) {
      for (int i = 0; i < step.settle; ++i) {
        s.h.advance(0.05);
        (void)s.ask(c.mount, last_shown);
      }
      EXPECT_EQ(s.ask(c.mount, step.shown, step.sizing).opened, step.opened) << c.name << ": " << step.name;
      // A sizing step leaves this alone, since measuring does not open the body. After "sized
      // while closed" the layer still counts as closed, which is why the next step, "appears",
      // must report the opening.
      if (!step.sizing) last_shown = step.shown;
      s.h.advance(0.05);
    }
  }
}

// A sizing pass measures the body at full presence, 1.0 from the first call, and must store
// nothing. The order of the asks matters: the last one is a normal pass and would find a fading
// layer if the first had started an animation.
TEST(ContractMount, ASizingPassNeitherAnimatesNorClosesAnything) {
  Scene s;
  const Mount layer = Mount::layer(popup());
  const Asked sized = s.ask(layer, true, true);
  EXPECT_EQ(sized.kind, "layer");
  EXPECT_FLOAT_EQ(sized.presence, 1.0F);
  EXPECT_EQ(s.ask(layer, false, true).kind, "closed");
  EXPECT_EQ(s.ask(layer, false).kind, "closed") << "the sizing pass left no animation behind to fade out";
}

// With an id given in the request, the layer and its animation are kept under that id instead of
// the body's.
TEST(ContractMount, TheLayerIdNamesTheAnimatedLayer) {
  Scene s;
  const gui::Id own = gui::Id::make("mount-test-layer");
  const Mount layer = Mount::layer(popup());
  const Asked a = s.ask(layer, true, false, own);
  EXPECT_EQ(a.layer, own);
  // Time moves and the layer is shown once more, so there is some presence to fade out when the
  // next ask hides it.
  s.h.advance(0.05);
  s.ask(layer, true, false, own);
  const Asked closing = s.ask(layer, false, false, own);
  EXPECT_TRUE(closing.fading);
  // The animation lives under the layer's id: the component id alone has none.
  runtime::motion::Presence by_component{};
  // Asks for the presence under `BODY` while the fade under `own` is still running. If the
  // animation were stored under the component id, this query would find it.
  s.h.frame([&](const gui::Context& ctx) {
    by_component = runtime::motion::layer_presence(ctx, BODY, BODY, {}, runtime::motion::MotionLevel::Full, false, {});
  });
  EXPECT_FALSE(by_component.shown);
}

// Checks the host a window mount gets with and without native windows, and after each ask whether
// the shell counter moved. The embed switch in the middle stays on for the rest of the test, so
// the checks cannot be reordered freely.
TEST(ContractMount, WindowMountsAndTheShellCounter) {
  Scene s;
  const Mount window = Mount::window(popup());
  // The harness's shell opens native windows: the body gets a window of its own, and none when hidden.
  // Each pass that shows a window-like body counts once; a closed one does not.
  std::uint32_t count = s.counter->load();
  // Tells whether the counter rose since the last call and stores the new reading. With 3 stored
  // and 4 read, `exchange` gives back 3, 3 < 4 is true, and 4 is kept. It does not check by how
  // much, since a frame may take more than one pass.
  auto counted = [&] {
    const std::uint32_t now = s.counter->load();
    return std::exchange(count, now) < now;
  };
  // The host is not run here, yet the counter must rise, so the counting belongs to choosing the
  // host and not to running it.
  EXPECT_EQ(s.ask(window, true, false, std::nullopt, false).kind, "viewport");
  EXPECT_TRUE(counted());
  const Asked hidden = s.ask(window, false);
  EXPECT_EQ(hidden.kind, "closed");
  EXPECT_FALSE(hidden.fading) << "native windows close at once";
  EXPECT_FALSE(counted());

  // From here on the context draws viewports inside the parent window, so the same mount that gave
  // a viewport above falls back to a layer.
  s.h.ctx().set_embed_viewports(true);
  EXPECT_EQ(s.ask(window, true).kind, "layer") << "drawn inside the window without native windows";
  EXPECT_TRUE(counted());
  // An overlay flagged as full window turns the embedded window mount into a full window host, the
  // same kind `Mount::full_window()` gives directly.
  overlay::props::Overlay full = popup();
  full.full_window = true;
  EXPECT_EQ(s.ask(Mount::window(full), true).kind, "full window");
  EXPECT_TRUE(counted());
  EXPECT_EQ(s.ask(Mount::full_window(), true).kind, "full window");
  EXPECT_TRUE(counted());
}

TEST(ContractMount, Equality) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Pane a;
  a.size = nan;
  a.name = std::make_shared<const std::string>("side");
  // The copy shares the name pointer and everything else, so the NaN size is the one thing that
  // can make the two panes differ: NaN is unequal even to itself.
  Pane b = a;
  EXPECT_NE(Mount::pane(a), Mount::pane(b)) << "a NaN size never equals";
  a.size = 120.0F;
  b.size = 120.0F;
  // A second string object with the same text, so comparing the pointers would wrongly tell the
  // two panes apart.
  b.name = std::make_shared<const std::string>("side");
  EXPECT_EQ(Mount::pane(a), Mount::pane(b)) << "names compare by content";
  // An unset size is not the same as any given one, here 120.
  b.size.reset();
  EXPECT_NE(Mount::pane(a), Mount::pane(b));
  EXPECT_EQ(Mount::inline_(), Mount::inline_());
  EXPECT_NE(Mount::inline_(), Mount::full_window());
  EXPECT_NE(Mount::window_content({.left = true}), Mount::window_content({.right = true}));
  EXPECT_EQ(Mount::window(popup()), Mount::window(popup()));
  // A window mount with a default spec differs from one with none: having a spec is part of the
  // value.
  EXPECT_NE(Mount::window(popup()), Mount::window(popup(), runtime::windows::spec::WindowSpec{}));
}

// ---- Panes ----

struct PaneScene {
  tovrin_ui_testing::Harness h;
  gui::Layout layout = gui::Layout::top_down();
  // The room the pane gives its body, not the space the content took. Growing the content
  // therefore does not change it unless the pane itself grows.
  gui::Rect seen{};
  // What the surrounding ui has left once the pane has run, for checking that the pane took its
  // room out of it.
  gui::Rect rest{};
  std::optional<ShowAt> at{};

  // `content_width` changes what the body allocates and nothing about the pane, so a test can grow
  // the content alone.
  void frame(const Pane& pane, float content_width = 50.0F) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& root) {
        gui::UiBuilder b;
        b.layout = layout;
        gui::Ui ui = root.new_child(std::move(b));
        const runtime::env::Env env = runtime::env::Env::of(ui);
        PaneHost host_{pane};
        host_.run(BODY, ui, env, [&](gui::Ui& body, const std::optional<ShowAt>& where, const runtime::env::Env*) {
          seen = body.max_rect();
          at = where;
          (void)body.allocate_exact_size({content_width, 30}, gui::Sense::hover());
        });
        // A pane never asks to be closed in these scenes, so each frame checks that no reason came
        // back.
        EXPECT_EQ(host_.dismissed(), std::nullopt);
        rest = ui.available_rect_before_wrap();
      });
    });
  }
};

TEST(ContractMount, APaneDocksAtItsEdgeAndKeepsTheSizeItRecorded) {
  PaneScene s;
  Pane start;
  start.side = Pane::Side::Start;
  start.name = std::make_shared<const std::string>("tools");
  s.frame(start);
  const gui::Rect screen = runtime::toolkit::areas::safe_rect_raw(s.h.ctx());
  // The tolerance of 16 leaves room for an inset between the screen's edge and the pane.
  EXPECT_NEAR(s.seen.min.x, screen.min.x, 16.0F);
  EXPECT_FLOAT_EQ(s.seen.width(), 200.0F) << "the toolkit default before any size is known";
  EXPECT_GE(s.rest.min.x, s.seen.max.x) << "the pane's room leaves the ui";
  ASSERT_TRUE(s.at);
  EXPECT_EQ(s.at->kind, ShowAt::Kind::At);

  // Content of 400 in a pane recorded at 200: the body must still get 200.
  s.frame(start, 400.0F);
  EXPECT_FLOAT_EQ(s.seen.width(), 200.0F) << "the recorded size stays when the content grows";

  // An active grip overrides a given size; an inactive one does not.
  Pane given = start;
  // A given size goes before the recorded one, so the body gets 150 although 200 was stored under
  // the same id.
  given.size = 150.0F;
  s.frame(given);
  EXPECT_FLOAT_EQ(s.seen.width(), 150.0F);
  // Writes a grip into memory in a frame of its own, ahead of the frame that shows the pane. It
  // must use `pane_grip_key(BODY)`, the key that belongs to the pane's body id.
  auto grip = [&](bool active) {
    s.h.frame([&](const gui::Context& ctx) {
      auto stage = runtime::memory::MemoryStage::open_after(ctx, pane_grip_key(BODY), BODY);
      stage.shown<PaneGrip>(pane_grip_key(BODY)) = PaneGrip{active, 260.0F};
      std::move(stage).write_back();
    });
  };
  // Both calls store the same width, 260. With `active` false the pane keeps 150, so it is the
  // flag and not the presence of a stored width that makes the grip count.
  grip(false);
  s.frame(given);
  EXPECT_FLOAT_EQ(s.seen.width(), 150.0F);
  grip(true);
  s.frame(given);
  EXPECT_FLOAT_EQ(s.seen.width(), 260.0F);
}

// Start and end follow the layout direction of the ui the pane is docked in. The size of 120 is
// given so the panes do not depend on a recorded size and each can be compared with the middle of
// the screen.
TEST(ContractMount, StartAndEndPanesSwapSidesRightToLeft) {
  PaneScene s;
  s.layout = gui::Layout::right_to_left();
  Pane start;
  start.side = Pane::Side::Start;
  start.size = 120.0F;
  s.frame(start);
  const gui::Rect screen = runtime::toolkit::areas::safe_rect_raw(s.h.ctx());
  EXPECT_GT(s.seen.min.x, screen.center().x) << "a start pane docks right";
  Pane end = start;
  end.side = Pane::Side::End;
  s.frame(end);
  EXPECT_LT(s.seen.max.x, screen.center().x) << "an end pane docks left";
}

TEST(ContractMount, AFixedPaneWithoutItsOwnUiLeavesTheCursor) {
  PaneScene s;
  Pane fixed;
  fixed.fixed_rect = gui::Rect{{10, 10}, {60, 60}};
  gui::Rect before{};
  gui::Rect after{};
  // Uses a frame of its own instead of `PaneScene::frame`, because the cursor has to be read from
  // the same ui just before and just after the pane runs.
  s.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      before = ui.cursor();
      PaneHost host_{fixed};
      host_.run(BODY, ui, runtime::env::Env::of(ui),
                [&](gui::Ui&, const std::optional<ShowAt>& where, const runtime::env::Env*) { s.at = where; });
      after = ui.cursor();
    });
  });
  // Both rectangles start out equal, so this would also hold if the frame had not run. The check
  // on `s.at` that follows proves the body was reached.
  EXPECT_EQ(before, after);
  ASSERT_TRUE(s.at);
  EXPECT_EQ(*s.at, ShowAt::at(*fixed.fixed_rect));
}

// ---- Native windows ----

TEST(ContractMount, ABodyInItsOwnWindowRunsThere) {
  tovrin_ui_testing::Harness h;
  const gui::ViewportId viewport = runtime::windows::viewport::viewport_of(BODY);
  // The harness is told of the body's viewport before any frame. Its id comes from `BODY` through
  // `viewport_of`, so it matches the one the host uses.
  h.open_viewport(viewport);
  std::optional<gui::ViewportId> ran_in;
  std::optional<ShowAt> at;
  auto frame = [&](bool sizing) {
    // Cleared for each frame, so an id left from an earlier frame cannot pass for a run in this
    // one.
    ran_in.reset();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& root) {
        gui::UiBuilder b;
        if (sizing) b.make_sizing_pass();
        gui::Ui ui = root.new_child(std::move(b));
        ViewportHost host_;
        host_.label = props::Label::text("Tool");
        host_.run(BODY, ui, runtime::env::Env::of(ui),
                  [&](gui::Ui& body, const std::optional<ShowAt>& where, const runtime::env::Env*) {
                    ran_in = body.ctx().viewport_id();
                    at = where;
                  });
        EXPECT_EQ(host_.dismissed(), std::nullopt);
      });
    });
  };
  // The sizing frame comes first, while nothing has run yet. An empty `ran_in` afterwards means
  // the body was not called at all.
  frame(true);
  EXPECT_FALSE(ran_in) << "a sizing pass makes no window";
  frame(false);
  EXPECT_EQ(ran_in, viewport);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->kind, ShowAt::Kind::At);
}

}  // namespace
}  // namespace mount_test
}  // namespace tovrin_ui_contract::contract::body::mount

namespace tovrin_ui_contract::contract::body::mount {
namespace mount_test {
namespace {

// A popup body mounted in an overlay, opened from its opener: in place on its first frame, closed
// by Escape, fading out through its layer host, then forgotten with its descendants closed once.
TEST(ContractMount, APopupOpensClosesByEscapeFadesAndIsForgotten) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const gui::Id opener_id = gui::Id::make("mount-test-opener");
  const gui::Rect opener_rect{{30, 30}, {110, 54}};
  bool open = true;
  bool escape = false;
  std::optional<CloseReason> reason;
  std::string kind;
  bool sizing_seen = false;
  auto frame = [&] {
    reason.reset();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        overlay::props::Overlay o;
        overlay::opener::Opener op;
        op.id = opener_id;
        op.rect = opener_rect;
        op.layer = ui.layer_id();
        o.opener = op;
        overlay::place_request::Anchored a;
        a.anchor = overlay::place_request::Anchor::opener_rect();
        o.place.kind = a;
        // Escape closes the popup because of this mode; with the default one the layer leaves the
        // key to others.
        o.focus.escape_mode = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager;
        o.focus.role = runtime::focus::policy::ScopeRole::Menu;
        const Mount m = Mount::layer(o);
        const runtime::env::Env env = runtime::env::Env::of(ui);
        HostRequest r;
        r.ui = &ui;
        r.env = &env;
        r.id = BODY;
        r.mount = &m;
        r.shown = open;
        Hosted got = host(r);
        kind = kind_of(got.host);
        std::visit([&](auto& h_) {
          h_.run(BODY, ui, env, [&](gui::Ui& body, const std::optional<ShowAt>&, const runtime::env::Env*) {
            // Gathers over all passes and frames, so a single sizing pass of the body would be
            // caught.
            sizing_seen = sizing_seen || body.is_sizing_pass();
            (void)body.allocate_exact_size({140, 80}, gui::Sense::hover());
          });
        }, got.host);
        // The intent is put in after the layer has run, as key routing would leave it. The loop
        // further down allows up to three frames for the answer.
        if (escape) {
          runtime::keys::with_stage(ctx, [&](runtime::keys::Stage& st) noexcept {
            runtime::keys::route::push(st.routed, std::nullopt,
                                       tovrin_behavior::intent::Intent{tovrin_behavior::intent::Intent::Dismiss{}}, false);
          });
        }
        // An empty answer does not overwrite one from an earlier pass of the same frame; `frame`
        // clears `reason` before it starts.
        if (auto d = std::visit([](const auto& h_) { return h_.dismissed(); }, got.host)) reason = d;
      });
    });
  };
  frame();
  EXPECT_EQ(kind, "layer");
  EXPECT_FALSE(sizing_seen) << "seeded in place on its first frame";
  const auto placed = runtime::toolkit::areas::layer_rect(h.ctx(), BODY.with("overlay.area"));
  ASSERT_TRUE(placed);
  // The opener spans 30,30 to 110,54, so the popup's corner must be at 30,54: the opener's left
  // edge and its bottom.
  EXPECT_EQ(placed->min, (gui::Pos2{opener_rect.min.x, opener_rect.max.y})) << "below its opener";

  frame();
  escape = true;
  std::optional<CloseReason> closed;
  // Stops at the first reason, because closing is left to the caller: the popup stays open until
  // the test clears `open`.
  for (int i = 0; i < 3 && !closed; ++i) {
    frame();
    closed = reason;
  }
  EXPECT_EQ(closed, CloseReason::Escape);
  // Escape is switched off before the popup is hidden, so the fading frames get no further
  // dismissals.
  escape = false;
  open = false;
  // 16 ms is far less than the fade needs, so the host must still be a layer here.
  h.advance(0.016);
  frame();
  EXPECT_EQ(kind, "layer") << "fading out";
  EXPECT_TRUE(overlay::host::peek_memory(h.ctx(), BODY).descendants_closed);
  // Up to 60 steps of 0.05 s, 3 s in all. The bound ends the test with a failed check instead of a
  // hang if the fade never finishes.
  for (int i = 0; i < 60 && kind != "closed"; ++i) {
    h.advance(0.05);
    frame();
  }
  EXPECT_EQ(kind, "closed");
  // One more frame after the layer is closed. The flag was true while fading, so reading false now
  // means the stored record was dropped and a default one came back.
  frame();
  EXPECT_FALSE(overlay::host::peek_memory(h.ctx(), BODY).descendants_closed) << "its memory is gone";
}

}  // namespace
}  // namespace mount_test
}  // namespace tovrin_ui_contract::contract::body::mount
