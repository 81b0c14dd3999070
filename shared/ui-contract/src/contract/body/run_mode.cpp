/*
 * Picks how a container's body is run through a chain of early returns, so the first condition
 * that holds wins and settling outranks everything else.
 */
#include "tovrin_ui_contract/contract/body/run_mode.hpp"

#include <variant>

#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/layout/body.hpp"

namespace tovrin_ui_contract::contract::body {

RunMode run_mode(const container::ContainerProps& p, const RunModeFacts& f) {
  const bool plain_inline = std::holds_alternative<mount::Mount::Inline>(p.mount.kind) && !p.scroll && !p.roving;
  if (p.settles) return RunMode::Settling;
  if (!plain_inline) return RunMode::Mounted;
  if (std::holds_alternative<layout::body::BodyLayout::Grid>(p.layout.value)) return RunMode::Mounted;
  // Reached only by plain inline bodies without a grid, so a side label changes nothing elsewhere.
  if (p.side_label) return RunMode::Labelled;
  const bool fitted = f.fills_x || f.stretches || f.aligns_first_line || f.inline_in_row;
  return fitted ? RunMode::Fitted : RunMode::Natural;
}

}  // namespace tovrin_ui_contract::contract::body
