#pragma once
// The settings of an overlay layer, the rules that close it, and the state a layer remembers
// between passes.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/place.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/overlay/records.hpp"

namespace tovrin_ui_contract::contract::overlay::props {

// What a press outside the layer does.
enum class Outside : std::uint8_t { Close = 0, Note = 1, Absorb = 2 };

struct Dismiss {
  std::optional<float> after{};  // seconds after the first check
  bool on_intent = false;
  bool on_focus_leave = false;
  bool on_pick = false;
  bool on_opener_gone = false;
  bool on_commands = false;
  Outside outside = Outside::Close;
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};

struct Overlay {
  runtime::focus::policy::FocusPolicy focus{};
  std::optional<opener::Opener> opener{};
  Dismiss dismiss{};
  place::MinWidth min_width{};
  place::SizeLimits size_limits{};
  std::optional<gui::Rect> bounds{};
  place::Place place{};
  place::SizeMode max_size{};
  runtime::overlay::Rank rank = runtime::overlay::Rank::popup();
  std::uint8_t kind = 0;  // 6: pointer and point anchors place as at a point

  // Adds the component of `response` as an opener: the primary one, or one more of it. An anchored
  // place is then anchored at the opener's rectangle.
  Overlay opened_by(const gui::Context& ctx, const opener::ResponseFacts& response, opener::Trigger trigger) &&;
  Overlay opened_by(const gui::Context& ctx, const opener::ResponseFacts& response, opener::Trigger trigger) const&;

  friend bool operator==(const Overlay&, const Overlay&) = default;
};

// What a layer remembers while it is shown (kind-0 memory under a key derived from its id).
struct LayerMemory {
  struct Timer {
    bool running = false;
    double start = 0.0;  // seconds on the pass clock
    friend bool operator==(const Timer&, const Timer&) = default;
  };
  Timer timer{};
  std::optional<gui::Pos2> pointer_point{};
  std::optional<opener::Opening> opening{};
  bool focus_inside = false;
  friend bool operator==(const LayerMemory&, const LayerMemory&) = default;
};

}  // namespace tovrin_ui_contract::contract::overlay::props
