// The settle and report steps: the shape strategy settles before the values, a value edit that moved
// a part refreshes the part's rectangle (and only then), only an enabled component counts as
// activated, activating an item inside a menu closes the menu unless it asks to keep menus open, and
// the cursor a component asked for is pushed.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/apply.hpp>
#include "contract/steps/report.hpp"
#include <tovrin_ui_contract/runtime/any_box.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/overlay_books/records.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace report_steps_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace report = tovrin_ui_contract::contract::steps::report;
using tovrin_behavior::cursor::Cursor;

// Calls the predicate directly, with no frame or component. The rows fix the rule that either
// source is enough on its own and that a disabled component cancels both: a pending source gives
// true while enabled and false once disabled.
TEST(ReportSteps, ActivationCountsOnlyWhenEnabled) {
  struct Case {
    std::string name;
    bool reported;
    bool pending;
    bool enabled;
    bool want;
  };
  const std::vector<Case> cases{
      {"reported", true, false, true, true},
      {"a pending source", false, true, true, true},
      {"neither", false, false, true, false},
      {"disabled and reported", true, false, false, false},
      {"disabled with a pending source", false, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report::counts_activated(c.reported, c.pending, c.enabled), c.want) << c.name;
  }
}

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  // The key has no members, so the defaulted comparison holds for any two keys.
  friend bool operator==(PlainKey, PlainKey) = default;
};

// The style of the components below that paint nothing of their own.
struct Plain {
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
};

// A leaf with a cursor of its own.
struct Knobbed : contract::Component<Knobbed> {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Knobbed", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  // Left empty, the component asks for no cursor at all, since update tests this before it calls
  // set_cursor.
  std::optional<Cursor> cursor{};

  void update(gui::Ui&, contract::Cx<Knobbed>& cx) const {
    if (cursor) cx.set_cursor(*cursor, 5);
  }
};

// The frame is handed no events, so the Text icon in its platform output has to come from the
// request made in update rather than from a pointer resting on the rectangle.
TEST(ReportSteps, PushesTheCursorTheComponentAskedFor) {
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      Knobbed k;
      k.cursor = Cursor{tovrin_behavior::cursor::CursorIcon::Text};
      (void)std::move(k).show_at(ui, gui::Rect{{0, 0}, {50, 20}});
    });
  });
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Text);
}

// Builds the component core by hand and asks shown_fact about it, so no component runs here. A
// fact comes back only when the core holds a command and the rectangle marked as shown equals the
// core's own.
TEST(ReportSteps, AShownCommandIsReportedOnlyWhereTheComponentIs) {
  using tovrin_ui_contract::runtime::env::label::Label;
  const gui::Rect rect{{10, 10}, {90, 30}};
  // Kept as one shared string because the test later compares pointers: equal text alone would not
  // tell a shared label from a copied one.
  const auto command_label = std::make_shared<const std::string>("Open");
  struct Case {
    std::string name;
    bool command;
    std::optional<gui::Rect> shown;
    std::string label;
    bool reported;
    bool shares;  // the fact's label is the command's own text, not a copy
  };
  // The first row meets every condition and each later row changes one thing. The third moves just
  // the bottom edge, from 30 to 31, which is enough to lose the fact: the rectangles must be
  // equal, overlapping does not count.
  const std::vector<Case> cases{
      {"shown here under the command's own label", true, rect, "Open", true, true},
      {"shown here under a label of its own", true, rect, "Open file", true, false},
      {"shown at another rectangle", true, gui::Rect{{10, 10}, {90, 31}}, "Open", false, false},
      {"not marked shown", true, std::nullopt, "Open", false, false},
      {"no command", false, rect, "Open", false, false},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A fresh core for each row, so that no command or shown rectangle carries over from the row
      // before.
      contract::CxCore core{ctx};
      if (c.command) {
        auto resolved = std::make_shared<tovrin_ui_contract::runtime::commands::ResolvedCommand>();
        resolved->command = tovrin_keymap::command::CommandRef{"test.open", nullptr};
        resolved->label = command_label;
        core.command = resolved;
      }
      core.command_shown = c.shown;
      core.rect = rect;
      const auto fact = report::shown_fact(core, c.label);
      ASSERT_EQ(fact.has_value(), c.reported);
      // Rows that expect no fact are finished here, and the lines below may dereference it. A
      // failed ASSERT above leaves only this lambda, which also skips the remaining rows.
      if (!fact) continue;
      EXPECT_EQ(fact->command.id, "test.open");
      EXPECT_EQ(fact->rect, rect);
      // Both reported rows are expected to hold the Shared alternative, even the one with a label
      // of its own, and std::get throws on any other. Sharing therefore shows in the pointer, not
      // in the kind of label.
      const auto& shared = std::get<Label::Shared>(fact->label.variant());
      EXPECT_EQ(*shared.text, c.label);
      EXPECT_EQ(shared.text == command_label, c.shares);
    }
  });
}

// A leaf that notes whether its update saw an activation.
struct Pressable : contract::Component<Pressable>, Plain {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Pressable", .role = gui::access::Role::Window};
  // Not owned, and written without a null check on every update, so it must be set before the
  // component is shown.
  bool* activated = nullptr;
  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
  // Accumulates instead of assigning: the click is spread over several frames, and a later frame
  // without an activation must not erase one already seen.
  void update(gui::Ui&, contract::Cx<Pressable>& cx) const {
    *activated = *activated || cx.activation().kind != contract::Activation::Kind::None;
  }
};

// Where edits are refused a component is read-only: a click on it activates nothing.
TEST(ReportSteps, AReadOnlyComponentIsNeverActivated) {
  const gui::Rect rect{{10, 10}, {90, 30}};
  const gui::Pos2 at = rect.center();
  // Each setting gets its own harness and flags. The unlocked run proves that the same events do
  // activate the component, so the locked run cannot pass merely because the click missed.
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "edits refused" : "edits allowed");
    tovrin_ui_testing::Harness h;
    bool activated = false;
    bool clicked = false;
    const auto frame = [&](std::vector<gui::Event> events) {
      h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
              tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
              // The only difference between the two runs: 1 in this byte for the run with edits
              // refused, 0 for the other. It is set on a local environment that run_in applies to
              // the component shown inside it.
              env.local_mut().cascade_bytes[1] = locked ? 1 : 0;
              tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
                Pressable p;
                p.activated = &activated;
                // The show stands on the left of the || so that it runs in every frame. With the
                // operands swapped, a click already seen would short-circuit the expression and
                // the component would no longer be shown.
                clicked = std::move(p).show_at(in, rect).clicked || clicked;
              });
            });
          },
          std::move(events));
      h.advance(0.05);
    };
    // The component is shown once before the pointer reaches its centre at (50, 20). Press and
    // release then arrive in separate frames, and a last frame without events still adds to the
    // flags.
    frame({});
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    frame({});
    EXPECT_EQ(activated, !locked);
    EXPECT_EQ(clicked, !locked);
  }
}

// A menu item, activated this pass as a key press on it leaves it: a pending activation source.
struct Item : contract::Component<Item> {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Item", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  bool activate = false;
  bool keep_open = false;

  void update(gui::Ui&, contract::Cx<Item>& cx) const {
    if (activate) cx.activate_from(tovrin_ui_contract::runtime::commands::Via::Keyboard);
    // Independent of activate: the item asks for this in the same update that leaves the pending
    // source, before the activation is reported.
    if (keep_open) cx.keep_menus_open();
  }
};

TEST(ReportSteps, ActivatingAnItemInsideAMenuClosesTheMenu) {
  namespace overlay = tovrin_ui_contract::runtime::overlay;
  const gui::Id menu = gui::Id::make("report_steps_test.menu");
  struct Case {
    std::string name;
    bool in_menu;
    bool activate;
    bool enabled;
    bool keep_open;
    bool closes;
  };
  // The first row is the one that closes the menu. Each other row flips exactly one of its inputs,
  // so every condition is shown to be necessary on its own.
  const std::vector<Case> cases{
      {"an activated item", true, true, true, false, true},
      {"an item not activated", true, false, true, false, false},
      {"a disabled item", true, true, false, false, false},
      {"an item that keeps menus open", true, true, true, true, false},
      {"an item outside the menu", false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    // Starts as true so that the rows expecting false cannot pass unless the query inside the
    // frame really ran and overwrote it.
    bool closed = true;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        const auto item = [&](gui::Ui& in) {
          tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(in);
          env.local_mut().enabled = c.enabled;
          tovrin_ui_contract::runtime::env::Env::run_in(in, env, [&](gui::Ui& scoped) {
            Item i;
            i.activate = c.activate;
            i.keep_open = c.keep_open;
            (void)std::move(i).show_at(scoped, gui::Rect{{10, 10}, {90, 30}});
          });
        };
        if (c.in_menu) {
          // The item goes into the same ui in both branches. What puts it inside the menu is being
          // shown between begin_layer and end_layer, so the two calls must enclose it.
          overlay::begin_layer(ctx, menu, overlay::layer_tier(ctx, overlay::Rank::popup()), false, std::nullopt);
          item(ui);
          overlay::end_layer(ctx);
        } else {
          item(ui);
        }
        // Asked after the item was shown and the layer ended, yet within the same frame, so the
        // activation has to be recorded by then.
        closed = overlay::closed_by_activation(ctx, menu);
      });
    });
    EXPECT_EQ(closed, c.closes);
  }
}

// A leaf over a bound number whose thumb part sits at ten points per unit of its value; its update
// sets the value it is told to, and its finish reads back where the pass left the thumb's result.
struct Thumbed : contract::Component<Thumbed>, Plain {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Thumbed", .role = gui::access::Role::Window};
  using Value = int;
  contract::values::Bind<int> bound{};
  std::optional<int> set_to{};
  // Counts how often the parts were declared, which is how the test tells a refresh from the first
  // declaration. Not owned and incremented without a null check.
  int* parts_calls = nullptr;
  std::optional<gui::Rect>* thumb_after = nullptr;

  contract::values::BindMut<int> binding() const { return bound.binding(); }
  // Static so that the test can work out the expected place with the same formula. In a rectangle
  // starting at x = 0, value 2 puts the thumb at 20 to 26 and value 7 at 70 to 76.
  static gui::Rect thumb_at(gui::Rect r, int v) {
    const float x = r.min.x + 10.0F * static_cast<float>(v);
    return {{x, r.min.y}, {x + 6.0F, r.max.y}};
  }
  void parts(contract::cx::PartsCx& p, contract::Cx<Thumbed>& cx) const {
    ++*parts_calls;
    // Reads the value as it stands at the time of the call, so a second declaration after an edit
    // lands at the new place. Without a value the thumb sits at 0.
    const int v = cx.value() != nullptr ? *cx.value() : 0;
    (void)p.part(contract::cx::PartKey("thumb"), thumb_at(p.rect(), v)).sense(tovrin_behavior::sense::Sense::DRAG);
  }
  void update(gui::Ui&, contract::Cx<Thumbed>& cx) const {
    // Runs after the parts were first declared, so an edit made here leaves the thumb's earlier
    // rectangle out of date until the parts are declared again.
    if (set_to) cx.set(*set_to);
  }
  contract::Response finish(contract::Cx<Thumbed>&& cx) && {
    // The lookup may give null. The output then stays empty and the test stops at its ASSERT
    // instead of comparing a rectangle that was never written.
    if (const auto* thumb = cx.part(contract::cx::PartRef{contract::cx::PartKey("thumb"), std::nullopt});
        thumb != nullptr) {
      const auto& r = thumb->rect;
      *thumb_after = gui::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
    }
    return std::move(cx).response();
  }
};

TEST(SettleStep, PartsAreDeclaredAgainOnlyWhenTheValueMovedThem) {
  const gui::Rect rect{{0, 0}, {200, 20}};
  struct Case {
    std::string name;
    std::optional<int> set_to;
    int calls;
    int thumb_value;
  };
  // The host number starts at 2. Setting 2 again keeps the count at one declaration, while setting
  // 7 needs a second one, after which the thumb must read 70 to 76 instead of 20 to 26.
  const std::vector<Case> cases{
      {"no edit: the parts step's declarations stand", std::nullopt, 1, 2},
      {"an edit to an equal value moves nothing", 2, 1, 2},
      {"an edit that moved the thumb", 7, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    int host = 2;
    int calls = 0;
    std::optional<gui::Rect> thumb;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        Thumbed t;
        t.bound = contract::values::Bind<int>::value(host);
        t.set_to = c.set_to;
        t.parts_calls = &calls;
        t.thumb_after = &thumb;
        (void)std::move(t).show_at(ui, rect);
      });
    });
    EXPECT_EQ(calls, c.calls);
    ASSERT_TRUE(thumb) << "the thumb has a sensed result";
    // The access report and the cursor read the result after this step: it is where the thumb is now.
    EXPECT_EQ(*thumb, Thumbed::thumb_at(rect, c.thumb_value));
  }
}

// A body strategy whose settle leaves an edit for its component, as a body's settle may.
class EditingBody : public contract_probe::ProbeHooks {
 public:
  std::vector<std::string>* order = nullptr;
  void settle(contract::CxCore& core) override {
    order->push_back("shape");
    using Event = contract::values::EditEvent<int>;
    // The event is boxed without its type, so it is built for int, the same Value that Settled
    // declares. It is only left on the core here; applying it falls to the values' own settling
    // afterwards.
    contract::steps::apply::defer_edit(
        core, tovrin_ui_contract::runtime::AnyBox::of(Event{Event::Set{7, std::nullopt, {}}}));
  }
};

// A body over a bound number that notes when its finish sees the value.
struct Settled : contract::Component<Settled>, Plain {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Settled", .role = gui::access::Role::Window};
  using Value = int;
  contract::values::Bind<int> bound{};
  // Points at the same number that is bound, so finish reads the host directly and sees whether
  // the edit was really written through, not just held in the context.
  int* host = nullptr;
  std::vector<std::string>* order = nullptr;
  contract::values::BindMut<int> binding() const { return bound.binding(); }
  contract::Response finish(contract::Cx<Settled>&& cx) && {
    order->push_back("finish sees " + std::to_string(*host));
    return std::move(cx).response();
  }
};

// Shape and component write to one shared list, which records their order. Settling the shape
// leaves the edit to 7, the values then write it over the host's 2, and finish runs last. Were the
// values settled first, finish would still see 2.
TEST(SettleStep, TheShapeSettlesBeforeTheValuesSoItsEditsAreFoldedIn) {
  tovrin_ui_testing::Harness h;
  int host = 2;
  std::vector<std::string> order;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      EditingBody hooks;
      hooks.order = &order;
      Settled s;
      s.bound = contract::values::Bind<int>::value(host);
      s.host = &host;
      s.order = &order;
      // Goes through show_with because this test supplies its own shape strategy. The strategy is
      // passed by reference and the component holds pointers to host and order, so all three must
      // outlive the call.
      contract_probe::show_with(ui, std::move(s), gui::Rect{{0, 0}, {100, 20}}, hooks);
    });
  });
  const std::vector<std::string> want{"shape", "finish sees 7"};
  EXPECT_EQ(order, want) << "the edit the shape left was applied in the same pass";
  EXPECT_EQ(host, 7);
}

}  // namespace
}  // namespace report_steps_test
