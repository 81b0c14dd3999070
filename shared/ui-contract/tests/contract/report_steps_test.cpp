// The report step: only an enabled component counts as activated, activating an item inside a menu
// closes the menu unless it asks to keep menus open, and the cursor a component asked for is pushed.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component.hpp>
#include <tovrin_ui_contract/contract/steps/report.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/overlay.hpp>
#include <tovrin_ui_contract/runtime/overlay/records.hpp>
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

// A menu item, activated this pass as a key press on it leaves it: a pending activation source.
struct Item : contract::Component<Item> {
  static constexpr contract::TypeFacts FACTS{.type_name = "report_steps_test::Item", .role = 1};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  bool activate = false;
  bool keep_open = false;

  void update(gui::Ui&, contract::Cx<Item>& cx) const {
    if (activate) cx.core().activation_source = 0;
    cx.core().keep_menus_open = keep_open;
  }
  contract::Response finish(contract::Cx<Item>&& cx) && { return std::move(cx).response(); }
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
          overlay::begin_layer(ctx, menu, overlay::layer_tier(ctx, overlay::Rank::popup()), false, std::nullopt);
          item(ui);
          overlay::end_layer(ctx);
        } else {
          item(ui);
        }
        closed = overlay::closed_by_activation(ctx, menu);
      });
    });
    EXPECT_EQ(closed, c.closes);
  }
}

}  // namespace
}  // namespace report_steps_test
