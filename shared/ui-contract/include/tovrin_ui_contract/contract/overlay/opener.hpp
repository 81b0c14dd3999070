#pragma once
// Openers: the components that open a popup (a menu button, a field's context menu, a row that
// opens a submenu when hovered), how they are built from their toolkit response, which of several
// openers opened the popup, and the per-frame decision whether the opener holds its popup open.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/contract/kept_open.hpp"
#include "tovrin_ui_contract/contract/overlay/place_request.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"

namespace gui {
class Context;
class Response;
}  // namespace gui

namespace tovrin_ui_contract::contract::overlay::opener {

// What an opener takes from its component's toolkit response.
struct ResponseFacts {
  gui::LayerId layer{};
  gui::Id id{};
  gui::Rect rect{};  // in the layer's space
  bool enabled = true;
  bool hovered = false;
  bool down_on = false;          // a pointer button went down on it and is held
  bool clicked = false;          // primary click, also one synthesised from a key
  bool keyboard_click = false;   // the click came from a key

  static ResponseFacts of(const gui::Response& response);
};

struct Opener {
  std::vector<Opener> also{};  // further openers of the same popup, in the order added
  gui::LayerId layer{};
  gui::Id id{};
  gui::Rect rect{};  // in its layer's space
  Opening opening{};
  std::optional<place_request::Anchor> anchor{};  // overrides the popup's anchor while this one is active
  bool enabled = true;
  bool pressed = false;
  bool hovered = false;
  bool claims = false;  // the opening press must not act inside the popup
  Trigger trigger = Trigger::Press;

  // Builds the opener of a component for this pass.
  static Opener from_response(const gui::Context& ctx, const ResponseFacts& facts, Trigger trigger);

  friend bool operator==(const Opener&, const Opener&) = default;
};

// The opener that opened the popup, within the primary one, and its opening.
struct ActiveOpener {
  const Opener* opener = nullptr;
  Opening opening{};
};

// Looks the primary opener up among the active openers of the pass; a remembered opening of the
// layer replaces the one found.
ActiveOpener active(const gui::Context& ctx, const Opener& primary, const std::optional<Opening>& remembered);
ActiveOpener active_in(const popups::Popups& popups, const Opener& primary, const std::optional<Opening>& remembered);

// The remembered opener state (kind-2 memory under a key derived from the primary opener's id).
struct OpenerOpen {
  std::optional<Active> active{};
  std::optional<std::uint64_t> frame{};  // the frame of the last press handled; none before the first
  bool open = false;
  friend bool operator==(const OpenerOpen&, const OpenerOpen&) = default;
};

gui::Id open_key(gui::Id opener);

inline constexpr double HOVER_DELAY = 0.5;

}  // namespace tovrin_ui_contract::contract::overlay::opener

namespace tovrin_ui_contract::contract::overlay::container_open {

using opener::Opener;
using runtime::memory::MemoryStage;

// Once per frame: whether the opener holds its popup open, after this pass's presses and hover.
// Writing that state back and reading it outside a run: kept_open.hpp.
bool opener_open(MemoryStage& stage, const Opener& opener);

}  // namespace tovrin_ui_contract::contract::overlay::container_open
