// The list view's input end to end in headless frames: the wheel.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"

namespace view_input_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
};

Names fifty() {
  Names n;
  for (int i = 0; i < 50; ++i) n.names.push_back("item " + std::to_string(i));
  return n;
}

const gui::Id ID = gui::Id::make("view_input_test").with("list");

struct Scene {
  tovrin_ui_testing::Harness h;
  Names items = fifty();
  std::function<void(ListT&)> set{};
  std::optional<ListT::Response> last{};

  ListT::Response frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list;
            list = std::move(list).id(ID);
            list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
            list.props.max_rows = 10;
            if (set) set(list);
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(view::Label::shared(items.names[k]));
            });
          });
        },
        std::move(events));
    return *last;
  }
};

// The toolkit's negative delta scrolls toward the end: a list at its top must take it (it once
// reported its room the wrong way round and no wheel reached it).
TEST(ListInput, TheWheelScrollsTheRowsBothWays) {
  Scene s;
  s.frame();
  const auto top = s.frame();
  ASSERT_EQ(top.visible.first, 0U);
  const gui::Rect r = top.rect();
  const gui::Pos2 inside{r.center().x, r.min.y + 20.0F};
  const auto wheel = [&](float dy) {
    s.frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}});
    return s.frame();
  };
  const auto down = wheel(-210.0F);
  EXPECT_EQ(down.visible.first, 10U) << "rows of 21 points";
  const auto far = wheel(-5000.0F);
  EXPECT_EQ(far.visible, (std::pair<std::size_t, std::size_t>{40, 50})) << "clamped at the last row";
  const auto back = wheel(5000.0F);
  EXPECT_EQ(back.visible.first, 0U);
}

}  // namespace
}  // namespace view_input_test
