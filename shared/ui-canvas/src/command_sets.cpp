/*
 * Enters the six command sets of the canvas library into the shared command registry, one call per
 * set; entering them again leaves each set listed once, in type-name order and not in the order of
 * these calls.
 */
#include "tovrin_ui_canvas/command_sets.hpp"

#include "canvas/momentary.hpp"
#include "canvas/navigator/menu.hpp"
#include "canvas/opacity_keys.hpp"
#include "canvas/rulers.hpp"
#include "canvas/tools.hpp"
#include "canvas_controls/guides.hpp"

namespace tovrin_ui_canvas {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<canvas::tools::ViewCommands>();
  registry::enter<canvas::momentary::MomentaryCommands>();
  registry::enter<canvas::opacity_keys::OpacityDigit>();
  registry::enter<canvas::rulers::RulerCommands>();
  registry::enter<canvas_controls::guides::GuideCommands>();
  registry::enter<canvas::navigator::menu::NavigatorCommands>();
}

}  // namespace tovrin_ui_canvas
