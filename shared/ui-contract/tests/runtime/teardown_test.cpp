// Stores reached after their thread's per-thread values are gone: the visit cannot run its
// callback, and the program stops with the message of the store that was asked.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <optional>
#include <thread>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime {
namespace teardown_test {
namespace {

struct Part {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::EditGestures;
  int n = 0;
};
struct Element {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::WheelStates;
  int n = 0;
};
struct PassElement {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::OverlayPasses;
  int n = 0;
};

enum class Ask { Part, Element, Stamped };

// Destroyed after the held list, which was made after it.
struct Late {
  gui::Context ctx;
  Ask ask;
  ~Late() {
    switch (ask) {
      case Ask::Part:
        (void)pass_state::with<Part>(ctx, [](Part& p) noexcept { return p.n; });
        break;
      case Ask::Element:
        (void)frame::PerViewport<Element>::with(ctx, gui::ViewportId::ROOT, [](Element& e) noexcept { return e.n; });
        break;
      case Ask::Stamped:
        frame::PerViewport<frame::Stamped<PassElement>>::visit_pass(
            ctx, gui::ViewportId::ROOT, 1, [](PassElement&, bool) noexcept {}, [](PassElement&) noexcept {});
        break;
    }
  }
};

void end_thread_asking(Ask ask) {
  std::thread([ask] {
    gui::Context ctx;
    thread_local std::optional<Late> late;
    late.emplace(Late{ctx, ask});
    pass_state::visit(ctx, [](pass_state::PassState&) noexcept {});
  }).join();
}

TEST(RuntimeTeardownDeathTest, AVisitThatCannotRunStopsWithItsStoresMessage) {
  EXPECT_DEATH(end_thread_asking(Ask::Part), "the pass state was visited");
  EXPECT_DEATH(end_thread_asking(Ask::Element), "the viewport record was visited");
  EXPECT_DEATH(end_thread_asking(Ask::Stamped), "the stamped viewport record was visited");
}

}  // namespace
}  // namespace teardown_test
}  // namespace tovrin_ui_contract::runtime
