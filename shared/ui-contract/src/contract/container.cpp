/*
 * Answers questions about how a container is mounted and lends callers the open state kept in
 * memory. The mount is a variant, and the overlay lookup decides both whether the container is
 * window-like and whether an overlay's own scroll setting counts.
 */
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/kept_open.hpp"

#include <gui/ui.hpp>

#include <variant>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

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

void with_open_state(const gui::Ui& ui, gui::Id id, const std::optional<std::string>& save_key,
                     absl::FunctionRef<void(OpenState&)> f) {
  namespace memory = runtime::memory;
  // The state given to f comes from a stage that ends with this call, so f must not keep the
  // reference. The write-back has to follow f, or the changes f makes would not be included.
  memory::MemoryStage stage = memory::MemoryStage::open_after(ui.ctx(), id, id);
  std::optional<memory::SaveKey> save;
  if (save_key) save = memory::SaveKey::owned(*save_key);
  f(memory::open_state::open_slot(stage, id, save ? &*save : nullptr));
  std::move(stage).write_back();
}

// Either setting is enough; pane mounts have no overlay, so their answer rests on the container's
// own flag.
bool ContainerProps::scrolls() const {
  if (scroll) return true;
  const auto* o = overlay();
  return o != nullptr && o->scroll;
}

}  // namespace tovrin_ui_contract::contract::container
