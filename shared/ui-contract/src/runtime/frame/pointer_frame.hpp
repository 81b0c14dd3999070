#pragma once
// The pen of a pass and its spreading over the pass's pointer motions: injected pen values of this
// pass win over the installed pen source, whose queued samples (those with pressure) are spread over
// the motion events in order, each motion between two samples interpolated.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <tovrin_behavior/press.hpp>

#include "tovrin_ui_contract/runtime/pen_input.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::injected {
struct PenValues;
}  // namespace tovrin_ui_contract::runtime::toolkit::injected

namespace tovrin_ui_contract::runtime::frame::pointer_frame {

// The pen of one pass.
struct PassPen {
  pen::PenSample current{};
  std::vector<pen::PenSample> kept{};     // queued samples with pressure, in order
  std::optional<pen::PenSample> before{};  // the sample taken before the queue
  friend bool operator==(const PassPen&, const PassPen&) = default;
};

pen::PenSample from_injected(const toolkit::injected::PenValues& values);
// The source's step: takes its queue (left empty), keeps the samples with pressure, and makes the
// last kept the source's last taken sample; a kept reading stands in for a current one without.
PassPen take_from_source(pen::PenState& state);
// Injected values stamped with this pass, else the installed source's, else none.
std::optional<PassPen> pen_of_pass(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);

// Between two samples at fraction `t`: values linear (rotation along the shorter arc), then
// clamped; mode and kind of the nearer sample.
pen::PenSample between(const pen::PenSample& a, const pen::PenSample& b, float t);
// Pen data of motion number `k` (from 1) of `n`; none without a reading.
std::optional<pen::PenSample> pen_for_motion(const PassPen& pen, std::size_t k, std::size_t n);
// Gives each motion event of the list its pen data in order; other events keep none.
void attach(std::span<tovrin_behavior::press::PointerEvent> events, const std::optional<PassPen>& pen);
// Writes the frame's pen flag into the installed source's second flag.
void write_back(const gui::Context& ctx, bool pen_flag);

}  // namespace tovrin_ui_contract::runtime::frame::pointer_frame
