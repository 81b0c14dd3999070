#pragma once
// The repairs made to a viewport's raw input before anything reads it (legacy pinch folded into
// zoom, wheel scales, Alt-code characters, over-long texts cut, Control-click as a secondary
// click on macOS), the arrived-input list and the filters that run over it, and the small readers
// of the same input (`take_tab`, the accessibility request of a re-addressed action).

#include <absl/functional/function_ref.h>

#include <gui/event.hpp>
#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_host/os.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "runtime/toolkit/ime_raw.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::input {

using tovrin_host::target::Os;

// Texts longer than this many characters are cut to it.
inline constexpr std::size_t TEXT_LIMIT = 1'048'576;

// Cuts the UTF-8 string after its TEXT_LIMIT-th character, in place; true when it cut.
bool cut_text(std::string& text);

// What the preparation reads besides the events and the viewport's state.
struct PrepareFacts {
  frame::RootInput root{};
  Os os = Os::MacOs;
  float line_scroll_speed = 40.0F;        // the toolkit's points per wheel line
  float scroll_zoom_speed = 1.0F / 200.0F;  // the toolkit's zoom per point of wheel delta
};

// Whether the focused component claims this key press as a shortcut.
using ClaimTest = absl::FunctionRef<bool(const gui::event::Key&)>;

// The steps of `prepare`, each one pass over the events.
void fold_legacy_pinch(std::vector<gui::Event>& events, std::optional<double> time, const PrepareFacts& facts,
                       RawState& state);
void scale_wheels(std::vector<gui::Event>& events, const frame::RootInput& root);
void alt_codes(std::vector<gui::Event>& events, const PrepareFacts& facts, ClaimTest claimed, RawState& state);
void cut_texts(std::vector<gui::Event>& events);
void control_click(std::vector<gui::Event>& events, Os os, RawState& state);

// All five steps in order over one raw input's events.
void prepare(std::vector<gui::Event>& events, std::optional<double> time, const PrepareFacts& facts,
             ClaimTest claimed, RawState& state);
// The same on the viewport's raw input with its state in the pass state.
void prepare(const gui::Context& ctx, gui::ViewportId viewport, gui::RawInput& input, const PrepareFacts& facts,
             ClaimTest claimed);

// One arrived input event with its origin; the platform's own events have origin 0.
struct Arrived {
  std::uint64_t source = 0;
  std::uint64_t source_data = 0;
  std::optional<double> time{};
  gui::Event event{};
};

// The modal filter: drops what lies under a modal except what an open sampler hole admits. The
// pointer position starts from the toolkit's latest. True when a pointer press arrived.
bool drop_under_modal(std::vector<Arrived>& arrived, const std::optional<sampler::Hole>& hole,
                      std::optional<gui::Pos2> pointer);

// The sampler's filter: presses inside an open hole pass only when the hole admits them.
void drop_unadmitted(std::vector<Arrived>& arrived, const sampler::Hole& hole);

// Takes every Tab press (without Control, Alt or Command) out of the current viewport's input:
// true for forward, false for backward (the first one decides), none when there was none.
std::optional<bool> take_tab(const gui::Context& ctx);
std::optional<bool> take_tab(std::vector<gui::Event>& events);

// An accessibility action without its target.
struct Action {
  gui::access::Action action = gui::access::Action::Click;
  std::optional<gui::access::ActionData> data{};
  // The full request addressed to `target`.
  gui::access::ActionRequest request(gui::access::NodeId target) const;
};

// A toolkit accessibility request in the behaviour library's form: the action code and its data;
// the part is the caller's to fill from the node.
tovrin_behavior::intent::AccessRequest access_request(const gui::access::ActionRequest& request);

}  // namespace tovrin_ui_contract::runtime::toolkit::input

namespace tovrin_ui_contract::runtime::toolkit::ime {

// What the input-method engine hands the filter.
struct TakeContext {
  bool owner = false;                               // an editor owns the composition
  const std::vector<Words>* own_resets = nullptr;  // resets the engine has seen confirmed
  bool swallow_editing_keys = false;
};

// Takes the input-method events out of the list into `out`, each with the position among the
// kept events it arrived at; removes editing keys while composing when asked.
void take_events(std::vector<input::Arrived>& arrived, const TakeContext& context,
                 std::vector<std::pair<Raw, std::size_t>>& out);

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
