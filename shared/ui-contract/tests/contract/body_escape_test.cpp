// Escape closing a dialog-like container in scripted headless frames, its steps called in the run
// driver's order: a modal layer whose focus lies inside its scope closes through the overlay host's
// dismissal, and a dialog in the window's flow through its own settle step. Both report reason 3
// and stay closed; Escape with the focus elsewhere closes neither.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/overlay/host.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::body {
namespace body_escape_test {
namespace {

using container::ContainerProps;
using mount::Mount;
using runtime::overlay::CloseReason;

const gui::Id DIALOG = gui::Id::make("escape-test-dialog");
const gui::Id FIELD = gui::Id::make("escape-test-field");
const gui::Id OUTSIDE = gui::Id::make("escape-test-outside");

gui::Event escape() { return gui::event::Key{gui::Key::Escape, std::nullopt, true, false, {}}; }

runtime::focus::registration::Stop stop(gui::Id id) {
  runtime::focus::registration::Stop s;
  s.id = s.widget = id;
  return s;
}

// The focus settings of a dialog: Escape dismisses it.
runtime::focus::policy::FocusPolicy escaping() {
  runtime::focus::policy::FocusPolicy p;
  p.escape_mode = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager;
  return p;
}

ContainerProps layer_dialog() {
  overlay::props::Overlay o;
  o.place.kind = overlay::place_request::Fixed{gui::Pos2{200, 150}, overlay::place_request::Align::Start, overlay::place_request::Align::Start};
  o.rank = runtime::overlay::Rank::modal(true);
  o.focus = escaping();
  return ContainerProps{}.with_mount(Mount::layer(o));
}

// A dialog-like container: its body holds one focusable field; a second stop lies outside it.
struct Dialog {
  tovrin_ui_testing::Harness h;
  ContainerProps props;
  Dismissal dismissal{};                 // the type's own dismissal setting
  std::unique_ptr<BodyHooks> hooks;
  std::optional<CloseReason> close_reason;  // the component's output
  bool shown = false;                    // the body ran this pass
  std::optional<bool> focus_inside{};     // the focus runtime's answer for the dialog's scope
  std::optional<gui::Id> focus_to{};      // given focus in the next frame

  explicit Dialog(ContainerProps p) : props(std::move(p)) {}

  // The body: in the layer the overlay host pushes the focus scope, in the flow the run does.
  void body(const gui::Context& ctx, gui::Ui& ui, bool own_scope) {
    shown = true;
    if (own_scope) runtime::focus::push_scope_from(ctx, DIALOG, escaping(), std::nullopt, false, runtime::focus::policy::Autofocus::Never);
    runtime::focus::register_stop(ctx, stop(FIELD));
    (void)ui.allocate_exact_size({160, 40}, gui::Sense::hover());
    if (own_scope) runtime::focus::pop_scope(ctx);
  }

  void frame(std::vector<gui::Event> events = {}) {
    shown = false;
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            runtime::focus::register_stop(ctx, stop(OUTSIDE));
            hooks = BodyHooks::of(*this, props);
            runtime::memory::MemoryStage stage(ctx, DIALOG, DIALOG, false);
            const runtime::env::Env env = runtime::env::Env::of(ui);
            hooks->read(ReadCx{&ctx, DIALOG, &stage, &env});
            std::optional<CloseReason> reported;
            if (hooks->shown) {
              if (const auto* o = props.overlay()) {
                overlay::host::LayerRequest r;
                r.id = DIALOG;
                r.layer = DIALOG;
                r.overlay = o;
                r.environment = env;
                reported = overlay::host::host(ctx, r, [&](gui::Ui& b) { body(ctx, b, false); });
              } else {
                body(ctx, ui, true);
              }
            }
            if (focus_to) runtime::toolkit::focus::give(ctx, *std::exchange(focus_to, std::nullopt), {});
            focus_inside = runtime::focus::focus_in_scope(ctx, DIALOG);
            StepCx cx;
            cx.ctx = &ctx;
            cx.id = DIALOG;
            cx.stage = &stage;
            const SettleCx settle{&cx, &env, dismissal.escape != tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off ? &dismissal : nullptr, &close_reason};
            hooks->settle(settle);
            hooks->record(stage, ctx, DIALOG);
            // After the passes: the reason the mount host reported.
            if (reported) hooks->dismissed(settle, *reported);
            std::move(stage).write_back();
          });
        },
        std::move(events));
  }
};

TEST(BodyEscape, EscapeClosesADialogWithReasonThreeAndItStaysClosed) {
  struct Case {
    const char* name;
    ContainerProps props;
    tovrin_ui_contract::runtime::focus::policy::EscapeMode escape;  // the type's dismissal setting
    gui::Id focus;
  };
  const Case cases[] = {
      {"a modal layer, through the overlay host", layer_dialog(), tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off, FIELD},
      {"a dialog in the flow, through its settle step", ContainerProps{}, tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager, FIELD},
      // Escape in the page lets the focus go; the window's cancel then reaches the dialog.
      {"a dialog in the flow, the focus in the page", ContainerProps{}, tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager, OUTSIDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d(c.props);
    d.dismissal.escape = c.escape;
    d.frame();
    d.focus_to = c.focus;
    d.frame();
    d.frame();
    ASSERT_TRUE(d.shown);
    EXPECT_EQ(d.close_reason, std::nullopt);
    EXPECT_EQ(d.focus_inside, std::optional<bool>(c.focus == FIELD));

    d.frame({escape()});
    EXPECT_EQ(d.close_reason, CloseReason::Escape);
    EXPECT_FALSE(d.hooks->open_wanted);
    d.frame();
    d.frame();
    EXPECT_FALSE(d.shown) << "it stays closed";
    EXPECT_EQ(d.close_reason, CloseReason::Escape) << "the first reason stands";
  }
}

TEST(BodyEscape, EscapeLeavesADialogOpenThatItDoesNotConcern) {
  ContainerProps keeps_escape = layer_dialog();
  auto& kept = std::get<Mount::Overlay>(keeps_escape.mount.kind).overlay.focus;
  kept.escape_mode = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off;
  kept.trap = true;  // a scope of its own all the same
  struct Case {
    const char* name;
    ContainerProps props;
    tovrin_ui_contract::runtime::focus::policy::EscapeMode escape;
    gui::Id focus;
  };
  const Case cases[] = {
      // Only a dialog that also closes from the window (escape byte 0) takes the window's cancel.
      {"a dialog in the flow that closes only from inside, the focus outside it", ContainerProps{}, tovrin_ui_contract::runtime::focus::policy::EscapeMode::Inside, OUTSIDE},
      {"a dialog in the flow whose type has no dismissal", ContainerProps{}, tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off, FIELD},
      {"a layer that leaves Escape to others", keeps_escape, tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off, FIELD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d(c.props);
    d.dismissal.escape = c.escape;
    d.frame();
    d.focus_to = c.focus;
    d.frame();
    d.frame();
    EXPECT_EQ(d.focus_inside, std::optional<bool>(c.focus == FIELD)) << "focused where the case says";
    d.frame({escape()});
    d.frame();
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(d.close_reason, std::nullopt);
  }
}

}  // namespace
}  // namespace body_escape_test
}  // namespace tovrin_ui_contract::contract::body
