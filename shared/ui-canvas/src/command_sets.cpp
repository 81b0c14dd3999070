#include "tovrin_ui_canvas/command_sets.hpp"

#include "tovrin_ui_canvas/canvas/momentary.hpp"
#include "tovrin_ui_canvas/canvas/navigator/menu.hpp"
#include "tovrin_ui_canvas/canvas/opacity_keys.hpp"
#include "tovrin_ui_canvas/canvas/rulers.hpp"
#include "tovrin_ui_canvas/canvas/tools.hpp"
#include "tovrin_ui_canvas/canvas_controls/guides.hpp"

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
