/*
 * Connects the collection engine, which knows only a key and a row event type, to one concrete
 * collection type C. The adapter answers the engine's virtual calls by testing at compile time
 * which optional members C has, calling those and giving a plain fallback for the others.
 * `show_collection` builds the adapter over the caller's slot, hands it to the engine with the
 * items, wraps slot and engine in a typed holder and runs that once. The holder's output then goes
 * through the engine to become the collection's response. Running a row also leaves its label and
 * menu rectangles in the adapter, where the next row's run replaces them.
 */
#pragma once
// A collection type's half of the engine (`CollectionAdapter<C>`, direct calls into C) and the
// definition of `show_collection`, which keeps the engine and the adapter on its stack for one run
// and answers the run's `CollectionResponse`. Only a collection's own source (through
// tovrin_ui_contract/collection_source.hpp) and the framework include this header.

#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>
#include <utility>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/items/collection.hpp"
#include "tovrin_ui_contract/contract/items/engine.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"

namespace tovrin_ui_contract::contract::items {

// Optional members of C are found by whether the call compiles, so a misspelled name or a changed
// parameter type in C gives no error: the fallback is taken silently. Changing an argument list
// here has the same effect on the collections that still use the old one.
template <class C>
class CollectionAdapter final : public CollectionOps<typename C::Key, typename C::RowEvent> {
 public:
  using K = typename C::Key;
  using E = typename C::RowEvent;
  using RowFn = typename C::RowFn;
  using Row = std::invoke_result_t<RowFn, const K&, cx::item::ItemCx&>;

  CollectionAdapter(C& c, RowFn row_fn) : c_(&c), row_fn_(row_fn) {}

  static const CollectionProps& props_of(const C& c) {
    // The result is handed on by reference, so `collection_props()` has to return a reference to
    // something that outlives the call, not a temporary.
    if constexpr (requires { c.collection_props(); }) {
      return c.collection_props();
    } else {
      return c.props;
    }
  }
  const CollectionProps& props() const override { return props_of(*c_); }
  std::shared_ptr<const ItemSource<K>> filtered(const ItemSource<K>& source, const runtime::env::Env& env,
                                                const std::optional<K>& keep, runtime::memory::MemoryStage& stage,
                                                gui::Id id) const override {
    // The longer form, with the memory stage and id, wins when C has it. The three-argument form
    // is the required minimum: a C with neither fails to compile.
    if constexpr (requires { c_->filtered(source, env, keep, stage, id); }) {
      return c_->filtered(source, env, keep, stage, id);
    } else {
      return c_->filtered(source, env, keep);
    }
  }
  std::optional<values::BindMut<Selection<K>>> selection_binding() const override {
    if constexpr (requires { c_->selection_binding(); }) {
      return c_->selection_binding();
    } else {
      return std::nullopt;
    }
  }
  std::optional<values::BindMut<ColumnLayout>> columns_binding() const override {
    if constexpr (requires { c_->columns_binding(); }) {
      return c_->columns_binding();
    } else {
      return std::nullopt;
    }
  }
  std::shared_ptr<ItemLayout> item_layout_from(
      const ItemSource<K>& items, float width, float extent,
      std::span<const std::pair<collection::columns::ColumnKey, float>> columns) const override {
    if constexpr (requires { c_->item_layout_from(items, width, extent, columns); }) {
      return c_->item_layout_from(items, width, extent, columns);
    } else {
      return nullptr;
    }
  }
  std::shared_ptr<ItemLayout> item_layout_after(
      const std::shared_ptr<ItemLayout>& last, const ItemSource<K>& items, float width, float extent,
      std::span<const std::pair<collection::columns::ColumnKey, float>> columns) const override {
    // Without this hook the previous layout is ignored and a new one is built, which is null when
    // C has no `item_layout_from` either.
    if constexpr (requires { c_->item_layout_after(last, items, width, extent, columns); }) {
      return c_->item_layout_after(last, items, width, extent, columns);
    } else {
      return item_layout_from(items, width, extent, columns);
    }
  }
  std::optional<gui::Response> run_row(gui::Ui& ui, const K& key, cx::item::ItemCx& item, gui::Rect rect,
                                       std::vector<collection::events::CollectionEvent<K, E>>& events) override {
    Row row = row_fn_(key, item);
    if constexpr (requires { c_->dress(std::move(row), item); }) row = c_->dress(std::move(row), item);
    // The id goes on after `dress`, so it is set on the row that `dress` returned.
    std::optional<Row> slot(std::move(row).id(item.row));
    // The run function the row function left in the context goes to the row's run.
    std::optional<run::TooltipContent> with{};
    if (item.run) with = std::move(item.run);
    std::optional<tovrin_keymap::scope::CommandScope> scope{};
    if constexpr (requires { Row::COMMAND_SCOPE; }) scope = Row::COMMAND_SCOPE;
    LeafHooks hooks(scope);
    Typed<Row> holder(slot, hooks);
    run::run(holder, ui, Placement::at(rect), std::move(with));
    auto out = std::move(holder).output();
    // Both rectangles are read here because `out` may be moved into `row_output` below.
    if constexpr (requires { out.label_rect; }) label_ = out.label_rect;
    menu_.reset();
    if constexpr (requires { out.menu_at; }) menu_ = out.menu_at;
    // With `row_output`, C turns the row's output into events that it can append to `events`.
    // Without it the row still answers its toolkit response, but nothing is appended here.
    if constexpr (requires { c_->row_output(std::move(out), key, events); }) {
      return c_->row_output(std::move(out), key, events);
    } else {
      return detail::toolkit_response(out);
    }
  }
  // Builds and dresses the row the same way as `run_row`, so the measured row matches the shown
  // one; a change to one belongs in the other. The caller's row function is therefore called for
  // measuring as well as for showing.
  std::optional<RowSize> measure_row(gui::Ui& ui, const K& key, cx::item::ItemCx& item, run::CallRoom room) override {
    Row row = row_fn_(key, item);
    if constexpr (requires { c_->dress(std::move(row), item); }) row = c_->dress(std::move(row), item);
    // A row that fills nothing keeps its own width: the layout fits its line to it.
    bool keeps = false;
    if constexpr (requires(const Row& w) { w.fills(); }) {
      keeps = row.fills() == props::Fill::None;
    } else {
      keeps = row.common().fill == props::Fill::None;
    }
    std::optional<Row> slot(std::move(row));
    std::optional<tovrin_keymap::scope::CommandScope> scope{};
    if constexpr (requires { Row::COMMAND_SCOPE; }) scope = Row::COMMAND_SCOPE;
    LeafHooks hooks(scope);
    Typed<Row> holder(slot, hooks, Typed<Row>::Kind::Measuring);
    return RowSize{run::measure_shape(holder, ui, item.row, room, std::nullopt, false), keeps};
  }
  bool measures_items() const override {
    // Tests the same call that `measure_items` makes. The two expressions must stay alike, or this
    // could answer true while `measure_items` does nothing.
    return requires(const run::MeasuringInputs& in, gui::Id id, ItemLayout& l) { c_->measure_items(in, id, l, row_fn_); };
  }
  bool stripes() const override {
    if constexpr (requires { c_->stripes; }) {
      return c_->stripes;
    } else {
      return false;
    }
  }
  std::optional<runtime::theme::SurfaceKind> surface_kind() const override {
    if constexpr (requires { c_->surface_kind; }) {
      return c_->surface_kind;
    } else {
      return std::nullopt;
    }
  }
  std::uint64_t row_options() const override {
    if constexpr (requires { c_->row_options(); }) {
      return c_->row_options();
    } else {
      return 0;
    }
  }
  void measure_items(const run::MeasuringInputs& inputs, gui::Id id, ItemLayout& layout) override {
    if constexpr (requires { c_->measure_items(inputs, id, layout, row_fn_); }) c_->measure_items(inputs, id, layout, row_fn_);
  }
  std::span<const drag::DropKind<K>> drop_kinds() const override {
    if constexpr (requires { c_->drop_kinds; }) {
      // The span views C's own member, so it is valid only while C lives and its list is
      // unchanged.
      return c_->drop_kinds;
    } else {
      return {};
    }
  }
  bool can_drop(const runtime::drag::Payload& payload, const drag::DropSpot& spot) const override {
    if constexpr (requires { c_->can_drop; }) {
      // An unset predicate allows the drop, as does a C without one. `drag_over` asks this for the
      // collection's own rows; declared kinds go by their `accepts`, where an unset predicate
      // refuses.
      return !c_->can_drop || (*c_->can_drop)(payload, spot);
    } else {
      return true;
    }
  }
  std::vector<runtime::drag::Payload> drag_payloads(std::span<const K> keys) const override {
    std::vector<runtime::drag::Payload> out;
    if constexpr (requires { c_->payload_makers; }) {
      for (const auto& make : c_->payload_makers) {
        // Unset makers are skipped and a maker may decline these keys, so the result can be
        // shorter than the list: of three makers, one unset and one declining, one payload
        // remains.
        if (!make) continue;
        if (auto p = (*make)(keys)) out.push_back(std::move(*p));
      }
    }
    return out;
  }
  bool offers_payloads() const override {
    if constexpr (requires { c_->payload_makers; }) {
      // Tells only that makers are declared, without calling them. `row_drag_start` uses it to let
      // rows be dragged where reordering is off, and `drag_payloads` may still come back empty.
      return !c_->payload_makers.empty();
    } else {
      return false;
    }
  }
  std::optional<RenameEditor> rename_editor(gui::Ui& ui, gui::Id id, gui::Rect rect, std::string& text,
                                           std::string_view placeholder) override {
    if constexpr (requires { c_->rename_editor(ui, id, rect, text, placeholder); }) {
      return c_->rename_editor(ui, id, rect, text, placeholder);
    } else {
      return std::nullopt;
    }
  }
  std::optional<gui::Rect> row_label() const override { return label_; }
  std::optional<gui::Rect> row_menu() const override { return menu_; }
  RowFn row_fn() const { return row_fn_; }

 private:
  // Not owned: it points into the caller's slot, so it is usable only while the slot holds the
  // collection.
  C* c_;
  RowFn row_fn_;
  // Belongs to the row run last, and stays empty when that row type's output has no `label_rect`.
  std::optional<gui::Rect> label_{};
  std::optional<gui::Rect> menu_{};
};

template <CollectionComponent C>
collection::events::CollectionResponse<typename C::Key, typename C::RowEvent> show_collection(
    std::optional<C>& slot, gui::Ui& ui, const ItemSource<typename C::Key>& items, typename C::RowFn row_fn,
    Placement placement) {
  // Must come before `*slot` below, since dereferencing an empty optional is undefined.
  if (!slot.has_value()) detail::fatal_slot_empty();
  CollectionAdapter<C> adapter(*slot, row_fn);
  ItemsHooks<typename C::Key, typename C::RowEvent> engine(items, adapter);
  Typed<C> holder(slot, engine);
  run::run(holder, ui, placement, std::nullopt);
  Response out = std::move(holder).output();
  // The response is taken last, after the run, and uses up the engine.
  return std::move(engine).response(std::move(out.toolkit));
}

}  // namespace tovrin_ui_contract::contract::items

// A collection's generic code, compiled once in its own source: its holder and pass view, the
// engine for its key and row event, and its run.
#define TOVRIN_UI_CONTRACT_COLLECTION_SOURCE(...)                                                      \
  template class tovrin_ui_contract::contract::Typed<__VA_ARGS__>;                                     \
  template class tovrin_ui_contract::contract::TypedPass<__VA_ARGS__>;                                 \
  template class tovrin_ui_contract::contract::items::ItemsHooks<__VA_ARGS__::Key, __VA_ARGS__::RowEvent>; \
  TOVRIN_UI_CONTRACT_COLLECTION(, __VA_ARGS__)
