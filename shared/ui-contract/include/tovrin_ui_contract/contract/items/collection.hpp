#pragma once
// Showing a collection: the records its type spells (items/types.hpp) and `show_collection`, which
// runs it for one pass and answers the run's `CollectionResponse`. The run is compiled once per
// type in the collection's own source; its header declares it and the source defines it:
//
//   TOVRIN_UI_COLLECTION(my::Cards);         // the header, after the type
//   TOVRIN_UI_COLLECTION_SOURCE(my::Cards);  // its source, from tovrin_ui_contract/collection_source.hpp
//
// C declares `using Key`, `using RowEvent` and `using RowFn` (the caller's per-row function), its
// `CollectionProps` (as `collection_props()` or a `props` member) and `filtered`; it may declare
// `selection_binding()`, `columns_binding()` and `item_layout_from(last)`.

#include <gui/ui.hpp>

#include <optional>

#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/items/types.hpp"

namespace tovrin_ui_contract::contract::items {

// Shows a collection held in the caller's slot over the caller's items; the finish step empties
// the slot.
template <CollectionComponent C>
collection::events::CollectionResponse<typename C::Key, typename C::RowEvent> show_collection(
    std::optional<C>& slot, gui::Ui& ui, const ItemSource<typename C::Key>& items, typename C::RowFn row_fn,
    Placement placement = Placement::in_flow());

}  // namespace tovrin_ui_contract::contract::items

// The run of one collection type that its header declares (`extern`) and its own source defines
// (empty `MODE`, from contract/items/adapter.hpp), besides the entries of a component.
#define TOVRIN_UI_CONTRACT_COLLECTION(MODE, ...)                                                          \
  TOVRIN_UI_CONTRACT_RUN(MODE, __VA_ARGS__);                                                              \
  MODE template tovrin_ui_contract::contract::collection::events::CollectionResponse<__VA_ARGS__::Key,    \
                                                                                    __VA_ARGS__::RowEvent> \
  tovrin_ui_contract::contract::items::show_collection<__VA_ARGS__>(                                     \
      std::optional<__VA_ARGS__>&, gui::Ui&,                                                              \
      const tovrin_ui_contract::contract::items::ItemSource<__VA_ARGS__::Key>&, __VA_ARGS__::RowFn,       \
      tovrin_ui_contract::contract::Placement)

#define TOVRIN_UI_COLLECTION(...) TOVRIN_UI_CONTRACT_COLLECTION(extern, __VA_ARGS__)
