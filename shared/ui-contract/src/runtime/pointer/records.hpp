#pragma once
// The pointer's per-viewport records in the pass state: `Memory` carries the click run, the touch
// tracker, press targets, the surface hold and the press cancel from pass to pass; `Shapes` holds
// the hit records of this pass and the last.

#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::pointer {

struct Memory {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PointerMemory;

  std::optional<std::uint64_t> surface_hold{};
  // Touches down now, in the order they began, and where each of the gesture began.
  std::vector<std::uint64_t> touch_ids{};
  std::vector<std::pair<std::uint64_t, Point>> touch_starts{};
  std::size_t max_fingers = 0;
  double gesture_start = 0.0;
  bool gesture_spoiled = false;
  // The click run; no `click_mods` means no run.
  Point click_pos{};
  double click_time = 0.0;
  std::uint32_t click_count = 0;
  std::optional<Mods> click_mods{};
  bool press_down = false;
  std::uint64_t cancel_pass = 0;
  std::optional<PressCancel> cancel_reason{};
  PressTargets press_targets{};
  PressProbe press_probe = nullptr;
};

// Layer-keyed maps hash with the process's seeded hash; id-keyed ones with the id itself.
struct LayerHash {
  std::size_t operator()(gui::LayerId layer) const noexcept {
    return absl::Hash<std::pair<std::uint64_t, std::uint8_t>>{}({layer.id.value(), static_cast<std::uint8_t>(layer.order)});
  }
};

using IdSet = absl::flat_hash_set<gui::Id, toolkit::memory::IdHash>;

struct RootRecord {
  std::vector<Shape> shapes{};
  std::vector<std::pair<Rect, std::uint32_t>> clips{};  // parallel to `shapes`: clip and batch ordinal
  std::vector<gui::Id> widgets{};
  bool clicks = false;
};

// The roots of one layer, in the order they were first recorded.
struct LayerRoots {
  gui::LayerId layer{};
  std::vector<std::pair<gui::Id, RootRecord>> slots{};  // the first `used` are this pass's
  std::size_t used = 0;
  absl::flat_hash_map<gui::Id, std::uint32_t, toolkit::memory::IdHash> index{};

  std::span<const std::pair<gui::Id, RootRecord>> roots() const { return {slots.data(), used}; }
  const RootRecord* find(gui::Id root) const;
};

// Layers in the order their first root was recorded. Cleared entries keep their storage for the
// next pass, so a steady pass records without allocating.
class RootMap {
 public:
  RootRecord& record(gui::LayerId layer, gui::Id root);
  const LayerRoots* find(gui::LayerId layer) const;
  std::span<const LayerRoots> layers() const { return {layers_.data(), used_}; }
  bool empty() const { return used_ == 0; }
  void clear();

 private:
  std::vector<LayerRoots> layers_{};
  std::size_t used_ = 0;
  absl::flat_hash_map<gui::LayerId, std::uint32_t, LayerHash> index_{};
};

// One pass's records.
struct Records {
  RootMap roots{};
  // A body's transformed sublayer -> (body id, the layer the body stands in).
  absl::flat_hash_map<gui::LayerId, std::pair<gui::Id, gui::LayerId>, LayerHash> body_layers{};
  // A component's toolkit text editor -> the component.
  absl::flat_hash_map<gui::Id, gui::Id, toolkit::memory::IdHash> text_widgets{};
  IdSet layer_widgets{};
  // Every id listed in some record's `widgets`, so a foreign widget is told in one lookup.
  IdSet listed{};

  void clear();
};

// What a hit candidate is: the record of the body that owns the layer hit (kept on the layer's
// parent), or a root drawn on that layer, which ranks above it.
enum class HitRank : std::uint8_t { LayerBody = 0, LayerRoot = 1 };

// Reused by each hit test of the viewport, so that a warm one allocates nothing.
struct HitScratch {
  struct Candidate {
    const RootRecord* record = nullptr;
    gui::Id root{};
    HitRank kind = HitRank::LayerBody;
    Point pos{};
  };
  struct Entry {
    HitRank kind = HitRank::LayerBody;
    std::uint32_t ordinal = 0;
    Winner winner{};
    gui::Id root{};
    bool clicks = false;
  };
  std::vector<Candidate> candidates{};
  std::vector<std::uint32_t> hits{};
  std::vector<std::uint32_t> picks{};
  std::vector<Entry> entries{};
  std::vector<std::pair<std::size_t, std::uint32_t>> layer_order{};
};

// A hit test's answer with its key. Resetting keeps the storage of its roots, so that a warm hit
// test with many roots under the pointer allocates nothing.
struct KeptUnder {
  UnderKey key{};
  Under under{};
  bool set = false;

  explicit operator bool() const { return set; }
  void reset() { set = false; }
  bool holds(const UnderKey& k) const { return set && key == k; }
};

struct Shapes {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PointerShapes;

  KeptUnder pass_under{};
  KeptUnder press_cache{};
  Records current{};
  Records previous{};
  IdSet recorded_ids{};
  std::uint32_t next_ordinal = 0;
  bool press_captured = false;
  HitScratch scratch{};
  // Part sensing's held presses at the end of the last pass: (owner, part).
  std::vector<std::pair<gui::Id, PartRef>> pressed_parts{};

  // The records of the pass just ended become the previous ones.
  void roll_over();
};

// Hit-tests the viewport's previous records at the key into one of its kept answers (the pass's or
// the press cache); gives the answer's winners.
PressWinners find_kept(const gui::Context& ctx, gui::ViewportId viewport, const UnderKey& key, KeptUnder Shapes::*slot);

}  // namespace tovrin_ui_contract::runtime::pointer
