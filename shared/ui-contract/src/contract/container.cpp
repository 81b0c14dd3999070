#include "tovrin_ui_contract/contract/container.hpp"

#include <variant>

#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace tovrin_ui_contract::contract::container {

bool in_menu(const runtime::env::Env& env) { return env && env.inherited().values.get<InMenu>().value; }

const overlay::props::Overlay* ContainerProps::overlay() const {
  if (const auto* o = std::get_if<Mount::Overlay>(&mount.kind)) return &o->overlay;
  if (const auto* w = std::get_if<Mount::Window>(&mount.kind)) return &w->overlay;
  return nullptr;
}

const body::mount::Pane* ContainerProps::pane() const {
  if (const auto* p = std::get_if<Mount::InPane>(&mount.kind)) return &p->pane;
  return nullptr;
}

bool ContainerProps::window_like() const { return overlay() != nullptr; }

bool ContainerProps::scrolls() const {
  if (scroll) return true;
  const auto* o = overlay();
  return o != nullptr && o->scroll;
}

}  // namespace tovrin_ui_contract::contract::container
