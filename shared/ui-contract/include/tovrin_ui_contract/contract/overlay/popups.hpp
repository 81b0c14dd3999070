#pragma once
// Popup open state: a popup's open flag lives in widget memory under the popup's own id, and every
// change goes through a request queued in the pass and folded into that flag when the owning
// component settles. `Popups` is the pass-state part holding the requests, the owners'
// registrations, the popups shown this pass, their accessibility reports, the layer records of the
// overlay ui and the active openers.
//
// The lists are not reset per pass: a request queued after its owner settled is stored by the
// owner's next settle, even across frames. Each entry is stamped with the root frame that made it,
// and the first use in a frame drops entries older than the previous frame, so owners that stopped
// running leave nothing behind. UI thread only.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/contract/overlay/popup_handle.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/runtime/overlay_books/records.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::overlay::opener {

// How an opener opens its popup: at the opener, at the pointer, or at a given rectangle (a keyboard
// context request's anchor).
struct AtOpener {
  friend bool operator==(AtOpener, AtOpener) = default;
};
struct AtPointer {
  friend bool operator==(AtPointer, AtPointer) = default;
};
struct AtRect {
  gui::Rect rect{};
  friend bool operator==(const AtRect&, const AtRect&) = default;
};
using Opening = std::variant<AtOpener, AtPointer, AtRect>;

// What activates an opener.
enum class Trigger : std::uint8_t { Press = 0, PressOrContext = 1, ContextMenu = 2, Silent = 3, Hover = 4, Handle = 5 };

// Which opener opened a popup and how.
struct Active {
  gui::Id id{};
  Trigger trigger = Trigger::Press;
  Opening opening{};
  friend bool operator==(const Active&, const Active&) = default;
};

}  // namespace tovrin_ui_contract::contract::overlay::opener

namespace tovrin_ui_contract::contract::overlay::popups {

using runtime::access::emit::PopupShown;
using runtime::overlay::CloseReason;
using runtime::memory::MemoryStage;

enum class PopupRequest : std::uint8_t { Toggle = 0, Open = 1, Close = 2 };

// The remembered open flag of one popup (kind-0 memory under the popup's id).
struct OpenSlot {
  bool open = false;
  friend bool operator==(OpenSlot, OpenSlot) = default;
};

struct LayerRecord {
  gui::Id layer{};
  std::optional<CloseReason> reason{};
  bool open = false;
};

struct Popups {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::Popups;

  template <class T>
  struct Stamped {
    T value{};
    std::uint64_t frame = 0;  // the root frame that made the entry
  };
  using Pair = std::pair<gui::Id, gui::Id>;  // (owner, popup)

  std::vector<Stamped<Pair>> registered{};
  std::vector<Stamped<std::pair<gui::Id, PopupRequest>>> requests{};
  std::vector<Stamped<Pair>> shown{};
  std::vector<Stamped<std::pair<gui::Id, PopupShown>>> reports{};
  std::vector<Stamped<LayerRecord>> layers{};
  // Primary opener id → the opener that holds its popup open.
  std::vector<Stamped<std::pair<gui::Id, opener::Active>>> openers{};
  std::uint64_t frame = 0;  // of the latest use; entries are stamped with it
  bool used = false;

  // Moves to the root frame `now`; the first call of a frame drops entries made before the
  // previous frame.
  void at_frame(std::uint64_t now);

  void register_popup(gui::Id owner, gui::Id popup);
  void queue(gui::Id popup, PopupRequest request);
  bool folded(gui::Id popup, bool open) const;
  void begin_owner(gui::Id owner);
  bool popup_shown(gui::Id popup) const;
  std::vector<PopupShown> popups_shown(gui::Id owner) const;
  void record_shown(gui::Id owner, gui::Id popup);
  void add_report(gui::Id owner, const PopupShown& report);
  void add_layer(gui::Id layer, bool open);
  std::optional<bool> popup_layer_open(gui::Id layer) const;
  void note_layer_closed(gui::Id layer, CloseReason reason);
  // Removes the last record of the layer; its reason, none when it had none or there was none.
  std::optional<CloseReason> take_layer_reason(gui::Id layer);
  std::optional<opener::Active> active_opener(gui::Id primary) const;
  void set_active_opener(gui::Id primary, std::optional<opener::Active> active);
};

// Runs `f` on the context's `Popups`, moved to the current root frame first.
template <class F>
decltype(auto) with(const gui::Context& ctx, F&& f);
std::uint64_t root_frame_of(const gui::Context& ctx);

void queue(const gui::Context& ctx, gui::Id popup, PopupRequest request);
bool folded(const gui::Context& ctx, gui::Id popup, bool open);
// Stores the owner's popups' folded flags and drops the requests folded. A measuring stage stores
// nothing, so it removes nothing either: the requests wait for the showing run.
void write_open(MemoryStage& stage, gui::Id owner);
void begin_owner(const gui::Context& ctx, gui::Id owner);
bool popup_shown(const gui::Context& ctx, gui::Id popup);
std::vector<PopupShown> popups_shown(const gui::Context& ctx, gui::Id owner);
void note_layer_closed(const gui::Context& ctx, gui::Id layer, CloseReason reason);
std::optional<CloseReason> take_layer_reason(const gui::Context& ctx, gui::Id layer);

// Hover timer: true once `hovered` has lasted `delay` seconds on the pass clock, then starts over;
// while waiting it asks for a repaint when the delay ends.
bool dwell(const gui::Context& ctx, MemoryStage& stage, gui::Id id, std::string_view name, bool hovered, double delay);

struct Dwell {
  bool running = false;
  double since = 0.0;
  friend bool operator==(const Dwell&, const Dwell&) = default;
};

template <class F>
decltype(auto) with(const gui::Context& ctx, F&& f) {
  const std::uint64_t now = root_frame_of(ctx);
  return runtime::pass_state::with<Popups>(ctx, [&](Popups& p) noexcept {
    p.at_frame(now);
    return f(p);
  });
}

}  // namespace tovrin_ui_contract::contract::overlay::popups
