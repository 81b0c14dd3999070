#pragma once
// The lazy store: facts that outlive the frame they were learned in, one store per viewport: the
// latest measure of each row a collection measured (also once the row is out of view), where a
// scrolled body stood when its run began, and the bound values edited in this frame. Rows nobody
// touched lately go at the first access of a frame, unless their whole collection is out of view.

#include <absl/container/flat_hash_map.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::lazy {

template <class V>
using IdMap = absl::flat_hash_map<gui::Id, V, toolkit::memory::IdHash>;

struct RowMeasure {
  gui::Rect rect = gui::Rect::nothing();  // placed later; empty when measured anew
  std::array<float, 2> measured{};
  friend bool operator==(const RowMeasure&, const RowMeasure&) = default;
};

struct Entry {
  std::optional<RowMeasure> measure{};
  std::optional<std::uint64_t> measured_pass{};
  gui::Id owner{};  // the collection; 0 for none
  std::uint64_t touched_frame = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// A scrolled body's geometry as it hands it to `begin`; its meaning is the body's.
struct Geometry {
  std::array<float, 8> floats{};
  gui::Id id{};
  std::array<std::uint8_t, 3> flags{};
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

struct Anchor {
  std::optional<gui::Id> item{};
  gui::Vec2 offset{};  // from the view's top-left corner
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Where a scrolled body stood when its run began.
struct Placed {
  Anchor candidate{};
  Geometry geometry{};
  std::optional<gui::Id> followed{};
  std::optional<std::uint64_t> scroll_value{};  // the second value of the body's scroll memory
  std::optional<gui::Rect> followed_placed{};   // the followed item's box when it was placed in the run
  bool present = false;
};

// A collection's row record ids by item index and the key words they were made from.
struct RowIds {
  std::vector<std::uint64_t> words{};
  std::vector<gui::Id> ids{};  // 0: not made yet
};

struct Store {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::LazyStores;

  IdMap<Entry> entries{};
  IdMap<std::uint64_t> owners{};
  IdMap<Placed> placed{};
  std::uint64_t notes_frame = 0;
  // absl's hash is seeded per process, so an outsider cannot aim keys at one bucket.
  absl::flat_hash_map<reads::BindKey, std::uint64_t, reads::BindKeyHash> notes{};
  std::uint64_t edit_count = 0;
  std::optional<std::uint64_t> maintained{};
  IdMap<bool> named{};  // scratch of the maintenance, kept for its capacity
  IdMap<RowIds> row_ids{};  // per collection, dropped with its last row

  // Drops rows untouched in this frame and the one before, unless their collection is out of view.
  void maintain(std::uint64_t frame);
  Entry& touch(gui::Id owner, gui::Id row, std::uint64_t frame);
};

// Runs `f` on the current viewport's store after the frame's maintenance.
template <class F>
auto with(const gui::Context& ctx, F&& f);

// What a write leaves for its undo: no undo wanted, no entry before, or the entry before.
struct NoUndo {
  friend bool operator==(NoUndo, NoUndo) = default;
};
struct NoPrevious {
  friend bool operator==(NoPrevious, NoPrevious) = default;
};
using Mark = std::variant<NoUndo, NoPrevious, Entry>;

// Records a row's new measure; with `undo` set, the mark keeps the entry it replaced.
Mark remember(const gui::Context& ctx, bool undo, gui::Id owner, gui::Id row, std::array<float, 2> measured);
// The callback that puts the replaced entry back in the store of the viewport written to.
layout_memory::UndoFn undo_of(gui::ViewportId viewport, gui::Id row, Mark mark);
// A row's measure recorded through layout memory: undone when the draft it was measured in is.
void record_row(const gui::Context& ctx, gui::Id owner, gui::Id row, std::array<float, 2> measured);

// A row's fit: the first measured float when it is above 0.
std::optional<float> fit(const gui::Context& ctx, gui::Id owner, gui::Id row);

void begin(const gui::Context& ctx, const Geometry& geometry, std::optional<gui::Id> followed,
           std::optional<std::uint64_t> scroll_value);
// Takes the body's record out; absent when there is none.
Placed placed(const gui::Context& ctx, gui::Id body);

void note_edit(const gui::Context& ctx, const reads::BindKey& key);

// Room to correct the scroll offset, each not below 0 when used.
struct Room {
  float left = 0, up = 0, right = 0, down = 0;
};
// Keeps a followed item at its on-screen offset: the scroll correction, or none (the anchor then
// becomes the record's candidate).
std::optional<gui::Vec2> follow(Anchor& anchor, const Placed& record, Room room, bool horizontal, bool vertical,
                                gui::Vec2 delta, gui::Vec2 view);

}  // namespace tovrin_ui_contract::runtime::lazy

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"

namespace tovrin_ui_contract::runtime::lazy {

template <class F>
auto with(const gui::Context& ctx, F&& f) {
  const auto facts = frame::facts(ctx);
  return frame::PerViewport<Store>::with(ctx, facts.viewport, [&](Store& s) noexcept {
    if (s.maintained != facts.frame) s.maintain(facts.frame);
    return f(s);
  });
}

}  // namespace tovrin_ui_contract::runtime::lazy
