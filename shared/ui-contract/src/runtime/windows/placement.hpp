#pragma once
// Saved window placement: what a keyed window had at the last run, and the record of where it is
// now, written into the placement store and flushed at most once per second.

#include <gui/id.hpp>

#include <memory>
#include <optional>
#include <string>

#include <tovrin_behavior/placement.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::viewports {
struct Facts;
}  // namespace tovrin_ui_contract::runtime::toolkit::viewports

namespace tovrin_ui_contract::runtime::windows {

struct PlacementStore;

namespace placement {

using tovrin_behavior::placement::Placement;

// The store's placement under the key; none without a store.
std::optional<Placement> saved_placement(const gui::Context& ctx, const std::string& key);
// A new handle to the shared store, or none.
std::shared_ptr<PlacementStore> save_placement(const gui::Context& ctx);
// Writes the window's placement under the key when its facts changed since the last write.
void record_placement(const gui::Context& ctx, gui::ViewportId viewport, const std::string& key,
                      const toolkit::viewports::Facts& facts);
// Saves what the store holds when `flush_store` hands it out for this pass clock; a failed save
// is logged and stays pending for the next flush.
void flush(const gui::Context& ctx, double clock);

}  // namespace placement

// The store at most once per second of pass clock, none in between and without a store.
std::shared_ptr<PlacementStore> flush_store(const gui::Context& ctx, double clock);

}  // namespace tovrin_ui_contract::runtime::windows
