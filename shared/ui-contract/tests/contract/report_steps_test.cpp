// The report step: only an enabled component counts as activated, and the cursor a component
// asked for is pushed.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component.hpp>
#include <tovrin_ui_contract/contract/steps/report.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace report_steps_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace report = tovrin_ui_contract::contract::steps::report;
using tovrin_behavior::cursor::Cursor;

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

struct PlainStyle final : tovrin_ui_contract::style::look::StyleView {
  tovrin_ui_contract::style::look::AnyView as_any() const override {
    return {tovrin_ui_contract::runtime::type_id::of<PlainStyle>(), this};
  }
};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// A leaf with a cursor of its own.
struct Knobbed : contract::Component<Knobbed> {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Knobbed", .role = 1};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  std::optional<Cursor> cursor{};

  void update(gui::Ui&, contract::Cx<Knobbed>& cx) const {
    if (cursor) cx.set_cursor(*cursor, 5);
  }
  contract::Response finish(contract::Cx<Knobbed>&& cx) && { return std::move(cx).response(); }
};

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

}  // namespace
}  // namespace report_steps_test
