#pragma once
// What the collection engine does around its rows each pass: paints the middle-button auto-scroll
// mark, scrolls the rows by scroll-bar drags, queued page and end moves and reveal requests, and
// reads the rename field's result.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/primitives/auto_scroll_mark.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::intents {
struct Intents;
}  // namespace tovrin_ui_contract::runtime::keys::intents

namespace tovrin_ui_contract::contract::items::hooks {

using steps::scroll_owner::QueuedMove;

// A scroll bar's answer for one of the component's parts this pass.
struct BarResult {
  std::string_view part{};
  std::optional<double> dragged{};  // the offset a thumb drag gives
  std::optional<double> clicked{};  // the offset a click on the track would give
};

struct ScrollInput {
  gui::Id collection{};
  std::span<const BarResult> bars{};
  const runtime::keys::intents::Intents* intents = nullptr;
  bool measuring = false;  // the component context's own measuring flag
};

struct Scrolled {
  double offset = 0.0;
  std::vector<QueuedMove> left_over{};
  // The revealed target as it stands after scrolling, clipped to the view; for the settle step.
  std::optional<tovrin_behavior::geom::Rect> reveal{};
};

// Paints the mark at the auto-scroll anchor, clipped to the viewport; nothing without an anchor.
void middle_mark(gui::Ui& ui, const primitives::auto_scroll_mark::AutoScrollMark& look,
                 std::optional<gui::Pos2> anchor, gui::Rect viewport);

// The rows' new offset in 0 .. largest. A negative `largest` is a caller's error.
Scrolled scroll_rows(const gui::Context& ctx, const ScrollInput& in, tovrin_behavior::geom::Rect view,
                     bool handles_moves, double offset, double largest);

using RenameEvent = tovrin_behavior::value::EditEvent<std::string>;

struct RenameField {
  gui::Id id{};                            // the field's focus stop
  std::span<const RenameEvent> events{};  // its edit events of this pass
};

struct RenameFlags {
  bool focus_requested = false;  // in and out: focus is asked once per rename
  bool still_focused = false;    // out
};

// (the commit or cancel found, whether a cancel was asked with the keyboard)
std::pair<std::optional<RenameEvent>, bool> rename_input(const gui::Context& ctx, const RenameField& field,
                                                         std::uint8_t intent_mode, RenameFlags& flags);

}  // namespace tovrin_ui_contract::contract::items::hooks
