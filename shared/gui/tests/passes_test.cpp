// Frames of several passes: plug-in hooks, discards and reruns, counters per viewport.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/spare_input.hpp"

namespace passes_test {

namespace {

using gui::Context;
using gui::FullOutput;
using gui::RawInput;
using gui::ViewportId;

// Shared by the plug-ins and the test body, so that their lines land in one sequence and the order
// across plug-ins can be compared.
struct Log {
  std::vector<std::string> lines;
};

// Records every hook with the number of events the pass's input held at that point.
class Recorder : public gui::Plugin {
 public:
  Recorder(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
  std::string_view debug_name() const override { return name_; }
  void setup(const Context&) override { log_->lines.push_back(name_ + ".setup"); }
  // The event count tells a first pass from its rerun, which gets the input without events.
  void input_hook(const Context&, RawInput& input) override {
    log_->lines.push_back(name_ + ".input(" + std::to_string(input.events.size()) + ")");
  }
  void on_begin_pass(const Context&) override { log_->lines.push_back(name_ + ".begin"); }
  void on_end_pass(const Context&) override { log_->lines.push_back(name_ + ".end"); }
  void output_hook(const Context&, FullOutput&) override { log_->lines.push_back(name_ + ".output"); }

 private:
  std::string name_;
  std::shared_ptr<Log> log_;
};

// Behaves like Recorder but is a type of its own. A Context takes one plug-in per type, so a
// second Recorder would be refused.
class Other : public Recorder {
 public:
  using Recorder::Recorder;
};

RawInput with_text(double time, std::string text) {
  RawInput in;
  in.time = time;
  in.events.emplace_back(gui::event::Text{std::move(text)});
  return in;
}

TEST(GuiPasses, DiscardedFirstPassRunsEveryHookTwiceInPluginOrderAndTheRerunGetsNoEvents) {
  Context ctx;
  auto log = std::make_shared<Log>();
  ASSERT_TRUE(ctx.add_plugin(std::make_shared<Recorder>("runtime", log)));
  ASSERT_TRUE(ctx.add_plugin(std::make_shared<Other>("fonts", log)));

  std::vector<std::size_t> events_seen;
  auto out = ctx.run(with_text(1.0, "x"), [&](const Context& c) {
    log->lines.push_back("ui");
    events_seen.push_back(c.input([](const gui::InputState& i) { return i.events.size(); }));
    // Asking on pass 0 alone lets the frame settle after two passes; asking on each pass would run
    // into the pass limit and leave a repaint pending.
    if (c.current_pass_index() == 0) c.request_discard("layout changed");
  });

  // Hooks go stage by stage: each stage runs for both plug-ins, in the order they were added,
  // before the next one starts. The ui callback sits between begin and end.
  const std::vector<std::string> pass1 = {"runtime.input(1)", "fonts.input(1)", "runtime.begin", "fonts.begin", "ui",
                                          "runtime.end",      "fonts.end",      "runtime.output", "fonts.output"};
  // The same sequence with 0 events: the typed text went to the first pass and must not be handled
  // twice.
  const std::vector<std::string> pass2 = {"runtime.input(0)", "fonts.input(0)", "runtime.begin", "fonts.begin", "ui",
                                          "runtime.end",      "fonts.end",      "runtime.output", "fonts.output"};
  // Setup runs inside add_plugin, once and before any frame, so it precedes both passes and is not
  // repeated by the rerun.
  std::vector<std::string> expected = {"runtime.setup", "fonts.setup"};
  expected.insert(expected.end(), pass1.begin(), pass1.end());
  expected.insert(expected.end(), pass2.begin(), pass2.end());
  EXPECT_EQ(log->lines, expected);
  EXPECT_EQ(events_seen, (std::vector<std::size_t>{1, 0}));

  EXPECT_EQ(out.platform_output.num_completed_passes, 2U);
  // The reason given in the discarded pass reaches the final output even though the rerun gave
  // none.
  EXPECT_EQ(out.platform_output.request_discard_reasons, std::vector<std::string>{"layout changed"});
  // Passes and frames are counted apart: one call to run with one rerun adds 2 passes and 1 frame.
  EXPECT_EQ(ctx.cumulative_pass_nr_for(ViewportId::ROOT), 2U);
  EXPECT_EQ(ctx.cumulative_frame_nr_for(ViewportId::ROOT), 1U);
  // The rerun settled the frame, so nothing asks for another one.
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, gui::NEVER);
}

// Each frame's rerun starts from that frame's own facts: its viewports with their close requests
// answered, no events and no files, whatever an earlier frame listed.
TEST(GuiPasses, AReRunStartsFromItsOwnFramesViewportsWithoutCloseRequestsOrFiles) {
  const auto child = ViewportId(gui::Id::make("settings window"));
  struct Frame {
    std::map<ViewportId, gui::ViewportInfo> viewports;
    gui::Rect screen;
  };
  // The list of viewports shrinks from frame to frame: root and child, root alone, then none. A
  // rerun that picked up entries left from an earlier frame would show a viewport that its own
  // frame does not list.
  const std::vector<Frame> frames = {
      {{{ViewportId::ROOT, {.title = "Launcher"}}, {child, {.parent = ViewportId::ROOT, .title = "Settings", .close_requested = true}}},
       gui::Rect::from_min_size({0, 0}, {800, 600})},
      {{{ViewportId::ROOT, {.title = "Launcher", .close_requested = true}}}, gui::Rect::from_min_size({0, 0}, {640, 480})},
      {{}, gui::Rect::from_min_size({0, 0}, {320, 200})},
  };
  Context ctx;
  double time = 0.0;
  for (const Frame& f : frames) {
    RawInput in;
    // Advances the clock and assigns it in one step, so `time` still holds this frame's value when
    // the rerun is checked.
    in.time = time += 1.0;
    in.viewports = f.viewports;
    in.screen_rect = f.screen;
    in.hovered_files.push_back({.mime = "text/plain"});
    std::vector<RawInput> seen;
    (void)ctx.run(std::move(in), [&](const Context& c) {
      // The raw input is copied out during each pass because `in` has been moved into run and
      // cannot be compared afterwards.
      seen.push_back(c.input([](const gui::InputState& i) { return i.raw; }));
      if (c.current_pass_index() == 0) c.request_discard("again");
    });
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].viewports, f.viewports);
    EXPECT_EQ(seen[0].hovered_files.size(), 1U);
    // The rerun should see the same viewports with only close_requested cleared, so that a close
    // request reaches one pass and is not acted on twice.
    auto answered = f.viewports;
    for (auto& [id, info] : answered) info.close_requested = false;
    EXPECT_EQ(seen[1].viewports, answered);
    // Screen and time carry over unchanged, since the rerun belongs to the same frame; only the
    // one-off parts of the input are dropped.
    EXPECT_EQ(seen[1].screen_rect, f.screen);
    EXPECT_EQ(seen[1].time, time);
    EXPECT_TRUE(seen[1].hovered_files.empty());
    EXPECT_TRUE(seen[1].events.empty());
  }
}

// A frame's input goes back for a later frame to write over: its viewports' nodes are reused, and
// a window that closed gives its node to one that opened.
TEST(GuiPasses, APassHandsItsInputBackForALaterInputToWriteOver) {
  const auto child = ViewportId(gui::Id::make("settings window"));
  const auto other = ViewportId(gui::Id::make("about window"));
  // An input left over from another test could otherwise be handed out below, and its nodes would
  // not have the addresses noted here.
  for (int i = 0; i < 16; ++i) (void)gui::take_spare_input();  // what earlier tests left on this thread
  Context ctx;
  RawInput in;
  in.time = 1.0;
  in.viewports = {{ViewportId::ROOT, {.title = "Launcher"}}, {child, {.parent = ViewportId::ROOT, .title = "Settings"}}};
  in.events.emplace_back(gui::event::Text{"typed"});
  // Moving a std::map keeps its nodes where they are, so these addresses still identify them after
  // the input has gone through run and come back. They must be taken before the move.
  const gui::ViewportInfo* root_node = &in.viewports.at(ViewportId::ROOT);
  const gui::ViewportInfo* child_node = &in.viewports.at(child);
  (void)ctx.run(std::move(in), [](const Context&) {});

  // The spare comes back without events or time but with its viewports still listed, because their
  // nodes are what the next writer reuses.
  RawInput spare = gui::take_spare_input();
  EXPECT_TRUE(spare.events.empty());
  EXPECT_FALSE(spare.time);
  ASSERT_EQ(spare.viewports.size(), 2U);
  EXPECT_EQ(&spare.viewports.at(ViewportId::ROOT), root_node);

  using Listed = std::pair<ViewportId, gui::ViewportInfo>;
  // The root stays, `child` is gone and `other` is new. So one node is kept under its key, and the
  // one that falls free serves the newcomer.
  const Listed next[] = {{ViewportId::ROOT, {.title = "Launcher 2"}}, {other, {.parent = ViewportId::ROOT, .title = "About"}}};
  gui::write_viewports(spare, next);
  EXPECT_EQ(spare.viewports, (std::map<ViewportId, gui::ViewportInfo>(std::begin(next), std::end(next))));
  EXPECT_EQ(&spare.viewports.at(ViewportId::ROOT), root_node);
  EXPECT_EQ(&spare.viewports.at(other), child_node) << "the node of the window that closed";

  // Three entries for two nodes, so the map has to grow. The default infos for the root and
  // `other` must also wipe the titles written just before, or a reused node would leak its old
  // contents.
  const Listed more[] = {{child, {.title = "Settings"}}, {ViewportId::ROOT, {}}, {other, {}}};
  gui::write_viewports(spare, more);
  EXPECT_EQ(spare.viewports, (std::map<ViewportId, gui::ViewportInfo>(std::begin(more), std::end(more))));
  // With an empty list no node may be left behind, as a leftover one would count as a listed
  // viewport.
  gui::write_viewports(spare, {});
  EXPECT_TRUE(spare.viewports.empty());
  EXPECT_FALSE(gui::take_spare_input().viewports.contains(other)) << "the input was taken once";
}

TEST(GuiPasses, TheNumberOfPassesFollowsDiscardsAndTheLimit) {
  struct Case {
    std::uint32_t max_passes;
    int discarding_passes;  // the first n passes ask for a discard
    std::uint32_t expected_passes;
    bool repaint_soon;      // the last pass still wanted a rerun
  };
  // Take {2, 5, 2, true}: both passes ask, the limit stops the frame at 2, and the last request
  // stays open. In {3, 2, 3, false} passes 0 and 1 ask but pass 2 does not, so the frame settles
  // just as it reaches its limit.
  const Case cases[] = {
      {2, 0, 1, false}, {2, 1, 2, false}, {2, 5, 2, true}, {3, 2, 3, false},
      {1, 1, 1, true},  {0, 1, 1, true},  // 0 passes is taken as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.max_passes << " discarding " << c.discarding_passes);
    Context ctx;
    ctx.options_mut([&](gui::Options& o) { o.max_passes = c.max_passes; });
    std::vector<bool> will_discard;
    std::vector<bool> fits;
    auto out = ctx.run({}, [&](const Context& cx) {
      // Sampled before this pass asks for anything, so the answer can be checked against the limit
      // alone.
      fits.push_back(cx.another_pass_fits());
      if (static_cast<int>(cx.current_pass_index()) < c.discarding_passes) {
        cx.request_discard("again");
        // Noted only by passes that ask. These are the first ones of the frame, so position i in
        // the list is still pass i.
        will_discard.push_back(cx.will_discard());
      }
    });
    EXPECT_EQ(out.platform_output.num_completed_passes, c.expected_passes);
    EXPECT_EQ(ctx.cumulative_pass_nr_for(ViewportId::ROOT), c.expected_passes);
    EXPECT_EQ(ctx.cumulative_frame_nr_for(ViewportId::ROOT), 1U);
    // A request that the limit turned down becomes a zero repaint delay, so the next frame follows
    // at once instead of leaving the unsettled layout on screen.
    EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay == gui::Duration::zero(), c.repaint_soon);
    // will_discard is false exactly on the pass that has no room for a rerun.
    for (std::size_t i = 0; i < will_discard.size(); ++i) {
      // With a limit of 2 and five discarding passes the list is {true, false}: 1 < 2 holds for
      // pass 0, 2 < 2 fails for pass 1.
      EXPECT_EQ(will_discard[i], i + 1 < c.expected_passes) << "pass " << i;
    }
    // Room for another pass does not depend on asking for it.
    const std::uint32_t limit = std::max<std::uint32_t>(c.max_passes, 1);
    // In {2, 0} the single pass reports room, 1 < 2, although it never asks. With a limit of 0 or
    // 1 even the first pass reports none.
    for (std::size_t i = 0; i < fits.size(); ++i) EXPECT_EQ(fits[i], i + 1 < limit) << "pass " << i;
  }
}

TEST(GuiPasses, EveryDiscardRequestIsRecordedWithItsReason) {
  Context ctx;
  auto out = ctx.run({}, [](const Context& c) {
    if (c.current_pass_index() == 0) {
      c.request_discard("a");
      c.request_discard(gui::StaticText("b"));
      // A repeated reason is kept as an entry of its own; requests are not merged.
      c.request_discard("a");
      EXPECT_TRUE(c.discard_requested());
    } else {
      // The request itself belongs to one pass and is cleared for the rerun, while the reasons are
      // kept until the frame's output.
      EXPECT_FALSE(c.discard_requested());
    }
  });
  // Literals and owned texts keep the order they were asked in.
  EXPECT_EQ(out.platform_output.request_discard_reasons, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(GuiPasses, TheRerunsShapesReplaceTheDiscardedPassesWhileCommandsAddUp) {
  Context ctx;
  const gui::LayerId layer{gui::Order::Middle, gui::Id::make("panel")};
  auto out = ctx.run({}, [&](const Context& c) {
    const auto pass = c.current_pass_index();
    auto galley = std::make_shared<gui::Galley>();
    // The text names its pass, so the shape that survives tells which pass painted it.
    galley->text = "pass " + std::to_string(pass);
    c.paint(layer, {gui::Rect::everything(), {gui::shape::Text{.galley = galley}}});
    c.open_url("https://example.org/" + std::to_string(pass), false);
    c.send_viewport_cmd(gui::viewport_command::Title{"t" + std::to_string(pass)});
    if (pass == 0) c.request_discard("again");
  });
  auto shapes = out.flat_shapes();
  ASSERT_EQ(shapes.size(), 1U);
  EXPECT_EQ(std::get<gui::shape::Text>(shapes[0].shape.v).galley->text, "pass 1");
  // Both passes' commands remain, two URLs here and two titles below. A command sent in a pass
  // that is then discarded is still carried out, so ui code that must act once has to wait for the
  // pass that stands.
  EXPECT_EQ(out.platform_output.commands.size(), 2U);
  EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).commands.size(), 2U);
}

TEST(GuiPasses, ViewportsCountTheirOwnPassesAndFrames) {
  Context ctx;
  const auto child = ViewportId(gui::Id::make("child"));
  RawInput root_in;
  root_in.viewports[ViewportId::ROOT] = {};
  root_in.viewports[child] = {.parent = ViewportId::ROOT};
  // The child's input lists the same viewports and differs only in which one it runs, so neither
  // viewport drops out of the list between these frames.
  RawInput child_in = root_in;
  child_in.viewport_id = child;

  ctx.run(root_in, [&](const Context& c) { EXPECT_EQ(c.viewport_id(), ViewportId::ROOT); });
  ctx.run(child_in, [&](const Context& c) {
    EXPECT_EQ(c.viewport_id(), child);
    if (c.current_pass_index() == 0) c.request_discard("measure");
  });
  // Without a callback the pass still runs and counts, which brings the root to 2 passes over 2
  // frames. The child reaches 2 passes within 1 frame through its rerun.
  ctx.run(root_in, {});

  EXPECT_EQ(ctx.cumulative_pass_nr_for(ViewportId::ROOT), 2U);
  EXPECT_EQ(ctx.cumulative_frame_nr_for(ViewportId::ROOT), 2U);
  EXPECT_EQ(ctx.cumulative_pass_nr_for(child), 2U);
  EXPECT_EQ(ctx.cumulative_frame_nr_for(child), 1U);
  // Outside a pass the current viewport is the root.
  EXPECT_EQ(ctx.viewport_id(), ViewportId::ROOT);

  // A root pass whose input no longer lists the child forgets it.
  RawInput only_root;
  only_root.viewports[ViewportId::ROOT] = {};
  ctx.run(only_root, {});
  // The counters went with the viewport; asking about one that is not known gives 0 rather than
  // failing.
  EXPECT_EQ(ctx.cumulative_pass_nr_for(child), 0U);
}

TEST(GuiPasses, AnImmediateViewportRunsInsideAnotherOnesPass) {
  Context ctx;
  const auto child = ViewportId(gui::Id::make("popup"));
  ctx.run({}, [&](const Context& c) {
    RawInput in;
    in.viewport_id = child;
    // This run starts while the root's pass is still open. The child is the current viewport until
    // it returns, and then the root has to be current again for the rest of the outer callback.
    auto inner = c.run(in, [&](const Context& cc) { EXPECT_EQ(cc.viewport_id(), child); });
    EXPECT_TRUE(inner.viewport_output.contains(child));
    EXPECT_EQ(c.viewport_id(), ViewportId::ROOT);
  });
}

// The input hook may rewrite the raw input before the toolkit reads it; the output hook the output.
class Rewriter : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "rewriter"; }
  void input_hook(const Context&, RawInput& input) override {
    // Removing one event and adding another shows that both kinds of change reach the pass, which
    // then sees the added text alone.
    std::erase_if(input.events, [](const gui::Event& e) { return std::holds_alternative<gui::event::Key>(e); });
    input.events.emplace_back(gui::event::Text{"added"});
  }
  void output_hook(const Context&, FullOutput& output) override {
    // The ui callback never sets a cursor, so the icon found in the returned output can only come
    // from here.
    output.platform_output.cursor_icon = gui::CursorIcon::Wait;
  }
};

TEST(GuiPasses, HooksRewriteInputAndOutput) {
  Context ctx;
  ctx.add_plugin(std::make_shared<Rewriter>());
  RawInput in;
  in.events.emplace_back(gui::event::Key{.key = gui::Key::A});
  std::vector<gui::Event> seen;
  auto out = ctx.run(in, [&](const Context& c) { seen = c.input([](const gui::InputState& i) { return i.events; }); });
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(std::get<gui::event::Text>(seen[0]).text, "added");
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Wait);
}

// An input hook that holds input back for the next pass asks for that pass at once.
class Holder : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "holder"; }
  // The request is made while the frame is starting, before the ui callback runs, and names the
  // viewport that the input is for.
  void input_hook(const Context& ctx, RawInput& input) override { ctx.request_repaint_of(input.viewport_id); }
};

TEST(GuiPasses, ARepaintAskedByAnInputHookOutlivesTheFrameThatWasDue) {
  // Running a frame uses up a repaint that was already due. The hook's request arrives during that
  // same frame and must not be cleared along with the old one, so both cases end with a zero
  // delay.
  for (const bool due : {false, true}) {
    SCOPED_TRACE(due ? "a repaint was due" : "none was due");
    Context ctx;
    if (due) ctx.request_repaint();
    ctx.add_plugin(std::make_shared<Holder>());
    const auto out = ctx.run(RawInput{}, [](const Context&) {});
    EXPECT_EQ(out.viewport_output.at(ViewportId::ROOT).repaint_delay, gui::Duration::zero());
  }
}

TEST(GuiPasses, PluginsAreFoundByTypeAndAddedOncePerType) {
  Context ctx;
  auto log = std::make_shared<Log>();
  auto first = std::make_shared<Recorder>("first", log);
  EXPECT_TRUE(ctx.add_plugin(first));
  // Refused because of its type, whatever its name. It gets no setup either, as the log below
  // shows.
  EXPECT_FALSE(ctx.add_plugin(std::make_shared<Recorder>("second", log)));
  // Deriving from Recorder does not make it count as one: it is accepted beside `first`, and
  // looking up Recorder still finds `first`.
  EXPECT_TRUE(ctx.add_plugin(std::make_shared<Other>("other", log)));
  EXPECT_EQ(ctx.plugin<Recorder>(), first);
  EXPECT_NE(ctx.plugin<Other>(), nullptr);
  EXPECT_EQ(ctx.plugin<Rewriter>(), nullptr);
  EXPECT_EQ(ctx.plugin_names(), (std::vector<std::string>{"first", "other"}));
  EXPECT_EQ(log->lines, (std::vector<std::string>{"first.setup", "other.setup"}));
}

// A plug-in that adds another while a hook runs: no deadlock, the new one joins from the next hook on.
class Adder : public gui::Plugin {
 public:
  explicit Adder(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  std::string_view debug_name() const override { return "adder"; }
  // Runs at the start of every pass, but add_plugin refuses a type it already holds, so a later
  // pass would add nothing more.
  void on_begin_pass(const Context& ctx) override { ctx.add_plugin(std::make_shared<Recorder>("late", log_)); }

 private:
  std::shared_ptr<Log> log_;
};

TEST(GuiPasses, APluginAddedDuringAHookRunsFromTheNextHook) {
  Context ctx;
  auto log = std::make_shared<Log>();
  ctx.add_plugin(std::make_shared<Adder>(log));
  ctx.run({}, {});
  // Setup runs at once inside add_plugin. There is no late.input, as that stage was over, and no
  // late.begin, because the stage under way keeps to the plug-ins it started with. The end and
  // output stages come after and include the newcomer.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"late.setup", "late.end", "late.output"}));
}

}  // namespace

}  // namespace passes_test
