#pragma once
// A test collection with the least a collection declares, its plain leaf rows (which count their
// builds) and a numbered item source, for the collection engine's tests.

#include <gui/access.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_layout.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/items/adapter.hpp"
#include "tovrin_ui_contract/runtime/theme/surface_kind.hpp"

namespace items_picker {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace look = tovrin_ui_contract::style::look;
namespace values = contract::values;
using items::Selection;
using Source = tovrin_behavior::item_source::ItemSource<std::size_t>;

struct RowStyle final : look::StyleOf<RowStyle> {
  look::StyleMetrics metrics() const override { return {}; }
};
struct RowKey {
  friend bool operator==(RowKey, RowKey) = default;
};
// A row that paints nothing; `built` counts the rows made.
struct PickerRow : contract::Component<PickerRow> {
  static constexpr contract::TypeFacts FACTS{.type_name = "items_picker::PickerRow",
                                             .role = gui::access::Role::ListItem};
  using Style = RowStyle;
  using StyleKey = RowKey;
  static tovrin_ui_contract::style::cache::Styled<RowStyle> style(const RowKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    return {RowStyle{}, false};
  }
  // A row draws nothing but takes one line of the default row height, as a one-line text row would,
  // unless a test gives it a size, or a size from the environment it is measured in.
  gui::Vec2 measure(contract::MeasureCx<PickerRow>& cx) const { return by_env ? by_env(cx.env()) : size; }
  std::size_t key = 0;
  gui::Vec2 size{0.0F, 21.0F};
  std::function<gui::Vec2(const tovrin_ui_contract::runtime::env::Env&)> by_env{};
};

struct PickerStyle final : look::StyleOf<PickerStyle> {
  look::StyleMetrics metrics() const override { return {}; }
};
struct PickerKey {
  friend bool operator==(PickerKey, PickerKey) = default;
};
struct PickerEvent {
  int code = 0;
};

// A collection with the least a collection declares; its rows are never built here.
struct Picker : contract::Component<Picker> {
  static constexpr contract::TypeFacts FACTS{.type_name = "items_engine_test::Picker",
                                             .role = gui::access::Role::List};
  using Style = PickerStyle;
  using StyleKey = PickerKey;
  using Key = std::size_t;
  using RowEvent = PickerEvent;
  using RowFn = absl::FunctionRef<PickerRow(const std::size_t&, contract::cx::item::ItemCx&)>;
  static tovrin_ui_contract::style::cache::Styled<PickerStyle> style(const PickerKey&,
                                                                      const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PickerStyle{}, false};
  }

  items::CollectionProps props{};
  std::optional<values::Bind<Selection<std::size_t>>> selection{};
  std::optional<values::Bind<items::ColumnLayout>> columns{};

  std::unique_ptr<const Source> filtered(const Source&, const tovrin_ui_contract::runtime::env::Env&,
                                         const std::optional<std::size_t>&) const {
    return nullptr;
  }
  std::optional<values::BindMut<Selection<std::size_t>>> selection_binding() const {
    if (!selection) return std::nullopt;
    return selection->binding();
  }
  std::optional<values::BindMut<items::ColumnLayout>> columns_binding() const {
    if (!columns) return std::nullopt;
    return columns->binding();
  }
  std::shared_ptr<items::ItemLayout> item_layout_from(
      const Source& items, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const {
    if (!lays_out) return nullptr;
    auto l = std::make_shared<tovrin_behavior::item_layout::SpanLayout>(
        tovrin_behavior::item_layout::SpanLayout::sized(items, items.len(), width, extent));
    l->set_columns(columns);
    return l;
  }
  bool lays_out = false;
  bool stripes = false;
  std::optional<tovrin_ui_contract::runtime::theme::SurfaceKind> surface_kind{};
};

struct Numbers final : Source {
  std::size_t n = 20;
  std::size_t len() const override { return n; }
  std::size_t key(std::size_t i) const override { return 100 + i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k < 100 || k >= 100 + n) return std::nullopt;
    return k - 100;
  }
};

}  // namespace items_picker
