// The popup body end to end in headless frames: a button opens its popup, whose body the overlay ui
// runs through the run driver; the popup reports itself shown, Escape closes it with reason 3 in the
// overlay ui's `closed`, and once its closing animation rests it is neither run nor measured.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/overlay/ui.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"

namespace popup_body_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace popups = contract::overlay::popups;
namespace ui = contract::overlay::ui;
using contract::body::mount::Mount;
using runtime::overlay::CloseReason;

const gui::Id BUTTON = gui::Id::make("popup_body_test.button");
const gui::Id POPUP = contract::steps::update::popup_id(BUTTON, "popup", 0);
constexpr gui::Rect BUTTON_RECT{{10, 10}, {110, 40}};

// What one pass of the button's overlay step saw.
struct Seen {
  std::optional<ui::Inner<ui::PopupBodyOutput, std::optional<int>>> out{};
  std::vector<popups::PopupShown> reports{};  // what the last pass's show reported
  std::vector<std::pair<gui::Id, CloseReason>> closed{};
  int shown_runs = 0;     // the content ran in a shown pass
  int measuring_runs = 0;  // the content ran in a measuring sweep
  bool owns_memory = false;  // the popup's id still owns widget memory after the show
};

// The popup: a body mounted over the window at a fixed place that reports itself shown and closes
// on Escape.
contract::overlay::props::Overlay popup_overlay() {
  contract::overlay::props::Overlay o;
  o.place.kind = contract::overlay::place_request::Fixed{gui::Pos2{20, 60}, contract::overlay::place_request::Align::Start,
                                                 contract::overlay::place_request::Align::Start};
  o.focus.escape_mode = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager;
  o.report = 1;
  o.report_kind = gui::access::HasPopup::Tree;
  return o;
}

// A button whose press opens its popup; its overlay step shows the popup body and closes what the
// overlay ui reports closed.
struct Button : contract::Component<Button> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "popup_body_test::Button",
      .role = gui::access::Role::Window,
      .flags = contract::Flags{}.with(contract::Flag::OwnsPopups).with(contract::Flag::Overlay)};
  using Style = contract_probe::PlainStyle;
  using StyleKey = contract_probe::PlainKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey&,
                                                               const tovrin_ui_contract::style::cx::StyleCx&) {
    return {Style{}, false};
  }
  Seen* seen = nullptr;

  gui::Vec2 measure(contract::MeasureCx<Button>&) const { return BUTTON_RECT.size(); }
  void parts(contract::cx::PartsCx& p, contract::Cx<Button>& cx) const {
    const tovrin_behavior::part::PartKey face("face");
    (void)p.part(face, p.rect()).sense(tovrin_behavior::sense::Sense::CLICK);
    cx.declare_popup({tovrin_behavior::part::PartRef{face, std::nullopt}, "popup", 0, false, false});
  }
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, contract::Cx<Button>& cx) const {
    ui::OverlayUi oui{.context = *o.ctx};
    oui.owner = cx.id();
    for (const auto& [popup, open] : o.open) oui.popups[popup] = open;
    ui::PopupBody body;
    body.props.with_mount(Mount::window(popup_overlay()));
    // The lists keep earlier passes' entries: only what this show adds counts.
    const std::size_t reported = popups::popups_shown(*o.ctx, cx.id()).size();
    seen->out = oui.show_container_with(*o.ui, POPUP, std::move(body), [&](gui::Ui& b, contract::BodyCx& bcx) {
      ++(bcx.measuring ? seen->measuring_runs : seen->shown_runs);
      (void)b.allocate_exact_size({120, 60}, gui::Sense::hover());
      return 7;
    });
    const std::vector<popups::PopupShown> reports = popups::popups_shown(*o.ctx, cx.id());
    seen->reports.assign(reports.begin() + static_cast<std::ptrdiff_t>(std::min(reported, reports.size())), reports.end());
    seen->owns_memory = runtime::memory::owner_pass(*o.ctx, POPUP).has_value();
    seen->closed.insert(seen->closed.end(), oui.closed.begin(), oui.closed.end());
    std::vector<gui::Id> close;
    for (const auto& [popup, reason] : oui.closed) close.push_back(popup);
    return close;
  }
};

struct Screen {
  tovrin_ui_testing::Harness h;
  Seen seen;

  // What the frame's passes saw: the last pass's output and reports, every pass's closes and runs.
  void frame(std::vector<gui::Event> events = {}) {
    seen = {};
    h.advance(1.0 / 60.0);
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& page) {
            Button b;
            b.seen = &seen;
            (void)std::move(b).id(BUTTON).show_at(page, BUTTON_RECT);
          });
        },
        std::move(events));
  }
  void click() {
    const gui::Pos2 at = BUTTON_RECT.center();
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  }
};

// Where the shell opens popups as windows the popup is a window of its own and closes at once; in a
// window that embeds its viewports it is a layer that animates closed first.
TEST(PopupBody, OpensFromAButtonReportsItselfClosesByEscapeAndRestsUnmeasured) {
  struct Case {
    const char* name;
    bool embedded;
  };
  for (const Case c : {Case{"a window of its own", false}, Case{"a layer", true}}) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.h.ctx().set_embed_viewports(c.embedded);
    s.frame();
    s.frame();
    EXPECT_FALSE(s.seen.out) << "a popup never opened shows nothing";
    EXPECT_EQ(s.seen.shown_runs + s.seen.measuring_runs, 0);
    EXPECT_TRUE(s.seen.reports.empty());

    s.click();
    for (int i = 0; i < 30; ++i) s.frame();
    ASSERT_TRUE(s.seen.out) << "the button's press opened the popup";
    EXPECT_EQ(s.seen.out->inner, std::optional<int>(7)) << "the content's answer comes back with the body's output";
    EXPECT_EQ(s.seen.out->outer.id(), POPUP);
    EXPECT_GT(s.seen.shown_runs, 0);
    ASSERT_EQ(s.seen.reports.size(), 1U);
    EXPECT_EQ(s.seen.reports[0].layer, POPUP);
    EXPECT_TRUE(s.seen.reports[0].open);
    EXPECT_EQ(static_cast<int>(s.seen.reports[0].kind), 2);
    EXPECT_TRUE(s.seen.closed.empty());
    EXPECT_TRUE(s.seen.owns_memory);

    s.frame({gui::event::Key{gui::Key::Escape, std::nullopt, true, false, {}}});
    ASSERT_EQ(s.seen.closed.size(), 1U) << "Escape closed the popup in the pass it came";
    EXPECT_EQ(s.seen.closed[0], (std::pair{POPUP, CloseReason::Escape}));

    // A layer animates closed, then rests: no run and no measuring sweep any more.
    int closing = 0;
    for (int frames = 0; frames < 120 && s.seen.out; ++frames) {
      s.frame();
      if (!s.seen.out) break;
      ++closing;
      EXPECT_TRUE(s.seen.closed.empty()) << "a closing popup records nothing";
      ASSERT_EQ(s.seen.reports.size(), 1U);
      EXPECT_FALSE(s.seen.reports[0].open);
    }
    EXPECT_EQ(closing > 0, c.embedded) << "shown while it animated closed";
    ASSERT_FALSE(s.seen.out) << "the closing ended";
    EXPECT_FALSE(s.seen.owns_memory) << "the rested popup's layer and memory are forgotten";
    for (int i = 0; i < 3; ++i) {
      s.frame();
      EXPECT_FALSE(s.seen.out);
      EXPECT_EQ(s.seen.shown_runs, 0);
      EXPECT_EQ(s.seen.measuring_runs, 0) << "a popup at rest is not measured";
      EXPECT_TRUE(s.seen.reports.empty());
    }
  }
}

}  // namespace
}  // namespace popup_body_test
