// The outer edit of a dialog: one begin note in the pass its overlay opens, whatever it is shown
// for after, and running until it closes; one closing note per bracket, accepted or withdrawn by
// the dialog's outcome; the removed-gesture note when the dialog vanishes while open; and nothing
// from a stage that keeps nothing.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/edit.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/runtime/memory/registry.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/edit/outer.hpp>

namespace outer_test {
namespace {

namespace outer = tovrin_ui_widgets::edit::outer;
namespace overlay = tovrin_ui_contract::runtime::overlay;
namespace frame = tovrin_ui_contract::runtime::frame;
using tovrin_ui_contract::runtime::memory::MemoryStage;

const gui::Id DIALOG = gui::Id::make("outer_test.dialog");

// A dialog-like host: its overlay recorded while shown, its header keeping the bracket and its
// finish settling it with the outcome the test scripts.
struct Host {
  tovrin_ui_testing::Harness h;
  std::string label = "Install folder";
  std::vector<frame::OuterEdit> notes;
  std::vector<gui::Id> removed;

  void pass(bool shown, std::optional<bool> outcome, bool runs = true, bool read_only = false) {
    h.advance(0.2);
    h.frame([&](const gui::Context& ctx) {
      // Some other component runs each pass; its run drops what memory evicted.
      gui::CentralPanel().show(ctx, [](gui::Ui& ui) {
        (void)tovrin_ui_widgets::choice::check::Checkbox(tovrin_ui_contract::contract::values::Bind<bool>::held(false))
            .show(ui);
      });
      if (!runs) return;
      tovrin_ui_contract::runtime::memory::register_owner(ctx, DIALOG);
      MemoryStage stage(ctx, DIALOG, DIALOG, read_only);
      if (shown) {
        overlay::OpenEntry e;
        e.id = DIALOG;
        e.rank = overlay::Rank::modal();
        e.rect = gui::Rect::from_min_size({10, 10}, {100, 100});
        e.layer = {gui::Order::Foreground, DIALOG};
        e.keys = overlay::OwnerClass::Dialog;
        (void)overlay::appears(ctx, e.id, false);
        overlay::begin_layer(ctx, e.id, overlay::layer_tier(ctx, e.rank), false, std::nullopt);
        outer::keep(ctx, stage, {DIALOG, {7, 9}, label});
        overlay::end_layer(ctx);
        overlay::record(ctx, e);
      }
      outer::settle(ctx, &stage, DIALOG, shown, outcome);
      std::move(stage).write_back();
    });
    const auto out = frame::take_output(h.ctx());
    notes.insert(notes.end(), out.frame.outer_edits.begin(), out.frame.outer_edits.end());
    removed.insert(removed.end(), out.frame.removed_gestures.begin(), out.frame.removed_gestures.end());
  }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const auto& n : notes) k.push_back(static_cast<int>(n.kind));
    return k;
  }
};

bool running(const Host& d) { return tovrin_ui_contract::runtime::edit::outer_running(d.h.ctx()); }

TEST(OuterEdit, OneBeginWhileShownThenOneCloseByOutcome) {
  struct Case {
    const char* name;
    std::optional<bool> outcome;
    bool header_runs;
    int kind;
  };
  // Accepted: a pick inside the dialog or its default action; withdrawn: Escape, a press outside,
  // or a finish whose header no longer ran.
  for (const Case c : {Case{"accepted", false, true, 1}, Case{"withdrawn", true, true, 2},
                       Case{"header stopped", std::nullopt, false, 2}}) {
    Host d;
    for (int i = 0; i < 4; ++i) d.pass(true, std::nullopt);
    ASSERT_EQ(d.kinds(), (std::vector<int>{0})) << c.name << ": one begin, in the pass the overlay opened";
    EXPECT_TRUE(running(d)) << c.name;
    EXPECT_EQ(d.notes[0].source, (std::pair<std::uint64_t, std::uint64_t>{7, 9}));
    ASSERT_TRUE(d.notes[0].label);
    d.label = "changed";
    EXPECT_EQ(*d.notes[0].label, "Install folder") << "the note keeps its own copy";
    d.pass(c.header_runs, c.outcome);
    d.pass(false, std::nullopt);
    d.pass(false, true);
    EXPECT_EQ(d.kinds(), (std::vector<int>{0, c.kind})) << c.name << ": exactly one closing note";
    EXPECT_FALSE(running(d)) << c.name;
    EXPECT_EQ(d.notes[1].gesture, d.notes[0].gesture);
    for (int i = 0; i < 5; ++i) d.pass(false, std::nullopt, false);
    EXPECT_TRUE(d.removed.empty()) << c.name << ": a settled bracket reports nothing when dropped";

    // Opening again brackets anew.
    d.pass(true, std::nullopt);
    ASSERT_EQ(d.kinds().size(), 3U);
    EXPECT_EQ(d.notes[2].kind, frame::OuterEditKind::Begin);
    EXPECT_GT(d.notes[2].gesture, d.notes[0].gesture);
  }
}

TEST(OuterEdit, ADialogThatVanishesOpenEndsItsBracketWithTheRemovedNote) {
  Host d;
  d.pass(true, std::nullopt);
  d.pass(true, std::nullopt);
  for (int i = 0; i < 5; ++i) d.pass(false, std::nullopt, false);
  EXPECT_EQ(d.kinds(), (std::vector<int>{0})) << "no closing note of its own";
  EXPECT_EQ(d.removed, (std::vector<gui::Id>{outer::slot_id(DIALOG)}));
  EXPECT_FALSE(running(d)) << "the bracket ended with its slot";
}

TEST(OuterEdit, NoNotesWithoutAnOpeningOrFromAStageThatKeepsNothing) {
  Host quiet;
  quiet.pass(false, std::nullopt);
  quiet.pass(false, false);
  quiet.pass(false, true);
  EXPECT_TRUE(quiet.notes.empty()) << "never opened, never settled";

  Host probe;
  probe.pass(true, std::nullopt, true, true);
  probe.pass(true, false, true, true);
  EXPECT_TRUE(probe.notes.empty()) << "a read-only stage opens and settles nothing";
}

}  // namespace
}  // namespace outer_test
