#pragma once
// The door of a collection's own source: what `widget_source.hpp` and the collection's header
// bring, the engine, the row records it keeps across passes (for a collection that measures its
// rows ahead of the engine), and the run its header declares, compiled once here:
//
//   TOVRIN_UI_COLLECTION_SOURCE(my::Cards);
//
// A collection generic over its key (the tab strip) includes this from the header that names the
// key, which instantiates the run there.

#include "tovrin_ui_contract/contract/items/adapter.hpp"
#include "tovrin_ui_contract/contract/items/engine_impl.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/widget_source.hpp"

#define TOVRIN_UI_COLLECTION_SOURCE(...) TOVRIN_UI_CONTRACT_COLLECTION_SOURCE(__VA_ARGS__)
