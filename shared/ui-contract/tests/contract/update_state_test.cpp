// The update and state steps over whole frames: activation by click and by Enter, popup triggers,
// a disabled leaf, two fields bound to one value, the hover amount under reduced motion, and a
// row's moves and reveals reaching the containers that scroll it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"
#include "steps_fixture.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "contract/run/sense.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/contract/steps/state.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/text_edit.hpp"

namespace update_state_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
namespace so = contract::steps::scroll_owner;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using steps_fixture::button;
using steps_fixture::key;
using steps_fixture::move;
using steps_fixture::RerunLines;
using tovrin_ui_testing::Harness;

// These ids are fixed so that a test can name the same component when it shows it, focuses it and
// looks it up. LIST and BODY are not shown as components in this file; they serve as owner or
// group ids in the environment.
constexpr gui::Id BUTTON = gui::Id::from_hash(0xb701);
constexpr gui::Id OTHER = gui::Id::from_hash(0xb702);
constexpr gui::Id LIST = gui::Id::from_hash(0xb703);
constexpr gui::Id BODY = gui::Id::from_hash(0xb704);
const PartKey ARROW("arrow");

// What a leaf saw in its last pass.
struct Seen {
  // Kinds pile up here until a test assigns a fresh Seen, so comparing with a one-element vector
  // also catches an activation that fires twice.
  std::vector<contract::Activation::Kind> activations{};
  bool popup_open = false;
  // Starts below zero so that a check for 0.0 fails if paint did not run.
  float hover = -1.0F;
  tovrin_theme::stateful::State mode{255};
  std::optional<int> value{};
};

// A button-like leaf; with `popup` it declares a popup triggered by its arrow part.
struct Button : contract::Component<Button>, steps_fixture::Styled {
  // The flag belongs to the type, so it is set even for a Button whose popup field is false and
  // which declares no popup.
  static constexpr contract::TypeFacts FACTS{
      .type_name = "update_state_test::Button", .role = gui::access::Role::Window, .flags = contract::Flags{}.with(contract::Flag::OwnsPopups)};
  Seen* seen = nullptr;
  bool popup = false;

  gui::Vec2 measure(contract::MeasureCx<Button>&) const { return {100, 30}; }
  // FOCUS is needed besides CLICK, since the Enter test focuses this leaf before it sends the key.
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  // Enter and Space are the keys this leaf uses. ArrowDown is left out, which lets the scroll test
  // see that key passed on to the list.
  runtime::focus::registration::KeyFacts keys() const {
    runtime::focus::registration::KeyFacts k;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  // The arrow covers the rightmost 20 units at full height. For a leaf shown from (10, 10) to
  // (110, 40) that is x from 90 to 110, so a click at (100, 20) lands on the arrow and one at (30,
  // 20) on the leaf's own body.
  void parts(contract::cx::PartsCx& p, contract::Cx<Button>& cx) const {
    if (!popup) return;
    const gui::Rect r = p.rect();
    (void)p.part(ARROW, {{r.max.x - 20, r.min.y}, r.max}).sense(Sense::CLICK);
    // The trigger is the arrow part registered just above, not the whole leaf. It is the only
    // popup declared, so update finds it at index 0.
    cx.declare_popup({PartRef{ARROW, std::nullopt}, "menu", 0, false, false});
  }
  void update(gui::Ui&, contract::Cx<Button>& cx) const {
    // A null recorder turns the leaf into a plain button. Scene passes null on a repeated pass of
    // one frame, so a rerun cannot record the same click again.
    if (seen == nullptr) return;
    const auto kind = cx.activation().kind;
    // None means that nothing happened in this pass; leaving it out keeps an idle frame from
    // adding an entry.
    if (kind != contract::Activation::Kind::None) seen->activations.push_back(kind);
    const auto popups = cx.popups();
    // The list is empty when popup is false, so the size check must come before the index.
    seen->popup_open = !popups.empty() && popups[0].open;
  }
  // Hover amount and mode are taken here rather than in update, so the tests see the values the
  // leaf would be drawn with.
  void paint(gui::Ui&, contract::Cx<Button>& cx) const {
    if (seen == nullptr) return;
    seen->hover = cx.motion().hover;
    seen->mode = cx.motion().mode;
  }
};

// A number field bound to the host; `edit_to` sets it in its update.
struct Field : contract::Component<Field>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_test::Field", .role = gui::access::Role::Window};
  using Value = int;
  values::Bind<int> bound{};
  std::optional<int> edit_to{};
  Seen* seen = nullptr;
  // Hands the host's binding on unchanged; cx.value() and cx.set() in this leaf work on the value
  // bound here.
  values::BindMut<int> binding() const { return bound.binding(); }
  gui::Vec2 measure(contract::MeasureCx<Field>&) const { return {60, 20}; }
  void update(gui::Ui&, contract::Cx<Field>& cx) const {
    // This runs in each pass where edit_to holds a number, a rerun included. The second pass
    // therefore sets the value again, and the rerun test relies on an equal value not asking for
    // yet another pass.
    if (edit_to) cx.set(*edit_to);
  }
  void paint(gui::Ui&, contract::Cx<Field>& cx) const {
    // The value pointer is checked before it is read, so a field without a value leaves the record
    // empty instead of dereferencing null.
    if (seen != nullptr && cx.value() != nullptr) seen->value = *cx.value();
  }
};

// Drives one Button over many frames. The harness lives as long as the scene, so focus, open
// popups and hover progress carry over from one frame() call to the next; the other fields are
// settings read by the next call.
struct Scene {
  Harness h;
  Seen seen;
  bool popup = false;
  bool disabled = false;
  tovrin_ui_contract::runtime::motion::MotionLevel motion_mode = tovrin_ui_contract::runtime::motion::MotionLevel::Full;
  std::optional<tovrin_behavior::intent::AccessRequest> access{};
  std::function<void(gui::Ui&)> before{};

  void frame(std::vector<gui::Event> events = {}) {
    // Taken as seconds, this step is 50 ms, a quarter of the 200 ms hover time set below, so a
    // full fade needs about four frames.
    h.advance(0.05);
    // The panel closure may run more than once for one frame. This flag turns true at the end of
    // the first run, and a later run then neither records into seen nor queues the assistive
    // request again.
    bool shown = false;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // The hook runs ahead of the leaf and outside the adjusted environment, so a focus
            // request made in it is already in place when the leaf is shown. It is not tied to the
            // first pass.
            if (before) before(ui);
            // The changes go into a local environment that run_in applies to the closure alone;
            // the rest of the panel keeps its own settings.
            runtime::env::Env env = runtime::env::Env::of(ui);
            env.local_mut().enabled = !disabled;
            env.local_mut().inherited_mut().motion_mode = motion_mode;
            // Pinning the fade time keeps the frame counts in the hover test valid whatever
            // duration the environment came with.
            env.local_mut().inherited_mut().motion.hover.millis = 200;
            runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
              Button b;
              b.seen = shown ? nullptr : &seen;  // the first pass of the frame
              b.popup = popup;
              if (access && !shown) {
                // As the key routing hands an assistive request to the component.
                runtime::keys::with_stage(ui.ctx(), [&](runtime::keys::Stage& st) noexcept {
                  // The request is put under the button's node before the button is shown, so that
                  // it is waiting when the leaf runs in this same pass.
                  st.routed[runtime::keys::NodeKey{BUTTON}].items.push_back(
                      {tovrin_behavior::intent::Intent{tovrin_behavior::intent::Intent::Access{*access}}});
                });
              }
              (void)std::move(b).id(BUTTON).show_at(ui, {{10, 10}, {110, 40}});
            });
            shown = true;
          });
        },
        std::move(events));
    // A request lasts for one frame() call; kept, it would be queued again on the next one.
    access.reset();
  }
};

using Kind = contract::Activation::Kind;

TEST(UpdateFrames, ClickAndEnterActivateOnceEach) {
  Scene s;
  s.frame();
  // The press and the release go into separate frames, as with a real pointer. The position (30,
  // 20) lies inside the button and left of where an arrow part would be.
  s.frame({move(30, 20), button(30, 20, true)});
  s.frame({button(30, 20, false)});
  EXPECT_EQ(s.seen.activations, std::vector<Kind>{Kind::Click});
  // Drops the recorded click, so that the next comparison sees the keyboard activation alone.
  s.seen = {};
  // Focus is requested in one frame and the hook removed before Enter is sent, so the key relies
  // on focus that outlasts the frame that asked for it.
  s.before = [](gui::Ui& ui) { runtime::focus::request_now(ui.ctx(), runtime::focus::policy::bare(BUTTON)); };
  s.frame();
  s.before = nullptr;
  s.frame({key(gui::Key::Enter)});
  EXPECT_EQ(s.seen.activations, std::vector<Kind>{Kind::Keyboard});
  // An idle frame after a cleared record shows that the Enter press is not delivered a second
  // time.
  s.seen = {};
  s.frame();
  EXPECT_TRUE(s.seen.activations.empty()) << "once";
}

TEST(UpdateFrames, ADisabledLeafFiresNothing) {
  Scene s;
  s.disabled = true;
  s.frame();
  // These are the same events that activate the button in the click test, so the disabled flag is
  // the only thing that makes the difference.
  s.frame({move(30, 20), button(30, 20, true)});
  s.frame({button(30, 20, false)});
  EXPECT_TRUE(s.seen.activations.empty());
  // This also proves that the leaf was painted; without it, an empty activation list could simply
  // mean that the leaf did not run.
  EXPECT_EQ(s.seen.mode, tovrin_theme::stateful::State::Disabled);
}

TEST(UpdateFrames, APopupTriggerTogglesWithoutActivating) {
  Scene s;
  s.popup = true;
  s.frame();
  // At x = 100 the pointer is inside the arrow, which spans 90 to 110, and also inside the leaf,
  // so the test shows which of the two takes the click.
  s.frame({move(100, 20), button(100, 20, true)});
  s.frame({button(100, 20, false)});
  // One more frame lets the toggle reach cx.popups(), which the leaf reads in its update.
  s.frame();
  EXPECT_TRUE(s.seen.popup_open);
  EXPECT_TRUE(s.seen.activations.empty()) << "the click opened the popup only";
  // No move event is needed here: the pointer still stands at (100, 20) from the first click.
  s.frame({button(100, 20, true)});
  s.frame({button(100, 20, false)});
  s.frame();
  EXPECT_FALSE(s.seen.popup_open);
  // An assistive expand aimed at the whole component opens its one popup.
  s.access = tovrin_behavior::intent::AccessRequest{std::nullopt, 4, std::nullopt};
  // The first frame carries the request and clears it; the second has none and lets update read
  // the popup's new state.
  s.frame();
  s.frame();
  EXPECT_TRUE(s.seen.popup_open);
}

// A leaf with one clickable part, declared over its members or with them.
struct Badged : contract::Component<Badged>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_test::Badged", .role = gui::access::Role::Window};
  bool over = false;
  contract::PartActivation* seen = nullptr;

  gui::Vec2 measure(contract::MeasureCx<Badged>&) const { return {100, 30}; }
  // The leaf senses clicks as well, so the part and the leaf compete for the same point and the
  // part has to win in both placements.
  Sense sense() const { return Sense::CLICK; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Badged>&) const {
    const gui::Rect r = p.rect();
    auto b = p.part(ARROW, {{r.max.x - 20, r.min.y}, r.max}).sense(Sense::CLICK);
    // The builder is given up by the move, so over() has to be the last call on it.
    if (over) (void)std::move(b).over();
  }
  void update(gui::Ui&, contract::Cx<Badged>& cx) const {
    // Keeps the first activation that is not None. The test runs an idle frame after the release,
    // and plain assignment would overwrite the result with None there.
    if (seen != nullptr && *seen == contract::PartActivation::None) *seen = cx.part_activated(ARROW);
  }
};

TEST(UpdateFrames, AClickOnAPartActivatesItWhetherItLiesOverOrWithTheMembers) {
  // Harness and record are created anew for each placement, because both cases use the id BUTTON
  // and must not inherit pointer state or a result from each other.
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "over" : "with the members");
    Harness h;
    contract::PartActivation seen = contract::PartActivation::None;
    const auto frame = [&](std::vector<gui::Event> events) {
      h.advance(0.05);
      h.frame(
          [&](const gui::Context& c) {
            gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
              Badged b;
              b.over = over;
              b.seen = &seen;
              (void)std::move(b).id(BUTTON).show_at(ui, {{10, 10}, {110, 40}});
            });
          },
          std::move(events));
    };
    frame({});
    frame({move(100, 20)});
    frame({button(100, 20, true)});
    frame({button(100, 20, false)});
    frame({});
    EXPECT_EQ(seen, contract::PartActivation::Pointer);
  }
}

TEST(StateFrames, ReducedMotionJumpsTheHover) {
  for (const tovrin_ui_contract::runtime::motion::MotionLevel mode : {tovrin_ui_contract::runtime::motion::MotionLevel::Full, tovrin_ui_contract::runtime::motion::MotionLevel::Reduced}) {
    Scene s;
    s.motion_mode = mode;
    // The first frame runs with no pointer event, which gives the resting amount of 0 that both
    // motion levels start from.
    s.frame();
    EXPECT_EQ(s.seen.hover, 0.0F);
    // At most two steps of 50 ms have passed when the amount is read, about half of the 200 ms
    // fade. Full motion must then lie strictly between 0 and 1, while reduced motion has already
    // arrived.
    s.frame({move(30, 20)});
    s.frame();
    if (mode == tovrin_ui_contract::runtime::motion::MotionLevel::Full) {
      EXPECT_GT(s.seen.hover, 0.0F) << "fades in over 200 ms";
      EXPECT_LT(s.seen.hover, 1.0F);
    } else {
      EXPECT_EQ(s.seen.hover, 1.0F) << "reduced motion jumps";
    }
    // Five more steps add 250 ms, longer than the whole fade, so both motion levels must have
    // reached exactly 1.
    for (int i = 0; i < 5; ++i) s.frame();
    EXPECT_EQ(s.seen.hover, 1.0F) << "settled, motion " << static_cast<int>(mode);
    // The point (300, 300) is outside the button's rectangle, so hover ends. Two frames again
    // leave a full-motion fade unfinished.
    s.frame({move(300, 300)});
    s.frame();
    if (mode == tovrin_ui_contract::runtime::motion::MotionLevel::Full) {
      EXPECT_GT(s.seen.hover, 0.0F) << "fades out from where it stood";
      EXPECT_LT(s.seen.hover, 1.0F);
    } else {
      EXPECT_EQ(s.seen.hover, 0.0F);
    }
  }
}

TEST(ApplyFrames, ASecondEditorOfOneValueRerunsThePassOnce) {
  Harness h;
  auto lines = std::make_shared<RerunLines>();
  // The sink is shared by the whole process and is put back at the end of the test. The checks in
  // between are EXPECT and not ASSERT, because an early return would leave this sink installed for
  // later tests.
  const auto previous = tovrin_log::set_sink(lines);
  int host = 1;
  Seen first;
  Seen second;
  int passes = 0;
  const auto frame = [&](std::optional<int> edit) {
    h.advance(0.05);
    // Reset outside the frame closure and counted inside it, so afterwards it holds the number of
    // passes this one frame took.
    passes = 0;
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        ++passes;
        // The order matters: this field reads the host value before the second one edits it. With
        // the host at 1 and an edit of 5, the first pass shows 1 here and then sets 5 below, so
        // the pass has to be repeated to show 5 in both.
        Field a;
        a.bound = values::Bind<int>::value(host);
        a.seen = &first;
        (void)std::move(a).id(BUTTON).show(ui);
        Field b;
        b.bound = values::Bind<int>::value(host);
        b.edit_to = edit;
        b.seen = &second;
        (void)std::move(b).id(OTHER).show(ui);
      });
    });
  };
  // Two frames without an edit let the layout settle, and the lines they may have logged are
  // cleared, so that the counts below belong to the edit alone.
  frame(std::nullopt);
  frame(std::nullopt);
  lines->lines.clear();
  frame(5);
  EXPECT_EQ(host, 5);
  EXPECT_EQ(passes, 2) << "one discard";
  EXPECT_EQ(lines->count("which another component read earlier in the pass"), 1U)
      << ::testing::PrintToString(lines->lines);
  EXPECT_EQ(first.value, 5) << "the reader shows the new value in the final pass";
  EXPECT_EQ(second.value, 5);
  lines->lines.clear();
  // The host already holds 5, so the same edit changes nothing: one pass and no log line.
  frame(5);
  EXPECT_EQ(passes, 1) << "an idle frame reruns nothing";
  EXPECT_TRUE(lines->lines.empty());
  tovrin_log::set_sink(previous);
}

TEST(ScrollFrames, ARowsMovesAndRevealsReachItsContainers) {
  Harness h;
  std::vector<so::QueuedMove> moves;
  std::optional<tovrin_behavior::geom::Rect> reveal;
  // Shows one row whose environment names LIST as the fallback owner and BODY as the scroll owner,
  // then collects what the row sent to each. Moves are asked for under LIST and reveals under
  // BODY.
  const auto frame = [&](std::vector<gui::Event> events, bool ask_focus) {
    h.advance(0.05);
    bool done = false;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // Only the first pass shows the row and collects, so a repeated pass cannot add the
            // same moves twice.
            if (done) return;
            if (ask_focus) runtime::focus::request_now(ui.ctx(), runtime::focus::policy::bare(BUTTON));
            runtime::env::Env env = runtime::env::Env::of(ui);
            env.local_mut().room.fallback_owner = LIST;
            env.local_mut().room.scroll_owner = BODY;
            runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
              Button b;
              (void)std::move(b).id(BUTTON).show_at(ui, {{10, 10}, {110, 40}});
            });
            // Collected after run_in returns, when the row has had its turn with the keys of this
            // frame.
            const auto got = so::scroll_moves(ui.ctx(), LIST, false);
            moves.insert(moves.end(), got.begin(), got.end());
            // A frame without a reveal leaves an earlier one in place, so the check after several
            // frames still finds it.
            if (auto r = so::take_reveal(ui.ctx(), BODY)) reveal = r;
            done = true;
          });
        },
        std::move(events));
  };
  // The first frame registers the row, the second asks for its focus, and the third gives the
  // resulting reveal time to arrive.
  frame({}, false);
  frame({}, true);
  frame({}, false);
  EXPECT_TRUE(reveal) << "a focus request reveals the row";
  frame({key(gui::Key::ArrowDown)}, false);
  // ASSERT rather than EXPECT, because the next line indexes the first move.
  ASSERT_EQ(moves.size(), 1U) << "the unused Down arrow goes to the list";
  EXPECT_EQ(moves[0].move, tovrin_behavior::intent::NavMove::Down);
}

// ---- Focus registration ----

constexpr gui::Id STOPS = gui::Id::from_hash(0xb705);
constexpr gui::Id SHARED_GROUP = gui::Id::from_hash(0xb706);
using runtime::focus::Target;
using runtime::focus::registration::Group;
namespace update = contract::steps::update;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::EditCommands;

// A leaf with two stop parts (the second the current one), optionally a deferred stop part, a
// focus group, a selectable text part, and the outcome of a text editor offering every edit
// command.
struct Stops : contract::Component<Stops>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_test::Stops", .role = gui::access::Role::Window};
  bool group = false;
  bool deferred = false;
  bool selection = false;
  bool editor = false;
  std::size_t* deferred_seen = nullptr;
  std::optional<tovrin_keymap::chord::Chord> claim{};

  gui::Vec2 measure(contract::MeasureCx<Stops>&) const { return {100, 30}; }
  // The leaf is a focus stop of its own besides its parts, which is why the tests look up both the
  // own stop and the part stops.
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  // For a leaf shown from x = 10 to 110, part a spans 10 to 30, b 30 to 50 and the deferred c 50
  // to 70. Marking b as current is what makes it the remembered member of the group.
  void parts(contract::cx::PartsCx& p, contract::Cx<Stops>&) const {
    const gui::Rect r = p.rect();
    (void)p.part(PartKey("a"), {r.min, {r.min.x + 20, r.max.y}}).stop();
    (void)p.part(PartKey("b"), {{r.min.x + 20, r.min.y}, {r.min.x + 40, r.max.y}}).stop().current();
    if (deferred) (void)p.part(PartKey("c"), {{r.min.x + 40, r.min.y}, {r.min.x + 60, r.max.y}}).deferred_stop();
    if (group) p.focus_group(Group{.wraps = true});
    if (selection) p.selectable(PartRef{PartKey("text"), 0});
    if (editor) {
      runtime::focus::registration::KeyFacts keys;
      keys.key_kind = runtime::focus::registration::KeyOwner::Text;
      // The mask has its seven low bits set, matching seven commands: cut, copy, delete, undo and
      // redo, plus paste and select all.
      keys.edit_mask = EditCommands{0x7F};
      // The outcome is written straight into the parts step, so no real text editor has to run.
      // The name must match the one given to text_id in the edit command test, or the toolkit
      // state prepared there would sit under another id.
      contract::internal::parts_step_of(p).editor_outcome = contract::cx::EditorOutcome{"field", keys};
    }
  }
  void update(gui::Ui&, contract::Cx<Stops>& cx) const {
    if (claim) cx.claim_key(0, *claim);
  }
  void paint(gui::Ui&, contract::Cx<Stops>& cx) const {
    // Paint runs after parts, so the count includes a stop deferred in the same pass.
    if (deferred_seen != nullptr) *deferred_seen = cx.deferred_stops().size();
  }
};

// Shows one `Stops` leaf in an environment `tune` adjusts, then hands `check` the context while
// the pass's registrations stand.
struct FocusScene {
  // The harness is kept between show() calls, so calls on one scene act as successive frames:
  // focus requested in one is still there in the next.
  Harness h;
  std::function<void(runtime::env::Scoped&)> tune{};
  std::function<void(const gui::Context&)> before{};

  void show(Stops leaf, const std::function<void(const gui::Context&)>& check) {
    steps_fixture::in_frame(h, [&](gui::Ui& ui) {
      if (before) before(ui.ctx());
      runtime::env::Env env = runtime::env::Env::of(ui);
      if (tune) {
        tune(env.local_mut());
        // The tuning writes the fields directly, so the environment's key is computed again before
        // the environment is used.
        env.local_mut().recompute_key();
      }
      runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
        (void)std::move(leaf).id(STOPS).show_at(ui, {{10, 10}, {110, 40}});
      });
      // The check has to run inside the frame and after the leaf, while the stops and groups of
      // this pass can still be looked up.
      check(ui.ctx());
    });
  }
};

// Without a part this looks up the leaf's own stop. An empty result means that no such stop
// registered, which several tests expect.
std::optional<runtime::focus::StopRec> stop_of(const gui::Context& ctx, std::optional<PartRef> part = std::nullopt) {
  return runtime::focus::stop_rec(ctx, Target{STOPS, std::move(part)});
}

TEST(UpdateFocus, GroupsTakeTheirMembersAndTheEnvironmentOverridesThem) {
  const PartRef a{PartKey("a"), std::nullopt};
  const PartRef b{PartKey("b"), std::nullopt};
  FocusScene s;
  Stops leaf;
  leaf.group = true;
  s.show(leaf, [&](const gui::Context& ctx) {
    const auto group = runtime::focus::group_of(ctx, update::focus_group_id(STOPS));
    // Guards the dereferences below. Inside a lambda a failed ASSERT leaves only the lambda, so
    // the second half of the test still runs.
    ASSERT_TRUE(group) << "the declared group registers";
    EXPECT_TRUE(group->wraps);
    EXPECT_EQ(group->owner, STOPS);
    EXPECT_EQ(group->remembered, (Target{STOPS, b})) << "the current stop part";
    const auto own = stop_of(ctx);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->group, update::focus_group_id(STOPS)) << "the own stop joins the group";
    const auto part = stop_of(ctx, a);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->group, contract::cx::parts_group(ctx, STOPS, std::nullopt)) << "parts join the parts group";
  });

  // A new scene keeps the group registered above from being found here. The leaf can be used again
  // because show() takes it by value.
  FocusScene o;
  o.tune = [](runtime::env::Scoped& e) { e.inherited_mut().values.set(update::GroupOverride{STOPS, SHARED_GROUP}); };
  o.show(leaf, [&](const gui::Context& ctx) {
    EXPECT_FALSE(runtime::focus::group_of(ctx, update::focus_group_id(STOPS))) << "overridden: no group of its own";
    // The empty entry stands for the leaf's own stop and the other for part a; the override must
    // reach both.
    for (const std::optional<PartRef>& part : {std::optional<PartRef>{}, std::optional<PartRef>{a}}) {
      const auto stop = stop_of(ctx, part);
      ASSERT_TRUE(stop);
      EXPECT_EQ(stop->group, SHARED_GROUP) << (part ? "part stop" : "own stop");
    }
  });
}

TEST(UpdateFocus, WhichStopsRegister) {
  struct Case {
    const char* name;
    // A null function leaves the environment untouched, which is how the enabled case runs.
    std::function<void(runtime::env::Scoped&)> tune;
    bool own;
    bool parts;
  };
  // Inert and disabled differ: making the component inert removes only its own stop while its
  // parts stay reachable, whereas disabling removes both.
  const std::vector<Case> cases = {
      {"enabled", nullptr, true, true},
      {"the inert component", [](runtime::env::Scoped& e) {
         e.inherited_mut().values.set(contract::run::sense::SenseSettings{.inert = STOPS});
       }, false, true},
      {"disabled", [](runtime::env::Scoped& e) { e.enabled = false; }, false, false},
  };
  const PartRef text{PartKey("text"), 0};
  for (const Case& c : cases) {
    FocusScene s;
    s.tune = c.tune;
    Stops leaf;
    leaf.selection = true;
    leaf.deferred = true;
    std::size_t deferred = 0;
    leaf.deferred_seen = &deferred;
    s.show(leaf, [&](const gui::Context& ctx) {
      EXPECT_EQ(stop_of(ctx).has_value(), c.own) << c.name;
      EXPECT_EQ(stop_of(ctx, PartRef{PartKey("a"), std::nullopt}).has_value(), c.parts) << c.name;
      // Part c is absent in all three cases; the count on the next line tells a stop that is held
      // back from one that was not declared at all.
      EXPECT_FALSE(stop_of(ctx, PartRef{PartKey("c"), std::nullopt})) << c.name << ": the deferred stop waits";
      EXPECT_EQ(deferred, c.parts ? 1U : 0U) << c.name << ": kept in the core";
      // The selectable text follows the parts rather than the own stop, so it stays registered
      // when only the component is inert.
      const auto sel = stop_of(ctx, text);
      ASSERT_EQ(sel.has_value(), c.parts) << c.name;
      if (sel) {
        EXPECT_TRUE(sel->selection) << c.name;
        EXPECT_FALSE(sel->group) << c.name << ": in no group";
        EXPECT_EQ(sel->widget, update::selection_id(STOPS, text)) << c.name;
      }
    });
  }
}

TEST(UpdateFocus, EditCommandsATextEditorCannotDoNow) {
  const gui::Id text = update::text_id(STOPS, "field");
  // Prepares toolkit state for the editor's id, shows the leaf once and returns the commands its
  // stop reports as closed. Each call uses its own scene, so selection and history do not carry
  // over.
  const auto closed_with = [&](const std::function<void(const gui::Context&)>& before) {
    FocusScene s;
    s.before = before;
    Stops leaf;
    leaf.editor = true;
    EditCommands closed{};
    s.show(leaf, [&](const gui::Context& ctx) {
      const auto own = stop_of(ctx);
      ASSERT_TRUE(own);
      // A command that cannot run now is listed in closed_edits and is not taken out of the mask,
      // so both sets have to be read together.
      EXPECT_EQ(own->key_facts.edit_mask, EditCommands{0x7F}) << "the offered commands stay";
      closed = own->key_facts.closed_edits;
    });
    return closed;
  };
  const auto set_of = [](std::initializer_list<EditCommand> cs) {
    EditCommands out;
    for (const EditCommand c : cs) out.insert(c);
    return out;
  };

  EXPECT_EQ(closed_with(nullptr), set_of({EditCommand::Cut, EditCommand::Copy, EditCommand::Delete, EditCommand::Undo,
                                          EditCommand::Redo}))
      << "no toolkit state: nothing selected, no history; paste and select all untouched";

  // The selection is placed before the leaf runs, since the closed commands are worked out while
  // it does. Only the two history commands remain closed.
  EXPECT_EQ(closed_with([&](const gui::Context& ctx) { runtime::toolkit::text_edit::select(ctx, text, 1, 4); }),
            set_of({EditCommand::Undo, EditCommand::Redo}))
      << "a selection opens cut, copy and delete";

  EXPECT_EQ(closed_with([&](const gui::Context& ctx) {
              // The history is built step by step: record "before", undo from "after", which
              // leaves only a redo, then record "x", which adds a step back and drops that redo.
              // The state is a local value until store puts it under the editor's id.
              gui::TextEditState st = gui::TextEditState::load_or_default(ctx, text);
              st.undoer.record({gui::CCursorRange::one(0), "before"}, gui::TextEditUndoer::EditKind::Other, 0.0);
              (void)st.undoer.undo({gui::CCursorRange::one(0), "after"});
              st.undoer.record({gui::CCursorRange::one(0), "x"}, gui::TextEditUndoer::EditKind::Other, 1.0);
              st.store(ctx, text);
            }),
            set_of({EditCommand::Cut, EditCommand::Copy, EditCommand::Delete, EditCommand::Redo}))
      << "a step back exists; a new edit dropped the redo";

  EXPECT_EQ(closed_with([&](const gui::Context& ctx) {
              // The same steps as above without the last record, so the redo survives and undo has
              // nothing left to go back to.
              gui::TextEditState st = gui::TextEditState::load_or_default(ctx, text);
              st.undoer.record({gui::CCursorRange::one(0), "before"}, gui::TextEditUndoer::EditKind::Other, 0.0);
              (void)st.undoer.undo({gui::CCursorRange::one(0), "after"});
              st.store(ctx, text);
            }),
            set_of({EditCommand::Cut, EditCommand::Copy, EditCommand::Delete, EditCommand::Undo}))
      << "after the only undo: redo only";
}

TEST(UpdateFocus, StopsCarryTheirMembershipAndACanvasItsDocument) {
  const gui::Id rove = update::roving_group_id(BODY);
  const PartRef a{PartKey("a"), std::nullopt};
  struct Case {
    const char* name;
    bool member;     // shown in a roving body's member context
    bool own_group;  // declares a focus group of its own
    bool enabled;
    std::optional<gui::Id> group;  // of the own stop
    bool doc;                      // the canvas document is recorded
  };
  const std::vector<Case> cases = {
      {"plain", false, false, true, std::nullopt, true},
      {"a member steps in the roving group", true, false, true, rove, true},
      {"its own group wins", true, true, true, update::focus_group_id(STOPS), true},
      {"disabled: no stop, no document", true, false, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    FocusScene s;
    s.tune = [&](runtime::env::Scoped& e) {
      // The mark carries the roving group's id as a raw value, which is how a leaf learns that it
      // is shown as a member of that group.
      if (c.member) e.layer.line_mark = rove.value();
      e.enabled = c.enabled;
      // The document is set in all four cases, so its absence in the last one comes from the
      // disabled state alone.
      e.inherited_mut().values.set(update::CanvasDocument{STOPS, "sketch.doc"});
    };
    Stops leaf;
    leaf.group = c.own_group;
    s.show(leaf, [&](const gui::Context& ctx) {
      const auto own = stop_of(ctx);
      ASSERT_EQ(own.has_value(), c.enabled) << c.name;
      if (own) {
        EXPECT_EQ(own->group, c.group) << c.name;
        // The group a stop joins and the group around it are separate facts. In the third case the
        // stop joins its own group, yet still names the roving group as the enclosing one.
        EXPECT_EQ(own->group_owner, c.member ? rove : gui::Id{}) << c.name << ": the enclosing group";
        const auto part = stop_of(ctx, a);
        ASSERT_TRUE(part) << c.name;
        EXPECT_EQ(part->group_owner, own->group_owner) << c.name;
      }
      // The id is copied out inside the callback, so nothing refers to the focus state once the
      // call returns.
      const auto doc = runtime::focus::with_state(ctx, [](runtime::focus::State& st) noexcept {
        const auto it = st.docs.find("sketch.doc");
        return it == st.docs.end() ? std::optional<gui::Id>{} : std::optional<gui::Id>{it->second};
      });
      EXPECT_EQ(doc, c.doc ? std::optional<gui::Id>{STOPS} : std::nullopt) << c.name;
    });
  }
}

// A leaf strategy whose members rove, as a container with roving settings is, and whose stops
// carry a key role of their own.
class RovingShape final : public contract_probe::ProbeHooks {
 public:
  // An ordinary leaf does the real work; the overrides below forward to it, so only roving() and
  // key_role() make this shape different.
  contract::LeafHooks leaf{};
  contract::Shape shape() const override { return leaf.shape(); }
  bool in_flow() const override { return leaf.in_flow(); }
  contract::run::Host host(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, std::string_view label,
                           gui::Vec2 sized) override {
    return leaf.host(ui, env, id, label, sized);
  }
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, contract::props::Fill fill) const override {
    return leaf.sized(ui, id, measured, fill);
  }
  bool fills_width(contract::props::Fill fill) const override { return leaf.fills_width(fill); }
  std::optional<float> first_line(float height) const override { return leaf.first_line(height); }
  bool fills_width_only(contract::props::Fill fill) const override { return leaf.fills_width_only(fill); }
  void read(const gui::Context& ctx, gui::Id id, bool suspended) const override { leaf.read(ctx, id, suspended); }
  // Only home_end is switched on and wrapping is left at its default; the last step of the arrow
  // test expects focus to stay at the end.
  std::optional<Group> roving() const override { return Group{.home_end = true}; }
  std::pair<runtime::focus::registration::KeyRole, std::uint8_t> key_role() const override {
    return {runtime::focus::registration::KeyRole::Reorder, 5};
  }
};

// The roving component: it names the member focus enters its group at.
struct Rover : contract::Component<Rover>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_test::Rover", .role = gui::access::Role::Window};
  std::optional<gui::Id> entry{};
  gui::Vec2 measure(contract::MeasureCx<Rover>&) const { return {100, 30}; }
  Sense sense() const { return Sense::FOCUS; }
  void update(gui::Ui&, contract::Cx<Rover>& cx) const {
    // Names the entry member again on each pass where one is set; the group then reports it as its
    // remembered target.
    if (entry) cx.roving_anchors(entry);
  }
};

TEST(UpdateFocus, ARovingGroupTakesItsMembersAndArrowsStepAmongThem) {
  constexpr gui::Id ROVER = gui::Id::from_hash(0xb707);
  constexpr std::array<gui::Id, 3> MEMBERS{gui::Id::from_hash(0xb708), gui::Id::from_hash(0xb709),
                                           gui::Id::from_hash(0xb70a)};
  const gui::Id rove = update::roving_group_id(ROVER);
  Harness h;
  const auto frame = [&](std::vector<gui::Event> events, const std::function<void(const gui::Context&)>& check) {
    h.advance(0.05);
    bool done = false;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // A repeated pass shows nothing and skips the check, so each frame() call runs its
            // check once.
            if (done) return;
            done = true;
            RovingShape shape;
            Rover rover;
            rover.entry = MEMBERS[1];
            // The component slot and the shape are declared before the holder, so they are
            // destroyed after it. The component is run by hand here because it needs this shape
            // instead of the one show_at would give it.
            std::optional<Rover> slot(std::move(rover).id(ROVER));
            contract::Typed<Rover> holder(slot, shape);
            contract::run::run(holder, ui, contract::Placement::at({{10, 10}, {110, 40}}), std::nullopt);
            (void)std::move(holder).output();
            // The members, in the member context the roving body gives its children.
            runtime::env::Env env = runtime::env::Env::of(ui);
            // The members are shown beside the rover and not inside it; the mark alone ties them
            // to its group, so it must be derived from ROVER's id.
            env.local_mut().layer.line_mark = rove.value();
            runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
              for (std::size_t i = 0; i < MEMBERS.size(); ++i) {
                // The members sit at y = 50, 90 and 130, each 30 high, so they overlap neither
                // each other nor the rover, which ends at y = 40.
                const float y = 50.0F + 40.0F * static_cast<float>(i);
                (void)Button{}.id(MEMBERS[i]).show_at(ui, {{10, y}, {110, y + 30}});
              }
            });
            if (check) check(ui.ctx());
          });
        },
        std::move(events));
  };
  frame({}, [&](const gui::Context& ctx) {
    const auto group = runtime::focus::group_of(ctx, rove);
    ASSERT_TRUE(group) << "the roving group registers under the id its members carry";
    EXPECT_EQ(group->owner, ROVER);
    // Nothing has been focused yet, so the remembered target can only come from the entry the
    // rover named, the second member.
    EXPECT_EQ(group->remembered, (Target{MEMBERS[1], std::nullopt})) << "the entry member it named";
    EXPECT_TRUE(group->home_end);
    const auto rover = runtime::focus::stop_rec(ctx, Target{ROVER, std::nullopt});
    ASSERT_TRUE(rover);
    EXPECT_EQ(rover->key_role, (std::pair{runtime::focus::registration::KeyRole::Reorder, std::uint8_t{5}})) << "the shape's key role";
    EXPECT_FALSE(rover->group) << "not a member of its own group";
    for (const gui::Id m : MEMBERS) {
      const auto stop = runtime::focus::stop_rec(ctx, Target{m, std::nullopt});
      ASSERT_TRUE(stop);
      EXPECT_EQ(stop->group, rove);
    }
  });
  // The request is made at the end of this frame, after the members are shown, so the idle frame
  // that follows is the first one expected to report the focus.
  frame({}, [&](const gui::Context& ctx) {
    runtime::focus::request_now(ctx, runtime::focus::policy::bare(MEMBERS[0]));
  });
  // Sends the events in one frame and reads the focused stop at its end, so each key must take
  // effect within its own frame.
  const auto focused = [&](std::vector<gui::Event> events) {
    std::optional<Target> out;
    frame(std::move(events), [&](const gui::Context& ctx) { out = runtime::focus::focused_stop(ctx); });
    return out;
  };
  EXPECT_EQ(focused({}), (Target{MEMBERS[0], std::nullopt}));
  // Focus goes from the first member to the second with Down, to the third with End, and stays on
  // the third when Down is pressed again.
  EXPECT_EQ(focused({key(gui::Key::ArrowDown)}), (Target{MEMBERS[1], std::nullopt})) << "Down steps to the next member";
  EXPECT_EQ(focused({key(gui::Key::End)}), (Target{MEMBERS[2], std::nullopt})) << "End goes to the last";
  EXPECT_EQ(focused({key(gui::Key::ArrowDown)}), (Target{MEMBERS[2], std::nullopt})) << "no wrap at the end";
}

// ---- State step: claims and the focused component's command chain ----

TEST(StateFocus, ClaimsRegisterAndTheFocusedComponentNotesItsChain) {
  FocusScene s;
  Stops leaf;
  leaf.claim = tovrin_keymap::chord::Chord{{}, tovrin_keymap::chord::Key::F5};
  s.show(leaf, [&](const gui::Context& ctx) {
    // Counts the entries under this component's id rather than testing for one, so a claim
    // registered twice in a pass would fail.
    const std::size_t claims = runtime::keys::with_stage(ctx, [](runtime::keys::Stage& st) noexcept {
      return static_cast<std::size_t>(std::count_if(st.claims.begin(), st.claims.end(),
                                                    [](const auto& c) { return c.first == STOPS; }));
    });
    EXPECT_EQ(claims, 1U);
  });
  // True when the board's chain for the current viewport starts from this leaf. A missing entry
  // counts as false, so the lookup works before anything has been focused.
  const auto noted = [&](const gui::Context& ctx) {
    const auto viewport = runtime::toolkit::pass::current_viewport(ctx);
    return tovrin_ui_contract::runtime::pass_state::with<runtime::commands::board::Board>(
        ctx, [&](runtime::commands::board::Board& b) noexcept {
          const auto it = b.focus_chains.find(viewport);
          return it != b.focus_chains.end() && it->second.first == STOPS;
        });
  };
  // The unfocused check comes first, on the same scene, so the later success can only come from
  // the focus request.
  s.show(Stops{}, [&](const gui::Context& ctx) { EXPECT_FALSE(noted(ctx)) << "unfocused"; });
  s.before = [](const gui::Context& ctx) { runtime::focus::request_now(ctx, runtime::focus::policy::bare(STOPS)); };
  // This frame only makes the focus request and checks nothing. The hook is then removed, and the
  // next frame shows that the chain is noted from focus that is already held.
  s.show(Stops{}, [](const gui::Context&) {});
  s.before = nullptr;
  s.show(Stops{}, [&](const gui::Context& ctx) { EXPECT_TRUE(noted(ctx)) << "focused: its chain is the board's"; });
}

}  // namespace
}  // namespace update_state_test
