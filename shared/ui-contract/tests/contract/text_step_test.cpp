// The text step over a test field: the Enter a submit took given back unless the submit holds,
// Escape held for a composition or a non-empty text, completions dismissed from outside staying
// closed until the text changes, a fresh state after a pass away, a job for another value type
// dropped, a password's facts that never carry its text, and the navigation move it keeps.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_behavior/intent.hpp>
#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/memory/registry.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace text_step_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace step = tovrin_ui_contract::contract::steps::text;
namespace ct = tovrin_ui_contract::contract::text;
namespace runtime = tovrin_ui_contract::runtime;
namespace popups = tovrin_ui_contract::contract::overlay::popups;
using tovrin_behavior::intent::Intent;
using tovrin_ui_contract::primitives::text_adapter::TextState;

// Runs the text step by hand in headless frames and checks what it leaves behind. Field holds the
// settings a test changes between frames; its frame() builds the stage, core, job and params, runs
// the step once and copies the results into plain members that the tests read afterwards. Kept
// text state lives in the harness's context, so what one frame writes back is there for the next.
// The later half skips the step, hands ready-made outcome events to apply_edits and compares the
// names of the edit events that come out.
const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("text_step_page")};
const gui::Id COMPONENT = gui::Id::make("text_step_field");
const gui::Rect RECT = gui::Rect::from_min_size({20, 20}, {200, 60});

gui::Event key(gui::Key k) { return gui::event::Key{k, std::nullopt, true, false, {}}; }
gui::Event typed(std::string text) { return gui::event::Text{std::move(text)}; }

// The members down to seed are inputs that frame() reads; those below are its results. A frame
// with shown off returns before it writes them, so they then still hold what the frame before it
// left.
struct Field {
  tovrin_ui_testing::Harness h{};
  ct::TextDecl decl{};
  bool completions = false;
  bool holds_after_submit = false;
  bool escape_holds = false;
  bool takes_move = false;
  bool keeps_move = true;
  std::string access_label{};
  bool shown = true;
  // The bound value. No frame writes a proposal or a commit back into it, so typed text lives on
  // in the kept state as a pending edit while the binding stays an empty string.
  std::shared_ptr<const runtime::AnyBox> current{};
  // The type the job claims to be for. The params claim std::string in every frame, so setting
  // this to another type makes the two disagree.
  runtime::type_id::TypeId value_type = runtime::type_id::of<std::string>();
  std::vector<Intent> intents{};
  // Called first in the frame, ahead of the Ui and of the shown check, so whatever it queues is
  // already waiting when the step runs.
  std::function<void(const gui::Context&)> before{};
  std::function<void(TextState&)> seed{};  // changes the kept state before the step

  // What the last frame left.
  std::optional<step::Ran> ran{};
  contract::TextLeavings left{};
  std::optional<ct::TextFacts> published{};
  // Copied from the core after the step; the bool tells whether the step took the intent. False
  // means it is still there for whoever comes next.
  std::vector<std::pair<Intent, bool>> intents_after{};
  std::vector<gui::Id> escape_holders{};
  TextState state{};
  bool popup_open = false;

  // The part name has to be the same "main" that text_id() passes to editor_id, or focus() would
  // ask for the focus of a different editor.
  Field() {
    decl.name = "main";
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    current = std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(std::string()));
  }
  gui::Id text_id() const { return tovrin_ui_contract::primitives::text_adapter::editor_id(COMPONENT, "main"); }

  // One pass of the component. The stage, core and job exist only inside the callback, so whatever
  // a test wants to look at is copied into members before it ends.
  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          if (before) before(ctx);
          gui::Ui ui(ctx, PAGE, gui::Id::make("text_step_ui"),
                     gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {400, 200})});
          // Leaving before register_owner makes a pass in which nobody claims COMPONENT, which is
          // what a component that was not drawn looks like to the widget memory.
          if (!shown) return;
          runtime::memory::register_owner(ctx, COMPONENT);
          runtime::memory::MemoryStage stage(ctx, COMPONENT, COMPONENT, false);
          contract::CxCore core{.ctx = ctx};
          core.response = ui.interact(RECT, COMPONENT, gui::Sense::hover());
          core.stage = &stage;
          // Writes through the same stage the step is given, before the step runs, so a seeded
          // change counts in this very frame.
          if (seed) seed(stage.slot<runtime::memory::TRANSIENT, TextState>(COMPONENT));
          // Intents enter as not taken, so a true in intents_after can only have come from the
          // step.
          for (const Intent& i : intents) core.intents.items.push_back({i, false});
          // The step takes the job out of the optional, so each frame has to build a new one from
          // decl.
          std::optional<step::TextJob> job = step::TextJob::of<std::string>(decl);
          // Replaced after of<std::string> has filled the job in, so a mismatch concerns the
          // claimed type alone and the rest still suits a string.
          job->value_type = value_type;
          job->completions = completions;
          job->holds_after_submit = holds_after_submit;
          job->escape_holds = escape_holds;
          job->keeps_move = keeps_move;
          job->access_label = access_label;
          step::TextParams p;
          p.takes_move = takes_move;
          p.rect = RECT;
          p.value_type = runtime::type_id::of<std::string>();
          p.current = current;
          ran = step::run(core, ui, job, p);
          EXPECT_FALSE(job.has_value()) << "the job is consumed";
          left = core.text_step;
          published = core.text_facts;
          intents_after.assign(core.intents.items.begin(), core.intents.items.end());
          // The lambda returns the list by value, so the member stays readable once the frame and
          // its key stage are over.
          escape_holders = runtime::keys::with_stage(ctx, [](runtime::keys::Stage& s) noexcept { return s.escape_holders; });
          popup_open = popups::open_now(stage, step::completions_popup(COMPONENT));
          popups::write_open(stage, COMPONENT);
          // Read from the stage after the step has run, so it is the state as the step left it. It
          // comes before write_back, which takes the stage as an rvalue and ends its use.
          state = stage.recall<TextState>(COMPONENT);
          std::move(stage).write_back();
        },
        std::move(events));
    // Intents serve one frame, the way input does, while the other settings stay until a test
    // changes them. The clock then moves 0.05 s, so no two frames of a Field share a time.
    intents.clear();
    h.advance(0.05);
  }
  // The request falls between two frames: the first lets the step run once, the second runs with
  // the focus asked for. Results read right after focus() are those of the second frame.
  void focus() {
    frame();
    h.ctx().request_focus(text_id());
    frame();
  }
  // The hold is looked up under the component's id, not under the editor's text_id().
  bool holds_escape() const {
    return std::find(escape_holders.begin(), escape_holders.end(), COMPONENT) != escape_holders.end();
  }
};

// The same three frames run twice and differ only in holds_after_submit, so the change in the
// Activate flag and in the Escape hold comes from that setting.
TEST(TextStep, ASubmitGivesItsEnterBackUnlessItHolds) {
  for (const bool holds : {false, true}) {
    SCOPED_TRACE(holds ? "holds" : "gives back");
    Field f;
    // With three rows Enter could as well mean a line break. The two submit options make a plain
    // Enter submit, and the committed "ab" further down, with no newline in it, shows that the key
    // did not also edit the text.
    f.decl.options.rows = 3;
    f.decl.options.multiline_submit = true;
    f.decl.options.plain_enter_submits = true;
    f.holds_after_submit = holds;
    f.focus();
    f.frame({typed("ab")});
    // One press of Enter reaches a component twice, as the key event and as an Activate intent.
    // Field collects no intents from the keys, so the second is put in by hand for the same frame.
    f.intents = {Intent{Intent::Activate{}}};
    f.frame({key(gui::Key::Enter)});
    ASSERT_TRUE(f.ran);
    EXPECT_TRUE(f.ran->submit_applies);
    EXPECT_TRUE(f.left.submitted);
    ASSERT_TRUE(f.left.result);
    EXPECT_TRUE(f.left.result->submitted);
    ASSERT_EQ(f.intents_after.size(), 1U);
    EXPECT_EQ(f.intents_after[0].second, holds) << "the Enter falls through only when the submit does not hold";
    // escape_holds stays off in both runs, so an Escape held here is owed to holds_after_submit
    // and not to the text being non-empty.
    EXPECT_EQ(f.holds_escape(), holds);
    ASSERT_FALSE(f.ran->resolved.events.empty());
    // Only the last event is looked at, which leaves room for proposals ahead of the commit.
    const auto& last = f.ran->resolved.events.back();
    EXPECT_EQ(last.kind, ct::TextEvent::Kind::Commit);
    // get<std::string>() gives a pointer that is null for a value of another type, so both it and
    // the value are checked before the text is read.
    ASSERT_TRUE(last.value && last.value->get<std::string>());
    EXPECT_EQ(*last.value->get<std::string>(), "ab");
  }
}

TEST(TextStep, EscapeIsHeldForACompositionOrANonEmptyText) {
  struct Case {
    std::string name;
    bool escape_holds;
    std::string text;
    bool composing;
    bool held;
  };
  // The second and third cases differ only in the text, which shows that the job's wish alone does
  // not hold Escape. The last has no wish and no text, so the composition by itself is enough.
  const std::vector<Case> cases{
      {"nothing asks", false, "abc", false, false},
      {"the job holds a non-empty text", true, "abc", false, true},
      {"the job holds, but the text is empty", true, "", false, false},
      {"a composition", false, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.decl.text = c.text;
    f.escape_holds = c.escape_holds;
    f.focus();
    if (c.composing) {
      // Installed after focus(), so only the frame under test has a composition. The Escape hold
      // read below is then decided in the same pass that first sees it.
      f.seed = [](TextState& s) { s.composition = tovrin_ui_contract::primitives::text_adapter::Composition{"ka", 0}; };
    }
    f.frame();
    EXPECT_EQ(f.holds_escape(), c.held);
  }
}

TEST(TextStep, CompletionsDismissedFromOutsideStayClosedUntilTheTextChanges) {
  Field f;
  f.completions = true;
  // Offers one candidate, the text with "-one" added, to replace everything up to the caret. For
  // "a" with the caret at 1 that is "a-one" over the range 0 to 1.
  f.decl.options.completion_source = std::make_shared<const tovrin_ui_contract::primitives::text_input::CompletionSource>(
      [](std::string_view text, std::size_t caret, std::vector<tovrin_ui_contract::primitives::text_input::Completion>& out)
          -> std::optional<std::pair<std::size_t, std::size_t>> {
        // An empty text has no completions, so the popup stays shut through focus() and opens with
        // the first typed letter.
        if (text.empty()) return std::nullopt;
        out.push_back({std::string(text) + "-one", tovrin_ui_contract::runtime::env::label::Label::shared(std::string(text) + "-one")});
        return std::pair<std::size_t, std::size_t>{0, caret};
      });
  f.focus();
  f.frame({typed("a")});
  EXPECT_TRUE(f.popup_open);
  EXPECT_TRUE(f.state.completions_wished);
  EXPECT_TRUE(f.left.anchored_layer);

  // A click elsewhere closes the popup before the field runs.
  bool dismissed = false;
  // The hook stays installed for the frames that follow, but exchange returns false only on the
  // first call, so Close is queued once. Otherwise the reopening at the end could not happen.
  f.before = [&](const gui::Context& ctx) {
    if (!std::exchange(dismissed, true)) popups::queue(ctx, step::completions_popup(COMPONENT), popups::PopupRequest::Close);
  };
  f.frame();
  EXPECT_FALSE(f.popup_open);
  EXPECT_TRUE(f.state.completions.candidates.empty()) << "the completions are dropped";
  EXPECT_FALSE(f.state.completions_wished);
  // No request is queued in this frame, so the popup stays closed because of the kept state and
  // not because something closes it again.
  f.frame();
  EXPECT_FALSE(f.popup_open) << "not reopened while the text stays";
  EXPECT_FALSE(f.left.anchored_layer);

  f.frame({typed("b")});
  EXPECT_TRUE(f.popup_open) << "typing that wants completions reopens it";
  ASSERT_EQ(f.state.completions.candidates.size(), 1U);
  // The insert is built from "ab", so the dismissal dropped the candidates but left the typed "a"
  // in place.
  EXPECT_EQ(f.state.completions.candidates[0].insert, "ab-one");
}

// Absence is what ends the edit here: the binding stays the same empty string from the first frame
// to the last, so a change of value cannot be the cause.
TEST(TextStep, AFieldBackAfterAPassAwayStartsFresh) {
  Field f;
  f.focus();
  f.frame({typed("typed")});
  EXPECT_EQ(f.state.edit_text, std::optional<std::string>("typed"));
  f.frame();
  EXPECT_EQ(f.state.edit_text, std::optional<std::string>("typed")) << "kept while shown";
  f.shown = false;
  f.frame();
  f.shown = true;
  // The hidden frame leaves f.state as it was, still with "typed" in it. Only this frame, drawn
  // again, copies out the fresh state.
  f.frame();
  EXPECT_FALSE(f.state.edit_text);
}

TEST(TextStep, AJobForAnotherValueTypeIsDropped) {
  Field f;
  // Facts are published in the other test that turns accessibility on, so with it on here their
  // absence shows that the job was dropped, not that nobody asked for them.
  f.h.set_accessibility(true);
  // The job now claims an optional number while the params ask for a string. The step then yields
  // no run, no facts and no result, yet frame() still expects the job to be consumed.
  f.value_type = runtime::type_id::of<std::optional<double>>();
  f.decl.text = "12";
  f.frame();
  f.frame();
  EXPECT_FALSE(f.ran);
  EXPECT_FALSE(f.published);
  EXPECT_FALSE(f.left.result);
}

TEST(TextStep, FactsCarryTheTextExceptAPasswords) {
  for (const bool password : {false, true}) {
    SCOPED_TRACE(password ? "password" : "plain");
    Field f;
    f.h.set_accessibility(true);
    // Eight characters but ten bytes, as ä and ö take two bytes each in UTF-8. The expected mask
    // has eight bullets, so it counts characters and not bytes.
    f.decl.text = "pässwörd";
    f.decl.options.password = password;
    f.access_label = "Key phrase";
    f.focus();
    ASSERT_TRUE(f.published);
    EXPECT_EQ(f.published->secret, password);
    EXPECT_EQ(f.published->value, password ? "••••••••" : "pässwörd");
    // The label is the same in both runs: hiding a password's text does not hide the name of the
    // field.
    EXPECT_EQ(f.published->label, "Key phrase");
    ASSERT_TRUE(f.left.result);
    EXPECT_EQ(f.left.result->part, "main");
  }
}

TEST(TextStep, KeepsTheFirstMoveLeftToItOnlyWhenAskedAndAllowed) {
  using tovrin_behavior::intent::NavMove;
  struct Case {
    std::string name;
    bool asked;
    bool allowed;
    std::vector<bool> taken;
  };
  // The expected flags stand in the order the intents are given: Reset, Move Left, Move Down. Both
  // switches have to be on for the step to take the Left.
  const std::vector<Case> cases{
      {"asked and allowed: the first move only", true, true, {false, true, false}},
      {"not asked", false, true, {false, false, false}},
      {"the job lets it go", true, false, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.takes_move = c.asked;
    f.keeps_move = c.allowed;
    // Reset comes first so that the step has to choose by kind and not by position. The second
    // move must stay untaken, as one frame keeps one move at most.
    f.intents = {Intent{Intent::Reset{}}, Intent{Intent::Move{NavMove::Left, {}}},
                 Intent{Intent::Move{NavMove::Down, {}}}};
    f.frame();
    std::vector<bool> taken;
    for (const auto& [intent, was_taken] : f.intents_after) taken.push_back(was_taken);
    EXPECT_EQ(taken, c.taken);
  }
}

// The field drawn headless with its text selected; the image is kept in the temporary folder for a
// person to look at.
TEST(TextStep, TheFieldDrawsItsTextAndSelection) {
  auto surface = gui::headless::Surface::create(260, 100);
  ASSERT_TRUE(surface) << surface.error();
  Field f;
  // Loads the default fonts into the context that draws the field, before its first frame.
  tovrin_ui_contract::fonts::load_with(f.h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  f.decl.text = "Grüße";
  f.decl.options.select_all = true;
  gui::ColorImage image;
  // Every frame goes through the surface, so the font atlas it uploaded is there for the last.
  auto draw = [&] {
    // Field::frame() does not hand on the frame's output, which the surface needs for rendering,
    // so the step is set up again here. Field lends its harness, declaration and bound value.
    const auto output = f.h.frame([&](const gui::Context& ctx) {
      gui::Ui ui(ctx, PAGE, gui::Id::make("text_step_ui"),
                 gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {260, 100})});
      runtime::memory::register_owner(ctx, COMPONENT);
      runtime::memory::MemoryStage stage(ctx, COMPONENT, COMPONENT, false);
      contract::CxCore core{.ctx = ctx};
      core.response = ui.interact(RECT, COMPONENT, gui::Sense::hover());
      core.stage = &stage;
      std::optional<step::TextJob> job = step::TextJob::of<std::string>(f.decl);
      step::TextParams p;
      p.rect = RECT;
      p.value_type = runtime::type_id::of<std::string>();
      p.current = f.current;
      (void)step::run(core, ui, job, p);
      std::move(stage).write_back();
    });
    image = surface->render(output, gui::Color32{255, 255, 255, 255});
    f.h.advance(0.05);
  };
  draw();
  // As in Field::focus(), the request falls between frames. Two more follow, and since image is
  // overwritten by each draw, the last one is what gets saved and counted.
  f.h.ctx().request_focus(f.text_id());
  draw();
  draw();
  (void)gui::png::write_file(std::filesystem::temp_directory_path() / "text_step_field.png", image);
  // Counts the pixels that differ from the white the surface was cleared with, in x 20 to 119 and
  // y 20 to 79. That is the left half of RECT at its full height, 6000 pixels in all.
  std::size_t inked = 0;
  for (std::size_t y = 20; y < 80; ++y) {
    for (std::size_t x = 20; x < 120; ++x) {
      // Pixels lie row by row, so a row's start is y times the image width.
      const gui::Color32 px = image.pixels[y * image.size[0] + x];
      if (px != gui::Color32{255, 255, 255, 255}) ++inked;
    }
  }
  EXPECT_GT(inked, 50U) << "the text and its selection are drawn";
}

// The typed half: what each outcome event does to the component's edit state.
std::vector<std::string> kinds_after(const std::vector<ct::TextEvent>& events, bool value_present, bool read_only) {
  // A harness for every call, so a gesture left open by one case cannot leak into the next.
  tovrin_ui_testing::Harness h;
  std::vector<std::string> kinds;
  h.frame([&](const gui::Context& ctx) {
    gui::Ui ui(ctx, PAGE, gui::Id::make("text_step_ui"),
               gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {400, 200})});
    runtime::memory::MemoryStage stage(ctx, COMPONENT, COMPONENT, false);
    contract::CxCore core{.ctx = ctx};
    core.response = ui.interact(RECT, COMPONENT, gui::Sense::hover());
    core.stage = &stage;
    contract::steps::apply::EditState<std::string> s;
    if (value_present) s.current = std::make_shared<const std::string>("old");
    // Just the resolved events are filled in. No text step runs here, so apply_edits is tested
    // apart from how such events arise.
    step::Ran ran;
    ran.resolved.events = events;
    step::apply_edits(core, s, ran, true, read_only);
    using Event = tovrin_behavior::value::EditEvent<std::string>;
    for (const Event& e : s.events) {
      // Turns each edit into a short word so that a whole sequence can be compared at once. Commit
      // and Set also carry their text; Begin, Propose and Cancel are compared by kind and order
      // alone.
      kinds.push_back(std::visit(
          [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            // Each test is decided at compile time for one alternative, so the value is read only
            // from those kinds that are named as having one.
            if constexpr (std::is_same_v<K, typename Event::Begin>) return "begin";
            if constexpr (std::is_same_v<K, typename Event::Propose>) return "propose";
            if constexpr (std::is_same_v<K, typename Event::Commit>) return "commit " + k.value.get();
            if constexpr (std::is_same_v<K, typename Event::Set>) return "set " + k.value.get();
            if constexpr (std::is_same_v<K, typename Event::Cancel>) return "cancel";
            return "other";
          },
          e.kind));
    }
    std::move(stage).write_back();
  });
  return kinds;
}

TEST(TextStepEdits, OutcomeEventsBecomeGestureEdits) {
  auto value = [](std::string v) {
    return std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(std::move(v)));
  };
  using K = ct::TextEvent::Kind;
  struct Case {
    std::string name;
    std::vector<ct::TextEvent> events;
    bool present;
    std::vector<std::string> expected;
  };
  // A gesture is opened by the first event that needs it: a lone Commit gives begin and propose
  // ahead of "commit new". Cancel closes an open gesture but opens none, and a boxed double, which
  // is no std::string, does not even give a begin.
  const std::vector<Case> cases{
      {"a commit opens, proposes and commits", {{K::Commit, value("new")}}, true,
       {"begin", "propose", "commit new"}},
      {"a proposal then a revert", {{K::Propose, value("x")}, {K::Cancel, nullptr, tovrin_behavior::value::CancelReason::Escaped}}, true,
       {"begin", "propose", "cancel"}},
      {"a cancel without a gesture does nothing", {{K::Cancel, nullptr, tovrin_behavior::value::CancelReason::Escaped}}, true, {}},
      {"a value of another type is passed over",
       {{K::Commit, std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(2.0))}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds_after(c.events, c.present, false), c.expected);
  }
}

}  // namespace
}  // namespace text_step_test
